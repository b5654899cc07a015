#pragma once
// The scoring dialog without widgets. The user picks one of the server's classifiers and either
// adds a column that it computes (the apply-classifier operation), tests it on the current data
// or fits it to them under a new name. The model holds the classifier list, the chosen
// classifier's input columns, label and inducer, the column check against the table the new
// column would join (with the columns it misses), the name check of the new column, which
// controls are live, the weight menus of the Test and Fit tabs, the default names, the label
// check, and the records of the test and fit runs with the viewers they start.
//
// The runs name their result files after the run, not after the classifier, so the viewers are
// read from the record once the run has set it (`testViewers`, `fitViewers`).
//
// Messages that a step wants shown come back as texts; the dialog reports them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/VdTableDescript.h"
#include "destinations/ClassifierModel.h"
#include "tooloptions/ClassifyOptions.h"
#include "widgets/FormBinding.h"

namespace destinations {

/// What the server says of one stored classifier. No input columns: the request failed.
struct ClassifierSchema {
  client::VdTable inputs;
  std::optional<std::string> label;
  std::optional<std::vector<std::string>> label_values;
  int inducer_kind = 0;  // 1 a tree inducer, 2 the evidence inducer, else unknown
};

/// The server as the dialog asks it; the dialog's one road to it, which tests replace.
struct ScoringServer {
  std::function<std::vector<std::string>()> classifiers;
  std::function<ClassifierSchema(const std::string& classifier)> schema;
};

/// The items of one item menu and the chosen one.
struct MenuChoice {
  std::vector<std::string> items;
  std::optional<std::size_t> selected;
  [[nodiscard]] std::optional<std::string> chosen() const {
    if (!selected || *selected >= items.size()) return std::nullopt;
    return items[*selected];
  }
};

/// What the toggles and fields of the three tabs hold; one binding table fills and reads them.
struct ScoringChoices {
  bool predicted = true;  // the new column holds the predicted label value
  bool estimate = false;  // or the probability of one label value
  std::string column_name;
  bool test_weight = false;
  bool show_tree = true;
  std::string tree_name;
  bool confusion = false;
  bool lift = false;
  bool fit_weight = false;
  std::string fit_name;
  bool open_fitted = true;
};

[[nodiscard]] const vd::FormBinding<ScoringChoices>& scoringBinding();

/// Which controls are live.
struct ScoringControls {
  bool ok = false;
  bool new_column = false;  // the two toggles and the name field of the Apply tab
  bool estimate = false;
  bool label_value = false;
  bool confusion = false;
  bool lift = false;
  bool lift_value = false;
  bool tree = false;
  bool tree_name = false;
  bool fit = false;  // the name field and the viewer toggle of the Fit tab
  bool test_weight = false, test_weight_menu = false;
  bool fit_weight = false, fit_weight_menu = false;
  bool operator==(const ScoringControls&) const = default;
};

/// The accepted result: the apply-classifier operation's parameters.
struct ScoringResult {
  std::string column_name;
  std::string classifier;
  std::optional<std::string> label_value;  // none: the column holds the predicted label
};

/// A run that the model asked for: the record is filled, the run goes under `run_name`.
struct ScoringRun {
  bool run = false;
  std::string run_name;
  std::vector<std::string> messages;  // refusals, shown instead of a run
};

inline constexpr const char* kNoClassifier = "No Classifier Selected";

class ScoringModel {
 public:
  /// `table`: the schema the new column would join (the column, name and label checks);
  /// `weights`: the central form's current table (the weight candidates).
  ScoringModel(client::VdTable table, client::VdTable weights);

  /// What an operation being edited shows at opening.
  struct Preset {
    std::optional<std::string> preset_classifier, preset_column_name, preset_label_value;
  };
  /// Opening. Unconnected, the list stays empty and a preset classifier is taken as it stands.
  /// Connected, a preset classifier is checked as a chosen one is, keeping the preset name and
  /// label value; a label value that the classifier does not know is reported and not replaced.
  [[nodiscard]] std::vector<std::string> open(bool connected, const ScoringServer& server,
                                              const Preset& preset);
  /// The user chose entry `index` of the classifier list (none: nothing selected).
  [[nodiscard]] std::vector<std::string> classifier_selection_callback(
      std::optional<std::size_t> index, const ScoringServer& server);
  /// The new column's name changed (to `choices.column_name`).
  [[nodiscard]] std::vector<std::string> new_col_name_callback();
  /// The Apply tab's toggles: exactly one of the two is on.
  void setEstimate(bool on);
  /// The tab that is shown: 0 apply, 1 test, 2 fit. Returns the OK button's label.
  [[nodiscard]] std::string selectTab(int tab);
  [[nodiscard]] int tab() const { return tab_; }

