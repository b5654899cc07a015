/*
 * Holds the classifier settings as a value set that can be reset, copied and turned into an option
 * string and back. The string has a repeated part between two fixed key tables: one item per
 * column, bin count, matrix row and label, which the reading side collects again in order of
 * arrival. Init resets everything, while ReInit resets only the parameters. Work on a large loss
 * matrix is bracketed by a busy report and its end. The text escaping used by the option and loss
 * files is here as well.
 */
#include "tooloptions/ClassifyOptions.h"

#include <cstdlib>
#include <sstream>

#include "base/Messages.h"
#include "tooloptions/OptionTable.h"

namespace tooloptions {

namespace {

using C = ClassifyValues;

// The option string: the head, one item per column and bin count, the tail, then the loss
// matrix when it is used.
const OptionKey<C> kHead[] = {
    {"mode", &C::mode},
    {"algorithm", &C::algorithm},
    {"accuracy_estimator", &C::accuracy_estimator},
    {"label", &C::label},
    {"weight", &C::weight},
    {"use_weight", &C::use_weight},
    {"flat_file", &C::flat_file},
    {"name", &C::name},
    {"output_file", &C::output_file},
    {"loss_file", &C::loss_file},
    {"weight_is_attribute", &C::weight_is_attribute},
};

// Kept apart from kHead only so that the column items can be written between them; reading tries
// both tables, whatever the order of the items.
const OptionKey<C> kTail[] = {
    {"disc_type", &C::disc_type},
    {"disc_min_split", &C::disc_min_split},
    {"auto_disc_min_split", &C::auto_disc_min_split},
    {"disc_train_only", &C::disc_train_only},
    {"disc_trim_fraction", &C::disc_trim_fraction},
    {"dt_split_by", &C::dt_split_by},
    {"dt_split_lower_bound", &C::dt_split_lower_bound},
    {"dt_pruning_factor", &C::dt_pruning_factor},
    {"dt_max_num_levels", &C::dt_max_num_levels},
    {"odt_split_by", &C::odt_split_by},
    {"odt_split_lower_bound", &C::odt_split_lower_bound},
    {"odt_pruning_factor", &C::odt_pruning_factor},
    {"odt_max_num_levels", &C::odt_max_num_levels},
    {"odt_multi_split_max_size", &C::odt_multi_split_max_size},
    {"odt_multi_split_width_change", &C::odt_multi_split_width_change},
    {"odt_fitness_initial_ratio", &C::odt_fitness_initial_ratio},
    {"evi_auto_feature_selection", &C::evi_auto_feature_selection},
    {"evi_fss_backwards", &C::evi_fss_backwards},
    {"evi_laplace_correction", &C::evi_laplace_correction},
    {"evi_laplace_factor", &C::evi_laplace_factor},
    {"evi_auto_laplace_factor", &C::evi_auto_laplace_factor},
    {"holdout_percent", &C::holdout_percent},
    {"random_seed", &C::random_seed},
    {"backfit_test_set", &C::backfit_test_set},
    {"disp_confusion_mat", &C::disp_confusion_mat},
    {"confusion_mat_pointfield_name", &C::confusion_mat_pointfield_name},
    {"disp_lift_curve", &C::disp_lift_curve},
    {"lift_curve_pointfield_name", &C::lift_curve_pointfield_name},
    {"lift_curve_label_value", &C::lift_curve_label_value},
    {"cv_folds", &C::cv_folds},
    {"cv_times", &C::cv_times},
    {"learn_curve_num_points", &C::learn_curve_num_points},
    {"learn_curve_runs_per_point", &C::learn_curve_runs_per_point},
    {"learn_curve_min_records", &C::learn_curve_min_records},
    {"learn_curve_max_records", &C::learn_curve_max_records},
    {"learn_curve_pointfield_name", &C::learn_curve_pointfield_name},
    {"select_n", &C::select_n},
    {"test_classifier_in", &C::test_classifier_in},
    {"test_classifier_out", &C::test_classifier_out},
    {"test_show_viz", &C::test_show_viz},
    {"test_viz_name", &C::test_viz_name},
    {"use_loss_matrix", &C::use_loss_matrix},
};

// Counted in rows and compared with "more than", so 201 rows is the first size that shows a busy
// message.
constexpr std::size_t kLargeMatrix = 200;

/// The numbers of a loss row, read until the text ends or no further number converts.
std::vector<double> readRow(std::string_view value) {
  // strtod needs text that ends in a null character, which a string_view does not promise.
  std::string copy(value);
  std::vector<double> row;
  const char* at = copy.c_str();
  for (;;) {
    char* end = nullptr;
    double number = std::strtod(at, &end);
    // strtod leaves end at the start when nothing converts, which covers both the end of the text
    // and a stray word: "0 1 x 2" gives 0 and 1.
    if (end == at) break;
    row.push_back(number);
    at = end;
  }
  return row;
}

}  // namespace

ClassifyOptions& ClassifyOptions::operator=(const ClassifyOptions& other) {
  if (this == &other) return *this;
  // Judged on the source, and only when its matrix is in use; the flag is kept so that the busy
  // report is ended exactly when it was begun.
  bool large = other.use_loss_matrix && other.loss_rows.size() > kLargeMatrix;
  if (large) reportBusy("Copying large loss matrix, please be patient...");
  // Copies the ClassifyValues part alone; whatever else the object holds keeps its own value.
  static_cast<ClassifyValues&>(*this) = other;
  if (large) reportNotBusy();
  return *this;
}

void ClassifyOptions::Init() {
  mapping_count = 0;
  static_cast<ClassifyRun&>(*this) = ClassifyRun{};
  ReInit();
}

// Leaves the ClassifyRun part as it is, so parameters can go back to their defaults without losing
// the run's settings. The result is always 1.
int ClassifyOptions::ReInit() {
  static_cast<ClassifyParams&>(*this) = ClassifyParams{};
  return 1;
}

std::string ClassifyOptions::GetOptions(char separator) const {
  std::string out;
  const C& values = *this;
  writeOptionTable<C>(out, values, kHead, separator);
  for (const std::string& column : column_names) out += "column_names:" + column + separator;
  for (std::int32_t bins : column_bins) out += "column_bins:" + std::to_string(bins) + separator;
  writeOptionTable<C>(out, values, kTail, separator);
  // Rows and labels are left out when the matrix is not in use, even if they are filled.
  if (use_loss_matrix) {
    for (const std::vector<double>& row : loss_rows) {
      out += "loss_matrix_row:";
      for (std::size_t i = 0; i < row.size(); ++i) out += (i ? " " : "") + formatNumber(row[i]);
      out += separator;
    }
    for (const std::string& value : loss_labels) out += "loss_value:" + value + separator;
  }
  return out;
}

void ClassifyOptions::SetOptions(std::string_view options, char separator) {
  // Column items append, so without clearing, a second call would add its columns to those of the
  // first.
  column_names.clear();
  column_bins.clear();
  // Labels are gathered here and handed over in one call once the whole string has been read.
  std::vector<std::string> labels;
  bool busy = false;
  C& values = *this;
  forEachOption(options, separator, [&](std::string_view key, std::string_view value) {
    if (key == "column_names") {
      column_names.emplace_back(value);
    } else if (key == "column_bins") {
      column_bins.push_back(static_cast<std::int32_t>(readInteger(value)));
    } else if (key == "loss_value") {
      labels.emplace_back(value);
    } else if (key == "loss_matrix_row") {
      loss_rows.push_back(readRow(value));
      // The busy flag keeps the message to a single report, at the first row past the limit.
      if (loss_rows.size() > kLargeMatrix && !busy) {
        reportBusy("Loading large loss matrix.  Please be patient...");
        busy = true;
      }
    } else if (!readOptionKey<C>(values, kHead, key, value)) {
      // Tried only when kHead has no such key; a key in neither table is passed over.
      readOptionKey<C>(values, kTail, key, value);
    }
  });
  // Runs after the loop, when all rows are in, and also when the string held no labels.
  set_loss_values(std::move(labels));
  if (busy) reportNotBusy();
}

std::string check_string(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\|:,.\n\r\t ").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace tooloptions
