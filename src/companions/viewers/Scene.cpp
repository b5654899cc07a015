#include "companions/viewers/Scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/Files.h"
#include "config/SchemaParser.h"

namespace viewers {

namespace {

struct ToolWord {
  Tool tool;
  const char* name;
};
constexpr ToolWord kTools[] = {
    {Tool::pointfield, "pointfield"}, {Tool::densecloud, "densecloud"},
    {Tool::arborlook, "arborlook"},   {Tool::geoshade, "geoshade"},
    {Tool::antecedo, "antecedo"},     {Tool::oddsboard, "oddsboard"},
    {Tool::rowscope, "rowscope"},
};

// Spreads the values of one column over 0.05..0.95: numbers by value, texts by their order of
// first appearance. `element` picks the array element of each row.
struct Scale {
  std::vector<double> at;  // per row; NaN for none
  std::vector<std::string> categories;
  double low = 0, high = 0;
};

Scale scaleOf(const ViewData& d, int c, const std::vector<std::string>& indexes,
              const std::vector<int>& sliders) {
  Scale s;
  s.at.assign(d.rows, std::nan(""));
  if (c < 0) return s;
  const std::size_t e = d.element(c, indexes, sliders);
  const Column& col = d.columns[static_cast<std::size_t>(c)];
  if (!col.numeric()) {
    // Categories in the bins' order, else sorted; each takes the middle of its slot.
    s.categories = col.labels;
    if (s.categories.empty()) {
      for (std::size_t r = 0; r < d.rows; ++r) s.categories.push_back(d.cell(c, r, e));
      std::sort(s.categories.begin(), s.categories.end());
      s.categories.erase(std::unique(s.categories.begin(), s.categories.end()), s.categories.end());
    }
    std::map<std::string, std::size_t> slot;
    for (std::size_t i = 0; i < s.categories.size(); ++i) slot.emplace(s.categories[i], i);
    const double n = static_cast<double>(std::max<std::size_t>(s.categories.size(), 1));
    for (std::size_t r = 0; r < d.rows; ++r)
      if (auto it = slot.find(d.cell(c, r, e)); it != slot.end())
        s.at[r] = (static_cast<double>(it->second) + 0.5) / n;
    return s;
  }
  double lo = INFINITY, hi = -INFINITY;
  for (std::size_t r = 0; r < d.rows; ++r) {
    double v = d.value(c, r, e);
    if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  if (lo > hi) return s;
  s.low = lo;
  s.high = hi;
  for (std::size_t r = 0; r < d.rows; ++r) {
    double v = d.value(c, r, e);
    if (!std::isnan(v)) s.at[r] = hi > lo ? 0.05 + 0.9 * (v - lo) / (hi - lo) : 0.5;
  }
  return s;
}

// The captions of an axis: its range, or its categories along the bottom.
void describeAxis(Scene& scene, const Scale& s, bool across) {
  if (s.categories.empty()) {
    scene.ranges.emplace_back(fmt::format("{:g}", s.low), fmt::format("{:g}", s.high));
    return;
  }
  scene.ranges.emplace_back();
  if (!across) return;
  const double n = static_cast<double>(s.categories.size());
  for (std::size_t i = 0; i < s.categories.size(); ++i)
    scene.ticks.emplace_back((static_cast<double>(i) + 0.5) / n, s.categories[i]);
}

void describeColours(Scene& scene, const Scale& s) {
  if (!s.categories.empty()) {
    const double n = static_cast<double>(s.categories.size());
    for (std::size_t i = 0; i < s.categories.size() && i < 12; ++i)
      scene.legend.emplace_back((static_cast<double>(i) + 0.5) / n, s.categories[i]);
  } else if (std::any_of(s.at.begin(), s.at.end(), [](double v) { return !std::isnan(v); })) {
    scene.legend.emplace_back(0.05, fmt::format("{:g}", s.low));
    scene.legend.emplace_back(0.95, fmt::format("{:g}", s.high));
  }
}

int columnOf(const ViewData& d, const Block* b, std::string_view head) {
  if (!b) return -1;
  const Statement* s = b->find(head);
  std::optional<std::string> name = s ? s->name() : std::nullopt;
  return name ? d.find(*name) : -1;
}

std::vector<std::string> sliderNames(const Block* b) {
  std::vector<std::string> out;
  if (!b) return out;
  for (const Statement* s : b->all("slider"))
    if (auto n = s->name()) out.push_back(*n);
  for (const Statement* s : b->all("slider null enum"))
    if (auto n = s->name()) out.push_back(*n);
  return out;
}

// The sliders of a scene: the enumerations the file names in slider statements, else those of
// the arrays among `columns`.
void addSliders(Scene& scene, const ViewData& d, const Block* b, const std::vector<int>& columns) {
  std::vector<std::string> arrays;
  for (int c : columns)
    if (c >= 0) arrays.push_back(d.columns[static_cast<std::size_t>(c)].name);
  std::vector<Dim> dims = arrays.empty() ? std::vector<Dim>{} : sliderDims(d, arrays);
  std::vector<std::string> named = sliderNames(b);
  if (!named.empty())
    std::erase_if(dims, [&](const Dim& dim) {
      return std::find(named.begin(), named.end(), dim.index) == named.end();
    });
  scene.sliders = std::move(dims);
}

std::vector<std::string> indexesOf(const Scene& s) {
  std::vector<std::string> out;
  for (const Dim& d : s.sliders) out.push_back(d.index);
  return out;
}

void keyBy(Scene& scene, const ViewData& d, const std::vector<int>& mapped) {
  for (int c : mapped) {
    if (c < 0) continue;
    const Column& col = d.columns[static_cast<std::size_t>(c)];
    if ((!col.numeric() || col.array()) &&
        std::find(scene.keyColumns.begin(), scene.keyColumns.end(), c) == scene.keyColumns.end())
      scene.keyColumns.push_back(c);
  }
  if (scene.keyColumns.empty())
    for (int c : mapped)
      if (c >= 0) scene.keyColumns.push_back(c);
}

void tableScene(Scene& s, const ViewData& d) {
  s.table = true;
  for (const Column& c : d.columns) s.header.push_back(c.name);
  s.cells.reserve(d.rows);
  for (std::size_t r = 0; r < d.rows; ++r) {
    std::vector<std::string> row;
    for (std::size_t c = 0; c < d.columns.size(); ++c) {
      const Column& col = d.columns[c];
      std::string text;
      for (std::size_t e = 0; e < col.elements; ++e)
        text += (e ? " " : "") + d.cell(static_cast<int>(c), r, e);
      row.push_back(std::move(text));
    }
    s.cells.push_back(std::move(row));
    Item it;
    it.shape = Item::Cell;
    it.rows = {r};
    s.items.push_back(std::move(it));
  }
  for (std::size_t c = 0; c < d.columns.size(); ++c)
    if (!d.columns[c].array()) s.keyColumns.push_back(static_cast<int>(c));
}

void pointScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders) {
  std::vector<int> axes;
  if (b) {
    for (const Statement* a : b->all("axis"))
      if (auto n = a->name()) axes.push_back(d.find(*n));
  } else {  // a classifier's point field: its first two columns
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
  for (int a : axes)
    s.axes.push_back(a >= 0 ? d.columns[static_cast<std::size_t>(a)].name : std::string());
  describeAxis(s, x, true);
  if (axes.size() > 1) describeAxis(s, y, false);
  if (colour >= 0) describeColours(s, k);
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
  s.legend = {{0.0, "fewest rows"}, {1.0, fmt::format("most: {}", 0)}};
  std::size_t most = 1;
  for (const Item& it : s.items) most = std::max(most, it.rows.size());
  s.legend.back().second = fmt::format("{} rows", most);
  for (Item& it : s.items) {
    it.x -= w / 2;
    it.y -= h / 2;
    it.w = w;
    it.h = h;
    it.shade = static_cast<double>(it.rows.size()) / static_cast<double>(most);
    it.label += fmt::format(": {}", it.rows.size());
  }
  s.axes = {d.columns[static_cast<std::size_t>(axes[0])].name,
            d.columns[static_cast<std::size_t>(axes[1])].name};
  s.keyColumns = {axes[0], axes[1]};
}

// Lays out a tree of `items` (parents before children) by depth downwards and leaves across.
void layoutTree(std::vector<Item>& items) {
  std::vector<std::vector<std::size_t>> children(items.size());
  std::vector<int> depth(items.size(), 0);
  int deepest = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].parent && *items[i].parent < i) {
      children[*items[i].parent].push_back(i);
      depth[i] = depth[*items[i].parent] + 1;
      deepest = std::max(deepest, depth[i]);
    }
  std::size_t leaves = 0;
  for (std::size_t i = 0; i < items.size(); ++i) leaves += children[i].empty() ? 1 : 0;
  double next = 0;
  const double step = 1.0 / static_cast<double>(std::max<std::size_t>(leaves, 1));
  // Post-order placement: a leaf takes the next slot, a parent the middle of its children.
  std::vector<std::size_t> stack;
  std::vector<bool> placed(items.size(), false);
  for (std::size_t root = 0; root < items.size(); ++root) {
    if (items[root].parent && *items[root].parent < root) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      std::size_t n = stack.back();
      bool ready = true;
      for (std::size_t c : children[n])
        if (!placed[c]) {
          stack.push_back(c);
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      if (placed[n]) continue;
      placed[n] = true;
      if (children[n].empty()) {
        items[n].x = next + step / 2;
        next += step;
      } else {
        items[n].x = (items[children[n].front()].x + items[children[n].back()].x) / 2;
      }
      items[n].y = 1 - (depth[n] + 0.5) / (deepest + 1);
    }
  }
  for (Item& it : items) it.w = std::min(0.8 * step, 0.08);
}

double aggregate(const std::string& op, const ViewData& d, int c,
                 const std::vector<std::size_t>& rows) {
  if (op == "count" || c < 0) return static_cast<double>(rows.size());
  double sum = 0, lo = INFINITY, hi = -INFINITY;
  std::size_t n = 0;
  for (std::size_t r : rows) {
    double v = d.value(c, r, 0);
    if (std::isnan(v)) continue;
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    ++n;
  }
  if (n == 0) return 0;
  if (op == "min") return lo;
  if (op == "max") return hi;
  if (op == "avg" || op == "average" || op == "mean") return sum / static_cast<double>(n);
  return sum;
}

void hierarchyScene(Scene& s, const ViewData& d, const OptionsFile& f) {
  const Block* h = f.block("hierarchy");
  const Block* v = f.block("view");
  std::vector<int> levels;
  if (const Statement* l = h ? h->find("levels") : nullptr)
    for (const Token& t : l->tokens)
      if (t.kind == Token::Name) levels.push_back(d.find(t.text));
  if (levels.empty() || std::find(levels.begin(), levels.end(), -1) != levels.end()) {
    s.notes.push_back("the hierarchy names no level that the data holds");
    return tableScene(s, d);
  }
  // The bar height: an aggregate that the hierarchy defines, `name` = op `column`.
  std::string op = "count";
  int measure = -1;
  const Statement* heightStatement = v ? v->find("height") : nullptr;
  std::optional<std::string> height = heightStatement ? heightStatement->name() : std::nullopt;
  if (const Statement* a = h ? h->find("aggregate") : nullptr) {
    const auto& t = a->tokens;
    for (std::size_t i = 0; i + 3 < t.size(); ++i)
      if (t[i].kind == Token::Name && t[i + 1].text == "=" && height && t[i].text == *height) {
        op = t[i + 2].text;
        measure = t[i + 3].kind == Token::Name ? d.find(t[i + 3].text) : -1;
      }
  }
  if (height && measure < 0 && d.find(*height) >= 0) {
    op = "sum";
    measure = d.find(*height);
  }
  Item root;
  root.shape = Item::Node;
  root.label = "all";
  for (std::size_t r = 0; r < d.rows; ++r) root.rows.push_back(r);
  s.items.push_back(root);
  std::map<std::vector<std::string>, std::size_t> nodes;
  for (std::size_t r = 0; r < d.rows; ++r) {
    std::vector<std::string> path;
    std::size_t parent = 0;
    for (std::size_t l = 0; l < levels.size(); ++l) {
      path.push_back(d.cell(levels[l], r, 0));
      auto [it, fresh] = nodes.emplace(path, s.items.size());
      if (fresh) {
        Item n;
        n.shape = Item::Node;
        n.label = path.back();
        n.parent = parent;
        n.columns.assign(levels.begin(), levels.begin() + static_cast<long>(l) + 1);
        s.items.push_back(std::move(n));
      }
      s.items[it->second].rows.push_back(r);
      parent = it->second;
    }
  }
  // Children follow their parents in creation order, so the layout can run over them.
  double most = 0;
  std::vector<double> values;
  for (const Item& it : s.items) values.push_back(aggregate(op, d, measure, it.rows));
  for (std::size_t i = 1; i < values.size(); ++i) most = std::max(most, std::abs(values[i]));
  layoutTree(s.items);
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    s.items[i].h = i == 0 || most == 0
                       ? 0.05
                       : 0.25 / static_cast<double>(levels.size()) * std::abs(values[i]) / most;
    s.items[i].shade = most == 0 ? -1 : std::abs(values[i]) / most;
    s.items[i].label += fmt::format(" ({:g})", values[i]);
  }
  s.items[0].rows.clear();  // the root stands for no choice of its own
  s.axes = {height ? *height : std::string("rows")};
}

