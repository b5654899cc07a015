// The pictures of rows: the point field, the density cloud and the map.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "companions/viewers/SceneParts.h"

namespace viewers::parts {

namespace {

// The colours' legend is shown as the colour statement asks.
bool legendOn(const Block* b) {
  const Statement* colour = b ? b->find("color") : nullptr;
  return colour && colour->has("legend on");
}

// A classifier's table of counts, two texts and a number (actual, predicted, weight): a cell for
// each pair, shaded by its count and showing it. The shade goes by the count's logarithm, so
// that the small counts beside a large one (1 and 12 beside 453) look apart; a 0 is left empty.
void countScene(Scene& s, const ViewData& d) {
  Scale x = scaleOf(d, 0, {}, {}), y = scaleOf(d, 1, {}, {});
  const double w = 1.0 / static_cast<double>(std::max<std::size_t>(x.categories.size(), 1));
  const double h = 1.0 / static_cast<double>(std::max<std::size_t>(y.categories.size(), 1));
  double most = 0;
  for (std::size_t r = 0; r < d.rows; ++r)
    if (!std::isnan(d.value(2, r, 0))) most = std::max(most, d.value(2, r, 0));
  auto shade = [&](double v) {
    return most > 0 ? std::clamp(std::log1p(v) / std::log1p(most), 0.0, 1.0) : 1.0;
  };
  for (std::size_t r = 0; r < d.rows; ++r) {
    if (std::isnan(x.at[r]) || std::isnan(y.at[r])) continue;
    const double v = d.value(2, r, 0);
    Item cell;
    cell.shape = Item::Cell;
    cell.x = x.at[r] - w / 2;
    cell.y = y.at[r] - h / 2;
    cell.w = w;
    cell.h = h;
    cell.shade = std::isnan(v) ? -1 : v <= 0 ? kEmptyShade : shade(v);
    cell.value = d.cell(2, r, 0);
    cell.label = d.cell(0, r, 0) + ", " + d.cell(1, r, 0) + ": " + cell.value;
    cell.rows = {static_cast<std::uint32_t>(r)};
    s.items.push_back(std::move(cell));
  }
  s.axes = {d.columns[0].name, d.columns[1].name};
  describeAxis(s, x, true);
  describeAxis(s, y, false);
  // The legend: empty for 0, then 1, a round count between and the largest, each in its shade.
  s.legend = {{kEmptyShade, "0"}};
  if (most > 1) s.legend.emplace_back(shade(1), "1");
  const double between = std::sqrt(most), power = std::pow(10, std::floor(std::log10(between)));
  double mid = power;
  for (double f : {2.0, 5.0, 10.0})
    if (std::abs(std::log(f * power / between)) < std::abs(std::log(mid / between)))
      mid = f * power;
  if (most > 4 && mid > 1 && mid < most) s.legend.emplace_back(shade(mid), figure(mid));
  if (most > 0) s.legend.emplace_back(1.0, figure(most));
  s.keyColumns = {0, 1};
}

}  // namespace

void pointScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders) {
  std::vector<int> axes;
  std::vector<std::string> captions;
  std::vector<bool> fromZero;
  bool lift = false;
  s.style = styleOf(b, 10);
  if (b) {
    // An axis is captioned by its label clause, else by its column.
    for (const Statement* a : b->all("axis"))
      if (auto n = a->name()) {
        axes.push_back(d.find(*n));
        captions.push_back(a->clause("label").value_or(*n));
        fromZero.push_back(a->has("extend on"));
      }
  } else {  // a classifier's point field: its first two columns
    if (d.columns.size() == 3 && !d.columns[0].numeric() && !d.columns[1].numeric() &&
        d.columns[2].numeric() && !d.columns[0].array() && !d.columns[1].array())
      return countScene(s, d);
    for (std::size_t c = 0; c < d.columns.size() && axes.size() < 2; ++c)
      axes.push_back(static_cast<int>(c));
    // Two numbers, a lift curve or a learning curve, are a curve in the file's order, its axes
    // captioned in words.
    s.curve = axes.size() == 2 && d.columns[0].numeric() && d.columns[1].numeric() &&
              !d.columns[0].array() && !d.columns[1].array();
    if (s.curve) {
      for (int a : axes) {
        std::string words = d.columns[static_cast<std::size_t>(a)].name;
        std::replace(words.begin(), words.end(), '_', ' ');
        captions.push_back(std::move(words));
      }
      lift = d.columns[0].name == "percent_of_rows" && d.columns[1].name == "percent_of_target";
      if (lift)
        captions = {"percent of rows taken, best scores first",
                    "percent of the lift value's rows among them"};
    }
  }
  const int size = columnOf(d, b, "size"), colour = columnOf(d, b, "color"),
            label = columnOf(d, b, "entity label");
  if (axes.empty() || axes[0] < 0) {
    s.notes.push_back("the file maps no axis that the data holds");
    return tableScene(s, d);
  }
  addSliders(s, d, b, {axes[0], axes.size() > 1 ? axes[1] : -1, size, colour, label});
  const auto idx = indexesOf(s);
  auto zero = [&](std::size_t a) { return a < fromZero.size() && fromZero[a]; };
  // A missing value is no place, size or colour, whatever the column's type.
  Scale x = scaleOf(d, axes[0], idx, sliders, zero(0), true);
  Scale y = scaleOf(d, axes.size() > 1 ? axes[1] : -1, idx, sliders, zero(1), true);
  Scale z = scaleOf(d, size, idx, sliders, false, true);
  Scale k = scaleOf(d, colour, idx, sliders, false, true);
  for (std::size_t a = 0; a < axes.size(); ++a)
    s.axes.push_back(a < captions.size() ? captions[a]
                                         : d.columns[static_cast<std::size_t>(axes[a])].name);
  describeAxis(s, x, true);
  if (axes.size() > 1) describeAxis(s, y, false);
  if (colour >= 0 && legendOn(b)) describeColours(s, k);
  if (colour >= 0)
    mapColours(s, k, d, colour, d.element(colour, idx, sliders), b ? b->find("color") : nullptr);
  s.legendColours = s.legend.size();
  s.style.blend = colour >= 0 && d.columns[static_cast<std::size_t>(colour)].numeric() &&
                  b->find("color")->values("buckets").empty();
  // The entities' size: ", max N" makes the largest N times the viewer's own (a 28th of the
  // picture's width), ", scale N" multiplies every size by N.
  double largest = 0.036, scale = 1;
  if (b)
    for (const Statement& st : b->statements) {
      const std::string head = st.head();
      if (head.rfind("size", 0) != 0) continue;
      // "size `c`, max N" with a column, "size max N" without one.
      auto word = [&](const char* w) -> std::optional<std::string> {
        if (st.name()) return st.clause(w);
        auto rest = st.after(1);
        if (rest.size() >= 2 && rest[0] == w) return rest[1];
        return std::nullopt;
      };
      if (auto max = word("max")) largest = std::clamp(0.036 * std::atof(max->c_str()), 0.004, 0.2);
      if (auto by = word("scale")) scale = std::clamp(std::atof(by->c_str()), 0.05, 20.0);
      if (st.name() && st.has("legend on") && size >= 0) {
        s.legend.emplace_back(-1, fmt::format("size {:g}", z.low));
        s.legend.emplace_back(-1, fmt::format("to {:g}", z.high));
      }
      break;
    }
  const int summary = columnOf(d, b, "summary");
  Scale sum = scaleOf(d, summary, idx, sliders);
  if (summary >= 0 && b && b->find("summary")->has("legend on"))
    s.legend.emplace_back(kSummaryShade,
                          "bar: " + d.columns[static_cast<std::size_t>(summary)].name);
  if (axes.size() > 2) s.notes.push_back("the third axis is not drawn");
  const std::size_t le = label >= 0 ? d.element(label, idx, sliders) : 0;
  // Rows that would be drawn on one spot, alike in size, colour and label, are one point that
  // stands for all of them: a million rows make as many points as the picture can tell apart.
  // The spot is a 4096th of the picture, finer than any screen shows.
  Points& pts = s.points;
  auto step = [](float v) {  // rounded half away from 0, as lround, without its call
    const auto n = static_cast<std::int64_t>(v * 4095.0F + (v < 0 ? -0.5F : 0.5F));
    return static_cast<std::uint64_t>(n) & 0xFFFF;
  };
  auto placeOf = [&](float px, float py, float size, float shade) {
    return step(px) | step(py) << 16 | step(size) << 32 | step(shade + 1) << 48;
  };
  auto placeOfPoint = [&](std::uint32_t p) {
    return placeOf(pts.x[p], pts.y[p], pts.w[p], pts.shade[p]);
  };
  // The labels, each text once: a point holds the number of its own.
  const bool byKey = label >= 0 && d.columns[static_cast<std::size_t>(label)].interned;
  std::unordered_map<std::uintptr_t, std::uint32_t> labelByKey;
  std::unordered_map<std::string, std::uint32_t> labelByText;
  auto labelOf = [&](std::size_t r) -> std::uint32_t {
    if (byKey) {
      auto [at, fresh] = labelByKey.try_emplace(d.textKey(label, r, le), 0);
      if (fresh) {
        std::string text = d.cell(label, r, le);
        auto known = labelByText.try_emplace(text, static_cast<std::uint32_t>(pts.labels.size()));
        if (known.second) pts.labels.push_back(std::move(text));
        at->second = known.first->second;
      }
      return at->second;
    }
    std::string text = d.cell(label, r, le);
    auto [at, fresh] = labelByText.try_emplace(text, static_cast<std::uint32_t>(pts.labels.size()));
    if (fresh) pts.labels.push_back(std::move(text));
    return at->second;
  };
  // The spots met so far, in a table of open addressing (one probe a row, mostly): a slot holds
  // the number of the point at a spot, whose place and label are its key, or none.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> slots(1024, kNone);
  auto slotOf = [&](std::uint64_t place, std::uint32_t text) -> std::uint32_t& {
    // Every bit of the key stirs every bit of the hash, the shade's as much as the place's.
    std::uint64_t h = place ^ (text + 1ull) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    for (std::size_t i = h & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1))
      if (slots[i] == kNone ||
          (placeOfPoint(slots[i]) == place && (pts.label.empty() || pts.label[slots[i]] == text)))
        return slots[i];
  };
  auto grow = [&] {
    slots.assign(slots.size() * 2, kNone);
    for (std::uint32_t p = 0; p < pts.size(); ++p)
      slotOf(placeOfPoint(p), pts.label.empty() ? 0 : pts.label[p]) = p;
  };
  std::vector<std::uint32_t> pointOf(d.rows, kNone);
  // A row whose place or size is missing ("?") has no point: a missing value is no number to
  // stand at. The status line says how many rows that leaves out, and of which columns.
  const int ya = axes.size() > 1 ? axes[1] : -1;
  std::size_t missing = 0, missingColour = 0;
  std::vector<int> missingIn;
  auto lacks = [&](int c, const Scale& sc, std::size_t r) {
    if (c < 0 || !std::isnan(sc(r))) return false;
    if (std::find(missingIn.begin(), missingIn.end(), c) == missingIn.end()) missingIn.push_back(c);
    return true;
  };
  for (std::size_t r = 0; r < d.rows; ++r) {
    const bool lacksX = lacks(axes[0], x, r), lacksY = lacks(ya, y, r), lacksZ = lacks(size, z, r);
    if (lacksX || lacksY || lacksZ) {
      ++missing;
      continue;
    }
    const float px = x(r), py = ya < 0 ? 0.5F : y(r);
    const auto size =
        static_cast<float>(scale * (z.at.empty() ? largest / 3 : largest * (0.15 + 0.85 * z(r))));
    // A missing colour is grey, which the legend names.
    const float shade = std::isnan(k(r)) ? -1.0F : k(r);
    missingColour += colour >= 0 && shade < 0;
    const std::uint32_t text = label >= 0 ? labelOf(r) : 0;
    std::uint32_t& slot = slotOf(placeOf(px, py, size, shade), text);
    if (slot == kNone) {
      slot = static_cast<std::uint32_t>(pts.size());
      pts.x.push_back(px);
      pts.y.push_back(py);
      pts.w.push_back(size);
      pts.shade.push_back(shade);
      if (label >= 0) pts.label.push_back(text);
      if (summary >= 0) pts.summary.push_back(std::isnan(sum(r)) ? -1 : (sum(r) - 0.05F) / 0.9F);
    }
    pointOf[r] = slot;
    if (2 * pts.size() > slots.size()) grow();
  }
  std::vector<std::uint32_t>().swap(slots);
  // Each point's rows, in their order: counted, then laid out one point after another.
  pts.first.assign(pts.size() + 1, 0);
  for (std::uint32_t p : pointOf)
    if (p != kNone) ++pts.first[p + 1];
  for (std::size_t i = 1; i < pts.first.size(); ++i) pts.first[i] += pts.first[i - 1];
  pts.rows.resize(pts.first.back());
  {
    std::vector<std::uint32_t> next(pts.first.begin(), pts.first.end() - 1);
    for (std::size_t r = 0; r < d.rows; ++r)
      if (pointOf[r] != kNone) pts.rows[next[pointOf[r]]++] = static_cast<std::uint32_t>(r);
  }
  if (missing) {
    std::string columns;
    for (std::size_t i = 0; i < missingIn.size(); ++i)
      columns += (i == 0                      ? ""
                  : i + 1 == missingIn.size() ? " or "
                                              : ", ") +
                 d.columns[static_cast<std::size_t>(missingIn[i])].name;
    s.notes.push_back(fmt::format("{} row{} with no value (\"?\") of {}", missing,
                                  missing == 1 ? "" : "s", columns));
  }
  if (missingColour && legendOn(b)) s.legend.emplace_back(-1, "? missing");
  // A lift curve against rows taken at random, which find the value's rows as often as any.
  if (lift)
    s.guides.push_back({x.place(0), y.place(0), x.place(100), y.place(100),
                        "rows taken at random (higher is better)"});
  if (s.curve) std::fill(pts.shade.begin(), pts.shade.end(), 0.0F);
  // Every column a point shows picks its rows.
  std::vector<int> mapped = axes;
  mapped.insert(mapped.end(), {label, colour, size});
  for (int c : mapped)
    if (c >= 0 && std::find(s.keyColumns.begin(), s.keyColumns.end(), c) == s.keyColumns.end())
      s.keyColumns.push_back(c);
}

void densityScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders) {
  std::vector<int> axes;
  std::vector<std::string> captions;
  std::vector<bool> fromZero;
  s.style = styleOf(b, 11);
  if (b)
    for (const Statement* a : b->all("axis"))
      if (auto n = a->name()) {
        axes.push_back(d.find(*n));
        captions.push_back(a->clause("label").value_or(*n));
        fromZero.push_back(a->has("extend on"));
      }
  if (axes.size() < 2 || axes[0] < 0 || axes[1] < 0) {
    s.notes.push_back("the file maps fewer than two axes that the data holds");
    return tableScene(s, d);
  }
  addSliders(s, d, b, {axes[0], axes[1]});
  const auto idx = indexesOf(s);
  // A slider statement may name a plain column of the rows (a binned one, as the run makes
  // it): its slider steps through the column's values and the cloud shows the rows that
  // hold the chosen one.
  // An unbinned column steps through its values in their order: numbers by value, a missing
  // one last.
  std::vector<std::pair<int, std::string>> held;
  for (const std::string& name : sliderNames(b)) {
    const int c = d.find(name);
    if (c < 0) {
      if (std::find(idx.begin(), idx.end(), name) == idx.end())
        s.notes.push_back(fmt::format("slider {}, not a column of the data", name));
      continue;
    }
    const Column& col = d.columns[static_cast<std::size_t>(c)];
    if (col.array()) continue;
    Dim dim;
    dim.index = name;
    dim.labels = col.labels;
    if (dim.labels.empty() && col.numeric()) {
      std::map<double, std::string> seen;
      std::optional<std::string> missing;
      for (std::size_t r = 0; r < d.rows; ++r) {
        const double v = d.value(c, r, 0);
        if (std::isnan(v))
          missing = d.cell(c, r, 0);
        else if (!seen.count(v))
          seen.emplace(v, d.cell(c, r, 0));
      }
      for (auto& [v, text] : seen) dim.labels.push_back(std::move(text));
      if (missing) dim.labels.push_back(*missing);
    } else if (dim.labels.empty() && col.type == client::ColumnType::date) {
      // Dates in time, as their texts (month first) would not step across years; a missing
      // one last.
      const DvCompareFunc before = col.timeOrder();
      auto valueAt = [&](std::size_t r) { return col.at(r); };
      std::set<std::string> known;
      std::vector<std::size_t> firsts;  // a row of each date
      std::optional<std::string> missing;
      for (std::size_t r = 0; r < d.rows; ++r) {
        if (col.element->isNull(valueAt(r)))
          missing = d.cell(c, r, 0);
        else if (known.insert(d.cell(c, r, 0)).second)
          firsts.push_back(r);
      }
      std::stable_sort(firsts.begin(), firsts.end(), [&](std::size_t a, std::size_t b) {
        return before(valueAt(a), valueAt(b)) < 0;
      });
      for (std::size_t r : firsts) dim.labels.push_back(d.cell(c, r, 0));
      if (missing) dim.labels.push_back(*missing);
    } else if (dim.labels.empty()) {
      std::set<std::string> seen;
      for (std::size_t r = 0; r < d.rows; ++r) seen.insert(d.cell(c, r, 0));
      dim.labels.assign(seen.begin(), seen.end());
    }
    if (dim.labels.empty()) continue;
    const std::size_t at = s.sliders.size();
    const int pos = at < sliders.size() ? sliders[at] : 0;
    held.emplace_back(c, dim.labels[static_cast<std::size_t>(
                             std::clamp(pos, 0, static_cast<int>(dim.labels.size()) - 1))]);
    s.sliders.push_back(std::move(dim));
  }
  auto shown = [&](std::size_t r) {
    for (const auto& [c, label] : held)
      if (d.cell(c, r, 0) != label) return false;
    return true;
  };
  Scale x = scaleOf(d, axes[0], idx, sliders, fromZero[0]);
  Scale y = scaleOf(d, axes[1], idx, sliders, fromZero[1]);
  // Cells by the two values as texts: a binned axis has one cell per bin.
  std::map<std::pair<std::string, std::string>, std::size_t> cells;
  const std::size_t ex = d.element(axes[0], idx, sliders), ey = d.element(axes[1], idx, sliders);
  std::vector<double> xs, ys;
  for (std::size_t r = 0; r < d.rows; ++r) {
    if (!shown(r)) continue;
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
  // By their number, the shades run from the fewest rows a cell holds to the most; a cell
  // without rows is not drawn, so the ground shows.
  auto said = [&](double v) {
    return colour < 0 ? fmt::format("{} row{}", figure(v), v == 1 ? "" : "s") : figure(v);
  };
  if (lo < hi)
    s.legend = {{0.0, said(lo)}, {1.0, said(hi)}};
  else if (lo == hi)
    s.legend = {{1.0, said(hi)}};
  // The colours tied to values by the colour statement: a cell's mean takes their shade.
  std::vector<double> marks;
  const Statement* tie = colour >= 0 && b ? b->find("color") : nullptr;
  const bool buckets = tie && tie->values("scale").empty();
  if (tie)
    for (const std::string& t : buckets ? tie->values("buckets") : tie->values("scale"))
      if (char* end = nullptr; !t.empty() && (std::strtod(t.c_str(), &end), *end == 0))
        marks.push_back(std::strtod(t.c_str(), nullptr));
  std::sort(marks.begin(), marks.end());
  if (!marks.empty() && !buckets) {
    lo = marks.front();
    hi = marks.back();
    s.legend = {{0.0, fmt::format("{:g}", lo)}, {1.0, fmt::format("{:g}", hi)}};
  } else if (!marks.empty()) {
    const double n = static_cast<double>(marks.size() + 1);
    s.legend = {{0.5 / n, fmt::format("< {:g}", marks.front())}};
    for (std::size_t i = 1; i < marks.size(); ++i)
      s.legend.emplace_back((static_cast<double>(i) + 0.5) / n,
                            fmt::format("{:g}-{:g}", marks[i - 1], marks[i]));
    s.legend.emplace_back((n - 0.5) / n, fmt::format("{:g}+", marks.back()));
  }
  const std::size_t grid = x.categories.size() * y.categories.size();
  if (grid == 0 || s.items.size() < grid)
    s.legend.insert(s.legend.begin(), {kEmptyShade, "no rows"});
  s.style.blend = !buckets;
  auto shadeOf = [&](double v) {
    if (std::isnan(v)) return -1.0;
    if (!marks.empty() && buckets)
      return (static_cast<double>(std::upper_bound(marks.begin(), marks.end(), v) - marks.begin()) +
              0.5) /
             static_cast<double>(marks.size() + 1);
    return hi > lo ? std::clamp(share(v, lo, hi), 0.0, 1.0) : 1.0;
  };
  // The opacity and the summary: each cell's mean of its column, against the largest.
  auto means = [&](int c) {
    std::vector<double> out;
    const std::size_t e = c >= 0 ? d.element(c, idx, sliders) : 0;
    double most = 0, least = INFINITY;
    for (const Item& it : s.items) {
      double sum = 0;
      std::size_t n = 0;
      for (std::size_t r : it.rows)
        if (!std::isnan(d.value(c, r, e))) sum += d.value(c, r, e), ++n;
      out.push_back(n ? sum / static_cast<double>(n) : std::nan(""));
      if (n) most = std::max(most, out.back()), least = std::min(least, out.back());
    }
    for (double& v : out)
      v = std::isnan(v) ? -1 : most > least ? (v - least) / (most - least) : 1.0;
    return out;
  };
  const int opacity = columnOf(d, b, "opacity"), summary = columnOf(d, b, "summary");
  const std::vector<double> opacities = opacity >= 0 ? means(opacity) : std::vector<double>{};
  const std::vector<double> summaries = summary >= 0 ? means(summary) : std::vector<double>{};
  if (summary >= 0 && b->find("summary")->has("legend on"))
    s.legend.emplace_back(kSummaryShade,
                          "bar: " + d.columns[static_cast<std::size_t>(summary)].name);
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    Item& it = s.items[i];
    it.x -= w / 2;
    it.y -= h / 2;
    it.w = w;
    it.h = h;
    it.shade = shadeOf(values[i]);
    if (!opacities.empty()) it.opacity = opacities[i] < 0 ? 1 : 0.15 + 0.85 * opacities[i];
    if (!summaries.empty()) it.summary = summaries[i];
    it.label += fmt::format(": {} rows", it.rows.size());
    if (colour >= 0 && !std::isnan(values[i])) it.label += fmt::format(", mean {:g}", values[i]);
  }
  s.axes = {captions[0], captions[1]};
  s.keyColumns = {axes[0], axes[1]};
  for (const auto& h : held) s.keyColumns.push_back(h.first);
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
  s.style = styleOf(b, 10);
  s.style.shape = Style::Shape::round;
  const Statement* tie = colour >= 0 && b ? b->find("color") : nullptr;
  if (legendOn(b)) describeColours(s, k);
  // The colours tied to the values that the mapping names, unless "normalize on" asks for
  // the data's own range; the colour list is a statement of its own.
  if (tie && !tie->has("normalize on"))
    mapColours(s, k, d, colour, d.element(colour, idx, sliders), tie);
  if (const Statement* list = b ? b->find("color colors") : nullptr)
    s.style.palette = list->after(2);
  s.style.blend = !tie || tie->values("buckets").empty();
  if (const Statement* h = height >= 0 ? b->find("height") : nullptr; h && h->has("legend on")) {
    Scale hs = scaleOf(d, height, idx, sliders);
    s.legend.emplace_back(
        -1, fmt::format("{} {:g} to {:g}", d.columns[static_cast<std::size_t>(height)].name, hs.low,
                        hs.high));
  }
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
      p.shade = std::isnan(k(r)) ? -1 : k(r);
      p.label = d.cell(entity, r, 0);
      if (height >= 0) p.label += ": " + d.cell(height, r, d.element(height, idx, sliders));
      p.rows = {static_cast<std::uint32_t>(r)};
      s.items.push_back(std::move(p));
    }
  }
  if (missing) s.notes.push_back(fmt::format("{} entities have no outline", missing));
  keyBy(s, d, {entity, height, colour});
  s.axes = {colour >= 0   ? d.columns[static_cast<std::size_t>(colour)].name
            : height >= 0 ? d.columns[static_cast<std::size_t>(height)].name
                          : std::string()};
  // The title, when the file gives one, captions the map.
  if (const Statement* t = b ? b->find("title") : nullptr; t && !t->after(1).empty())
    s.axes[0] = t->after(1).front();
}

}  // namespace viewers::parts
