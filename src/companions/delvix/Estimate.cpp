// The classifier runs: learning, holdout and cross-validation estimates, learning curves.

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>

#include "base/Files.h"
#include "companions/delvix/Context.h"

namespace delvix {

// Keeps the row numbers in ascending order and drops rows with a missing label or no positive
// weight. Everything that learns or tests here starts from this list, and the purity sums in
// Importance.cpp index by class code without a check, so they depend on this filter.
std::vector<std::size_t> Context::labelledRows() const {
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < data.rows; ++r)
    if (problem.classOf(r) >= 0 && problem.weight[r] > 0) rows.push_back(r);
  return rows;
}

// Depends only on the seed and the number of rows, so a repeated run sees the same order. It takes
// the engine's raw output because the standard fixes that sequence, while std::shuffle and the
// distributions may differ between libraries. Lists of zero or one row are left alone.
void shuffle(std::vector<std::size_t>& rows, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (std::size_t i = rows.size(); i > 1; --i)
    std::swap(rows[i - 1], rows[random() % i]);  // Fisher-Yates, the same on every platform
}

// Turns the options into a closure that learns from whatever rows it is handed. All options are
// read and checked before any learning starts. The closure copies the parameters but holds a
// pointer to cx.problem, so the Context must outlive the Learner and not move.
base::Result<Learner> makeLearner(Context& cx) {
  const Options& o = cx.options;
  std::string algorithm = o.raw("ALGORITHM").value_or("decision-tree");
  auto criterion = [&](const std::string& key) -> base::Result<Criterion> {
    std::string v = o.raw(key).value_or("normalized-mutual-info");
    if (v == "mutual-info") return Criterion::MutualInfo;
    if (v == "normalized-mutual-info") return Criterion::NormalizedMutualInfo;
    if (v == "gain-ratio") return Criterion::GainRatio;
    return base::fail("Error: unknown split criterion \"", v, "\"");
  };
  if (algorithm == "decision-tree" || algorithm == "option-tree") {
    // The prefix lets both tree kinds share one block: DT_ or ODT_ options fill the same
    // parameters. The option-node settings are read and checked for either kind, but applied only
    // under ODT_.
    std::string p = algorithm == "decision-tree" ? "DT_" : "ODT_";
    TreeParams t;
    auto c = criterion(p + "SPLIT_BY");
    auto lb = o.number(p + "LBOUND_MIN_SPLIT", 2);
    auto pf = o.number(p + "PRUNING_FACTOR", 0.7);
    auto ml = o.integer(p + "MAX_LEVEL", 0);
    auto mb = o.integer("ODT_MULTI_SPLIT_MAX_SIZE", 5);
    auto wc = o.integer("ODT_MULTI_SPLIT_WIDTH_CHANGE", -2);
    auto ratio = o.number("ODT_FITNESS_INITIAL_RATIO", 0.9);
    for (const auto* r : {&lb, &pf, &ratio})
      if (!*r) return r->error();
    if (!c) return c.error();
    if (!ml) return ml.error();
    if (!mb) return mb.error();
    if (!wc) return wc.error();
    // A level of 0 passes because it means no limit.
    if (*lb < 1 || *pf < 0 || *ml < 0) return base::fail("Error: tree option out of range");
    t.criterion = *c;
    t.lowerBoundMinSplit = *lb;
    t.pruningFactor = *pf;
    t.maxLevel = static_cast<int>(*ml);
    if (p == "ODT_") {
      // The width is held to 1..20 and its change to -20..0, so option nodes can only get narrower
      // with depth. The defaults 5 and -2 give widths 5, 3 and 1 on successive levels, and a width
      // below 2 is a plain split.
      t.optionWidth = static_cast<int>(std::clamp(*mb, 1L, 20L));
      t.optionWidthChange = static_cast<int>(std::clamp(*wc, -20L, 0L));
      t.optionRatio = *ratio;
    }
    const Problem* problem = &cx.problem;
    return Learner(
        [problem, t](std::span<const std::size_t> rows) { return learnTree(*problem, rows, t); });
  }
  if (algorithm == "evidence") {
    EvidenceParams e;
    auto fss = o.flag("EVI_AUTO_FEATURE_SELECTION", false);
    auto back = o.flag("EVI_FSS_BACKWARDS", false);
    auto lap = o.flag("EVI_LAPLACE_CORRECTION", false);
    auto m = o.number("EVI_M_ESTIMATE_FACTOR", 0);
    auto ms = o.number("DISC_MIN_SPLIT", 0);
    for (const auto* r : {&fss, &back, &lap})
      if (!*r) return r->error();
    if (!m) return m.error();
    if (!ms) return ms.error();
    if (*m < 0 || *ms < 0) return base::fail("Error: evidence option out of range");
    // Filled by position, so this order must match the fields of EvidenceParams; the first three
    // are all bool and would swap without a compile error.
    e = {*fss, *back, *lap, *m, *ms};
    const Problem* problem = &cx.problem;
    return Learner([problem, e](std::span<const std::size_t> rows) {
      return learnEvidence(*problem, rows, e);
    });
  }
  return base::fail("Error: unknown ALGORITHM \"", algorithm, "\"");
}

