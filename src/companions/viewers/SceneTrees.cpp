// The trees: a hierarchy of the rows by its levels, and a classifier's tree.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "companions/viewers/SceneParts.h"

namespace viewers::parts {

namespace {

double aggregate(const std::string& op, const ViewData& d, int c,
                 const std::vector<std::uint32_t>& rows) {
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

}  // namespace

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
  // An aggregate that the hierarchy defines, `name` = op `column`; a column of the data by
  // its name is summed; "key" (or nothing) counts the rows.
  auto aggregateOf = [&](const std::optional<std::string>& name) {
    std::pair<std::string, int> out{"count", -1};
    if (!name) return out;
    if (const Statement* a = h ? h->find("aggregate") : nullptr) {
      const auto& t = a->tokens;
      for (std::size_t i = 0; i + 3 < t.size(); ++i)
        if (t[i].kind == Token::Name && t[i + 1].text == "=" && t[i].text == *name)
          out = {t[i + 2].text, t[i + 3].kind == Token::Name ? d.find(t[i + 3].text) : -1};
    }
    if (out.second < 0 && d.find(*name) >= 0) out = {"sum", d.find(*name)};
    return out;
  };
  const Statement* heightStatement = v ? v->find("height") : nullptr;
  std::optional<std::string> height = heightStatement ? heightStatement->name() : std::nullopt;
  const auto [op, measure] = aggregateOf(height);
  const Statement* colourStatement = v ? v->find("color") : nullptr;
  const auto [colourOp, colourColumn] =
      aggregateOf(colourStatement ? colourStatement->name() : std::nullopt);
  // "sort key" and "color key" name the hierarchy's key rather than an aggregate.
  const Statement* sortStatement = h ? h->find("sort") : nullptr;
  const Statement* sortKey = h ? h->find("sort key") : nullptr;
  const Statement* colourKey = v ? v->find("color key") : nullptr;
  const Statement* keyStatement = h ? h->find("key") : nullptr;
  const int key = keyStatement && keyStatement->name() ? d.find(*keyStatement->name()) : -1;
  s.style = styleOf(v, 10);
  s.style.shape = Style::Shape::round;
  if (colourStatement) s.style.palette = colourStatement->values("colors");
  if (colourKey) s.style.palette = colourKey->values("colors");
  s.style.blend = !(colourKey && key >= 0);
  if (v)
    if (const Statement* line = v->starting("options line color"); line && !line->after(3).empty())
      s.style.gridColour = line->after(3).front();  // the tree's lines
  if (v)
    if (const Statement* c = v->starting("options bar label color"); c && !c->after(4).empty())
      s.style.labelColour = c->after(4).front();
  if (v)
    if (const Statement* z = v->starting("options bar label size"); z && !z->after(4).empty())
      s.style.labelSize = std::clamp(std::atof(z->after(4).front().c_str()), 0.5, 2.0);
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
  std::vector<double> values, colours, order;
  for (const Item& it : s.items) {
    values.push_back(aggregate(op, d, measure, it.rows));
    colours.push_back(colourStatement ? aggregate(colourOp, d, colourColumn, it.rows)
                                      : values.back());
  }
  // Siblings in the order of their labels, or of the aggregate that the sort statement names.
  if (sortStatement) {
    const auto [sortOp, sortColumn] = aggregateOf(sortStatement->name());
    const bool down = sortStatement->has("descending");
    for (const Item& it : s.items) {
      const double v = aggregate(sortOp, d, sortColumn, it.rows);
      order.push_back(down ? -v : v);
    }
  } else {
    // By the key, as without a sort statement: siblings by their names, a level of numbers by
    // value and one of dates in time (a missing value last), either way.
    auto before = [&](std::size_t a, std::size_t b) {
      const Item& x = s.items[a];
      const Item& y = s.items[b];
      if (x.columns.size() != y.columns.size()) return x.columns.size() < y.columns.size();
      if (x.columns.empty() || x.rows.empty() || y.rows.empty()) return false;
      const int c = x.columns.back();
      const Column& col = d.columns[static_cast<std::size_t>(c)];
      if (col.numeric()) {
        const double u = d.value(c, x.rows.front(), 0), w = d.value(c, y.rows.front(), 0);
        if (std::isnan(u) != std::isnan(w)) return std::isnan(w);
        if (!std::isnan(u) && u != w) return u < w;
      } else if (col.type == client::ColumnType::date) {
        const void* u = col.at(x.rows.front());
        const void* w = col.at(y.rows.front());
        if (col.element->isNull(u) != col.element->isNull(w)) return col.element->isNull(w) != 0;
        if (const DvCompareFunc cmp = col.timeOrder())
          if (const int o = cmp(u, w); o != 0) return o < 0;
      }
      return x.label < y.label;
    };
    std::vector<std::size_t> ranked(s.items.size());
    for (std::size_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
    std::stable_sort(ranked.begin(), ranked.end(), before);
    order.assign(s.items.size(), 0);
    const bool down = sortKey && sortKey->has("descending");
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      const auto rank = static_cast<double>(i);
      order[ranked[i]] = down ? -rank : rank;
    }
  }
  layoutTree(s.items, true, order);
  // A bar's length is its share of the longest on its level ("normalize levels", the viewer's
  // own), of the longest of all ("normalize"), or its value times the scale.
  const bool levelled = !heightStatement || heightStatement->has("normalize levels") ||
                        !heightStatement->has("normalize");
  const bool scaled = heightStatement && !heightStatement->has("normalize") &&
                      heightStatement->clause("scale").has_value();
  const double scale = scaled ? std::atof(heightStatement->clause("scale")->c_str()) : 1;
  // The root is measured like every node: alone on its level, it is the longest there. Against
  // all, the nodes are measured against the longest below the root, which holds every row and
  // would dwarf them; the root's own bar is then full.
  std::map<int, double> longest;
  double most = 0, brightest = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    longest[s.items[i].depth] = std::max(longest[s.items[i].depth], std::abs(values[i]));
    if (i == 0) continue;
    most = std::max(most, std::abs(values[i]));
    brightest = std::max(brightest, std::abs(colours[i]));
  }
  // ", filter > N%" leaves out the nodes shorter than N% of the longest.
  double filter = 0;
  if (heightStatement)
    for (std::size_t t = 0; t + 2 < heightStatement->tokens.size(); ++t)
      if (heightStatement->tokens[t].text == "filter")
        filter = std::atof(heightStatement->tokens[t + 2].text.c_str()) / 100;
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    const double against = scaled ? 0 : levelled ? longest[s.items[i].depth] : most;
    const double share = scaled
                             ? std::min(1.0, std::abs(values[i]) * scale / std::max(most, 1e-300))
                         : against == 0 ? 0
                                        : std::abs(values[i]) / against;
    s.items[i].h = std::min(1.0, share);
    s.items[i].shade = brightest == 0 ? -1 : std::abs(colours[i]) / brightest;
    s.items[i].label += " (" + figure(values[i]) + ")";
  }
  if (heightStatement && heightStatement->has("legend on"))
    s.legend.emplace_back(-1, fmt::format("{}: bar lengths", height.value_or("rows")));
  if (colourStatement && colourStatement->has("legend on")) {
    s.legend.emplace_back(0, "0");
    s.legend.emplace_back(1, figure(brightest));
  }
  if (colourKey && key >= 0) {
    // Each value of the key its own colour: a node whose rows all hold one value takes it, a
    // node over several values is grey.
    const Scale keys = scaleOf(d, key, {}, {});
    for (Item& it : s.items) {
      it.shade = -1;
      for (std::size_t r : it.rows) {
        const double at = keys.at[r];
        if (std::isnan(at) || (it.shade >= 0 && it.shade != at)) {
          it.shade = -1;
          break;
        }
        it.shade = at;
      }
    }
    if (colourKey->has("legend on")) describeColours(s, keys);
  }
  if (filter > 0) {
    // Dropped with their subtrees: a node whose parent went goes too.
    std::vector<std::size_t> keep(s.items.size(), SIZE_MAX);
    std::vector<Item> kept;
    std::vector<double> keptOrder;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      const Item& it = s.items[i];
      const bool parentKept = !it.parent || keep[*it.parent] != SIZE_MAX;
      if (!parentKept || (i > 0 && std::abs(values[i]) < filter * most)) continue;
      keep[i] = kept.size();
      kept.push_back(it);
      if (kept.back().parent) kept.back().parent = keep[*it.parent];
      if (!order.empty()) keptOrder.push_back(order[i]);
    }
    s.items = std::move(kept);
    layoutTree(s.items, true, keptOrder);  // the leaves that stay take the room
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
    it.rows = {static_cast<std::uint32_t>(r)};
    s.items.push_back(std::move(it));
  }
  layoutTree(s.items, false);
  for (Item& it : s.items) {
    it.shade = most > 0 && it.shade >= 0 ? it.shade / most : -1;
    it.h = it.shade >= 0 ? it.shade : 0;
  }
  s.axes = {"weight"};
  s.keyColumns = {node};
}

}  // namespace viewers::parts
