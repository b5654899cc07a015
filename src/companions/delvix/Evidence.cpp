// Discretisers, the evidence (naive Bayes) learner with column selection, and re-fitting.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "companions/delvix/Learn.h"

namespace delvix {
namespace {

// One usable row of a column: its value, class code and weight.
struct Point {
  double v;
  int c;
  double w;
};

// Collects the usable rows in ascending order of value. Missing values have to go before the sort,
// because NaN breaks the ordering std::sort relies on. The order among equal values is open, which
// does no harm because bestCut never cuts between them.
std::vector<Point> points(const Problem& p, int column, std::span<const std::size_t> rows) {
  std::vector<Point> out;
  for (std::size_t r : rows) {
    double v = p.data->values[column][r];
    int c = p.classOf(r);
    if (!std::isnan(v) && c >= 0 && p.weight[r] > 0) out.push_back({v, c, p.weight[r]});
  }
  std::sort(out.begin(), out.end(), [](const Point& a, const Point& b) { return a.v < b.v; });
  return out;
}

// An info of -1 means no allowed boundary was found. The entropies and class counts of both sides
// are kept for the acceptance test in mdlSplit.
struct Cut {
  std::size_t at = 0;  // last index of the left part
  double info = -1;
  double leftEntropy = 0, rightEntropy = 0;
  int leftClasses = 0, rightClasses = 0;
};

int present(const std::vector<double>& w) {
  return static_cast<int>(std::count_if(w.begin(), w.end(), [](double x) { return x > 0; }));
}

// The best boundary of pts[from, to), each side holding at least `minW`.
Cut bestCut(const std::vector<Point>& pts, std::size_t from, std::size_t to, std::size_t k,
            double minW) {
  // One pass moves each point from the right side to the left, so the class weights of a boundary
  // come from the previous one without a recount.
  std::vector<double> left(k, 0.0), right(k, 0.0);
  double total = 0;
  for (std::size_t i = from; i < to; ++i) right[pts[i].c] += pts[i].w, total += pts[i].w;
  double base = entropy(right), leftW = 0;
  Cut best;
  for (std::size_t i = from; i + 1 < to; ++i) {
    left[pts[i].c] += pts[i].w;
    right[pts[i].c] -= pts[i].w;
    leftW += pts[i].w;
    // The weights above must be moved before this test, or skipped points would be lost from the
    // sums. Equal values can't be separated by a threshold: for 1, 2, 2, 3 with unit weights and
    // minW 1, only the boundaries after 1 and after the second 2 are considered.
    if (pts[i].v >= pts[i + 1].v || leftW < minW || total - leftW < minW) continue;
    double el = entropy(left), er = entropy(right);
    double info = base - (leftW * el + (total - leftW) * er) / total;
    // Only a strictly better gain replaces the best, so ties go to the lowest boundary.
    if (info > best.info) best = {i, info, el, er, present(left), present(right)};
  }
  return best;
}

// Cuts the range at its best boundary and recurses into both halves for as long as the gain pays
// for describing the cut. Cuts are appended parent first, so the caller has to sort them.
void mdlSplit(const std::vector<Point>& pts, std::size_t from, std::size_t to, std::size_t k,
              double minW, std::vector<double>& cuts) {
  Cut c = bestCut(pts, from, to, k, minW);
  // Ends the recursion for empty ranges, single points and ranges where no boundary gains.
  if (c.info <= 0) return;
  std::vector<double> all(k, 0.0);
  double n = 0;
  for (std::size_t i = from; i < to; ++i) all[pts[i].c] += pts[i].w, n += pts[i].w;
  int kk = present(all);
  // At least one class is present here, so 3^kk - 2 is 1 or more and the logarithm is defined; for
  // two classes it is log2(7), about 2.81.
  double delta =
      std::log2(std::pow(3.0, kk) - 2) -
      (kk * entropy(all) - c.leftClasses * c.leftEntropy - c.rightClasses * c.rightEntropy);
  // Here n is the total weight, not the number of points, and can be small; the max keeps the
  // logarithm from going negative or undefined.
  if (c.info <= (std::log2(std::max(n - 1, 1.0)) + delta) / n) return;
  // The cut is the largest value of the left part, so a value equal to a cut belongs to the lower
  // bin.
  cuts.push_back(pts[c.at].v);
  mdlSplit(pts, from, c.at + 1, k, minW, cuts);
  mdlSplit(pts, c.at + 1, to, k, minW, cuts);
}

}  // namespace

// With `bins` at 0 or below mdlSplit decides how many cuts there are; otherwise `bins` is an upper
// limit, since cutting stops once no interval gains. A column without usable values gives no cuts,
// and so a single bin.
std::vector<double> entropyCuts(const Problem& p, int column, std::span<const std::size_t> rows,
                                int bins, double minSplit) {
  auto pts = points(p, column, rows);
  const std::size_t k = p.classCount();
  double minW = minSplit > 0 ? minSplit : 1.0;
  std::vector<double> cuts;
  if (bins <= 0) {
    mdlSplit(pts, 0, pts.size(), k, minW, cuts);
  } else {
    // the interval whose best cut gains most is cut next, until there are `bins` bins
    std::vector<std::pair<std::size_t, std::size_t>> parts{{0, pts.size()}};
    while (static_cast<int>(parts.size()) < bins) {
      double bestGain = 0;
      std::size_t which = parts.size(), at = 0;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        Cut c = bestCut(pts, parts[i].first, parts[i].second, k, minW);
        double w = 0;
        for (std::size_t j = parts[i].first; j < parts[i].second; ++j) w += pts[j].w;
        // The gain is an average per unit of weight, so it is multiplied by the interval's weight
        // to compare intervals of different size. A gain of 0.2 over weight 50 scores 10 and beats
        // 0.6 over weight 10, which scores 6.
        if (c.info > 0 && c.info * w > bestGain) bestGain = c.info * w, which = i, at = c.at;
      }
      if (which == parts.size()) break;
      // The bounds are copied out first because the next line overwrites this entry and `to` is
      // still needed after it.
      auto [from, to] = parts[which];
      parts[which] = {from, at + 1};
      parts.push_back({at + 1, to});
      cuts.push_back(pts[at].v);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// Labels play no part here, so rows with a missing label count too and every point gets class 0.
std::vector<double> uniformCuts(const Problem& p, int column, std::span<const std::size_t> rows,
                                int bins, double trim, bool byWeight) {
  std::vector<Point> pts;
  for (std::size_t r : rows) {
    double v = p.data->values[column][r];
    if (!std::isnan(v) && p.weight[r] > 0) pts.push_back({v, 0, p.weight[r]});
  }
  std::sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.v < b.v; });
  if (pts.empty()) return {};
  // The automatic count grows with the logarithm of the number of points, within 2 to 10: 100
  // points give 6 + 1 = 7 bins.
  if (bins <= 0)
    bins = std::clamp(static_cast<int>(std::log2(static_cast<double>(pts.size()))) + 1, 2, 10);
  double total = 0;
  for (auto& q : pts) total += q.w;
  // Below one half, the lower quantile can't pass the upper one.
  trim = std::clamp(trim, 0.0, 0.49);
  // the value at a share of the weight
  auto quantile = [&](double share) {
    double want = share * total, sum = 0;
    for (auto& q : pts) {
      sum += q.w;
      // The tolerance absorbs rounding in share * total, which could otherwise push the result on
      // to the next value.
      if (sum >= want - 1e-9) return q.v;
    }
    return pts.back().v;
  };
  std::vector<double> cuts;
  double lo = quantile(trim), hi = quantile(1 - trim);
  for (int i = 1; i < bins; ++i) {
    // With trim 0.1 and 4 bins, equal weight cuts at the shares 0.3, 0.5 and 0.7. Equal width
    // divides the stretch between the two trimmed ends; values outside it fall into the outer
    // bins.
    double t = byWeight ? quantile(trim + (1 - 2 * trim) * i / bins) : lo + (hi - lo) * i / bins;
    // A value that holds much of the weight can be hit by several shares. Keeping only rising cuts
    // avoids empty bins, at the price of fewer bins than asked for.
    if (cuts.empty() || t > cuts.back()) cuts.push_back(t);
  }
  // A cut at the maximum would leave nothing above it. Cuts rise strictly, so only the last can be
  // there; a constant column ends up with none.
  if (!cuts.empty() && cuts.back() >= pts.back().v) cuts.pop_back();
  return cuts;
}

namespace {

// Class weights per bin of each input, and per class.
struct Counts {
  std::vector<std::vector<std::vector<double>>> bins;  // [input][bin][class]
  std::vector<double> classes;
};

// Needs the cuts of the numeric attributes in place, as they decide the number of bins. A row with
// a missing value still counts for its class and its other columns, but for no bin of that column.
Counts count(const Classifier& c, const Problem& p, std::span<const std::size_t> rows) {
  Counts n;
  const std::size_t k = c.classes.size();
  n.classes.assign(k, 0.0);
  n.bins.resize(c.attributes.size());
  for (std::size_t a = 0; a < c.attributes.size(); ++a)
    n.bins[a].assign(c.attributes[a].binCount(), std::vector<double>(k, 0.0));
  std::vector<double> row;
  for (std::size_t r : rows) {
    int cls = p.classOf(r);
    if (cls < 0 || p.weight[r] <= 0) continue;
    p.encode(r, row);
    n.classes[cls] += p.weight[r];
    for (std::size_t a = 0; a < c.attributes.size(); ++a) {
      int b = c.attributes[a].bin(row[a]);
      if (b >= 0) n.bins[a][b][cls] += p.weight[r];
    }
  }
  return n;
}

// Turns counts into log probabilities for the attributes in `use`.
void estimate(Classifier& c, const Counts& n, const std::vector<bool>& use, bool laplace,
              double m) {
  const std::size_t k = c.classes.size();
  double total = std::accumulate(n.classes.begin(), n.classes.end(), 0.0);
  // Adding one to each class keeps the logarithm finite for a class without rows. Class weights 3
  // and 1 give priors 4/6 and 2/6.
  c.logPrior.resize(k);
  for (std::size_t j = 0; j < k; ++j)
    c.logPrior[j] = std::log((n.classes[j] + 1) / (total + static_cast<double>(k)));
  // Columns not in use keep an empty table, which describe() and refit() read as "left out".
  c.logEvidence.assign(c.attributes.size(), {});
  for (std::size_t a = 0; a < c.attributes.size(); ++a) {
    if (!use[a]) continue;
    const double bins = static_cast<double>(n.bins[a].size());
    auto& out = c.logEvidence[a];
    out.assign(n.bins[a].size(), std::vector<double>(k, 0.0));
    for (std::size_t j = 0; j < k; ++j) {
      // Summed from the bins instead of taken from n.classes, because rows missing this column are
      // in the class weight but in no bin.
      double inClass = 0;
      for (auto& b : n.bins[a]) inClass += b[j];
      for (std::size_t b = 0; b < n.bins[a].size(); ++b) {
        // For an empty bin among 4, with class weight 8 and total 20, an m of 2 gives 0.5 / 10 =
        // 0.05, plain Laplace 1 / 12 and no correction 0.5 / 20 = 0.025. None is zero, so the
        // logarithm stays finite. The m estimate takes effect only when `laplace` is set.
        double x = n.bins[a][b][j], prob;
        if (laplace && m > 0)
          prob = (x + m / bins) / (inClass + m);
        else if (laplace)
          prob = (x + 1) / (inClass + bins);
        else  // a value never seen with a class is rare, not impossible
          prob = x > 0 ? x / inClass : 0.5 / std::max(total, 1.0);
        out[b][j] = std::log(prob);
      }
    }
  }
}

// The weighted error of naive Bayes with the columns in `use`, by five-fold cross-validation
// over `rows`; the discretisation is the one learnt on all of `rows`.
double innerError(Classifier c, const Problem& p, std::span<const std::size_t> rows,
                  const std::vector<bool>& use, const EvidenceParams& e) {
  // Fewer than five rows give one fold per row. The classifier comes in by value because each fold
  // overwrites its probabilities.
  const std::size_t folds = std::min<std::size_t>(5, rows.size());
  double wrong = 0, all = 0;
  std::vector<std::size_t> train, test;
  std::vector<double> row;
  for (std::size_t f = 0; f < folds; ++f) {
    train.clear(), test.clear();
    // Folds go by position, without shuffling, so every column set is tested on the same split and
    // the errors can be compared directly.
    for (std::size_t i = 0; i < rows.size(); ++i)
      (i % folds == f ? test : train).push_back(rows[i]);
    estimate(c, count(c, p, train), use, e.laplace, e.mEstimate);
    for (std::size_t r : test) {
      int cls = p.classOf(r);
      if (cls < 0) continue;
      p.encode(r, row);
      wrong += p.weight[r] * (c.classify(row) != cls);
      all += p.weight[r];
    }
  }
  return all > 0 ? wrong / all : 0;
}

}  // namespace

// Sets the cuts first, since all counting depends on them, then picks the columns, and last
// estimates the probabilities from all the rows given.
Classifier learnEvidence(const Problem& p, std::span<const std::size_t> rows,
                         const EvidenceParams& e) {
  Classifier c = p.shell(Kind::Evidence);
  for (std::size_t a = 0; a < c.attributes.size(); ++a)
    if (c.attributes[a].numeric)
      c.attributes[a].cuts = entropyCuts(p, p.inputs[a], rows, 0, e.minSplit);
  std::vector<bool> use(c.attributes.size(), true);
  if (e.featureSelection && !c.attributes.empty()) {
    // greedy: flip the one column that lowers the inner error most, while one does
    if (!e.backwards) use.assign(use.size(), false);
    // The error to beat is that of the starting set: all columns going backwards, the class priors
    // alone going forwards.
    double current = innerError(c, p, rows, use, e);
    for (;;) {
      double best = current;
      std::size_t flip = use.size();
      for (std::size_t a = 0; a < use.size(); ++a) {
        // Picks the columns that may still flip: those in use when going backwards, those not in
        // use when going forwards. No column flips twice, so the search ends after at most one
        // round per column.
        if (use[a] == e.backwards) {
          use[a] = !use[a];
          double err = innerError(c, p, rows, use, e);
          use[a] = !use[a];
          // The margin keeps rounding noise from passing as an improvement.
          if (err < best - 1e-12) best = err, flip = a;
        }
      }
      if (flip == use.size()) break;
      use[flip] = !use[flip];
      current = best;
    }
  }
  estimate(c, count(c, p, rows), use, e.laplace, e.mEstimate);
  return c;
}

// Keeps cuts, chosen columns and tree shape and replaces only the numbers. An evidence model is
// re-estimated with the add-one correction, whatever setting it was learnt with.
void refit(Classifier& c, const Problem& p, std::span<const std::size_t> rows) {
  if (c.kind == Kind::Evidence) {
    std::vector<bool> use(c.attributes.size());
    for (std::size_t a = 0; a < use.size(); ++a) use[a] = !c.logEvidence[a].empty();
    estimate(c, count(c, p, rows), use, true, 0);
    return;
  }
  // The old weights must be cleared first, or the new rows would be added on top of them.
  for (auto& n : c.nodes) std::fill(n.weights.begin(), n.weights.end(), 0.0);
  std::vector<double> row;
  std::vector<int> todo;
  for (std::size_t r : rows) {
    int cls = p.classOf(r);
    if (cls < 0 || p.weight[r] <= 0) continue;
    p.encode(r, row);
    todo.assign(1, 0);
    while (!todo.empty()) {  // a missing value stops at the node that tests it
      int n = todo.back();
      todo.pop_back();
      // Every node on the way down gets the row's weight, not just the leaf.
      c.nodes[n].weights[cls] += p.weight[r];
      const TreeNode& node = c.nodes[n];
      if (node.attribute == TreeNode::kOption) {
        // All alternatives of an option node receive the row at full weight, so the weights of its
        // children add up to more than its own.
        todo.insert(todo.end(), node.children.begin(), node.children.end());
        continue;
      }
      if (node.attribute < 0 || std::isnan(row[node.attribute])) continue;
      double v = row[node.attribute];
      // A numeric test sends values up to and including the threshold to child 0; a nominal code
      // is itself the child's index.
      todo.push_back(c.attributes[node.attribute].numeric
                         ? node.children[v <= node.threshold ? 0 : 1]
                         : node.children[static_cast<std::size_t>(v)]);
    }
  }
}

}  // namespace delvix
