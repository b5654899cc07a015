#pragma once
// The classifier settings form: the parameters of the inducer and of the error estimation that
// the classifier panel chose (the form shows their names and only their frames), the weight
// column, the lift curve and the use of a loss matrix. The logic runs over FieldValues; the
// form (ClassifyMiningForm) adds the two item menus, the key filters, the checks on leaving a
// field and the loss-matrix editor.
//
// Some changes reach the record before OK and stay after Cancel, as callers expect: the loss
// matrix and backfit toggles, the lift-curve value picked, weighting cleared when no column can
// weigh, Reset, and every value that a check corrected. OK refuses only a learning curve that
// cannot give its points.
//
//   optiondialogs::postClassifierSettings(record, jobs::Server_I_O_get_disc_vals, weights, 0,
//                                         false);

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "optiondialogs/ClassifierChecks.h"
#include "optiondialogs/FieldValues.h"
#include "optiondialogs/OptionFrame.h"
#include "tooloptions/ClassifyOptions.h"

class VdwCascadeMenu;

namespace optiondialogs {

/// Fills `values` with the distinct values of a column of the current table ("?" for null);
/// nonzero on success.
using LabelValues = std::function<int(const std::string& column, std::vector<std::string>& values)>;

/// The frames of the two columns: the inducer's (0 decision tree, 1 option tree, 2 evidence)
/// and the estimator's (0 holdout, 1 cross validation, 2 learning curve, -1 none); nothing
/// where the record's inducer or mode is not one the form shows, so the frames stay.
struct ClassifierFrames {
  std::optional<int> inducer;
  std::optional<int> estimator;
};

/// The option-menu item of a split criterion and back: item 0 is 1 (normalised mutual
/// information), item 1 is 0 (mutual information), item 2 is 2 (gain ratio).
[[nodiscard]] int splitItem(int value);

/// Shows the record. `anyWeights`: some column can weigh (else weighting is cleared in the
/// record). The item menus and the loss-matrix editor are the form's.
ClassifierFrames fillClassifier(FieldValues& f, tooloptions::ClassifyOptions& r, bool anyWeights);
/// What a toggle's change does to the other widgets (and, for backfitting, to the record).
void classifierToggled(FieldValues& f, tooloptions::ClassifyOptions* r, std::string_view toggle);
/// A levels field reading exactly "0" turns its limit toggle off and goes insensitive.
void levelsTextChanged(FieldValues& f, std::string_view field);
/// OK: runs the inducer's and the mode's checks, then stores the fields and the menus' items
/// (`weight`, `liftValue`: the items chosen, if any). False when the learning curve was refused,
/// with nothing stored.
[[nodiscard]] bool storeClassifier(FieldValues& f, tooloptions::ClassifyOptions& r,
                                   const std::optional<std::string>& weight,
                                   const std::optional<std::string>& liftValue, const Warn& warn);

/// The weight column to show: the record's weight where the list holds it, else `index` when
/// it is a position in the list, else the first; none for an empty list.
[[nodiscard]] std::optional<std::size_t> shownWeight(const std::vector<std::string>& weights,
                                                     const std::string& weight, std::size_t index);
/// The lift-curve menu: the label's values without "?", and the one to choose (`wanted`).
struct LiftCurveItems {
  std::vector<std::string> items;
  std::optional<std::size_t> chosen;
};
[[nodiscard]] LiftCurveItems liftCurveItems(const std::vector<std::string>& values,
                                            const std::string& wanted);

/// The check groups that a text field belongs to, by field name, run on leaving it.
enum class CheckGroup { decisionTree, optionTree, evidence, holdout, crossValidation, curve };
void runCheckGroup(CheckGroup group, FieldValues& f, tooloptions::ClassifyOptions& r,
                   const Warn& warn);

class LossMatrixForm;

class ClassifyMiningForm : public OptionForm {
 public:
  /// What Help shows.
  [[nodiscard]] static const char* helpText();

  using Record = tooloptions::ClassifyOptions;
  ClassifyMiningForm(const char* name, Widget parent);
  ~ClassifyMiningForm() override;
  const char* className() const override { return "ClassifyMiningForm"; }

  /// Remembers the arguments and shows the record; a null record changes nothing else.
  void set_options(Record* record, LabelValues labelValues, std::vector<std::string> weights,
                   std::size_t weightIndex);
  /// The same with the function and weights remembered from the last call.
  void set_options(Record* record);
  void apply() override;
  void ok() override;

  /// The distinct values of the record's label; 0 without a record, label or function.
  [[nodiscard]] int get_summary_info(std::vector<std::string>& values) const;

  [[nodiscard]] VdwCascadeMenu& weightMenu() const { return *weightMenu_; }
  [[nodiscard]] VdwCascadeMenu& liftCurveMenu() const { return *liftMenu_; }

 private:
  void setUseLossMatrix_cmd();
  void doEditMatrix_cmd();
  /// The lift-curve menu shows the label's values, read where the loss matrix reads them,
  /// whether or not a lift curve is asked for.
  void fillLiftCurve();
  void setDisplayLiftCurve();
  void lift_curve_label_changed();
  /// Loads the loss-matrix editor from the record; false when it refused.
  bool loadLossMatrix();
  Record* options_ = nullptr;
  LabelValues labelValues_;
  std::vector<std::string> weights_;
  std::size_t weightIndex_ = 0;
  std::unique_ptr<VdwCascadeMenu> weightMenu_;
  std::unique_ptr<VdwCascadeMenu> liftMenu_;
};

/// The classifier settings dialog: the form fills itself when the caller posts it; OK keeps
/// it up while the learning curve is refused.
class ClassifyMiningDialog : public OptionDialog<ClassifyMiningForm> {
 public:
  ClassifyMiningDialog();

 protected:
  void fill() override {}
};
ClassifyMiningDialog& getTheClassifyMiningDialog();
/// The dialog's form, made without showing it on first use.
ClassifyMiningForm& classifyMiningForm();

/// The classifier panel's settings: fills the form for `record` (whose label the panel set),
/// titles and posts the dialog, without Cancel when asked from a run; true after OK.
bool postClassifierSettings(tooloptions::ClassifyOptions& record, LabelValues labelValues,
                            const std::vector<std::string>& weights, std::size_t weightIndex,
                            bool fromRun);

}  // namespace optiondialogs