void classifierTreeScene(Scene& s, const ViewData& d) {
  const int node = d.find("node"), parent = d.find("parent"), test = d.find("test"),
            prediction = d.find("prediction"), weight = d.find("weight");
  if (node < 0 || parent < 0) return tableScene(s, d);
  std::map<double, std::size_t> itemOfNode;
  double most = 0;
  for (std::size_t r = 0; r < d.rows; ++r) {
    Item it;
    it.shape = Item::Node;
    const double p = d.value(parent, r, 0);
    if (auto at = itemOfNode.find(p); at != itemOfNode.end()) it.parent = at->second;
    itemOfNode[d.value(node, r, 0)] = s.items.size();
    std::string t = test >= 0 ? d.cell(test, r, 0) : std::string();
    it.label = (t.empty() || t == "?" ? std::string() : t + ": ") +
               (prediction >= 0 ? d.cell(prediction, r, 0) : std::string());
    it.shade = weight >= 0 ? d.value(weight, r, 0) : -1;
    most = std::max(most, it.shade);
    it.rows = {r};
    s.items.push_back(std::move(it));
  }
  layoutTree(s.items);
  for (Item& it : s.items) {
    it.shade = most > 0 && it.shade >= 0 ? it.shade / most : -1;
    it.h = it.shade >= 0 ? 0.12 * it.shade : 0.02;
  }
  s.axes = {"weight"};
  s.keyColumns = {node};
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
  describeColours(s, k);
  keyBy(s, d, {entity, height, colour});
  s.axes = {colour >= 0   ? d.columns[static_cast<std::size_t>(colour)].name
            : height >= 0 ? d.columns[static_cast<std::size_t>(height)].name
                          : std::string()};
}

