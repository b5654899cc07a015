// Growing and pruning the decision tree.

#include <algorithm>
#include <cmath>
#include <memory>

#include "companions/delvix/Learn.h"

namespace delvix {

// Gives the class number of a row, or -1 when the label is missing or labelRecode has no class for
// it. The label must already be set. Without a recode table the data's own code is the class.
int Problem::classOf(std::size_t row) const {
  double v = data->values[label][row];
  if (std::isnan(v)) return -1;
  if (!labelRecode.empty()) v = labelRecode[static_cast<std::size_t>(v)];
  return std::isnan(v) ? -1 : static_cast<int>(v);
}

// Fills out with one value per input, in the order of inputs. A negative input number gives a
// missing value, and so does a value code that recode maps to NaN. Number columns pass through
// when their map is empty.
void Problem::encode(std::size_t row, std::vector<double>& out) const {
  out.resize(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    double v = inputs[i] < 0 ? kMissing : data->values[inputs[i]][row];
    if (!recode.empty() && !recode[i].empty() && !std::isnan(v))
      v = recode[i][static_cast<std::size_t>(v)];
    out[i] = v;
  }
}

// Makes a classifier without any learnt content. Its attributes follow the order of inputs, so the
// input index that a tree node stores is also an index into them. Cuts are cleared so that none
// are carried over from the data's columns.
Classifier Problem::shell(Kind kind) const {
  Classifier c;
  c.kind = kind;
  c.label = data->columns[label].name;
  c.classes = data->columns[label].values;
  for (int i : inputs) c.attributes.push_back(data->columns[i]);
  for (auto& a : c.attributes) a.cuts.clear();
  return c;
}

// Entropy in bits of weights that need not add up to 1: {1, 1} gives 1 and {3, 1} about 0.811.
// Zero weights are skipped because their logarithm is infinite, and an empty or weightless set
// gives 0.
double entropy(std::span<const double> w) {
  double total = 0, sum = 0;
  for (double x : w) total += x;
  if (total <= 0) return 0;
  for (double x : w)
    if (x > 0) sum -= x / total * std::log2(x / total);
  return sum;
}

namespace {

// The weight is kept beside the row because it can be a fraction of the row's own: split shares
// out rows whose tested value is missing.
struct Item {
  std::size_t row;
  double w;
};

// learnTree copies this number unchanged into TreeNode, so it must stay equal to
// TreeNode::kOption, which writeView tests for.
constexpr int kOption = -2;
// Growing recurses; no useful tree is this deep, and pathological data must not exhaust the stack.
constexpr int kDepthGuard = 1000;

// A node while the tree is being grown. attribute is an index into Problem::inputs, -1 for a leaf
// or kOption. Inner nodes keep their class weights too, because prune may turn any of them into a
// leaf.
struct GNode {
  int attribute = -1;
  double threshold = 0;
  std::vector<double> weights;
  std::vector<std::unique_ptr<GNode>> children;
};

// input stays -1 when the column offers no usable split. The gain decides whether a candidate is
// kept, the score how it ranks.
struct Candidate {
  int input = -1;
  double threshold = 0;
  double gain = 0;
  double score = 0;
};

// The upper bound of the errors, beyond those seen, at the given number of deviations.
double extraErrors(double n, double e, double z) {
  if (z <= 0 || n <= 0) return 0;
  // With no errors seen the bound is still above zero: n = 10, e = 0, z = 1 gives about 0.91,
  // while n = 1 gives 0.5. A small pure leaf is therefore charged more per row than a large one.
  double f = e / n;
  double r = (f + z * z / (2 * n) + z * std::sqrt(f / n - f * f / n + z * z / (4 * n * n))) /
             (1 + z * z / n);
  return std::max(0.0, r * n - e);
}

// Grows the tree by recursion: grow weighs a node and asks choose for ranked splits, and split
// deals out the items and calls grow for each branch. The problem and parameters are held by
// reference and must outlive it. The split limits and sorted_ are scratch shared by all levels.
class Grower {
 public:
  Grower(const Problem& p, const TreeParams& t) : p_(p), t_(t), k_(p.classCount()) {}