// Scores each row once and adds its weight, not a count of one, to every total. A liftClass of -1
// means no lift points are collected; any other value must be a valid class index.
Tally apply(const Classifier& c, const Problem& p, std::span<const std::size_t> rows,
            int liftClass) {
  Tally t;
  const std::size_t k = c.classes.size();
  // One row per actual class and one column more than there are classes, since column 0 takes rows
  // without a predicted class. With 3 classes, prediction 1 lands in column 2 and prediction -1 in
  // column 0.
  t.confusion.assign(k, std::vector<double>(k + 1, 0.0));
  std::vector<double> row;
  for (std::size_t r : rows) {
    int actual = p.classOf(r);
    // Rows without a label can't be right or wrong, and a negative code must not reach the
    // indexing below.
    if (actual < 0) continue;
    double w = p.weight[r];
    p.encode(r, row);
    auto d = c.scores(row);
    // A prediction of -1 never equals an actual class, so an undecided row counts as wrong.
    int predicted = c.decide(d);
    t.all += w;
    t.wrong += w * (predicted != actual);
    // The loss matrix uses the same shifted columns as the confusion matrix, so being undecided
    // has a cost of its own.
    if (!c.loss.empty()) t.loss += w * c.loss[actual][predicted + 1];
    t.confusion[actual][predicted + 1] += w;
    if (liftClass >= 0) t.lift.push_back({d[liftClass], actual == liftClass, w});
  }
  return t;
}

void printConfusion(Context& cx, const Classifier& c, const Tally& t) {
  // columns of 10 characters; classes beyond the line width are summed into the last column
  const std::size_t fit = std::max<std::size_t>(2, (cx.lineWidth - 12) / 10);
  // At a line width of 80, (80 - 12) / 10 gives 6 columns. With 8 classes that is "?", four named
  // classes and "others", which sums the remaining four.
  const std::size_t shown = std::min(c.classes.size() + 1, fit);
  // Cutting to 9 characters in a field of 10 keeps a blank between neighbouring columns.
  auto cell = [](std::string text) { return fmt::format("{:>10}", text.substr(0, 9)); };
  cx.out() << "Confusion matrix (rows actual, columns predicted):\n" << fmt::format("{:12}", "");
  for (std::size_t p = 0; p < shown; ++p)
    cx.out() << cell(p + 1 == shown && shown < c.classes.size() + 1 ? "others"
                     : p == 0                                       ? "?"
                                                                    : c.classes[p - 1]);
  cx.out() << "\n";
  for (std::size_t a = 0; a < c.classes.size(); ++a) {
    cx.out() << fmt::format("{:<12}", c.classes[a].substr(0, 11));
    for (std::size_t p = 0; p < shown; ++p) {
      double v = t.confusion[a][p];
      // When all columns fit, the inner loop has nothing left to add and the last column shows its
      // own value.
      if (p + 1 == shown)
        for (std::size_t q = p + 1; q < t.confusion[a].size(); ++q) v += t.confusion[a][q];
      cx.out() << cell(fmt::format("{:g}", v));
    }
    cx.out() << "\n";
  }
}