void rulesScene(Scene& s, const Inputs& in) {
  s.table = true;
  s.header = {"LHS", "RHS", "prevalence", "predictability", "expected"};
  const std::size_t n = in.rules.size();
  // Each measure's bars are drawn against the largest of that measure.
  double most[3] = {0, 0, 0};
  for (const auto& f : in.rules)
    for (int m = 0; m < 3; ++m)
      most[m] = std::max(most[m], std::atof(f[2 + static_cast<std::size_t>(m)].c_str()));
  for (std::size_t i = 0; i < n; ++i) {
    const auto& f = in.rules[i];
    s.cells.push_back({f[5], f[6], f[2], f[3], f[4]});
    // Three bars a rule, as percentages.
    for (int m = 0; m < 3; ++m) {
      Item bar;
      bar.shape = Item::Bar;
      bar.x = 0.55 + 0.15 * m;
      bar.y = 1 - (static_cast<double>(i) + 1) / static_cast<double>(n + 1);
      const double v = std::atof(f[2 + static_cast<std::size_t>(m)].c_str());
      bar.w = most[m] > 0 ? std::clamp(v / most[m], 0.0, 1.0) : 0;
      bar.h = 0.6 / static_cast<double>(n + 1);
      bar.shade = m / 2.0;
      bar.label = f[2 + static_cast<std::size_t>(m)];
      bar.rows = {i};
      s.items.push_back(std::move(bar));
    }
  }
  s.noDrill = "Rules are not rows of the source data, so they cannot be drilled through.";
}