  // Takes items by non-const reference because split empties the list. Each row must have a class,
  // since classOf is used as an index here; learnTree sees to that.
  std::unique_ptr<GNode> grow(std::vector<Item>& items, int depth) {
    auto node = std::make_unique<GNode>();
    node->weights.assign(k_, 0.0);
    double total = 0;
    for (const Item& it : items) {
      node->weights[p_.classOf(it.row)] += it.w;
      total += it.w;
    }
    double top = *std::max_element(node->weights.begin(), node->weights.end());
    // a numeric threshold must leave a tenth of the node's weight per class on each side,
    // between the lower bound and 25 (the lower bound when it is above 25); other splits only
    // the lower bound
    minSplit_ = t_.lowerBoundMinSplit;
    // With two classes and a lower bound of 2, a weight of 100 asks for 5 on each side, and 1000
    // would ask for 50 but is capped at 25. The recursion overwrites both limits, so they hold for
    // this node only until split is called.
    numericMin_ = std::max(t_.lowerBoundMinSplit, std::min(0.1 * total / k_, 25.0));
    if (top >= total - 1e-9 || total < 2 * minSplit_ || (t_.maxLevel > 0 && depth >= t_.maxLevel) ||
        depth >= kDepthGuard)
      return node;
    std::vector<Candidate> ranked = choose(items, total);
    if (ranked.empty()) return node;
    // The width changes with depth: 3 with a change of -1 allows three options at the root, two
    // one level down and none below that.
    const int width = t_.optionWidth + t_.optionWidthChange * depth;
    std::size_t options = 1;
    // The first test also keeps a negative width from reaching the cast, where it would turn into
    // a huge count.
    while (width >= 2 && options < ranked.size() && options < static_cast<std::size_t>(width) &&
           ranked[options].score >= t_.optionRatio * ranked[0].score)
      ++options;
    if (options == 1) {
      split(*node, items, ranked[0], depth);
      return node;
    }
    node->attribute = kOption;
    for (std::size_t i = 0; i < options; ++i) {
      auto child = std::make_unique<GNode>();
      child->weights = node->weights;
      // Each alternative needs its own copy, as split empties the list it is given. The depth is
      // passed on unchanged, so an option node uses up no level.
      std::vector<Item> copy = items;
      split(*child, copy, ranked[i], depth);
      node->children.push_back(std::move(child));
    }
    return node;
  }

 private:
  void split(GNode& node, std::vector<Item>& items, const Candidate& best, int depth) {
    const int column = p_.inputs[best.input];
    const bool numeric = p_.data->columns[column].numeric;
    std::size_t branches = numeric ? 2 : p_.data->columns[column].values.size();
    std::vector<std::vector<Item>> parts(branches);
    std::vector<double> known(branches, 0.0);
    std::vector<Item> unknown;
    for (const Item& it : items) {
      double v = p_.data->values[column][it.row];
      if (std::isnan(v)) {
        unknown.push_back(it);
        continue;
      }
      std::size_t b = numeric ? (v <= best.threshold ? 0 : 1) : static_cast<std::size_t>(v);
      parts[b].push_back(it);
      known[b] += it.w;
    }
    double knownTotal = 0;
    for (double w : known) knownTotal += w;
    // A row whose value is missing goes down every branch with a share of its weight. If the known
    // weights are 6 and 2, a missing row of weight 1 goes down as 0.75 and 0.25.
    for (std::size_t b = 0; b < branches; ++b)
      for (const Item& it : unknown) parts[b].push_back({it.row, it.w * known[b] / knownTotal});
    // Frees the memory before recursing; otherwise the lists of all ancestors would be held at
    // once.
    items.clear();
    items.shrink_to_fit();
    node.attribute = best.input;
    node.threshold = best.threshold;
    // Children are added in branch order, which gives them their meaning later. A value that no
    // row has still gets its child, which ends as a leaf.
    for (auto& part : parts) node.children.push_back(grow(part, depth + 1));
  }

