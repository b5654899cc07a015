// The classifier utility's option file (KEY=VALUE lines) and loss-matrix file, and the per-user
// file ".veldrun-classopt" whose lines every option file starts with.

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "base/Files.h"
#include "base/Messages.h"
#include "tooloptions/ClassifyOptions.h"
#include "tooloptions/OptionTable.h"

namespace tooloptions {

namespace {

// Indexed by mode, so the order must agree with the case labels in WriteOptions.
const char* const kModes[] = {"classify-and-error", "classify-only",   "estimate-error",
                              "learning-curve",     "discretize",      "compute-importance",
                              "auto-select",        "test-classifier", "fit-data"};
// Indexed by the split settings; the split lambda in inducer checks the range first.
const char* const kSplits[] = {"mutual-info", "normalized-mutual-info", "gain-ratio"};

/// The lines of the option file. A text written as stored may not hold a line break, which
/// would add lines of its own; such a text is left out and remembered.
struct Lines {
  // Borrowed, so the stream must outlive this object.
  std::ostream& out;
  // Key of the first text left out, empty while there is none. WriteOptions turns it into an error
  // at the end.
  std::string refused;

  void put(std::string_view key, std::string_view value) { out << key << '=' << value << '\n'; }
  void stored(std::string_view key, std::string_view text) {
    if (text.find_first_of("\n\r") != std::string_view::npos) {
      if (refused.empty()) refused = key;
      return;
    }
    put(key, text);
  }
  // For names the utility parses: "a.b" goes out as "a\.b".
  void escaped(std::string_view key, std::string_view text) { put(key, check_string(text)); }
  void integer(std::string_view key, long value) { put(key, std::to_string(value)); }
  void real(std::string_view key, double value) { put(key, formatNumber(value)); }
  void flag(std::string_view key, std::int32_t value) { put(key, value ? "Yes" : "No"); }
};

/// The per-user file, from the current directory, else from the home directory. Only a
/// regular file is read, so a FIFO or a device in its place is never waited for.
std::unique_ptr<std::istringstream> openClassopt() {
  // The two files are never merged: once the one in the current directory can be read, the home
  // one is not opened. Null means that neither was readable, which callers treat as having no
  // settings.
  auto text = base::readRegularFile(".veldrun-classopt");
  if (!text) {
    const char* home = std::getenv("HOME");
    // An empty HOME would otherwise turn the path into a file in the root directory.
    if (!home || !*home) return nullptr;
    text = base::readRegularFile(std::string(home) + "/.veldrun-classopt");
    if (!text) return nullptr;
  }
  return std::make_unique<std::istringstream>(std::move(*text));
}

// The three switches say which lines the mode permits. A line still appears only when its value is
// set and, for weight and loss file, when its use option is on.
void labelWeightLoss(Lines& lines, const ClassifyOptions& c, bool label, bool weight,
                     bool lossFile) {
  if (label && !c.label.empty()) lines.escaped("LABEL", c.label);
  if (weight && !c.weight.empty() && c.use_weight) {
    lines.escaped("WEIGHT", c.weight);
    // Discretising, testing and fitting (modes 4, 7 and 8) get the weight without this extra line.
    if (c.mode != 4 && c.mode != 7 && c.mode != 8)
      lines.flag("WEIGHT_IS_ATTRIBUTE", c.weight_is_attribute);
  }
  if (lossFile && !c.loss_file.empty() && c.use_loss_matrix) lines.stored("LOSS_FILE", c.loss_file);
}

void minSplit(Lines& lines, const ClassifyOptions& c) {
  lines.put("DISC_TYPE", "entropy");
  // With the automatic choice on, zero is written and the stored number is ignored.
  lines.real("DISC_MIN_SPLIT", c.auto_disc_min_split ? 0.0 : c.disc_min_split);
}

// Besides writing its lines, this hands back the visualiser file suffix that the caller needs for
// VIZ_NAME. An unknown algorithm writes an empty name and leaves the suffix as it was.
void inducer(Lines& lines, const ClassifyOptions& c, std::string& suffix) {
  // An index outside 0 to 2 gives an empty value instead of reading past the table.
  auto split = [](std::int32_t by) { return by >= 0 && by <= 2 ? kSplits[by] : ""; };
  switch (c.algorithm) {
    case 0:
      lines.put("ALGORITHM", "decision-tree");
      lines.put("DT_SPLIT_BY", split(c.dt_split_by));
      lines.integer("DT_LBOUND_MIN_SPLIT", c.dt_split_lower_bound);
      lines.real("DT_PRUNING_FACTOR", c.dt_pruning_factor);
      lines.integer("DT_MAX_LEVEL", c.dt_max_num_levels);
      suffix = ".arborlook";
      break;
    case 1:
      lines.put("ALGORITHM", "option-tree");
      lines.put("ODT_SPLIT_BY", split(c.odt_split_by));
      lines.integer("ODT_LBOUND_MIN_SPLIT", c.odt_split_lower_bound);
      lines.real("ODT_PRUNING_FACTOR", c.odt_pruning_factor);
      lines.integer("ODT_MAX_LEVEL", c.odt_max_num_levels);
      lines.integer("ODT_MULTI_SPLIT_MAX_SIZE", c.odt_multi_split_max_size);
      // The utility takes the width change negated.
      lines.integer("ODT_MULTI_SPLIT_WIDTH_CHANGE",
                    -static_cast<long>(c.odt_multi_split_width_change));
      lines.real("ODT_FITNESS_INITIAL_RATIO", c.odt_fitness_initial_ratio);
      suffix = ".arborlook";
      break;
    case 2:
      lines.put("ALGORITHM", "evidence");
      lines.flag("EVI_AUTO_FEATURE_SELECTION", c.evi_auto_feature_selection);
      // The search direction matters only when features are selected automatically, so it is left
      // out otherwise.
      if (c.evi_auto_feature_selection) lines.flag("EVI_FSS_BACKWARDS", c.evi_fss_backwards);
      lines.flag("EVI_LAPLACE_CORRECTION", c.evi_laplace_correction);
      // The factor follows only when the correction is on, and zero stands in for it when the
      // automatic factor is chosen.
      if (c.evi_laplace_correction)
        lines.real("EVI_M_ESTIMATE_FACTOR", c.evi_auto_laplace_factor ? 0.0 : c.evi_laplace_factor);
      minSplit(lines, c);
      suffix = ".oddsboard";
      break;
    default:
      lines.put("ALGORITHM", "");
      break;
  }
}

// The choice rests on accuracy_estimator alone, not on the mode: mode 3 gets its LEARN_CURVE lines
// only when the estimator is 3 as well. Values other than 1 to 3 write nothing.
void estimator(Lines& lines, const ClassifyOptions& c) {
  switch (c.accuracy_estimator) {
    case 1:
      lines.real("HOLDOUT_PERCENT", c.holdout_percent);
      lines.integer("RANDOM_SEED", c.random_seed);
      lines.flag("BACKFIT_TEST_SET", c.backfit_test_set);
      lines.flag("DISP_CONFUSION_MAT", c.disp_confusion_mat);
      if (c.disp_confusion_mat && !c.name.empty())
        lines.stored("CONFUSION_MAT_POINTFIELD_NAME", c.name + ".conf_matrix.pointfield");
      // A curve needs a label value to be drawn for; without one the file says No even though the
      // option is on.
      if (c.disp_lift_curve && !c.lift_curve_label_value.empty()) {
        lines.put("DISP_LIFT_CURVE", "Yes");
        lines.stored("LIFT_CURVE_POINTFIELD_NAME", c.name + ".lift_curve.pointfield");
        lines.escaped("LIFT_CURVE_LABEL_VALUE", c.lift_curve_label_value);
      } else {
        lines.put("DISP_LIFT_CURVE", "No");
      }
      break;
    case 2:
      lines.integer("CV_FOLDS", c.cv_folds);
      lines.integer("CV_TIMES", c.cv_times);
      // The same random_seed member as in the other cases, but cross-validation uses its own key.
      lines.integer("ACC_EST_SEED", c.random_seed);
      break;
    case 3:
      lines.integer("LEARN_CURVE_NUM_POINTS", c.learn_curve_num_points);
      lines.integer("LEARN_CURVE_RUNS_PER_POINT", c.learn_curve_runs_per_point);
      lines.integer("LEARN_CURVE_MIN_RECORDS", c.learn_curve_min_records);
      lines.integer("LEARN_CURVE_MAX_RECORDS", c.learn_curve_max_records);
      lines.stored("LEARN_CURVE_POINTFIELD_NAME", c.learn_curve_pointfield_name);
      lines.integer("RANDOM_SEED", c.random_seed);
      break;
    default:
      break;
  }
}

// Shared by modes 5 and 6. Columns are numbered from ATTR_0 in the order of column_names.
void importance(Lines& lines, const ClassifyOptions& c) {
  labelWeightLoss(lines, c, true, true, false);
  for (std::size_t j = 0; j < c.column_names.size(); ++j)
    lines.stored(fmt::format("ATTR_{}", j), c.column_names[j]);
  minSplit(lines, c);
  lines.stored("OUTPUT_FILE", c.output_file);
}

}  // namespace

// Writes just these lines to the caller's stream. It neither flushes nor tests the stream, which
// is left to the caller.
void ClassifyOptions::WriteLabelWeightLoss(std::ostream& out, bool label, bool weight,
                                           bool lossFile) {
  Lines lines{out, {}};
  labelWeightLoss(lines, *this, label, weight, lossFile);
}

int ClassifyOptions::WriteOptions(std::ostream& out) {
  // Mode 4 reads column_bins[j] for each name, so a shorter list would be read past its end.
  // Testing before the first write also leaves the stream untouched: three names with two counts
  // are refused, while surplus counts are ignored.
  if (mode == 4 && column_bins.size() < column_names.size()) {
    reportError("The discretisation options name more columns than bin counts.");
    return 0;
  }
  if (std::unique_ptr<std::istringstream> user = openClassopt())
    for (std::string line; std::getline(*user, line);) out << line << '\n';
  Lines lines{out, {}};
  lines.integer("LINE_WIDTH", line_width);
  // Guards the kModes index. An unknown mode writes an empty MODE, takes the default case below
  // and is not treated as an error.
  bool known = mode >= 0 && mode <= 8;
  lines.put("MODE", known ? kModes[mode] : "");
  std::string suffix;
  switch (known ? mode : -1) {
    case 0:
    case 1:
    case 2:
    case 3:
      labelWeightLoss(lines, *this, true, true, true);
      // Must come before VIZ_NAME is written, because it fills the suffix. With the name "iris"
      // and algorithm 2 the names become "iris.class" and "iris.oddsboard".
      inducer(lines, *this, suffix);
      if (!name.empty() && mode != 3) {
        lines.stored("CLASSIFIER_NAME", name + ".class");
        lines.stored("VIZ_NAME", name + suffix);
      }
      estimator(lines, *this);
      break;
    case 4:
      for (std::size_t j = 0; j < column_names.size(); ++j) {
        lines.escaped(fmt::format("ATTR_{}", j), column_names[j]);
        lines.integer(fmt::format("BINS_{}", j), column_bins[j]);
      }
      lines.flag("DISC_TRAIN_ONLY", disc_train_only);
      if (disc_train_only) {
        lines.real("HOLDOUT_PERCENT", holdout_percent);
        lines.integer("RANDOM_SEED", random_seed);
      }
      // The two uniform types write the weight but no label. Any other disc_type takes the entropy
      // route, which writes the label too.
      if (disc_type == 1 || disc_type == 2) {
        labelWeightLoss(lines, *this, false, true, false);
        lines.put("DISC_TYPE", disc_type == 1 ? "uniform-range" : "uniform-weight");
        lines.real("DISC_TRIM_FRACTION", disc_trim_fraction);
      } else {
        minSplit(lines, *this);
        labelWeightLoss(lines, *this, true, true, false);
      }
      lines.stored("OUTPUT_FILE", output_file);
      break;
    case 5:
      importance(lines, *this);
      break;
    case 6:
      // The label and weight lines come twice, before and after the count.
      labelWeightLoss(lines, *this, true, true, false);
      lines.integer("SELECT_N", select_n);
      importance(lines, *this);
      break;
    case 7:
    case 8:
      // These modes do not call inducer, so the suffix is worked out here from the same algorithm
      // numbers.
      suffix = algorithm == 0 || algorithm == 1 ? ".arborlook" : algorithm == 2 ? ".oddsboard" : "";
      labelWeightLoss(lines, *this, true, true, false);
      lines.stored("TEST_CLASSIFIER_IN", test_classifier_in);
      if (mode == 8) lines.stored("TEST_CLASSIFIER_OUT", test_classifier_out);
      lines.flag("TEST_SHOW_VIZ", test_show_viz);
      if (test_show_viz) lines.stored("VIZ_NAME", test_viz_name + suffix);
      if (mode == 7) {
        lines.flag("DISP_CONFUSION_MAT", disp_confusion_mat);
        if (disp_confusion_mat)
          lines.stored("CONFUSION_MAT_POINTFIELD_NAME", confusion_mat_pointfield_name);
        lines.flag("DISP_LIFT_CURVE", disp_lift_curve);
        if (disp_lift_curve) {
          lines.stored("LIFT_CURVE_POINTFIELD_NAME", lift_curve_pointfield_name);
          lines.stored("LIFT_CURVE_LABEL_VALUE", lift_curve_label_value);
        }
      }
      break;
    default:
      break;
  }
  // Tested only after all lines are out, so on this failure the stream already holds a partial
  // option file; a result of 0 means it must not be used.
  if (!lines.refused.empty()) {
    reportError(fmt::format("The classifier option {} holds a line break.", lines.refused));
    return 0;
  }
  // Flushing first brings out errors that buffering would hide from the test below.
  out.flush();
  if (!out) {
    reportError("Error writing the classifier option file.");
    return 0;
  }
  return 1;
}

// Each label has a row of n + 1 losses, where column 0 is the unknown prediction "?" and column j
// belongs to label j - 1. For labels a and b, row 0 gives the lines for "?,a", "a,a" and "b,a",
// with the predicted label first. Rows beyond the number of labels are ignored.
int ClassifyOptions::WriteLossMatrix(std::ostream& out) const {
  std::size_t n = loss_labels.size();
  bool shaped = loss_rows.size() >= n;
  // The row count is tested first and the loop ends at the first misshapen row, so the indexing
  // here and in the writing loop stays in range.
  for (std::size_t i = 0; shaped && i < n; ++i) shaped = loss_rows[i].size() == n + 1;
  if (!shaped) {
    reportError(fmt::format("The loss matrix does not have {} rows of {} losses.", n, n + 1));
    return 0;
  }
  out << "nodefault.\n";
  for (std::size_t i = 0; i < n; ++i) {
    std::string actual = check_string(loss_labels[i]);
    for (std::size_t j = 0; j <= n; ++j)
      out << ' ' << (j == 0 ? std::string("?") : check_string(loss_labels[j - 1])) << ',' << actual
          << ": " << formatNumber(loss_rows[i][j]) << '\n';
  }
  out << "endloss\n";
  out.flush();
  if (!out) {
    reportError("Error writing the loss matrix file.");
    return 0;
  }
  return 1;
}

// Reads the per-user file anew on each call, so an edit takes effect without a restart; 25 is the
// answer when there is no file.
int ClassifyOptions::max_label_val() {
  std::unique_ptr<std::istringstream> user = openClassopt();
  return user ? parse_veldrun_classopts(*user) : 25;
}

// The first line that starts with the key decides, and later ones are not read.
// "MAX_LABEL_VALS=40" gives 40.
int ClassifyOptions::parse_veldrun_classopts(std::istream& in) {
  constexpr std::string_view kKey = "MAX_LABEL_VALS=";
  for (std::string line; std::getline(in, line);) {
    if (line.size() < kKey.size() || line.compare(0, kKey.size(), kKey) != 0) continue;
    std::string_view rest = std::string_view(line).substr(kKey.size());
    // One character that is not a digit, such as a sign or a trailing blank, rejects the value, so
    // "4x" gives 25 and not 4.
    if (rest.find_first_not_of("0123456789") != std::string_view::npos) return 25;
    return static_cast<int>(readInteger(rest));
  }
  return 25;
}

}  // namespace tooloptions
