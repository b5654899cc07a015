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
  layoutTree(s.items, true);
  // A bar's length is its share of the longest on its level, so deep levels read as well.
  std::map<int, double> longest;
  for (std::size_t i = 1; i < values.size(); ++i)
    longest[s.items[i].depth] = std::max(longest[s.items[i].depth], std::abs(values[i]));
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    const double level = longest[s.items[i].depth];
    s.items[i].h = i == 0 || level == 0 ? 0 : std::abs(values[i]) / level;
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