void evidenceScene(Scene& s, const ViewData& d, const std::vector<int>& sliders) {
  const int column = d.find("column"), bin = d.find("bin"), cls = d.find("class"),
            logp = d.find("log_probability");
  if (column < 0 || bin < 0 || cls < 0 || logp < 0) return tableScene(s, d);
  Dim classes;
  classes.index = "class";
  for (std::size_t r = 0; r < d.rows; ++r) {
    const std::string& c = d.cell(cls, r, 0);
    if (std::find(classes.labels.begin(), classes.labels.end(), c) == classes.labels.end())
      classes.labels.push_back(c);
  }
  s.sliders = {classes};
  const int at = sliders.empty() ? 0 : sliders[0];
  const std::string chosen =
      at >= 0 && static_cast<std::size_t>(at) < classes.labels.size() ? classes.labels[at] : "";
  std::vector<std::string> columns;
  std::map<std::string, std::vector<std::size_t>> rowsOf;
  for (std::size_t r = 0; r < d.rows; ++r) {
    if (d.cell(cls, r, 0) != chosen) continue;
    const std::string& c = d.cell(column, r, 0);
    if (!rowsOf.count(c)) columns.push_back(c);
    rowsOf[c].push_back(r);
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto& rows = rowsOf[columns[c]];
    s.ticks.emplace_back(
        0.05 + 0.9 / static_cast<double>(columns.size()) * (static_cast<double>(c) + 0.5),
        columns[c]);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      Item bar;
      bar.shape = Item::Bar;
      const double slot = 0.9 / static_cast<double>(columns.size());
      bar.x = 0.05 + slot * (static_cast<double>(c) +
                             static_cast<double>(k) / static_cast<double>(rows.size()));
      bar.w = std::min(slot / static_cast<double>(rows.size()) * 0.8, 0.05);
      const double p = std::exp(d.value(logp, rows[k], 0));
      bar.y = 0.1;
      bar.h = std::isnan(p) ? 0 : 0.8 * std::clamp(p, 0.0, 1.0);
      bar.shade = std::isnan(p) ? -1 : p;
      bar.label = columns[c] + " " + d.cell(bin, rows[k], 0);
      bar.rows = {rows[k]};
      s.items.push_back(std::move(bar));
    }
  }
  s.axes = {"probability of each value given " + chosen};
  s.keyColumns = {column, bin};
}

}  // namespace

