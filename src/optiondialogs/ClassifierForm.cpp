/*
 * Fills the classifier settings form from a record, keeps its fields consistent while the user
 * edits, and stores them back at OK. Tables bind field names to record members, so most values
 * move by loops; free functions over the field values hold the logic, and the form class builds
 * the widgets and connects their callbacks to them. The form keeps a pointer to the caller's
 * record, and some callbacks write to it before OK. Storing runs the group checks first, so it
 * reads repaired text, and only an inconsistent learning curve stops it.
 */
#include "optiondialogs/ClassifierForm.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <algorithm>

#include "base/Messages.h"
#include "optiondialogs/LossMatrixForm.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"
#include "widgets/DialogHelp.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwCascadeMenu.h"

namespace optiondialogs {

namespace {

using R = tooloptions::ClassifyOptions;

// Shown and stored whatever the mode.
const Binding<R> kCommon[] = {
    {"to_split_low_bound_textfield", Shown::integer, &R::dt_split_lower_bound},
    {"to_pruning_textfield", Shown::real, &R::dt_pruning_factor},
    {"opt_tree_split_low_bound_textfield", Shown::integer, &R::odt_split_lower_bound},
    {"opt_tree_pruning_textfield", Shown::real, &R::odt_pruning_factor},
    {"odt_multi_split_max_size_text_field", Shown::integer, &R::odt_multi_split_max_size},
    {"odt_multi_split_width_change_text_field", Shown::integer, &R::odt_multi_split_width_change},
    {"fitnessRatioTextfield1", Shown::real, &R::odt_fitness_initial_ratio},
    {"evi_laplace_toggle", Shown::toggle, &R::evi_laplace_correction},
    {"auto_laplace_factor_toggle", Shown::toggle, &R::evi_auto_laplace_factor},
    {"laplace_factor_textfield", Shown::real, &R::evi_laplace_factor},
    {"disc_min_split_auto_toggle", Shown::toggle, &R::auto_disc_min_split},
    {"disc_min_split_textfield", Shown::real, &R::disc_min_split},
    {"evi_auto_feature_select_toggle", Shown::toggle, &R::evi_auto_feature_selection},
    {"lc_num_points_textfield", Shown::integer, &R::learn_curve_num_points},
    {"lc_runs_per_point_textfield", Shown::integer, &R::learn_curve_runs_per_point},
    {"lc_min_records_textfield", Shown::optional, &R::learn_curve_min_records},
    {"lc_max_records_textfield", Shown::optional, &R::learn_curve_max_records},
    {"useWeightToggle_cmd", Shown::toggle, &R::use_weight},
    {"dupWeightToggle_cmd", Shown::toggle, &R::weight_is_attribute},
};
// The holdout estimator's, shown and stored in mode 0.
const Binding<R> kHoldout[] = {
    {"to_holdout_percent_textfield", Shown::real, &R::holdout_percent},
    {"to_holdout_seed_textfield", Shown::integer, &R::random_seed},
    {"backfitting_toggle", Shown::toggle, &R::backfit_test_set},
    {"displayConfusionMatrix", Shown::toggle, &R::disp_confusion_mat},
    {"displayLiftCurve", Shown::toggle, &R::disp_lift_curve},
};
// Cross validation's, shown whatever the mode and stored in mode 2.
const Binding<R> kCrossValidation[] = {
    {"to_cv_folds_textfield", Shown::integer, &R::cv_folds},
    {"to_cv_times_textfield", Shown::integer, &R::cv_times},
    {"error_est_seed_textfield", Shown::integer, &R::random_seed},
};

// One row per tree inducer, with member pointers so that the same loops serve both. A level count
// of 0 means no limit and is shown as a cleared toggle with an empty, disabled field.
struct Levels {
  const char* toggle;
  const char* field;
  std::int32_t R::*levels;
  const char* menu;
  std::int32_t R::*split;
};
constexpr Levels kTrees[] = {
    {"dec_tree_limitTreeLevel", "to_decision_tree_num_levels_textfield", &R::dt_max_num_levels,
     "to_decision_splitting_optionMenu", &R::dt_split_by},
    {"opt_tree_limitTreeLevelsToggle", "opt_tree_num_levels_textfield", &R::odt_max_num_levels,
     "opt_tree_decision_splitting_optionMenu", &R::odt_split_by},
};

// Indexed by the record's mode, so the row order is fixed. The frame is a page number of
// "estimatorFrames"; mode 1, which estimates no error, has -1 instead of a page.
struct ModeTexts {
  const char* estimator;
  const char* mode;
  const char* heading;
  int frame;
};
constexpr ModeTexts kModes[] = {
    {"Holdout", "Classifier & Error", "Error Estimation Options", 0},
    {"None", "Classifier Only", "No Error Estimation Options", -1},
    {"Cross Validation", "Estimate Error", "Error Estimation Options", 1},
    {"Learning Curve Estimator", "Learning Curve", "Learning Curve Options", 2},
};
// Indexed by the record's algorithm. The order must match the pages of "inducerFrames" and the
// inducer checks in storeClassifier, which use the same number.
constexpr const char* kInducers[] = {"Decision Tree", "Option Tree", "Evidence"};

// Works from the toggles as they stand, so these must be set before the call. The factor field is
// open only with the Laplace correction on and its automatic choice off.
void sensitiveEvidence(FieldValues& f) {
  const bool laplace = f.state("evi_laplace_toggle");
  f.setSensitive("auto_laplace_factor_toggle", laplace);
  f.setSensitive("laplace_factor_textfield", laplace && !f.state("auto_laplace_factor_toggle"));
  f.setSensitive("disc_min_split_textfield", !f.state("disc_min_split_auto_toggle"));
  f.setSensitive("evi_opt_auto_fss_backwards_toggle", f.state("evi_auto_feature_select_toggle"));
}

}  // namespace

// Swaps 0 and 1 and leaves other values alone. It is its own inverse, so the same function turns a
// record value into a menu item and an item back into a record value.
int splitItem(int value) { return value == 0 ? 1 : value == 1 ? 0 : value; }

// Returns the pages to show instead of showing them, and leaves a page unset when the algorithm or
// mode is out of range. Besides filling the fields it can change the record: the weight flag is
// cleared if there are no weights.
ClassifierFrames fillClassifier(FieldValues& f, R& r, bool anyWeights) {
  ClassifierFrames frames;
  f.setState("useLossMatrix_cmd", r.use_loss_matrix != 0);
  f.setSensitive("editMatrix_cmd", r.use_loss_matrix != 0);
  // Has to come before the common fields are filled, since the weight toggle is among them and
  // would otherwise show a weight that cannot be chosen.
  if (!anyWeights) r.use_weight = 0;
  fillFields<R>(f, r, kCommon);
  fillFields<R>(f, r, kCrossValidation);
  const bool weighted = r.use_weight != 0 && anyWeights;
  f.setSensitive("useWeightToggle_cmd", anyWeights);
  f.setSensitive("weightMenu_cmd", weighted);
  f.setSensitive("dupWeightToggle_cmd", weighted);
  // These two belong to the holdout table, which is filled only in mode 0, so they are set here to
  // follow the record in the other modes too.
  f.setState("backfitting_toggle", r.backfit_test_set != 0);
  f.setState("displayConfusionMatrix", r.disp_confusion_mat != 0);
  if (r.algorithm >= 0 && r.algorithm <= 2) {
    f.setText("to_algorithm_label1", kInducers[r.algorithm]);
    frames.inducer = r.algorithm;
  }
  if (r.mode >= 0 && r.mode <= 3) {
    const ModeTexts& m = kModes[r.mode];
    f.setText("to_accuracy_label", m.estimator);
    f.setText("to_mode_label", m.mode);
    f.setText("accuracy_opt_label", m.heading);
    // For mode 1 this is -1, which still counts as a set value and is passed on to showPage.
    frames.estimator = m.frame;
  }
  f.setState("evi_opt_auto_fss_backwards_toggle", r.evi_fss_backwards != 0);
  // Comes after the common fields and the backwards toggle are filled, because it reads the states
  // they set.
  sensitiveEvidence(f);
  for (const Levels& t : kTrees) {
    const std::int32_t levels = r.*t.levels;
    f.setState(t.toggle, levels != 0);
    f.setSensitive(t.field, levels != 0);
    // A count of 7 shows as "7" with the toggle on. A count of 0 shows as an empty text rather
    // than "0", which is the text levelsTextChanged reacts to.
    f.setText(t.field, levels != 0 ? std::to_string(levels) : std::string());
    const std::int32_t split = r.*t.split;
    // A value outside 0 to 2 has no menu item, so the menu keeps its present choice.
    if (split >= 0 && split <= 2) f.setIndex(t.menu, splitItem(split));
  }
  if (r.mode == 0) fillFields<R>(f, r, kHoldout);
  return frames;
}

// Mostly adjusts which fields can be used; the record gets these toggles when the form is stored.
// Backfitting is the exception and is written at once, which is why the record is passed, and it
// may be null before one is set.
void classifierToggled(FieldValues& f, R* r, std::string_view toggle) {
  const bool on = f.state(toggle);
  if (toggle == "useWeightToggle_cmd") {
    f.setSensitive("weightMenu_cmd", on);
    f.setSensitive("dupWeightToggle_cmd", on);
  } else if (toggle == "backfitting_toggle") {
    if (r) r->backfit_test_set = on ? 1 : 0;
  } else if (toggle == "auto_laplace_factor_toggle") {
    f.setSensitive("laplace_factor_textfield", !on);
  } else if (toggle == "evi_laplace_toggle" || toggle == "disc_min_split_auto_toggle" ||
             toggle == "evi_auto_feature_select_toggle") {
    sensitiveEvidence(f);
  } else {
    // The remaining names are looked up among the tree toggles; a name found in neither row
    // changes nothing.
    for (const Levels& t : kTrees)
      if (toggle == t.toggle) f.setSensitive(t.field, on);
  }
}

// Typing 0 means no limit, so it has the effect of clearing the toggle. The whole text is
// compared: "10" is left alone, but a lone "0" disables the field as soon as it is typed.
void levelsTextChanged(FieldValues& f, std::string_view field) {
  if (f.text(field) != "0") return;
  for (const Levels& t : kTrees)
    if (field == t.field) {
      f.setState(t.toggle, false);
      f.setSensitive(t.field, false);
    }
}

// The single way to the group checks, used both when a field loses the focus and at OK, so both
// apply the same rules.
void runCheckGroup(CheckGroup group, FieldValues& f, R& r, const Warn& warn) {
  switch (group) {
    case CheckGroup::decisionTree:
      return checkDecisionTree(f, r, warn);
    case CheckGroup::optionTree:
      return checkOptionTree(f, r, warn);
    case CheckGroup::evidence:
      return checkEvidence(f, r, warn);
    case CheckGroup::holdout:
      return checkHoldout(f, r, warn);
    case CheckGroup::crossValidation:
      return checkCrossValidation(f, r, warn);
    case CheckGroup::curve:
      return checkLearningCurve(f, r, warn);
  }
}

// Runs the checks before it reads any field, because they write their repairs into the fields.
// Only the groups of the current algorithm and mode are checked, though the common table stores
// the fields of all inducers. On false no field has been stored, but repairs made by the checks
// remain in the record.
bool storeClassifier(FieldValues& f, R& r, const std::optional<std::string>& weight,
                     const std::optional<std::string>& liftValue, const Warn& warn) {
  constexpr CheckGroup kInducerChecks[] = {CheckGroup::decisionTree, CheckGroup::optionTree,
                                           CheckGroup::evidence};
  if (r.algorithm >= 0 && r.algorithm <= 2) runCheckGroup(kInducerChecks[r.algorithm], f, r, warn);
  if (r.mode == 0) runCheckGroup(CheckGroup::holdout, f, r, warn);
  if (r.mode == 2) runCheckGroup(CheckGroup::crossValidation, f, r, warn);
  if (r.mode == 3) {
    // As the other estimators' groups: a field left by Return, which activates OK without
    // losing the focus, is corrected before it is stored.
    runCheckGroup(CheckGroup::curve, f, r, warn);
    // Tested after the curve's own repairs, so the number of points is at least 1 here, and before
    // the first store.
    if (!check_lc_values(f, warn)) return false;
  }

  storeFields<R>(f, r, kCommon);
  // Without a chosen item the record keeps the weight name it had.
  if (weight) r.weight = *weight;
  for (const Levels& t : kTrees) {
    // The toggle decides, not the text: with the toggle off 0 is stored even if the disabled field
    // still shows a number.
    r.*t.levels = f.state(t.toggle) ? storedInteger(f.text(t.field)) : 0;
    r.*t.split = splitItem(f.index(t.menu));
  }
  // Holdout and cross validation each have a seed field for the same record member. Storing only
  // the current mode's table keeps the hidden field from overwriting the seed just typed.
  if (r.mode == 0) {
    storeFields<R>(f, r, kHoldout);
    r.lift_curve_label_value = liftValue.value_or("");
  }
  if (r.mode == 2) storeFields<R>(f, r, kCrossValidation);
  // Tests the flag as stored above from the form, not its former value. With automatic selection
  // off the stored direction is kept.
  if (r.evi_auto_feature_selection)
    r.evi_fss_backwards = f.state("evi_opt_auto_fss_backwards_toggle") ? 1 : 0;
  return true;
}

// Looks for the name first, then falls back on the index, then on the first item. With weights a
// and b, the name c and index 1 give 1, while the name c and index 5 give 0. Only an empty list
// gives no result.
std::optional<std::size_t> shownWeight(const std::vector<std::string>& weights,
                                       const std::string& weight, std::size_t index) {
  auto at = std::find(weights.begin(), weights.end(), weight);
  if (at != weights.end()) return static_cast<std::size_t>(at - weights.begin());
  if (index < weights.size()) return index;
  if (!weights.empty()) return 0;  // the menu keeps the first item it selects
  return std::nullopt;
}

// Leaves out the unknown value "?", so positions refer to the shortened list: from "?", "yes",
// "no" with "no" wanted, the items are "yes" and "no" and the chosen one is 1.
LiftCurveItems liftCurveItems(const std::vector<std::string>& values, const std::string& wanted) {
  LiftCurveItems out;
  for (const std::string& v : values) {
    if (v == "?") continue;
    // The size before the push is the index this value is about to get. Of equal values the first
    // is chosen, and the choice stays unset if none matches.
    if (v == wanted && !out.chosen) out.chosen = out.items.size();
    out.items.push_back(v);
  }
  return out;
}

// ---- The form ----

namespace {

// The texts and names for one line of the form: a caption followed by its text field.
struct FieldRow {
  const char* label;
  const char* labelText;
  const char* field;
  bool real;
};

/// The text of the cascade menu's chosen item, if any.
std::optional<std::string> chosenItem(const VdwCascadeMenu& menu) {
  // The index can lie outside the list, for instance when item 0 was selected in an empty menu, so
  // both ends are tested before it is used.
  const int i = menu.selectedIndex;
  if (i < 0 || static_cast<std::size_t>(i) >= menu.items().size()) return std::nullopt;
  return menu.items()[static_cast<std::size_t>(i)];
}

// Minimum width of the captions, which lets the text fields of different rows start at the same
// place. The level toggles ask for 40 more to fit their longer text.
constexpr int kCaption = 150;

// The captions of the options' values are in the plain font.
constexpr const char* kFonts[] = {
    "+*decreaseMaxOptionsLabel1.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*disc_min_split_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*error_est_seed_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*fitnessInitialRatioLabel1.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*folds_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*laplace_factor.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*lcNumPoints.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*lc_max_records_label1.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*lc_max_records_label2.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*lc_min_records_label1.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*lc_min_records_label2.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*lc_runs_per_point_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*maxNumRootOptionsLabel1.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*opt_tree_pruning_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*opt_tree_split_lower_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*opt_tree_splitting_criterion_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*split_lower_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*splitting_criterion_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*times_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*to_label157.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*to_label159.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*to_pruning_label.fontList:  ORV_DYNAMIC PlainLabelFont"};

}  // namespace

// Describes the parts as nodes, builds them in one go and then connects the callbacks. That order
// is required: the cascade menus are created while the nodes are built, and the callbacks need
// existing widgets. No record is set yet, so the callbacks must cope with a null one.
ClassifyMiningForm::ClassifyMiningForm(const char* name, Widget parent) : OptionForm(name) {
  using namespace qw::form;
  auto fieldRow = [](const FieldRow& row) {
    return qw::form::row(std::string(row.field) + "Row",
                         {label(row.label, row.labelText).min(kCaption, 0), field(row.field, 10)});
  };
  // The split criteria in the menus' order: item 0 is 1, item 1 is 0 (splitItem).
  auto menuNode = [this](const char* menuName, const char* normalized, const char* mutual,
                         const char* gain) {
    return optionMenu(
        menuName,
        {{normalized, "Normalized Mutual Info"}, {mutual, "Mutual Info"}, {gain, "Gain Ratio"}});
  };
  // The returned function runs later, during the build, when the parent widget is known. It
  // captures a reference to the form's own menu member, which outlives this lambda's parameters,
  // and stores the new menu there.
  auto cascadeNode = [](std::unique_ptr<VdwCascadeMenu>& menu, const char* empty) {
    return [&menu, empty](Widget p, const char* n) {
      menu = std::make_unique<VdwCascadeMenu>(n, p);
      menu->defaultLabel = empty;
      menu->show();
      menu->selectItem(0);
      return menu->baseWidget();
    };
  };
  // The widget names are the keys by which the tables, the checks and the fills find their fields,
  // so a name changed here has to be changed there as well.
  Node decisionTree = column(
      "to_decisionTreeInductionForm",
      {row("dtLevelsRow",
           {toggle("dec_tree_limitTreeLevel", "Limit tree height by ...").min(kCaption + 40, 0),
            field("to_decision_tree_num_levels_textfield", 10)}),
       fieldRow({"split_lower_label", "Split lower bound:", "to_split_low_bound_textfield", false}),
       fieldRow({"to_pruning_label", "Pruning factor:", "to_pruning_textfield", true}),
       row("dtSplitRow", {label("splitting_criterion_label", "Splitting criterion:"),
                          menuNode("to_decision_splitting_optionMenu", "to_optionA32",
                                   "to_optionB56", "to_optionB59")})});
  // Has the same first rows as the decision tree but names of its own, as both pages exist at the
  // same time and fields are found by name.
  Node optionTree = column(
      "optTreeInductionForm",
      {row("odtLevelsRow", {toggle("opt_tree_limitTreeLevelsToggle", "Limit tree height by ...")
                                .min(kCaption + 40, 0),
                            field("opt_tree_num_levels_textfield", 10)}),
       fieldRow({"opt_tree_split_lower_label",
                 "Split lower bound:", "opt_tree_split_low_bound_textfield", false}),
       fieldRow({"opt_tree_pruning_label", "Pruning factor:", "opt_tree_pruning_textfield", true}),
       row("odtSplitRow", {label("opt_tree_splitting_criterion_label", "Splitting criterion:"),
                           menuNode("opt_tree_decision_splitting_optionMenu", "to_optionA3",
                                    "to_optionB16", "to_optionB17")}),
       fieldRow({"maxNumRootOptionsLabel1",
                 "Max. # root options:", "odt_multi_split_max_size_text_field", false}),
       fieldRow({"decreaseMaxOptionsLabel1", "Decrease:", "odt_multi_split_width_change_text_field",
                 false}),
       fieldRow({"fitnessInitialRatioLabel1", "Minimum fitness ratio:", "fitnessRatioTextfield1",
                 true})});
  // Which of these can be used depends on the other toggles here: the backwards choice needs
  // automatic selection, and each of the two number fields is closed by its "auto" toggle.
  Node evidence = column(
      "to_nearestNeighborForm1",
      {toggle("evi_auto_feature_select_toggle", "Automatic column selection (SLOW!)"),
       toggle("evi_opt_auto_fss_backwards_toggle", "backwards (SLOWER!)"),
       toggle("evi_laplace_toggle", "Laplace correction"),
       row("laplaceRow",
           {label("laplace_factor", "factor:").min(kCaption, 0),
            field("laplace_factor_textfield", 10), toggle("auto_laplace_factor_toggle", "auto")}),
       row("discRow",
           {label("disc_min_split_label", "Min. weight per bin:").min(kCaption, 0),
            field("disc_min_split_textfield", 10), toggle("disc_min_split_auto_toggle", "auto")})});
  // The menu of label values starts empty; its items come from the label lookup once a record is
  // set.
  Node holdout =
      column("to_advancedHoldoutOptionsForm",
             {fieldRow({"to_label157", "Holdout ratio:", "to_holdout_percent_textfield", true}),
              fieldRow({"to_label159", "Random seed:", "to_holdout_seed_textfield", false}),
              toggle("backfitting_toggle", "Backfit test set?"),
              toggle("displayConfusionMatrix", "Display Confusion Matrix?"),
              toggle("displayLiftCurve", "Display Lift Curve using value:"),
              custom("liftCurveLabelValue", cascadeNode(liftMenu_, "No Discrete Values"))});
  Node crossValidation = column(
      "to_crossValidationForm",
      {fieldRow({"folds_label", "Folds:", "to_cv_folds_textfield", false}),
       fieldRow({"times_label", "Times:", "to_cv_times_textfield", false}),
       fieldRow({"error_est_seed_label", "Random Seed:", "error_est_seed_textfield", false})});
  // Start and end are the two fields that may stay empty, and the consistency check at OK compares
  // them with the number of points.
  Node curve =
      column("lcOptionsForm",
             {fieldRow({"lcNumPoints", "Num points:", "lc_num_points_textfield", false}),
              fieldRow({"lc_runs_per_point_label", "Runs per point:", "lc_runs_per_point_textfield",
                        false}),
              row("lcStartRow", {label("lc_min_records_label1", "Start at :").min(kCaption, 0),
                                 field("lc_min_records_textfield", 10),
                                 label("lc_min_records_label2", "records.")}),
              row("lcEndRow", {label("lc_max_records_label1", "End at :").min(kCaption, 0),
                               field("lc_max_records_textfield", 10),
                               label("lc_max_records_label2", "records.")})});
  // The order inside the two stacked groups is their page numbering. It has to agree with the
  // algorithm numbers (decision tree 0, option tree 1, evidence 2) and with the frame numbers in
  // kModes (holdout 0, cross validation 1, learning curve 2).
  build(
      parent,
      column(
          name,
          {label("inducer_opt_title_label", "Classifier Settings"), separator("to_separator23"),
           row("modeRow", {label("mode_label", "Mode:").min(kCaption, 0),
                           label("to_mode_label", "Mode").growing()}),
           row("inducerRow", {label("inducer_label", "Inducer:").min(kCaption, 0),
                              label("to_algorithm_label1", "Algorithm").growing()}),
           row("estimationRow", {label("accuracy_est_label", "Error Estimation:").min(kCaption, 0),
                                 label("to_accuracy_label", "Error").growing()}),
           separator("to_separator6"),
           row("lossRow", {toggle("useLossMatrix_cmd", "Use Loss Matrix:").min(kCaption, 0),
                           button("editMatrix_cmd", "Edit Matrix...", this,
                                  &ClassifyMiningForm::doEditMatrix_cmd),
                           label("lossRowEnd", "").growing()}),
           row("weightRow", {toggle("useWeightToggle_cmd", "Use Weight:").min(kCaption, 0),
                             custom("weightMenu_cmd", cascadeNode(weightMenu_, "No Weight")),
                             toggle("dupWeightToggle_cmd", "Weight is attribute?")}),
           separator("separator1"),
           row("optionColumns",
               {column("inducerColumn",
                       {label("inducer_opt_label", "Inducer Options"),
                        stacked("inducerFrames",
                                {frame("to_decisionTreeInductionFrame", "Decision Tree Options",
                                       std::move(decisionTree)),
                                 frame("optTreeInducerFrame", "Option Tree Options",
                                       std::move(optionTree)),
                                 frame("to_naiveBayesFrame", "Evidence Options",
                                       std::move(evidence))})})
                    .growing(),
                column("estimatorColumn",
                       {label("accuracy_opt_label", "Error Estimation Options"),
                        stacked(
                            "estimatorFrames",
                            {frame("to_advancedHoldoutOptionsFrame", "Holdout Options",
                                   std::move(holdout)),
                             frame("to_crossValidationFrame", "Cross Validation Options",
                                   std::move(crossValidation)),
                             frame("lcOptionsFrame", "Learning Curve Options", std::move(curve))})})
                    .growing()})}),
      kFonts);

  // The callbacks capture this reference, which stays valid after the constructor returns because
  // it names the object behind fields(), not a local copy.
  FieldValues& f = fields();
  const char* toggles[] = {"useWeightToggle_cmd",        "backfitting_toggle",
                           "auto_laplace_factor_toggle", "evi_laplace_toggle",
                           "disc_min_split_auto_toggle", "evi_auto_feature_select_toggle",
                           "dec_tree_limitTreeLevel",    "opt_tree_limitTreeLevelsToggle"};
  // The record pointer is read when the toggle fires, not now, so the callback follows each later
  // set_options.
  for (const char* t : toggles) onToggle(t, [this, &f, t] { classifierToggled(f, options_, t); });
  // The loss matrix and lift curve toggles have handlers of their own, because turning them on
  // needs a lookup that can fail and then turns them off again.
  onToggle("useLossMatrix_cmd", [this] { setUseLossMatrix_cmd(); });
  onToggle("displayLiftCurve", [this] { setDisplayLiftCurve(); });
  liftMenu_->selectCallback = [this](void*) { lift_curve_label_changed(); };
  // Reacts to each change of the text, so a 0 clears the limit while the user is still in the
  // field.
  for (const char* levels :
       {"to_decision_tree_num_levels_textfield", "opt_tree_num_levels_textfield"})
    qw::on(widget(levels), XmNvalueChangedCallback,
           [&f, levels](XtPointer) { levelsTextChanged(f, levels); });

  // Key filters and the checks on leaving a field.
  struct Group {
    // The names are a view of the constant arrays that the checks use, so filters, focus checks
    // and OK share one list of fields.
    CheckGroup group;
    std::span<const char* const> names;
  };
  // Leaving any field of a group checks the whole group. Leaving the maximum of root options
  // therefore also tests the decrease against it.
  const Group groups[] = {{CheckGroup::decisionTree, kDecisionTreeFields},
                          {CheckGroup::optionTree, kOptionTreeFields},
                          {CheckGroup::evidence, kEvidenceFields},
                          {CheckGroup::holdout, kHoldoutFields},
                          {CheckGroup::crossValidation, kCrossValidationFields},
                          {CheckGroup::curve, kLearningCurveFields}};
  // The fields that accept a decimal point; fields not listed accept digits only. These are the
  // fields bound as real in the tables above, so a new real field belongs in both places.
  const std::string_view reals[] = {"to_pruning_textfield",     "opt_tree_pruning_textfield",
                                    "fitnessRatioTextfield1",   "laplace_factor_textfield",
                                    "disc_min_split_textfield", "to_holdout_percent_textfield"};
  for (const Group& g : groups)
    for (const char* name : g.names) {
      // The search compares texts, not pointers, because the list holds string views.
      const bool real = std::find(std::begin(reals), std::end(reals), name) != std::end(reals);
      if (real)
        filterKeys(name, [](const std::string& current, std::size_t, std::string_view inserted) {
          return check_for_real(current, inserted);
        });
      else
        filterKeys(name, [](const std::string&, std::size_t, std::string_view inserted) {
          return check_for_digits(inserted);
        });
      // The group is copied into the callback since the loop variable is gone by the time it runs.
      // Without a record there is nothing to repair, so the check is skipped.
      qw::on(widget(name), XmNlosingFocusCallback, [this, &f, group = g.group](XtPointer) {
        if (options_)
          runCheckGroup(group, f, *options_, [](const std::string& m) { reportWarning(m); });
      });
    }
  // Gives both stacks a defined page until a record is set; an algorithm or mode out of range
  // leaves the page as it is.
  showPage("inducerFrames", 0);
  showPage("estimatorFrames", 0);
}

// Defined here, where VdwCascadeMenu is a complete type, as unique_ptr needs that to delete the
// menus.
ClassifyMiningForm::~ClassifyMiningForm() = default;

// Keeps the pointer, not a copy, so the record must live until another one or null is set. With
// null the lookup and weights are still taken over but the fields are not touched.
void ClassifyMiningForm::set_options(Record* record, LabelValues labelValues,
                                     std::vector<std::string> weights, std::size_t weightIndex) {
  options_ = record;
  labelValues_ = std::move(labelValues);
  weights_ = std::move(weights);
  weightIndex_ = weightIndex;
  if (!record) return;
  FieldValues& f = fields();
  // The result is dropped because the toggle follows the record in any case; the edit button loads
  // the matrix again and deals with a failure then.
  if (record->use_loss_matrix) {
    (void)loadLossMatrix();
  }
  weightMenu_->setItems(weights_);
  // The index found is kept, so that showing the same record again starts from the item actually
  // displayed.
  if (std::optional<std::size_t> shown = shownWeight(weights_, record->weight, weightIndex_)) {
    weightIndex_ = *shown;
    weightMenu_->selectItem(static_cast<int>(*shown));
  } else {
    // Reached only with an empty list, so the size is 0 and this is the same selection the menu
    // got when it was built.
    weightMenu_->selectItem(static_cast<int>(weights_.size()));
  }
  const ClassifierFrames frames = fillClassifier(f, *record, !weights_.empty());
  if (frames.inducer) showPage("inducerFrames", *frames.inducer);
  if (frames.estimator) showPage("estimatorFrames", *frames.estimator);
  // Comes after the fill, because the lift curve handling reads the toggle that the holdout table
  // has just set.
  if (record->mode == 0) {
    fillLiftCurve();
    setDisplayLiftCurve();
  }
}

// Shows a record with the lookup and weights of the previous call. They are passed by value, so
// the other overload moves from copies and not from the members it assigns.
void ClassifyMiningForm::set_options(Record* record) {
  set_options(record, labelValues_, weights_, weightIndex_);
}

// Returns 0 without a record, a label or a lookup, and otherwise what the lookup returns. The
// callers take 0 as failure and do not use the values then.
int ClassifyMiningForm::get_summary_info(std::vector<std::string>& values) const {
  if (!options_ || options_->label.empty() || !labelValues_) return 0;
  return labelValues_(options_->label, values);
}

// Hands the loss matrix form the current label's values together with the record. False means that
// either the lookup or that form refused.
bool ClassifyMiningForm::loadLossMatrix() {
  std::vector<std::string> values;
  if (!get_summary_info(values)) return false;
  return lossMatrixForm().set_options(options_, values);
}

// Writes to the record at once instead of waiting for OK. When turned on, the matrix is loaded
// first, and only a success enables the button and sets the flag; a failure just clears the toggle
// again.
void ClassifyMiningForm::setUseLossMatrix_cmd() {
  FieldValues& f = fields();
  if (f.state("useLossMatrix_cmd")) {
    if (!options_ || !loadLossMatrix()) {
      f.setState("useLossMatrix_cmd", false);
      return;
    }
    f.setSensitive("editMatrix_cmd", true);
    options_->use_loss_matrix = 1;
  } else {
    f.setSensitive("editMatrix_cmd", false);
    if (options_) options_->use_loss_matrix = 0;
  }
}

// Loads the matrix again before each display, so it is shown for the record's present label.
void ClassifyMiningForm::doEditMatrix_cmd() {
  if (!options_ || !loadLossMatrix()) {
    reportError("Error initializing loss matrix");
    // The record and the button follow the toggle, so no run takes a matrix that was refused.
    fields().setState("useLossMatrix_cmd", false);
    fields().setSensitive("editMatrix_cmd", false);
    if (options_) options_->use_loss_matrix = 0;
    return;
  }
  postLossMatrix("Loss matrix for " + options_->label);
}

// Prefers the value in the record and otherwise tries to keep the item now chosen. That item must
// be read before the new list replaces the old one.
void ClassifyMiningForm::fillLiftCurve() {
  std::string wanted;
  if (options_ && !options_->lift_curve_label_value.empty())
    wanted = options_->lift_curve_label_value;
  else if (std::optional<std::string> current = chosenItem(*liftMenu_))
    wanted = *current;
  std::vector<std::string> values;
  LiftCurveItems items;
  // A failed lookup leaves the list empty, which setDisplayLiftCurve recognizes and answers by
  // clearing the toggle.
  if (get_summary_info(values)) items = liftCurveItems(values, wanted);
  liftMenu_->setItems(items.items);
  liftMenu_->selectItem(items.chosen ? static_cast<int>(*items.chosen) : 0);
}

void ClassifyMiningForm::setDisplayLiftCurve() {
  FieldValues& f = fields();
  // A lookup that failed when the form was filled is tried again.
  if (f.state("displayLiftCurve") && liftMenu_->items().empty()) fillLiftCurve();
  // The order matters: the retry above may have filled the menu, and the sensitivity below has to
  // follow the toggle after it may have been cleared here.
  if (liftMenu_->items().empty()) f.setState("displayLiftCurve", false);
  f.setSensitive("liftCurveLabelValue", f.state("displayLiftCurve"));
}

// Keeps the record in step with the menu, so a later refill finds the user's choice there. Without
// a chosen item the value becomes empty.
void ClassifyMiningForm::lift_curve_label_changed() {
  if (options_) options_->lift_curve_label_value = chosenItem(*liftMenu_).value_or("");
}

// Calls ReInit on the record and then fills the form from it, with the lookup and weights it
// already has. The change is made in the caller's record itself, without waiting for OK.
void ClassifyMiningForm::apply() {
  if (!options_) return;
  options_->ReInit();
  set_options(options_);
}

const char* ClassifyMiningForm::helpText() {
  return vd::dialogHelpText(vd::HelpTopic::classifierOptions).c_str();
}

// Reports through the accepted flag, which is set first so that OK without a record also succeeds.
void ClassifyMiningForm::ok() {
  accepted = true;
  if (!options_) return;
  FieldValues& f = fields();
  if (!storeClassifier(f, *options_, chosenItem(*weightMenu_), chosenItem(*liftMenu_),
                       [](const std::string& m) { reportWarning(m); })) {
    accepted = false;
    // The only refusal comes from the learning curve check, so the focus goes to its end field for
    // the user to correct.
    XmProcessTraversal(widget("lc_max_records_textfield"), XmTRAVERSE_CURRENT);
  }
}

ClassifyMiningDialog::ClassifyMiningDialog()
    : OptionDialog<ClassifyMiningForm>("ClassifyMiningDialog", "classifyMiningForm", 500, 420,
                                       false) {}

// Created on the first call and kept until the program ends; later calls return the same dialog.
ClassifyMiningDialog& getTheClassifyMiningDialog() {
  static ClassifyMiningDialog dialog;
  return dialog;
}

// Makes the form on first use by calling prepost(), so callers can fill it before the dialog is
// shown. The last line relies on form() being set after that call.
ClassifyMiningForm& classifyMiningForm() {
  ClassifyMiningDialog& dialog = getTheClassifyMiningDialog();
  if (!dialog.form()) (void)dialog.prepost();
  return *dialog.form();
}

// The dialog and the form both keep the address of the record, so it must outlive their use of it.
// The form is filled before posting, so the dialog comes up with this record's values.
bool postClassifierSettings(tooloptions::ClassifyOptions& record, LabelValues labelValues,
                            const std::vector<std::string>& weights, std::size_t weightIndex,
                            bool fromRun) {
  ClassifyMiningDialog& dialog = getTheClassifyMiningDialog();
  dialog.options = &record;
  classifyMiningForm().set_options(&record, std::move(labelValues), weights, weightIndex);
  dialog.setTitle("Classify options for " + record.label);
  // The flag is passed on inverted: a call from a run gives false, any other call true.
  return postOptionDialog(dialog, "classifyOptionsHelp", !fromRun);
}

}  // namespace optiondialogs