namespace {

// Prints the error rate with its binomial standard deviation, taking the tested weight as the
// number of trials. A weight of 20 wrong out of 100 gives 0.2 and sqrt(0.2 * 0.8 / 100) = 0.04,
// printed as 20.00% +- 4.00%.
void printEstimate(Context& cx, const Tally& t) {
  // Reached with a holdout of a single row, where nothing is left to test; it also avoids dividing
  // by zero.
  if (t.all <= 0) {
    cx.out() << "Estimated error: unknown (no test rows)\n";
    return;
  }
  double e = t.wrong / t.all;
  double dev = std::sqrt(e * (1 - e) / t.all);
  fmt::print(cx.out(), "Estimated error: {:.2f}% +- {:.2f}% ({:.0f} of {:.0f} test rows wrong)\n",
             100 * e, 100 * dev, t.wrong, t.all);
  if (!cx.loss.empty()) fmt::print(cx.out(), "Estimated loss: {:.4f} per row\n", t.loss / t.all);
}

void describe(Context& cx, const Classifier& c) {
  if (c.kind == Kind::Tree)
    fmt::print(cx.out(), "Tree: {} nodes, {} leaves\n", c.nodes.size(), c.leafCount());
  else {
    // A column dropped by the selection has an empty evidence table, so counting the non-empty
    // ones gives the columns in use.
    std::size_t used = 0;
    for (auto& e : c.logEvidence) used += !e.empty();
    fmt::print(cx.out(), "Evidence classifier over {} of {} columns\n", used, c.attributes.size());
  }
}

// The result indexes the score vector in apply(). There -1 means "no lift", so the caller has to
// reject an unknown value itself, or the curve would silently be left out.
int liftClassOf(Context& cx, const std::string& value) {
  const auto& classes = cx.data.columns[cx.problem.label].values;
  for (std::size_t i = 0; i < classes.size(); ++i)
    if (classes[i] == value) return static_cast<int>(i);
  return -1;
}

// Stratified folds: rows shuffled by the seed, then dealt out class by class.
std::vector<std::vector<std::size_t>> folds(Context& cx, std::vector<std::size_t> rows,
                                            std::size_t n, std::uint32_t seed) {
  shuffle(rows, seed);
  // The sort must be stable: it groups the classes but keeps the shuffled order inside each one,
  // so the seed still decides which rows of a class share a fold.
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    return cx.problem.classOf(a) < cx.problem.classOf(b);
  });
  std::vector<std::vector<std::size_t>> out(n);
  // Dealing round robin over the sorted rows spreads each class evenly. Six rows of one class and
  // three of another over 3 folds give two and one in each. With n no larger than the number of
  // rows, no fold is empty.
  for (std::size_t i = 0; i < rows.size(); ++i) out[i % n].push_back(rows[i]);
  return out;
}

}  // namespace