Tool toolOfName(std::string_view name) {
  auto slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  for (const ToolWord& t : kTools)
    if (name == t.name) return t.tool;
  return Tool::rowscope;
}

const char* toolName(Tool tool) {
  for (const ToolWord& t : kTools)
    if (t.tool == tool) return t.name;
  return "rowscope";
}

base::Result<Inputs> readInputs(Tool tool, const std::string& file) {
  Inputs in;
  in.tool = tool;
  auto options = readOptionsFile(file);
  if (!options) return base::fail(options.message());
  std::string schema = file;
  if (options->include) {
    schema = *options->include;
    in.options = std::move(*options);
  } else if (!options->block("input")) {
    return base::fail("The file ", file, " neither includes a schema nor is one.");
  }
  if (tool == Tool::antecedo && in.options) {
    // The rules schema names the rules file; the rules are lines of tab-separated fields.
    config::SchemaParser parser;
    std::string errors;
    if (!parser.parseFile(schema, [&](std::string_view e) { errors.append(e).append("\n"); }))
      return base::fail("The rules schema ", schema, " cannot be read:\n", errors);
    std::string rules = besideFile(schema, parser.inputSpec && parser.inputSpec->fileName
                                               ? *parser.inputSpec->fileName
                                               : parser.dataFileName.value_or(""));
    auto text = base::readFile(rules);
    if (!text) return base::fail("The rules file ", rules, " cannot be read: ", text.message());
    std::size_t line = 0;
    for (std::size_t at = 0; at < text->size();) {
      std::size_t end = text->find('\n', at);
      if (end == std::string::npos) end = text->size();
      std::string_view l(text->data() + at, end - at);
      at = end + 1;
      ++line;
      if (l.empty() || l.front() == '#') continue;
      std::vector<std::string> fields;
      for (std::size_t f = 0; f <= l.size();) {
        std::size_t tab = l.find('\t', f);
        if (tab == std::string_view::npos) tab = l.size();
        fields.emplace_back(l.substr(f, tab - f));
        f = tab + 1;
      }
      if (fields.size() < 7)
        return base::fail("The rules file ", rules, ", line ", std::to_string(line), ": ",
                          std::to_string(fields.size()), " fields where a rule has 7.");
      in.rules.push_back(std::move(fields));
    }
    return in;
  }
  auto data = loadViewData(schema);
  if (!data) return base::fail(data.message());
  in.data = std::move(*data);
  if (tool == Tool::geoshade && in.options) {
    if (const Block* v = in.options->block("view"))
      if (const Statement* m = v->find("map outlines"))
        for (const Token& t : m->tokens)
          if (t.kind == Token::Text)
            if (base::Status s = readOutlines(besideFile(file, t.text), in); !s)
              return base::fail(s.message());
  }
  return in;
}

