// The pictures of rows: the point field, the density cloud and the map.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "companions/viewers/SceneParts.h"

namespace viewers::parts {

namespace {

// The colours' legend is shown as the colour statement asks.
bool legendOn(const Block* b) {
  const Statement* colour = b ? b->find("color") : nullptr;
  return colour && colour->has("legend on");
}

// A classifier's table of counts, two texts and a number (actual, predicted, weight): a cell for
// each pair, shaded by its count and showing it.
void countScene(Scene& s, const ViewData& d) {
  Scale x = scaleOf(d, 0, {}, {}), y = scaleOf(d, 1, {}, {});
  const double w = 1.0 / static_cast<double>(std::max<std::size_t>(x.categories.size(), 1));
  const double h = 1.0 / static_cast<double>(std::max<std::size_t>(y.categories.size(), 1));
  double most = 0;
  for (std::size_t r = 0; r < d.rows; ++r)
    if (!std::isnan(d.value(2, r, 0))) most = std::max(most, d.value(2, r, 0));
  for (std::size_t r = 0; r < d.rows; ++r) {
    if (std::isnan(x.at[r]) || std::isnan(y.at[r])) continue;
    const double v = d.value(2, r, 0);
    Item cell;
    cell.shape = Item::Cell;
    cell.x = x.at[r] - w / 2;
    cell.y = y.at[r] - h / 2;
    cell.w = w;
    cell.h = h;
    cell.shade = std::isnan(v) || most <= 0 ? -1 : v / most;
    cell.value = d.cell(2, r, 0);
    cell.label = d.cell(0, r, 0) + ", " + d.cell(1, r, 0) + ": " + cell.value;
    cell.rows = {r};
    s.items.push_back(std::move(cell));
  }
  s.axes = {d.columns[0].name, d.columns[1].name};
  describeAxis(s, x, true);
  describeAxis(s, y, false);
  s.legend = {{0.0, "0"}, {1.0, fmt::format("{:g}", most)}};
  s.keyColumns = {0, 1};
}

}  // namespace

void pointScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders) {
  std::vector<int> axes;
  std::vector<std::string> captions;
  if (b) {
    // An axis is captioned by its label clause, else by its column.
    for (const Statement* a : b->all("axis"))
      if (auto n = a->name()) {
        axes.push_back(d.find(*n));
        captions.push_back(a->clause("label").value_or(*n));
      }
  } else {  // a classifier's point field: its first two columns
    if (d.columns.size() == 3 && !d.columns[0].numeric() && !d.columns[1].numeric() &&
        d.columns[2].numeric() && !d.columns[0].array() && !d.columns[1].array())
      return countScene(s, d);
    for (std::size_t c = 0; c < d.columns.size() && axes.size() < 2; ++c)
      axes.push_back(static_cast<int>(c));
  }
  const int size = columnOf(d, b, "size"), colour = columnOf(d, b, "color"),
            label = columnOf(d, b, "entity label");
  if (axes.empty() || axes[0] < 0) {
    s.notes.push_back("the file maps no axis that the data holds");
    return tableScene(s, d);
  }
  addSliders(s, d, b, {axes[0], axes.size() > 1 ? axes[1] : -1, size, colour, label});
  const auto idx = indexesOf(s);
  Scale x = scaleOf(d, axes[0], idx, sliders);
  Scale y = scaleOf(d, axes.size() > 1 ? axes[1] : -1, idx, sliders);
  Scale z = scaleOf(d, size, idx, sliders), k = scaleOf(d, colour, idx, sliders);
  for (std::size_t a = 0; a < axes.size(); ++a)
    s.axes.push_back(a < captions.size() ? captions[a]
                                         : d.columns[static_cast<std::size_t>(axes[a])].name);
  describeAxis(s, x, true);
  if (axes.size() > 1) describeAxis(s, y, false);
  if (colour >= 0 && legendOn(b)) describeColours(s, k);
  if (axes.size() > 2) s.notes.push_back("the third axis is not drawn");
  const std::size_t le = label >= 0 ? d.element(label, idx, sliders) : 0;
  for (std::size_t r = 0; r < d.rows; ++r) {
    if (std::isnan(x.at[r])) continue;
    Item it;
    it.shape = Item::Point;
    it.x = x.at[r];
    it.y = std::isnan(y.at[r]) ? 0.5 : y.at[r];
    it.w = it.h = std::isnan(z.at[r]) ? 0.012 : 0.006 + 0.03 * z.at[r];
    it.shade = std::isnan(k.at[r]) ? -1 : k.at[r];
    if (label >= 0) it.label = d.cell(label, r, le);
    it.rows = {r};
    s.items.push_back(std::move(it));
  }
  // A point is one row: every column it shows picks it.
  std::vector<int> mapped = axes;
  mapped.insert(mapped.end(), {label, colour, size});
  for (int c : mapped)
    if (c >= 0 && std::find(s.keyColumns.begin(), s.keyColumns.end(), c) == s.keyColumns.end())
      s.keyColumns.push_back(c);
}

void densityScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders) {
  std::vector<int> axes;
  if (b)
    for (const Statement* a : b->all("axis"))
      if (auto n = a->name()) axes.push_back(d.find(*n));
  if (axes.size() < 2 || axes[0] < 0 || axes[1] < 0) {
    s.notes.push_back("the file maps fewer than two axes that the data holds");
    return tableScene(s, d);
  }
  addSliders(s, d, b, {axes[0], axes[1]});
  const auto idx = indexesOf(s);
  Scale x = scaleOf(d, axes[0], idx, sliders), y = scaleOf(d, axes[1], idx, sliders);
  // Cells by the two values as texts: a binned axis has one cell per bin.
  std::map<std::pair<std::string, std::string>, std::size_t> cells;
  const std::size_t ex = d.element(axes[0], idx, sliders), ey = d.element(axes[1], idx, sliders);
  std::vector<double> xs, ys;
  for (std::size_t r = 0; r < d.rows; ++r) {
    auto key = std::make_pair(d.cell(axes[0], r, ex), d.cell(axes[1], r, ey));
    auto [it, fresh] = cells.emplace(key, s.items.size());
    if (fresh) {
      Item cell;
      cell.shape = Item::Cell;
      cell.x = std::isnan(x.at[r]) ? 0 : x.at[r];
      cell.y = std::isnan(y.at[r]) ? 0 : y.at[r];
      cell.label = key.first + ", " + key.second;
      s.items.push_back(std::move(cell));
    }
    s.items[it->second].rows.push_back(r);
  }
  // Each cell spans the distance to its neighbours along each axis.
  auto span = [](std::size_t n) { return 1.0 / static_cast<double>(std::max<std::size_t>(n, 1)); };
  const double w = x.categories.empty() ? 0.04 : span(x.categories.size());
  const double h = y.categories.empty() ? 0.04 : span(y.categories.size());
  describeAxis(s, x, true);
  describeAxis(s, y, false);
  // A cell is shaded by the mean of the colour column over its rows, else by their number.
  const int colour = columnOf(d, b, "color");
  const std::size_t ec = colour >= 0 ? d.element(colour, idx, sliders) : 0;
  std::vector<double> values;
  for (const Item& it : s.items) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t r : it.rows)
      if (colour >= 0 && !std::isnan(d.value(colour, r, ec))) sum += d.value(colour, r, ec), ++n;
    values.push_back(colour < 0 ? static_cast<double>(it.rows.size())
                     : n > 0    ? sum / static_cast<double>(n)
                                : std::nan(""));
  }
  double lo = INFINITY, hi = -INFINITY;
  for (double v : values)
    if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  if (colour < 0) lo = 0;
  const std::string what = colour < 0 ? " rows" : "";
  if (lo <= hi)
    s.legend = {{0.0, fmt::format("{:g}{}", lo, what)}, {1.0, fmt::format("{:g}{}", hi, what)}};
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    Item& it = s.items[i];
    it.x -= w / 2;
    it.y -= h / 2;
    it.w = w;
    it.h = h;
    it.shade = std::isnan(values[i]) ? -1 : hi > lo ? (values[i] - lo) / (hi - lo) : 1.0;
    it.label += fmt::format(": {} rows", it.rows.size());
    if (colour >= 0 && !std::isnan(values[i])) it.label += fmt::format(", mean {:g}", values[i]);
  }
  s.axes = {d.columns[static_cast<std::size_t>(axes[0])].name,
            d.columns[static_cast<std::size_t>(axes[1])].name};
  s.keyColumns = {axes[0], axes[1]};
}

void mapScene(Scene& s, const Inputs& in, const ViewData& d, const Block* b,
              const std::vector<int>& sliders) {
  const int entity = columnOf(d, b, "entity"), height = columnOf(d, b, "height"),
            colour = columnOf(d, b, "color");
  if (entity < 0 || in.outlines.empty()) {
    s.notes.push_back(entity < 0 ? "the file maps no entity that the data holds"
                                 : "the file names no map outlines");
    return tableScene(s, d);
  }
  addSliders(s, d, b, {height, colour});
  const auto idx = indexesOf(s);
  Scale k = scaleOf(d, colour >= 0 ? colour : height, idx, sliders);
  std::map<std::string, const Inputs::Outline*> byName;
  for (const Inputs::Outline& o : in.outlines) {
    byName.emplace(o.keyword, &o);
    byName.emplace(o.name, &o);
  }
  std::size_t missing = 0;
  for (std::size_t r = 0; r < d.rows; ++r) {
    auto it = byName.find(d.cell(entity, r, 0));
    if (it == byName.end()) {
      ++missing;
      continue;
    }
    for (const auto& ring : it->second->rings) {
      Item p;
      p.shape = Item::Polygon;
      p.outline = ring;
      p.shade = std::isnan(k.at[r]) ? -1 : k.at[r];
      p.label = d.cell(entity, r, 0);
      if (height >= 0) p.label += ": " + d.cell(height, r, d.element(height, idx, sliders));
      p.rows = {r};
      s.items.push_back(std::move(p));
    }
  }
  if (missing) s.notes.push_back(fmt::format("{} entities have no outline", missing));
  if (legendOn(b)) describeColours(s, k);
  keyBy(s, d, {entity, height, colour});
  s.axes = {colour >= 0   ? d.columns[static_cast<std::size_t>(colour)].name
            : height >= 0 ? d.columns[static_cast<std::size_t>(height)].name
                          : std::string()};
}

}  // namespace viewers::parts
