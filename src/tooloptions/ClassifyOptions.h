#pragma once
// ClassifyOptions: the options of the classifier utility: the run's mode, the inducer and its
// parameters, the error estimator, the label and weight columns, file names, the columns of
// discretisation and importance runs and the loss matrix. It has no mapping slots; callers know
// it by its tool name "Delvix". It writes the utility's KEY=VALUE option file and the loss-matrix
// file (ClassifyFiles.cpp).

#include <vector>

#include "tooloptions/ToolOptions.h"

namespace tooloptions {

/// What `Init` sets and `ReInit` keeps: the run, the columns and the names.
struct ClassifyRun {
  std::int32_t mode = 0;                // 0 classify-and-error ... 8 fit-data
  std::int32_t algorithm = 0;           // 0 decision tree, 1 option tree, 2 evidence
  std::int32_t accuracy_estimator = 1;  // 1 holdout, 2 cross-validation, 3 learning curve
  std::string label;
  std::string weight;
  std::string flat_file;
  std::string name;
  std::string output_file;
  std::string loss_file;
  std::int32_t weight_is_attribute = 1;
  std::int32_t line_width = 80;
};

/// The parameters that `ReInit` (the dialog's defaults) resets.
struct ClassifyParams {
  std::int32_t use_weight = 0;
  std::int32_t use_loss_matrix = 0;
  std::int32_t disc_type = 0;  // 1 uniform range, 2 uniform weight, else entropy
  double disc_min_split = 5.0;
  std::int32_t auto_disc_min_split = 1;
  std::int32_t disc_train_only = 0;
  double disc_trim_fraction = 0.05;
  std::int32_t dt_split_by = 1;  // 0 mutual info, 1 normalised mutual info, 2 gain ratio
  std::int32_t dt_split_lower_bound = 2;
  double dt_pruning_factor = 0.7;
  std::int32_t dt_max_num_levels = 0;
  std::int32_t odt_split_by = 1;
  std::int32_t odt_split_lower_bound = 2;
  double odt_pruning_factor = 0.7;
  std::int32_t odt_max_num_levels = 0;
  std::int32_t odt_multi_split_max_size = 5;
  std::int32_t odt_multi_split_width_change = 2;
  double odt_fitness_initial_ratio = 0.9;
  std::int32_t evi_auto_feature_selection = 0;
  std::int32_t evi_fss_backwards = 0;
  std::int32_t evi_laplace_correction = 0;
  std::int32_t evi_auto_laplace_factor = 1;
  double evi_laplace_factor = 0.1;
  double holdout_percent = 0.6666667;  // a fraction, despite the name
  std::int32_t random_seed = 7258789;
  std::int32_t backfit_test_set = 1;
  std::int32_t disp_confusion_mat = 0;
  std::string confusion_mat_pointfield_name;
  std::int32_t disp_lift_curve = 0;
  std::string lift_curve_pointfield_name;
  std::string lift_curve_label_value;
  std::int32_t cv_folds = 10;
  std::int32_t cv_times = 1;
  std::int32_t learn_curve_num_points = 10;
  std::int32_t learn_curve_runs_per_point = 3;
  std::int32_t learn_curve_min_records = -1;
  std::int32_t learn_curve_max_records = -1;
  std::string learn_curve_pointfield_name;
  std::int32_t select_n = 3;
  std::string test_classifier_in;
  std::string test_classifier_out;
  std::int32_t test_show_viz = 1;
  std::string test_viz_name;
};

struct ClassifyValues : ClassifyRun, ClassifyParams {
  std::vector<std::string> column_names;
  std::vector<std::int32_t> column_bins;  // one per entry of column_names
  std::vector<std::string> loss_labels;
  /// One row per label (the actual value): the loss for "?" first, then one per label.
  std::vector<std::vector<double>> loss_rows;
};

class ClassifyOptions : public ToolOptions, public ClassifyValues {
 public:
  ClassifyOptions() = default;
  ClassifyOptions(const ClassifyOptions&) = default;
  /// Copies the classifier's values; the receiver keeps its slots, table and data name.
  ClassifyOptions& operator=(const ClassifyOptions& other);

  /// Writes the option file; 0 after reporting a failed write, a stored text with a line
  /// break or columns without their bin counts.
  int WriteOptions(std::ostream& out) override;
  [[nodiscard]] std::string GetOptions(char separator) const override;
  void SetOptions(std::string_view options, char separator) override;
  [[nodiscard]] const char* GetToolName() const override { return "Delvix"; }
  void Init() override;

  /// The label, weight and loss-file lines the three flags ask for.
  virtual void WriteLabelWeightLoss(std::ostream& out, bool label, bool weight, bool lossFile);
  /// Resets the parameters; the run, names, columns and loss matrix stay. Always 1.
  virtual int ReInit();

  /// Writes the loss-matrix file; 0 after reporting a matrix whose shape does not match its
  /// labels, or a failed write.
  [[nodiscard]] int WriteLossMatrix(std::ostream& out) const;
  void set_loss_values(std::vector<std::string> labels) { loss_labels = std::move(labels); }

  /// The label-value limit of the loss-matrix editor: from the per-user file, else 25.
  [[nodiscard]] static int max_label_val();
  [[nodiscard]] static int parse_veldrun_classopts(std::istream& in);
};

/// A value of the option file with backslash, "|", ":", ",", ".", the line breaks, tab and blank
/// escaped by a backslash; the same serves the labels of the loss-matrix file.
[[nodiscard]] std::string check_string(std::string_view text);

}  // namespace tooloptions
