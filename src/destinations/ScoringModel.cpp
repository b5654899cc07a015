/*
 * Turns the choices made in a classifier dialog into either the parameters of a new table column
 * or a filled record for a test or fit run. Opening with a preset, or choosing a classifier,
 * fetches its schema, and takeSchema() must store that before the weight menus, the label check
 * and the proposed column name are worked out. The column check and the name check keep separate
 * flags that meet in ok_, which controls() and result() read. The two prepare methods depend on
 * label_found_ instead. After a fit, reset_classifier_list() reloads the names and selects again,
 * so the proposals follow the new list.
 */
#include "destinations/ScoringModel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "jobs/JobText.h"

namespace destinations {

namespace {

using client::ColumnType;

// Serves the bin name comparison in found_classifier_label(), where "<= 5" and "<=5" must count as
// equal.
std::string withoutWhite(const std::string& text) {
  std::string out;
  // The cast matters: std::isspace is undefined for a negative char, which a non-ASCII byte can
  // be.
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

/// Puts `values` into `menu` with the first chosen; none empties it.
void setItems(MenuChoice& menu, const std::optional<std::vector<std::string>>& values) {
  menu.items = values.value_or(std::vector<std::string>{});
  // An index into the old items could point at another value, or past the end, of the new ones.
  menu.selected.reset();
  if (!menu.items.empty()) menu.selected = 0;
}

std::optional<std::size_t> indexOf(const std::vector<std::string>& items, const std::string& t) {
  auto at = std::find(items.begin(), items.end(), t);
  if (at == items.end()) return std::nullopt;
  return static_cast<std::size_t>(at - items.begin());
}

// The server's list holds full names such as "iris.class", while the callers pass the bare "iris";
// the suffix is added here and nowhere before.
bool isListed(const std::string& name, const std::vector<std::string>& listed) {
  return indexOf(listed, name + ".class").has_value();
}

}  // namespace

const vd::FormBinding<ScoringChoices>& scoringBinding() {
  using C = ScoringChoices;
  // Built on the first call and then shared, so the returned reference stays valid for later
  // callers.
  static const vd::FormBinding<C> binding = {
      vd::bind("predictedDiscreteLabelValuesToggle", "The predicted label value", &C::predicted),
      vd::bind("estimateProbabilityToggle", "The probability of the label value", &C::estimate),
      vd::bind("new_col_name_textfield2", "New column name:", &C::column_name),
      vd::bind("useWeightToggle_test", "Weight the rows by", &C::test_weight),
      vd::bind("testShowVizToolToggle", "Show the tested tree as", &C::show_tree),
      vd::bind("testVizNameTextfield", "Tree view name:", &C::tree_name),
      vd::bind("showConfusionMatToggle", "Show the confusion matrix", &C::confusion),
      vd::bind("showLiftCurveToggle", "Show a lift curve for the label value", &C::lift),
      vd::bind("useWeightToggle_fit", "Weight the rows by", &C::fit_weight),
      vd::bind("newClassifierNameTextfield", "New classifier name:", &C::fit_name),
      vd::bind("useVizToggle", "Open the new classifier in its viewer", &C::open_fitted),
  };
  return binding;
}

// Both tables are the model's own and no method changes them later, so the checks keep running
// against the columns given here.
ScoringModel::ScoringModel(client::VdTable table, client::VdTable weights)
    : table_(std::move(table)), weights_(std::move(weights)) {}

// Column names are optional. A column without a name equals no text, not even the empty one.
bool ScoringModel::is_duplicate_name(const std::string& name) const {
  return std::any_of(table_.columns.begin(), table_.columns.end(),
                     [&](const client::VdTable_column& c) { return c.name == name; });
}

std::string ScoringModel::entryText(const client::VdTable_column& column) {
  // Indexed by the number of the column type, so the order here must follow the ColumnType
  // enumeration. A number outside 0 to 8 becomes "unknown_type" instead of reading past the array.
  static const char* const kTypes[] = {"int",         "float", "double", "dataString", "string",
                                       "fixedString", "date",  "bin",    "unsupported"};
  const auto t = static_cast<std::int32_t>(column.type);
  return fmt::format("{} - {}", column.name.value_or(""),
                     t >= 0 && t <= 8 ? kTypes[t] : "unknown_type");
}

// Strips the suffix and a single trailing "_digit", then counts up from that digit until the name
// is free. With "iris.class" and "iris_2.class" listed, "iris_2.class" gives base "iris" and
// number 2; "iris" and "iris_2" are taken, so the result is "iris_3".
std::string ScoringModel::proposedFitName(const std::string& classifier,
                                          const std::vector<std::string>& listed) {
  // A classifier name without a dot gives an empty base, and normally an empty proposal, which
  // prepareFit() refuses as a missing name.
  const std::size_t dot = classifier.rfind('.');
  std::string base = dot == std::string::npos ? std::string() : classifier.substr(0, dot);
  int number = 1;
  const std::size_t n = base.size();
  // Only one digit is recognised: "iris_10" keeps its whole text as the base and continues as
  // "iris_10_1". The length test keeps both index expressions in range and leaves at least one
  // character for the base.
  if (n >= 3 && base[n - 2] == '_' && std::isdigit(static_cast<unsigned char>(base[n - 1]))) {
    number = base[n - 1] - '0';
    base.resize(n - 2);
  }
  std::string candidate = base;
  while (isListed(candidate, listed)) candidate = fmt::format("{}_{}", base, number++);
  return candidate;
}

// Cuts at the last dot, so "a.b.class" becomes "a.b-test"; without a dot the whole name is kept.
std::string ScoringModel::proposedTreeName(const std::string& classifier) {
  return classifier.substr(0, classifier.rfind('.')) + "-test";
}

bool ScoringModel::is_duplicate_classifier_name(const std::string& text) const {
  return isListed(text, classifiers_);
}

void ScoringModel::set_new_classifier_name() {
  if (selected_) choices.fit_name = proposedFitName(*selected_, classifiers_);
}

void ScoringModel::set_new_test_viz_name() {
  if (selected_) choices.tree_name = proposedTreeName(*selected_);
}

// Sets the OK state and the state of the other controls together. A name edit, by contrast,
// changes ok_ alone, and controls() reports the rest as off while enabled_ is false.
void ScoringModel::set_ok_sensitivity(bool on) {
  ok_ = on;
  enabled_ = on;
}

std::vector<std::string> ScoringModel::open(bool connected, const ScoringServer& server,
                                            const Preset& preset) {
  tab_ = 0;
  ok_ = preset.preset_classifier.has_value();
  if (!connected) return {};
  // While this is set, new_col_name_callback() leaves ok_ alone. The preset name is checked before
  // the columns are, when columns_ok_ does not yet hold a result for this classifier.
  in_setup_ = true;
  choices.show_tree = true;
  classifiers_ = server.classifiers();
  std::vector<std::string> messages;
  if (preset.preset_column_name) {
    choices.column_name = *preset.preset_column_name;
    messages = new_col_name_callback();
  }
  if (preset.preset_classifier) {
    enabled_ = true;
    selected_ = preset.preset_classifier;
    // Must be stored before takeSchema(), which falls back on it when the label menu has no choice
    // yet.
    operation_value_ = preset.preset_label_value;
    if (preset.preset_label_value) {
      // A preset label value means that the edited column holds a probability, so the two toggles
      // are turned over together.
      choices.predicted = false;
      choices.estimate = true;
    }
    // The edited operation shows its classifier checked as a chosen one is, with its own name
    // and label value kept.
    const ClassifierSchema schema = server.schema(*selected_);
    std::vector<std::string> more = takeSchema(schema);
    messages.insert(messages.end(), more.begin(), more.end());
    // checkColumns() would find nothing missing in an empty schema and report success, so a failed
    // request has to be caught before it.
    if (schema.inputs.columns.empty()) {
      status_ = "Error getting classifier schema from server.";
      columns_ok_ = false;
      ok_ = false;
    } else {
      checkColumns(schema);
      ok_ = columns_ok_ && name_ok_;
    }
    // Follows takeSchema() because the label column is left out of the weight candidates.
    setup_weighting();
    set_new_classifier_name();
    set_new_test_viz_name();
    found_classifier_label();
  }
  in_setup_ = false;
  return messages;
}

std::vector<std::string> ScoringModel::takeSchema(const ClassifierSchema& schema) {
  // The value chosen before, else the edited operation's, stays chosen where the new classifier
  // knows it.
  std::optional<std::string> kept = label_value.chosen();
  // The menu's choice has to be read before setItems() below replaces the items. A choice made by
  // the user wins over the operation's value.
  if (!kept) kept = operation_value_;
  label_name_ = schema.label;
  label_values_ = schema.label_values;
  inducer_ = schema.inducer_kind;
  has_label_values_ = label_values_.has_value();
  // Both menus start at their first value. Only the label menu tries to restore the earlier
  // choice; the lift menu begins anew with each classifier.
  setItems(label_value, label_values_);
  setItems(lift_value, label_values_);
  if (!kept) return {};
  if (std::optional<std::size_t> at = indexOf(label_value.items, *kept)) {
    label_value.selected = at;
    return {};
  }
  // A schema that could not be had says so in the status; it says nothing of the value.
  if (kept != operation_value_ || !choices.estimate || !selected_ || schema.inputs.columns.empty())
    return {};
  // The operation's value is not put aside for another without a word.
  label_value.selected.reset();
  // With no label value selected and the probability toggle on, controls() keeps OK off until the
  // user picks a value or turns to the predicted label. For example, an operation on "yes" moved
  // to a classifier that knows only "a" and "b" ends here, not silently on "a".
  return {fmt::format(
      "The classifier \"{}\" does not know the label value \"{}\" of this operation.\nChoose "
      "one of its label values, or let the new column hold the predicted label value.",
      *selected_, *kept)};
}

// Expects at least one input column; both callers deal with an empty schema first, since an empty
// one would pass as correct.
void ScoringModel::checkColumns(const ClassifierSchema& schema) {
  entries_.clear();
  for (const client::VdTable_column& c : schema.inputs.columns) entries_.push_back(entryText(c));
  // Names only: types are not compared, and extra columns of the table do not matter.
  missing_.clear();
  // Holds positions in the schema's inputs, which are also positions in entries_. Inputs age,
  // income, zip against a table with age and zip give missing_ = {1}, which marks the second
  // entry.
  for (std::size_t i = 0; i < schema.inputs.columns.size(); ++i)
    if (!is_duplicate_name(schema.inputs.columns[i].name.value_or(""))) missing_.push_back(i);
  columns_ok_ = missing_.empty();
  status_ = columns_ok_
                ? "Selected table has correct columns for selected classifier."
                : "Selected table is missing the highlighted columns for selected classifier.";
}

// Runs the whole chain for a new choice: schema, column name, weights, column check, proposals,
// label check. The messages of the label value and of the name are gathered in that order.
std::vector<std::string> ScoringModel::classifier_selection_callback(
    std::optional<std::size_t> index, const ScoringServer& server) {
  // An index outside the list is handled like no selection: the controls go off and the server is
  // not asked.
  if (!index || *index >= classifiers_.size()) {
    set_ok_sensitivity(false);
    return {};
  }
  selected_ = classifiers_[*index];
  const ClassifierSchema schema = server.schema(*selected_);
  std::vector<std::string> messages = takeSchema(schema);
  if (schema.inputs.columns.empty()) {
    // The entries of the classifier chosen before stay, as they were.
    status_ = "Error getting classifier schema from server.";
    set_ok_sensitivity(false);
    // Keeps a later edit of the column name from turning OK on again, since
    // new_col_name_callback() needs both flags.
    columns_ok_ = false;
    return messages;
  }
  // A name the user typed, or the edited operation's, stays; an empty field or the name
  // proposed for the classifier before takes the new label's.
  if (label_name_ && (choices.column_name.empty() || choices.column_name == proposed_name_)) {
    std::string candidate = *label_name_;
    // With label "play" and table columns "play" and "play_1", the candidate passes through both
    // and ends as "play_2".
    for (int n = 1; is_duplicate_name(candidate); ++n)
      candidate = fmt::format("{}_{}", *label_name_, n);
    choices.column_name = candidate;
    // Remembered so that the next selection can tell an untouched proposal from a name the user
    // typed.
    proposed_name_ = candidate;
  }
  std::vector<std::string> named = new_col_name_callback();
  messages.insert(messages.end(), named.begin(), named.end());
  setup_weighting();
  checkColumns(schema);
  // Unlike the earlier steps this needs both checks finished: name_ok_ from
  // new_col_name_callback() and columns_ok_ from checkColumns().
  set_ok_sensitivity(columns_ok_ && name_ok_);
  set_new_classifier_name();
  set_new_test_viz_name();
  found_classifier_label();
  return messages;
}

// Checks choices.column_name, so the caller must have stored the field's text there first. A
// duplicate is reported before the general rules for names are asked.
std::vector<std::string> ScoringModel::new_col_name_callback() {
  std::vector<std::string> messages;
  const std::string& name = choices.column_name;
  if (is_duplicate_name(name)) {
    name_ok_ = false;
    messages.push_back(
        fmt::format("'{}' duplicates an existing column name.\nChoose a unique new name.", name));
  } else if (std::optional<std::string> fault = jobs::columnNameFault(name)) {
    name_ok_ = false;
    messages.push_back(std::move(*fault));
  } else {
    // An empty name that reaches this branch turns OK off without a message.
    name_ok_ = !name.empty();
  }
  if (!in_setup_) ok_ = name_ok_ && columns_ok_;
  return messages;
}

void ScoringModel::setEstimate(bool on) {
  choices.estimate = on;
  choices.predicted = !on;
}

std::string ScoringModel::selectTab(int tab) {
  tab_ = tab;
  return tab == 1 ? "Run Test" : tab == 2 ? "Fit Data" : "Ok";
}

// Looked up by name each time because a reload may move the entry. A preset classifier that the
// list lacks gives none.
std::optional<std::size_t> ScoringModel::listSelection() const {
  if (!selected_) return std::nullopt;
  return indexOf(classifiers_, *selected_);
}

// Offers the int, float and double columns of weights_, without the label, since a label should
// not weight its own rows. An earlier choice survives by name; otherwise the last candidate is
// selected. With age (int), town (string) and income (double) and no earlier choice, the menu
// holds age and income and selects income.
void ScoringModel::setup_weighting() {
  // Taken by name before the items change, because an index would not survive a different
  // candidate list.
  const std::optional<std::string> testWas = test_weight.chosen(), fitWas = fit_weight.chosen();
  std::vector<std::string> weight_candidates;
  for (const client::VdTable_column& c : weights_.columns) {
    const bool numeric = c.type == ColumnType::intType || c.type == ColumnType::floatType ||
                         c.type == ColumnType::doubleType;
    if (numeric && (!label_name_ || c.name != *label_name_))
      weight_candidates.push_back(c.name.value_or(""));
  }
  for (auto [menu, was] : {std::pair{&test_weight, &testWas}, std::pair{&fit_weight, &fitWas}}) {
    menu->items = weight_candidates;
    menu->selected.reset();
    if (*was) menu->selected = indexOf(weight_candidates, **was);
    if (!menu->selected && !weight_candidates.empty())
      menu->selected = weight_candidates.size() - 1;
  }
}

// For a column that is not a bin, the matching name is enough. A bin column with bin names must
// also agree with the classifier's values in number and order.
void ScoringModel::found_classifier_label() {
  label_found_ = false;
  if (!label_name_) return;
  auto at = std::find_if(table_.columns.begin(), table_.columns.end(),
                         [&](const client::VdTable_column& c) { return c.name == *label_name_; });
  if (at == table_.columns.end()) return;
  label_found_ = true;
  // A bin label's distinct values are its bin names: they must be the classifier's label
  // values, in its order, white space aside.
  if (at->type != ColumnType::bin || at->bin_names.empty()) return;
  const std::vector<std::string>& values = at->bin_names.front();
  // The sizes are compared first because this form of std::equal reads as many elements from the
  // second range as the first one has. A classifier without label values fails here for a bin
  // column.
  label_found_ = label_values_ && label_values_->size() == values.size() &&
                 std::equal(values.begin(), values.end(), label_values_->begin(),
                            [](const std::string& a, const std::string& b) {
                              return withoutWhite(a) == withoutWhite(b);
                            });
}

ScoringControls ScoringModel::controls() const {
  ScoringControls c;
  // A probability needs the label value it is of.
  c.ok = ok_ && (!choices.estimate || label_value.chosen());
  if (!enabled_) return c;
  c.new_column = true;
  c.estimate = has_label_values_;
  c.label_value = has_label_values_ && choices.estimate;
  c.confusion = c.lift = true;
  c.lift_value = has_label_values_ && choices.lift;
  c.tree = inducer_ == 1;
  c.tree_name = c.tree && choices.show_tree;
  c.fit = true;
  c.test_weight = c.fit_weight = true;
  c.test_weight_menu = choices.test_weight;
  c.fit_weight_menu = choices.fit_weight;
  return c;
}

// Answers for the Apply tab alone. It goes through controls(), so a probability without a label
// value is refused here as well.
std::optional<ScoringResult> ScoringModel::result() const {
  if (tab_ != 0 || !controls().ok || !selected_) return std::nullopt;
  return ScoringResult{choices.column_name, *selected_, score_label_value()};
}

std::optional<std::string> ScoringModel::score_label_value() const {
  return choices.estimate ? label_value.chosen() : std::nullopt;
}

// The record receives the choices only after the checks have passed. Without a label or a
// classifier the run is refused with no message, so callers must look at run.run and not at
// whether messages came back.
ScoringRun ScoringModel::prepareTest(tooloptions::ClassifyOptions& r) {
  ScoringRun run;
  r.Init();
  if (!label_name_ || !selected_) return run;
  if (!label_found_) {
    run.messages.push_back(fmt::format(
        "Sorry, cannot run test. The discrete label '{}'\nused in '{}' cannot be found in the "
        "current table \n(either the name or type did not match).",
        *label_name_, *selected_));
    return run;
  }
  const bool tree = inducer_ != 2 && choices.show_tree;
  if (tree && choices.tree_name.empty()) {
    run.messages.push_back("Cannot create a viz tool without a name.\n");
    // Fills the empty field with the default name, so the next attempt has one to work with.
    set_new_test_viz_name();
    return run;
  }
  r.label = *label_name_;
  r.mode = 7;
  r.backfit_test_set = 0;
  r.disp_confusion_mat = choices.confusion;
  r.disp_lift_curve = choices.lift;
  r.test_show_viz = tree;
  r.test_viz_name = tree ? choices.tree_name : std::string();
  // A lift curve needs a label value; with none chosen it is switched off in the record, and
  // testViewers() then starts no viewer for it.
  if (r.disp_lift_curve) {
    if (std::optional<std::string> value = lift_value.chosen())
      r.lift_curve_label_value = *value;
    else
      r.disp_lift_curve = 0;
  }
  r.test_classifier_in = *selected_;
  // Cuts at the first dot, unlike proposedTreeName(), and the run name also ends at the first
  // hyphen. "iris-dt.v2.class" gives stem "iris-dt" and run name "iris".
  const std::string stem = selected_->substr(0, selected_->find('.'));
  // What the run will name them by; it sets them anew from its own name.
  r.lift_curve_pointfield_name = stem + ".lift_curve.pointfield";
  r.confusion_mat_pointfield_name = stem + ".conf_matrix.pointfield";
  r.name = stem.substr(0, stem.find('-'));
  // An inducer of neither kind leaves the algorithm as Init() set it; a fit refuses such a
  // classifier instead.
  if (inducer_ == 1) r.algorithm = 0;
  if (inducer_ == 2) r.algorithm = 2;
  r.use_weight = choices.test_weight;
  r.weight_is_attribute = 1;
  // Written even when weighting is off, and empty when there is no numeric candidate; use_weight
  // tells whether it counts.
  r.weight = test_weight.chosen().value_or("");
  run.run = true;
  run.run_name = r.name;
  return run;
}

// The inducer is checked last, after the record has been filled, so a refused fit can leave a
// filled record behind. Only run.run says whether to start.
ScoringRun ScoringModel::prepareFit(tooloptions::ClassifyOptions& r) {
  ScoringRun run;
  r.Init();
  if (!label_name_ || !selected_) return run;
  if (!label_found_) {
    run.messages.push_back(fmt::format(
        "Sorry, cannot fit data. The discrete label '{}'\nused in '{}' cannot be found in the "
        "current table \n(either the name or type did not match).",
        *label_name_, *selected_));
    return run;
  }
  const std::string name = choices.fit_name;
  if (name.empty() || is_duplicate_classifier_name(name)) {
    run.messages.push_back(
        name.empty()
            ? std::string("Cannot run fit data without a classifier name.\nPlease choose a unique "
                          "new name.")
            : fmt::format("'{}' duplicates an existing classifier name.\nChoose a unique new name.",
                          name));
    // The refused name is already in the message, so the field can take the default again.
    set_new_classifier_name();
    return run;
  }
  r.test_classifier_out = name + ".class";
  r.mode = 8;
  r.backfit_test_set = 1;
  r.label = *label_name_;
  r.test_show_viz = choices.open_fitted;
  if (inducer_ == 1) r.algorithm = 0;
  if (inducer_ == 2) r.algorithm = 2;
  // fitViewers() builds the viewer's file name from r.name, so it has to be the new classifier's
  // name without ".class".
  r.name = r.test_viz_name = name;
  r.test_classifier_in = *selected_;
  r.use_weight = choices.fit_weight;
  r.weight_is_attribute = 1;
  r.weight = fit_weight.chosen().value_or("");
  if (inducer_ != 1 && inducer_ != 2) {
    run.messages.push_back("Sorry, cannot get the inducer used to create " + *selected_);
    return run;
  }
  run.run = true;
  run.run_name = name;
  return run;
}

// A classifier still listed goes through the full selection again, which fetches its schema and
// proposes a fit name against the longer list: after fitting "iris_1" the proposal moves on to
// "iris_2". One no longer listed is cleared, and the missing index turns the controls off.
std::vector<std::string> ScoringModel::reset_classifier_list(const ScoringServer& server) {
  const std::optional<std::string> kept = selected_;
  classifiers_ = server.classifiers();
  std::optional<std::size_t> at = kept ? indexOf(classifiers_, *kept) : std::nullopt;
  if (!at) selected_.reset();
  return classifier_selection_callback(at, server);
}

// Starts up to three viewers, in the order confusion matrix, lift curve, tree. With receipt "out"
// and tree name "iris-test" the last one opens "out/iris-test.arborlook".
std::vector<ViewerStart> ScoringModel::testViewers(const tooloptions::ClassifyOptions& r,
                                                   const std::string& receipt) {
  std::vector<ViewerStart> starts;
  auto start = [&](const char* program, const std::string& file) {
    starts.push_back({program, {receipt + "/" + file, "-quiet"}});
  };
  if (r.disp_confusion_mat) start("pointfield", r.confusion_mat_pointfield_name);
  if (r.disp_lift_curve) start("pointfield", r.lift_curve_pointfield_name);
  if (r.test_show_viz) start("arborlook", r.test_viz_name + ".arborlook");
  return starts;
}

std::vector<ViewerStart> ScoringModel::fitViewers(const tooloptions::ClassifyOptions& r,
                                                  const std::string& receipt) {
  if (!r.test_show_viz) return {};
  // Relies on prepareFit() having mapped the evidence inducer to algorithm 2; the tree inducer's 0
  // falls through to the tree viewer.
  if (r.algorithm == 2) return {{"oddsboard", {receipt + "/" + r.name + ".oddsboard"}}};
  return {{"arborlook", {receipt + "/" + r.name + ".arborlook"}}};
}

}  // namespace destinations