  /// OK on the Apply tab; none on the other tabs (their OK runs instead).
  [[nodiscard]] std::optional<ScoringResult> result() const;
  /// The label value whose probability the new column holds; none: the predicted label.
  [[nodiscard]] std::optional<std::string> score_label_value() const;

  /// Fills `record` for a test, or says why not (the viewer name put back when it was empty).
  [[nodiscard]] ScoringRun prepareTest(tooloptions::ClassifyOptions& record);
  /// Fills `record` for a fit, or says why not (the default name put back when it was refused).
  [[nodiscard]] ScoringRun prepareFit(tooloptions::ClassifyOptions& record);
  /// After a fit, whatever its outcome: the list anew, the chosen classifier kept when listed.
  [[nodiscard]] std::vector<std::string> reset_classifier_list(const ScoringServer& server);

  /// The viewers after a successful run of `record` (as the run left it), files in `receipt`.
  [[nodiscard]] static std::vector<ViewerStart> testViewers(
      const tooloptions::ClassifyOptions& record, const std::string& receipt);
  [[nodiscard]] static std::vector<ViewerStart> fitViewers(
      const tooloptions::ClassifyOptions& record, const std::string& receipt);

  /// The fitted classifier's default name for `classifier` among `listed` (".class" names).
  [[nodiscard]] static std::string proposedFitName(const std::string& classifier,
                                                   const std::vector<std::string>& listed);
  /// The tested tree's default name: the classifier's name without its last suffix, "-test".
  [[nodiscard]] static std::string proposedTreeName(const std::string& classifier);
  /// The default names into the Fit and Test tabs' fields.
  void set_new_classifier_name();
  void set_new_test_viz_name();
  /// `text` followed by ".class" is one of the listed classifiers.
  [[nodiscard]] bool is_duplicate_classifier_name(const std::string& text) const;
  /// "name - type" for one input column.
  [[nodiscard]] static std::string entryText(const client::VdTable_column& column);

  ScoringChoices choices;
  MenuChoice label_value, lift_value, test_weight, fit_weight;

  [[nodiscard]] ScoringControls controls() const;
  [[nodiscard]] const std::vector<std::string>& classifier_names() const { return classifiers_; }
  /// The list entry shown as selected.
  [[nodiscard]] std::optional<std::size_t> listSelection() const;
  [[nodiscard]] const std::optional<std::string>& selected_classifier() const { return selected_; }
  /// The entries of the classifier's input columns, and the positions of those the table lacks.
  [[nodiscard]] const std::vector<std::string>& inputEntries() const { return entries_; }
  [[nodiscard]] const std::vector<std::size_t>& missing() const { return missing_; }
  [[nodiscard]] const std::string& status() const { return status_; }
  [[nodiscard]] bool columns_ok() const { return columns_ok_; }
  [[nodiscard]] bool label_found() const { return label_found_; }
  [[nodiscard]] int inducer_kind() const { return inducer_; }
  [[nodiscard]] const std::optional<std::string>& label_name() const { return label_name_; }

 private:
  /// The label, its values and the inducer of `schema`; the refusal to replace the edited
  /// operation's label value by another, if any.
  [[nodiscard]] std::vector<std::string> takeSchema(const ClassifierSchema& schema);
  /// The input columns' entries and the column check against the table.
  void checkColumns(const ClassifierSchema& schema);
  void setup_weighting();
  void set_ok_sensitivity(bool on);
  [[nodiscard]] bool is_duplicate_name(const std::string& name) const;
  void found_classifier_label();

  client::VdTable table_, weights_;
  std::vector<std::string> classifiers_;
  std::optional<std::string> selected_;
  std::optional<std::string> label_name_;
  std::optional<std::vector<std::string>> label_values_;
  int inducer_ = 0;
  std::vector<std::string> entries_;
  std::vector<std::size_t> missing_;
  std::string status_ = "Select a classifier.";
  /// The edited operation's label value; the new column name proposed last.
  std::optional<std::string> operation_value_, proposed_name_;
  int tab_ = 0;
  bool in_setup_ = false, has_label_values_ = false, enabled_ = false, ok_ = false;
  bool columns_ok_ = false, name_ok_ = false, label_found_ = false;
};

}  // namespace destinations