  // The splits worth making, best first.
  std::vector<Candidate> choose(const std::vector<Item>& items, double total) {
    std::vector<Candidate> all;
    for (std::size_t i = 0; i < p_.inputs.size(); ++i) {
      Candidate c = p_.data->columns[p_.inputs[i]].numeric ? numeric(items, i, total)
                                                           : nominal(items, i, total);
      if (c.input >= 0 && c.gain > 1e-9) all.push_back(c);
    }
    if (all.empty()) return all;
    double mean = 0;
    for (auto& c : all) mean += c.gain;
    // Under gain ratio, splits with less than the average gain are dropped, because a tiny divisor
    // could give them a high ratio. Gains 0.30, 0.10 and 0.02 average 0.14, so only the first
    // remains.
    mean /= static_cast<double>(all.size());
    if (t_.criterion == Criterion::GainRatio)
      std::erase_if(all, [&](const Candidate& c) { return c.gain < mean - 1e-3; });
    std::stable_sort(all.begin(), all.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    return all;
  }

  // Turns a gain into the figure used for ranking: the gain itself, the gain over log2 of the
  // branches in use (four branches halve it), or the gain over the entropy of the branch weights.
  // A split with a single used branch scores 0 under the last two.
  double score(double gain, const std::vector<double>& branchWeights) const {
    if (t_.criterion == Criterion::MutualInfo) return gain;
    std::size_t used = 0;
    for (double w : branchWeights) used += w > 0;
    if (t_.criterion == Criterion::NormalizedMutualInfo)
      return used > 1 ? gain / std::log2(static_cast<double>(used)) : 0;
    double split = entropy(branchWeights);
    return split > 1e-9 ? gain / split : 0;
  }

  // Sorts the known values and moves them one by one from right to left, measuring the information
  // at each boundary. The best result pays for the number of thresholds tried and is scaled by the
  // known share: 0.5 bits, 8 candidates, 30 of 40 known gives (0.5 - 3/30) * 30/40 = 0.3.
  Candidate numeric(const std::vector<Item>& items, std::size_t input, double total) {
    const auto& col = p_.data->values[p_.inputs[input]];
    sorted_.clear();
    for (const Item& it : items)
      if (!std::isnan(col[it.row])) sorted_.push_back({col[it.row], p_.classOf(it.row), it.w});
    std::sort(sorted_.begin(), sorted_.end(),
              [](const Point& a, const Point& b) { return a.v < b.v; });
    std::vector<double> left(k_, 0.0), right(k_, 0.0);
    double knownTotal = 0;
    for (const Point& s : sorted_) right[s.c] += s.w, knownTotal += s.w;
    if (knownTotal < 2 * minSplit_) return {};
    // Taken before the sweep, while right still holds all the known weight.
    const double base = entropy(right);
    double leftW = 0, bestInfo = -1, bestThreshold = 0;
    int candidates = 0;
    for (std::size_t i = 0; i + 1 < sorted_.size(); ++i) {
      left[sorted_[i].c] += sorted_[i].w;
      right[sorted_[i].c] -= sorted_[i].w;
      leftW += sorted_[i].w;
      // Equal values cannot be separated, so a boundary counts only after the last of them. The
      // weights above are moved in any case.
      if (sorted_[i].v >= sorted_[i + 1].v) continue;
      if (leftW < numericMin_ || knownTotal - leftW < numericMin_) continue;
      ++candidates;
      double info =
          base - (leftW * entropy(left) + (knownTotal - leftW) * entropy(right)) / knownTotal;
      // The threshold is a value from the data, not a midpoint, and belongs to the left side, as
      // in split. On equal information the lowest threshold stays.
      if (info > bestInfo) bestInfo = info, bestThreshold = sorted_[i].v;
    }
    if (candidates == 0) return {};
    // the cost of choosing among the thresholds, and the share of rows with a known value
    double gain =
        (bestInfo - std::log2(static_cast<double>(candidates)) / knownTotal) * knownTotal / total;
    double lw = 0;
    for (const Point& s : sorted_)
      if (s.v <= bestThreshold) lw += s.w;
    return {static_cast<int>(input), bestThreshold, gain, score(gain, {lw, knownTotal - lw})};
  }

  // Rates a split with one branch per value. Rows with a missing value are left out of the
  // entropies, and the gain is then scaled down by the known share of the weight.
  Candidate nominal(const std::vector<Item>& items, std::size_t input, double total) {
    const int column = p_.inputs[input];
    const auto& col = p_.data->values[column];
    std::size_t m = p_.data->columns[column].values.size();
    if (m < 2) return {};
    // counts is a flat table with k_ class weights for each value, so entropy can look at one
    // value's slice without copying.
    std::vector<double> counts(m * k_, 0.0), branch(m, 0.0), all(k_, 0.0);
    double knownTotal = 0;
    for (const Item& it : items) {
      double v = col[it.row];
      if (std::isnan(v)) continue;
      int c = p_.classOf(it.row);
      counts[static_cast<std::size_t>(v) * k_ + c] += it.w;
      branch[static_cast<std::size_t>(v)] += it.w;
      all[c] += it.w;
      knownTotal += it.w;
    }
    // At least two branches must reach the lower bound. Smaller ones beside them are allowed.
    int big = 0;
    for (double w : branch) big += w >= minSplit_;
    if (big < 2) return {};
    double after = 0;
    for (std::size_t v = 0; v < m; ++v)
      after += branch[v] * entropy(std::span<const double>(counts.data() + v * k_, k_));
    double gain = (entropy(all) - after / knownTotal) * knownTotal / total;
    return {static_cast<int>(input), 0, gain, score(gain, branch)};
  }

  struct Point {
    double v;
    int c;
    double w;
  };
  const Problem& p_;
  const TreeParams& t_;
  std::size_t k_;
  double minSplit_ = 2;
  double numericMin_ = 2;
  std::vector<Point> sorted_;
};

// Replaces a subtree by a leaf where the leaf's pessimistic error is no worse; returns the
// subtree's estimated errors.
double prune(GNode& n, double z) {
  double total = 0, top = 0;
  for (double w : n.weights) total += w, top = std::max(top, w);
  double leaf = total - top + extraErrors(total, total - top, z);
  if (n.children.empty()) return leaf;
  double sub = 0;
  for (auto& child : n.children) sub += prune(*child, z);
  // Each option holds all the rows of the node, so the errors are averaged; a sum would count
  // every row several times.
  if (n.attribute == kOption) sub /= static_cast<double>(n.children.size());
  // A deviation of 0 turns pruning off. The 0.1 tips near ties towards the leaf: 2.05 errors as a
  // leaf against 2.0 below it still collapse.
  if (z > 0 && leaf <= sub + 0.1) {
    n.children.clear();
    n.attribute = -1;
    return leaf;
  }
  return sub;
}

}  // namespace

// Grows, prunes and then flattens the tree into c.nodes, with the root as node 0. Rows without a
// class or with no weight are dropped first, which grow depends on.
Classifier learnTree(const Problem& p, std::span<const std::size_t> rows, const TreeParams& t) {
  Classifier c = p.shell(Kind::Tree);
  std::vector<Item> items;
  for (std::size_t r : rows)
    if (p.classOf(r) >= 0 && p.weight[r] > 0) items.push_back({r, p.weight[r]});
  Grower grower(p, t);
  auto root = grower.grow(items, 0);
  prune(*root, t.pruningFactor);
  // children are numbered breadth first, in the order of their parents
  std::vector<GNode*> order{root.get()};
  // Indexed because order grows inside the loop and iterators would not survive that. A child's
  // number is the size of order just before it is added: the root's two children get 1 and 2, and
  // those of node 1 start at 3.
  for (std::size_t i = 0; i < order.size(); ++i) {
    GNode* g = order[i];
    TreeNode n{g->attribute, g->threshold, {}, g->weights};
    for (auto& child : g->children) {
      n.children.push_back(static_cast<int>(order.size()));
      order.push_back(child.get());
    }
    c.nodes.push_back(std::move(n));
  }
  return c;
}

}  // namespace delvix
