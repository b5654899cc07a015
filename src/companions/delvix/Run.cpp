// A delvix run: setting up the problem from the options, and the discretisation, importance,
// test and fit modes.

#include "companions/delvix/Run.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/Files.h"
#include "companions/delvix/Context.h"

namespace delvix {
namespace {

// The position in this list is the mode number that run compares against, so reordering or
// inserting a word changes what runs: 0 to 3 go to classifierModes, 4 discretises, 5 and 6 rank
// columns, 7 tests and 8 fits.
constexpr std::string_view kModes[] = {
    "classify-and-error", "classify-only", "estimate-error",  "learning-curve", "discretize",
    "compute-importance", "auto-select",   "test-classifier", "fit-data"};

constexpr long kMostBins = 1500;

// A threshold as the threshold-list grammar reads it back: there an integral text beyond 32 bits
// is an integer that overflows, so such a value keeps a decimal point.
std::string thresholdText(double value) {
  // 3000000000 comes out as 3000000000.0, while 1e+20 already has an exponent and stays. The test
  // uses the absolute value, so -2147483648 gets the point too although it would fit 32 bits.
  std::string text = fmt::format("{}", value);
  if (std::abs(value) > std::numeric_limits<std::int32_t>::max() &&
      text.find_first_of(".e") == std::string::npos)
    text += ".0";
  return text;
}

// The loss file, when the options name one, against the given classes.
base::Status readLoss(Context& cx, const std::vector<std::string>& classes) {
  // Cleared first, so that an empty cx.loss means that no loss file is in force.
  cx.loss.clear();
  auto lossFile = cx.options.raw("LOSS_FILE");
  if (!lossFile || lossFile->empty()) return {};
  auto text = base::readRegularFile(*lossFile);
  if (!text) return base::fail("Error: cannot read loss file ", *lossFile, ": ", text.message());
  // The classes fix the order of the matrix's rows and columns, so they must be those of the
  // classifier that will use it.
  auto loss = parseLossFile(*text, classes);
  if (!loss) return loss.error();
  cx.loss = std::move(*loss);
  return {};
}

// Turns the options into the Problem: row weights, label and input columns. It needs the loaded
// data. needLabel makes a missing LABEL an error, and weightIsInput says whether this mode may
// learn from the weight column at all.
base::Status setUp(Context& cx, bool needLabel, bool weightIsInput) {
  Options& o = cx.options;
  Dataset& d = cx.data;
  Problem& p = cx.problem;
  // Points into the same Context, so cx must stay where it is for as long as the problem is used.
  p.data = &d;
  p.weight.assign(d.rows, 1.0);
  int weight = -1;
  if (auto w = o.raw("WEIGHT"); w && !w->empty()) {
    weight = d.find(unescapeOption(*w));
    if (weight < 0 || !d.columns[weight].numeric)
      return base::fail("Error: weight column \"", unescapeOption(*w),
                        "\" is not a numeric column");
    for (std::size_t r = 0; r < d.rows; ++r) {
      double v = d.values[weight][r];
      // A missing or negative weight counts as 0. The row keeps its place, so row numbers stay
      // aligned with the data, but learnTree passes over it.
      p.weight[r] = std::isnan(v) || v < 0 ? 0 : v;
    }
  }
  // Read even when no weight column is named, so a malformed flag is reported in either case.
  auto isAttr = o.flag("WEIGHT_IS_ATTRIBUTE", true);
  if (!isAttr) return isAttr.error();
  std::string label = o.text("LABEL");
  if (!label.empty()) {
    p.label = d.find(label);
    if (p.label < 0) return base::fail("Error: unknown label column \"", label, "\"");
    // Gives the label column its list of values. run relies on this when it hands that list to
    // readLoss after setUp.
    d.makeNominal(static_cast<std::size_t>(p.label));
  } else if (needLabel) {
    return base::fail("Error: no LABEL given");
  }
  // The label is never an input. The weight column is one only when both the option and the mode
  // allow it; without a weight column the index stays -1 and matches nothing.
  for (std::size_t c = 0; c < d.columns.size(); ++c)
    if (static_cast<int>(c) != p.label &&
        (static_cast<int>(c) != weight || (*isAttr && weightIsInput)))
      p.inputs.push_back(static_cast<int>(c));
  return {};
}

// The rows of a run that learns on a training part only (DISC_TRAIN_ONLY).
base::Result<std::vector<std::size_t>> trainingRows(Context& cx) {
  // Starts with every row in file order, which is also the result when the option is off.
  std::vector<std::size_t> rows(cx.data.rows);
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = r;
  auto only = cx.options.flag("DISC_TRAIN_ONLY", false);
  if (!only) return only.error();
  if (!*only) return rows;
  auto share = cx.options.number("HOLDOUT_PERCENT", 0.6666667);
  auto seed = cx.options.integer("RANDOM_SEED", 7258789);
  if (!share) return share.error();
  if (!seed) return seed.error();
  // Shuffling has to come before the cut, or the training part would simply be the head of the
  // file.
  shuffle(rows, static_cast<std::uint32_t>(*seed));
  // The share is held between 0 and 1 and the count is rounded down: 10 rows at 0.6666667 leave 6.
  rows.resize(static_cast<std::size_t>(std::clamp(*share, 0.0, 1.0) * rows.size()));
  return rows;
}

}  // namespace

// Collects ATTR_0, ATTR_1 and so on up to the first missing number, so with ATTR_0 and ATTR_2 only
// the first is returned. escaped asks for the backslashes to be removed.
std::vector<std::string> listed(const Options& o, bool escaped) {
  std::vector<std::string> out;
  for (int j = 0;; ++j) {
    auto v = o.raw(fmt::format("ATTR_{}", j));
    if (!v) return out;
    out.push_back(escaped ? unescapeOption(*v) : *v);
  }
}

// An empty path is refused here, so callers can pass an unset OUTPUT_FILE straight on.
base::Status writeLines(const std::string& path, const std::string& text) {
  if (path.empty()) return base::fail("Error: no OUTPUT_FILE given");
  if (auto s = replaceResult(path, text); !s)
    return base::fail("Error: cannot write ", path, ": ", s.message());
  return {};
}

// Finds cut points for each listed column and writes one line per column, such as "age: 30, 45.5".
// The text is gathered first and written at the end, so an error in a later column leaves no
// partial list behind.
base::Status discretise(Context& cx) {
  const Options& o = cx.options;
  std::string type = o.raw("DISC_TYPE").value_or("entropy");
  if (type != "entropy" && type != "uniform-range" && type != "uniform-weight")
    return base::fail("Error: unknown DISC_TYPE \"", type, "\"");
  // Must precede the filtering below, because classOf uses the label as a column index.
  if (type == "entropy" && cx.problem.label < 0)
    return base::fail("Error: entropy discretisation needs a LABEL");
  auto rows = trainingRows(cx);
  if (!rows) return rows.error();
  if (type == "entropy") {  // rows without a label teach nothing
    std::erase_if(*rows, [&](std::size_t r) { return cx.problem.classOf(r) < 0; });
  }
  auto minSplit = o.number("DISC_MIN_SPLIT", 0);
  auto trim = o.number("DISC_TRIM_FRACTION", 0.05);
  if (!minSplit) return minSplit.error();
  if (!trim) return trim.error();
  std::string text;
  auto names = listed(o, true);
  for (std::size_t j = 0; j < names.size(); ++j) {
    int c = cx.data.find(names[j]);
    if (c < 0 || !cx.data.columns[c].numeric)
      return base::fail("Error: \"", names[j], "\" is not a numeric column");
    // BINS_j belongs to ATTR_j by number. An absent one is passed on as 0.
    auto bins = o.integer(fmt::format("BINS_{}", j), 0);
    if (!bins) return bins.error();
    if (*bins < 0) return base::fail("Error: BINS_", std::to_string(j), " is negative");
    if (*bins > kMostBins)  // more than a threshold list may hold
      return base::fail("Error: BINS_", std::to_string(j), " asks for ", std::to_string(*bins),
                        " bins; at most ", std::to_string(kMostBins), " can be made");
    auto cuts = type == "entropy"
                    ? entropyCuts(cx.problem, c, *rows, static_cast<int>(*bins), *minSplit)
                    : uniformCuts(cx.problem, c, *rows, static_cast<int>(*bins), *trim,
                                  type == "uniform-weight");
    // A date prints without its time, so neighbouring cuts may print alike: a list must ascend.
    std::vector<std::string> bounds;
    // Only neighbours are compared, which is enough for cuts in ascending order. The duplicates
    // are judged by their text and not by their value, since the text is what gets written.
    for (double cut : cuts) {
      std::string t = cx.data.isDate(static_cast<std::size_t>(c))
                          ? "\"" + cx.data.dateText(static_cast<std::size_t>(c), cut) + "\""
                          : thresholdText(cut);
      if (bounds.empty() || bounds.back() != t) bounds.push_back(std::move(t));
    }
    text += names[j] + ":";
    // A column without cuts still gets its line, with nothing after the colon.
    for (std::size_t i = 0; i < bounds.size(); ++i) text += (i ? ", " : " ") + bounds[i];
    text += "\n";
    // Counted from the bounds that were written, after duplicates were dropped, so that the report
    // agrees with the list.
    fmt::print(cx.out(), "{}: {} bins\n", names[j], bounds.size() + 1);
  }
  return writeLines(o.text("OUTPUT_FILE"), text);
}

// Applies a stored classifier to the data, or refits it. The label and inputs that setUp chose are
// replaced by those the classifier names, and value codes are translated into its own. After that,
// classOf and encode speak the classifier's codes.
base::Status testOrFit(Context& cx, bool fit) {
  const Options& o = cx.options;
  std::string in = o.text("TEST_CLASSIFIER_IN");
  auto text = base::readRegularFile(in);
  if (!text) return base::fail("Error: cannot read classifier ", in, ": ", text.message());
  auto read = readClassifier(*text);
  if (!read) return base::fail("Error: ", in, ": ", read.message());
  Classifier c = std::move(*read);
  // the problem as the classifier sees it: its own columns and value codes
  Problem& p = cx.problem;
  p.label = cx.data.find(c.label);
  if (p.label < 0) return base::fail("Error: the data have no label column \"", c.label, "\"");
  cx.data.makeNominal(static_cast<std::size_t>(p.label));
  Attribute labelAttr{c.label, false, c.classes, {}};
  // Maps each label code of the data to the classifier's class number, NaN where it has no such
  // class. For classes {no, yes} and data values {yes, no, maybe} the map is {1, 0, NaN}.
  p.labelRecode.clear();
  for (const auto& v : cx.data.columns[p.label].values)
    p.labelRecode.push_back(labelAttr.valueIndex(v));
  // Rebuilt in the classifier's attribute order, because encode puts input i into slot i. inputs
  // and recode must grow together.
  p.inputs.clear();
  p.recode.clear();
  for (const Attribute& a : c.attributes) {
    int col = cx.data.find(a.name);
    if (col < 0) return base::fail("Error: the data have no column \"", a.name, "\"");
    // A number column has thresholds and the others have value codes, so a column that changed its
    // type cannot be tested by the stored classifier.
    if (cx.data.columns[col].numeric != a.numeric)
      return base::fail("Error: column \"", a.name, "\" has another type than when learnt");
    p.inputs.push_back(col);
    std::vector<double> map;
    for (const auto& v : cx.data.columns[col].values) map.push_back(a.valueIndex(v));
    p.recode.push_back(std::move(map));
  }
  std::vector<std::size_t> rows = cx.labelledRows();
  std::size_t unknown = 0;  // label values that the classifier never saw
  // Counts only rows that have a label and a positive weight. A row with a missing label is not
  // reported as unknown.
  for (std::size_t r = 0; r < cx.data.rows; ++r)
    unknown += !std::isnan(cx.data.values[p.label][r]) && p.classOf(r) < 0 && p.weight[r] > 0;
  if (unknown > 0)
    fmt::print(cx.out(), "Warning: {} rows left out: their {} is unknown to the classifier\n",
               unknown, c.label);
  // a loss file given now replaces the stored one, in the classifier's class order
  if (cx.options.raw("LOSS_FILE").value_or("").size()) {
    if (auto s = readLoss(cx, c.classes); !s) return s;
    c.loss = cx.loss;
  }
  if (fit) {
    // Changes c in place, so both the file stored below and the view at the end show the refitted
    // classifier.
    refit(c, p, rows);
    std::string out = o.text("TEST_CLASSIFIER_OUT");
    if (out.empty()) return base::fail("Error: no TEST_CLASSIFIER_OUT given");
    // The classifier just read is among the guarded inputs, so an output path naming that same
    // file is refused.
    if (auto s = replaceResult(out, writeClassifier(c)); !s)
      return base::fail("Error: cannot write classifier ", out, ": ", s.message());
    fmt::print(cx.out(), "Classifier fitted to {} rows and stored in {}\n", rows.size(), out);
  } else {
    auto showLift = o.flag("DISP_LIFT_CURVE", false);
    auto showMatrix = o.flag("DISP_CONFUSION_MAT", false);
    if (!showLift) return showLift.error();
    if (!showMatrix) return showMatrix.error();
    int liftClass = -1;
    if (*showLift) {
      std::string value = o.raw("LIFT_CURVE_LABEL_VALUE").value_or("");
      // NaN has to be caught before the cast, because converting it to int is undefined.
      liftClass = static_cast<int>(
          std::isnan(labelAttr.valueIndex(value)) ? -1 : labelAttr.valueIndex(value));
      if (liftClass < 0)
        return base::fail("Error: lift curve value \"", value, "\" is not a class");
    }
    Tally t = apply(c, p, rows, liftClass);
    // The spread printed after the error is the standard error of a proportion, with the weight as
    // the count: 20 wrong of 100 gives 20.00% +- 4.00%. Both figures are 0 when no weight was
    // tested.
    double e = t.all > 0 ? t.wrong / t.all : 0;
    // Not "Error: ...": a line that begins so reports a failure.
    fmt::print(cx.out(), "Tested on {} rows\nTest error: {:.2f}% +- {:.2f}% ({:g} of {:g} wrong)\n",
               rows.size(), 100 * e, t.all > 0 ? 100 * std::sqrt(e * (1 - e) / t.all) : 0.0,
               t.wrong, t.all);
    if (*showMatrix) printConfusion(cx, c, t);
    if (*showMatrix)
      if (auto s = writeConfusion(c, t, o.text("CONFUSION_MAT_POINTFIELD_NAME")); !s) return s;
    if (*showLift)
      if (auto s = writeLift(t, o.text("LIFT_CURVE_POINTFIELD_NAME")); !s) return s;
  }
  // Serves testing and fitting alike. Without a VIZ_NAME the view is silently left out.
  auto show = o.flag("TEST_SHOW_VIZ", false);
  if (!show) return show.error();
  if (*show && !o.text("VIZ_NAME").empty()) return writeView(c, o.text("VIZ_NAME"));
  return {};
}

// The order of steps matters: options, mode, data, input guard, setUp, loss file, and only then
// the chosen mode. Every failure passes through the fail lambda, which prints the message and
// gives exit status 1.
int run(const RunFiles& files, std::ostream& report) {
  Context cx;
  cx.report = &report;
  cx.classifierPath = files.classifier;
  auto fail = [&](const base::Error& e) {
    report << e.message << (e.message.ends_with('\n') ? "" : "\n");
    return 1;
  };
  auto text = base::readFile(files.options);
  if (!text)
    return fail(base::fail("Error: cannot read option file ", files.options, ": ", text.message()));
  auto options = Options::parse(*text);
  if (!options) return fail(options.error());
  cx.options = std::move(*options);
  std::string modeWord = cx.options.raw("MODE").value_or("");
  // A word that is not in the list yields the list's size, which the next line reports.
  auto mode = std::find(std::begin(kModes), std::end(kModes), modeWord) - std::begin(kModes);
  if (mode == static_cast<long>(std::size(kModes)))
    return fail(base::fail("Error: unknown MODE \"", modeWord, "\""));
  auto width = cx.options.integer("LINE_WIDTH", 80);
  if (!width) return fail(width.error());
  // Out-of-range widths are pulled to 40 or 1000 instead of being refused.
  cx.lineWidth = static_cast<std::size_t>(std::clamp(*width, 40L, 1000L));
  report << "Delvix: " << modeWord << "\n" << std::string(cx.lineWidth, '-') << "\n";
  auto data = loadDataset(files.schema);
  if (!data) return fail(data.error());
  cx.data = std::move(*data);
  fmt::print(report, "Data: {} rows, {} columns\n", cx.data.rows, cx.data.columns.size());
  // Has to happen before any mode writes a result, and after loading, since only the loaded data
  // know the name of their data file.
  guardInputs({files.options, files.schema, cx.data.dataFile, cx.options.text("LOSS_FILE"),
               cx.options.text("TEST_CLASSIFIER_IN")});
  if (cx.data.rows == 0) return fail(base::fail("Error: the data have no rows"));
  // Discretising asks for a label only with the entropy type and checks that itself; testing and
  // fitting take the label from the classifier.
  bool needLabel = mode <= 3 || mode == 5 || mode == 6;
  // The weight may be an input where columns are learnt from or ranked (WEIGHT_IS_ATTRIBUTE).
  bool weightMayBeInput = mode <= 3 || mode == 5 || mode == 6;
  if (auto s = setUp(cx, needLabel, weightMayBeInput); !s) return fail(s.error());
  // A test or fit reads the loss file against the stored classifier's classes, which the rows
  // need not all hold.
  if (mode < 7 && cx.problem.label >= 0)
    if (auto s = readLoss(cx, cx.data.columns[cx.problem.label].values); !s) return fail(s.error());
  base::Status s;
  if (mode <= 3)
    s = classifierModes(cx, static_cast<int>(mode));
  else if (mode == 4)
    s = discretise(cx);
  else if (mode <= 6)
    s = importance(cx, mode == 6);
  else
    s = testOrFit(cx, mode == 8);
  // "Done." is printed on success only, after the mode has written its files.
  if (!s) return fail(s.error());
  report << "Done.\n";
  return 0;
}

}  // namespace delvix