Scene buildScene(const Inputs& in, const std::vector<int>& sliders) {
  Scene s;
  s.tool = in.tool;
  s.title = in.options ? in.options->path : in.data ? in.data->schemaPath : std::string();
  if (in.tool == Tool::antecedo && in.options) {
    rulesScene(s, in);
    return s;
  }
  if (!in.data) {
    s.noDrill = "Nothing is shown.";
    return s;
  }
  const ViewData& d = *in.data;
  const Block* view = in.options ? in.options->block("view") : nullptr;
  switch (in.tool) {
    case Tool::pointfield:
      pointScene(s, d, view, sliders);
      break;
    case Tool::densecloud:
      densityScene(s, d, view, sliders);
      break;
    case Tool::arborlook:
      if (in.options)
        hierarchyScene(s, d, *in.options);
      else
        classifierTreeScene(s, d);
      break;
    case Tool::geoshade:
      mapScene(s, in, d, view, sliders);
      break;
    case Tool::oddsboard:
      evidenceScene(s, d, sliders);
      break;
    case Tool::antecedo:
    case Tool::rowscope:
      tableScene(s, d);
      break;
  }
  if (!d.history && !s.noDrill)
    s.noDrill = "This file holds no history section, so it cannot be drilled through.";
  return s;
}

Selection selectionOf(const Scene& scene, const std::vector<std::size_t>& chosen,
                      const std::vector<int>& sliders) {
  Selection sel;
  sel.columns = scene.keyColumns;
  sel.sliderIndexes = indexesOf(scene);
  for (std::size_t i : chosen) {
    if (i >= scene.items.size()) continue;
    const Item& it = scene.items[i];
    for (std::size_t r : it.rows) sel.picks.push_back({r, sliders, it.columns});
  }
  return sel;
}

}  // namespace viewers