// Mode 3 writes a learning curve and returns without building a final classifier. Modes 0 and 2
// first estimate the error, by cross-validation or holdout; other modes go straight to building.
// All but mode 3 then describe the classifier and write the view if one is named, and mode 2 stops
// short of storing it.
base::Status classifierModes(Context& cx, int mode) {
  auto made = makeLearner(cx);
  if (!made) return made.error();
  // every classifier that is tested carries the loss matrix, so that its predictions are the
  // least-loss ones in each fold and curve point as in the stored classifier
  Learner learner = [&cx, inner = std::move(*made)](std::span<const std::size_t> rows) {
    Classifier c = inner(rows);
    c.loss = cx.loss;
    return c;
  };
  const Options& o = cx.options;
  std::vector<std::size_t> rows = cx.labelledRows();
  if (rows.empty()) return base::fail("Error: no rows with a label value to learn from");
  if (cx.problem.classCount() < 2)
    cx.out() << "Warning: the label has a single class; every row is predicted as it\n";
  // Stays empty unless a holdout run keeps the classifier it tested; empty means one is still to
  // be learnt on all rows.
  std::optional<Classifier> final;
  const bool estimate = mode == 0 || mode == 2;
  if (mode == 3) {
    auto points = o.integer("LEARN_CURVE_NUM_POINTS", 10);
    auto runs = o.integer("LEARN_CURVE_RUNS_PER_POINT", 3);
    auto lo = o.integer("LEARN_CURVE_MIN_RECORDS", -1);
    auto hi = o.integer("LEARN_CURVE_MAX_RECORDS", -1);
    auto seed = o.integer("RANDOM_SEED", 7258789);
    for (const auto* r : {&points, &runs, &lo, &hi, &seed})
      if (!*r) return r->error();
    long n = static_cast<long>(rows.size());
    // A given maximum is capped at n - 1 so that a row is left for testing; otherwise two thirds
    // are used. For 300 rows the default range runs from 300 / 20 = 15 to 200. A single row gives
    // 0 and is refused below.
    long most = *hi > 0 ? std::min(*hi, n - 1) : n * 2 / 3;
    long least = *lo > 0 ? std::min(*lo, most) : std::max(1L, std::min(most, n / 20));
    if (most < 1 || *points < 1 || *runs < 1)
      return base::fail("Error: too few rows or points for a learning curve");
    std::vector<std::vector<double>> table;
    for (long i = 0; i < *points; ++i) {
      // Sizes are evenly spaced with integer division, and the last one is exactly `most`. From 15
      // to 200 in 10 points, the second is 15 + 185 / 9 = 35. A single point is handled apart
      // because the divisor would be zero.
      long size = *points == 1 ? most : least + (most - least) * i / (*points - 1);
      double sum = 0, squares = 0;
      for (long run = 0; run < *runs; ++run) {
        std::vector<std::size_t> order = rows;
        // Each point and run gets its own seed, so the samples differ yet can be repeated. The
        // step of 1000 keeps the seeds of different points apart for up to 1000 runs per point.
        shuffle(order, static_cast<std::uint32_t>(*seed + i * 1000 + run));
        // Both spans look into `order`, which must stay unchanged until the run has been tested.
        std::span<const std::size_t> train(order.data(), size);
        std::span<const std::size_t> test(order.data() + size, order.size() - size);
        Tally t = apply(learner(train), cx.problem, test, -1);
        double e = t.all > 0 ? 100 * t.wrong / t.all : 0;
        sum += e, squares += e * e;
      }
      double mean = sum / *runs;
      // The spread of the runs around their mean: errors of 10, 12 and 14 give sqrt(146.67 - 144)
      // = 1.63. Rounding can push the difference just below zero, and the max keeps the root from
      // becoming NaN.
      double dev = std::sqrt(std::max(0.0, squares / *runs - mean * mean));
      fmt::print(cx.out(), "Learning curve: {} rows, error {:.2f}% +- {:.2f}%\n", size, mean, dev);
      table.push_back({static_cast<double>(size), mean, dev});
    }
    std::string name = o.text("LEARN_CURVE_POINTFIELD_NAME");
    if (name.empty()) return base::fail("Error: no LEARN_CURVE_POINTFIELD_NAME");
    return writePointfield(name, "learning curve", {"records", "error", "deviation"}, table);
  }
  // Naming CV_FOLDS is what selects cross-validation; without it the estimate is a holdout.
  if (estimate && o.raw("CV_FOLDS")) {
    auto nFolds = o.integer("CV_FOLDS", 10);
    auto times = o.integer("CV_TIMES", 1);
    auto seed = o.integer("ACC_EST_SEED", 7258789);
    for (const auto* r : {&nFolds, &times, &seed})
      if (!*r) return r->error();
    if (*nFolds < 2 || *times < 1) return base::fail("Error: CV_FOLDS must be 2 or more");
    // Ten folds over 6 rows become 6 folds of one row each, which is leave-one-out.
    std::size_t n = std::min<std::size_t>(*nFolds, rows.size());
    if (n < 2) return base::fail("Error: too few rows for cross-validation");
    Tally total;
    for (long time = 0; time < *times; ++time) {
      // A new seed for each repeat deals the rows into different folds.
      auto parts = folds(cx, rows, n, static_cast<std::uint32_t>(*seed + time));
      for (std::size_t f = 0; f < n; ++f) {
        std::vector<std::size_t> train;
        for (std::size_t g = 0; g < n; ++g)
          if (g != f) train.insert(train.end(), parts[g].begin(), parts[g].end());
        Tally t = apply(learner(train), cx.problem, parts[f], -1);
        // Weights are pooled instead of averaging the fold percentages, so a larger fold counts
        // for more in the final estimate.
        total.wrong += t.wrong, total.all += t.all, total.loss += t.loss;
        // Numbering runs on over the repeats: with 5 folds done twice, the second round starts at
        // fold 6 of 10.
        fmt::print(cx.out(), "Fold {} of {}: {:.2f}% error\n", f + 1 + time * n, n * *times,
                   t.all > 0 ? 100 * t.wrong / t.all : 0.0);
      }
    }
    printEstimate(cx, total);
  } else if (estimate) {
    auto share = o.number("HOLDOUT_PERCENT", 0.6666667);
    auto seed = o.integer("RANDOM_SEED", 7258789);
    auto backfit = o.flag("BACKFIT_TEST_SET", true);
    auto showMatrix = o.flag("DISP_CONFUSION_MAT", false);
    auto showLift = o.flag("DISP_LIFT_CURVE", false);
    if (!share) return share.error();
    if (!seed) return seed.error();
    for (const auto* r : {&backfit, &showMatrix, &showLift})
      if (!*r) return r->error();
    // Accepts a share or a percentage: 0.7 and 70 mean the same. Exactly 1 is read as a share and
    // refused below.
    double s = *share > 1 ? *share / 100 : *share;
    if (s <= 0 || s >= 1) return base::fail("Error: HOLDOUT_PERCENT must lie between 0 and 1");
    std::vector<std::size_t> order = rows;
    shuffle(order, static_cast<std::uint32_t>(*seed));
    // Ten rows at the default share give 6 for training and 4 for testing. The clamp leaves at
    // least one training row and, from two rows on, one test row. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp doesn't allow.
    std::size_t cut = std::clamp<std::size_t>(static_cast<std::size_t>(s * order.size()), 1,
                                              std::max<std::size_t>(1, order.size() - 1));
    std::span<const std::size_t> train(order.data(), cut),
        test(order.data() + cut, order.size() - cut);
    fmt::print(cx.out(), "Holdout: {} training rows, {} test rows\n", train.size(), test.size());
    Classifier c = learner(train);
    int liftClass = -1;
    if (*showLift) {
      std::string value = o.text("LIFT_CURVE_LABEL_VALUE");
      liftClass = liftClassOf(cx, value);
      if (liftClass < 0)
        return base::fail("Error: lift curve value \"", value, "\" is not a label value");
    }
    Tally t = apply(c, cx.problem, test, liftClass);
    printEstimate(cx, t);
    if (*showMatrix) printConfusion(cx, c, t);
    if (*showMatrix && o.raw("CONFUSION_MAT_POINTFIELD_NAME"))
      if (auto s2 = writeConfusion(c, t, o.text("CONFUSION_MAT_POINTFIELD_NAME")); !s2) return s2;
    if (*showLift && o.raw("LIFT_CURVE_POINTFIELD_NAME"))
      if (auto s2 = writeLift(t, o.text("LIFT_CURVE_POINTFIELD_NAME")); !s2) return s2;
    // Without backfitting, the classifier learnt on the training rows alone is the result. The
    // move comes last because the matrix output above still reads c.
    if (!*backfit) final = std::move(c);
  }
  if (!final) {
    cx.out() << "Building the classifier on all " << rows.size() << " rows\n";
    final = learner(rows);
  }
  describe(cx, *final);
  std::string viz = o.text("VIZ_NAME");
  if (!viz.empty())
    if (auto s = writeView(*final, viz); !s) return s;
  if (mode != 2) {
    // A path set in the context wins over the option. If both are empty, nothing is stored and the
    // run still succeeds.
    std::string path = !cx.classifierPath.empty() ? cx.classifierPath : o.text("CLASSIFIER_NAME");
    if (!path.empty()) {
      if (auto s = replaceResult(path, writeClassifier(*final)); !s)
        return base::fail("Error: cannot write classifier ", path, ": ", s.message());
      cx.out() << "Classifier stored in " << path << "\n";
    }
  }
  return {};
}

}  // namespace delvix
