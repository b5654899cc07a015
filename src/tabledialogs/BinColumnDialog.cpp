// The bin-columns dialog: the binnable columns with a summary of each one's binning, the new
// name and delete-original toggle, the automatic settings (bins found on the server) and the
// user's own thresholds. Apply commits what the form shows to the selected columns.

#include <fmt/format.h>

#include "base/Messages.h"
#include "jobs/AutoBin.h"
#include "jobs/Runs.h"
#include "platform/qwframe/Deck.h"
#include "platform/qwframe/Xt.h"
#include "tabledialogs/Dialogs.h"
#include "tabledialogs/Lists.h"
#include "tooloptions/ClassifyOptions.h"
#include "widgets/DialogHelp.h"
#include "widgets/FormBinding.h"
#include "widgets/VdwCascadeMenu.h"

// clang-format off
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace tabledialogs {

using namespace qw::form;

namespace {

/// The utility's output during an automatic run, appended to the dialog's progress text.
class ProgressText : public jobs::StatusArea {
 public:
  // The text widget must outlive this object, which only appends to it.
  explicit ProgressText(Widget text) : text_(text) {}
  void append(std::string_view text) override {
    // The copy supplies the terminating null that XmTextInsert relies on and a string_view does
    // not promise.
    const std::string s(text);
    XmTextInsert(text_, XmTextGetLastPosition(text_), const_cast<char*>(s.c_str()));
    // Scrolls to the new end, so that the latest output stays in view during a long run.
    XmTextShowPosition(text_, XmTextGetLastPosition(text_));
  }
  [[nodiscard]] int columns() const override { return 60; }

 private:
  Widget text_;
};

// The place in this array is the toggle number that methodChanged() takes: 0 and 1 are the two
// automatic ways, 2 and 3 the user's own.
constexpr const char* kMethodToggles[] = {"auto_bins_toggle", "auto_user_spec_bins_toggle",
                                          "user_specified_bin_toggle", "evenly_spaced_bins_toggle"};
// The menu index is stored as disc_type, and the tests on `algorithm` below rely on this order: 0
// needs a label column, 1 takes no weight.
const std::vector<std::string> kAlgorithms = {"Automatic (entropy)", "Uniform range",
                                              "Uniform weight"};
// The index plus one is the stored date_unit, so months, at index 2, is unit 3, and unit 0 is left
// to mean that no unit applies.
const std::vector<std::string> kUnits = {"years", "quarters", "months", "days",
                                         "hours", "minutes",  "seconds"};

// The automatic group's fields, in the order of the binding table.
struct AutoFields {
  double holdout = 0.6666667;
  std::int32_t seed = 7258789;
  double trim = 0.05;
  double min_split = 5;
};
// layout() picks the rows by their index in this table (0 holdout, 1 seed, 2 trimming, 3 minimum),
// and selectionChanged() fills AutoFields by position. A change of order has to be made in all
// these places.
const vd::FormBinding<AutoFields>& autoBinding() {
  static const vd::FormBinding<AutoFields> b = {
      vd::bind("holdout_ratio_textfield", "Holdout ratio:", &AutoFields::holdout,
               vd::FieldFormat::realFixed6),
      vd::bind("random_seed_textfield", "Seed:", &AutoFields::seed),
      vd::bind("trimming_fraction_textfield", "Trimming fraction:", &AutoFields::trim,
               vd::FieldFormat::realFixed6),
      vd::bind("min_inst_textfield", "Minimum rows per bin:", &AutoFields::min_split,
               vd::FieldFormat::realFixed6),
  };
  return b;
}

}  // namespace

// Joins the outer form and the two tab pages, so that callers can find a field by name without
// knowing its page. The pointers are gathered on the first call and kept; that call must therefore
// come after the node "binning" of layout() has been built, or null pages would stay in the list.
BinColumnDialog::Forms& BinColumnDialog::forms() {
  if (forms_.parts.empty()) forms_.parts = {&form(), autoForm_.get(), ownForm_.get()};
  return forms_;
}

// The outer form is asked first, then the automatic page, then the user's own. A name used in two
// of them would reach only the first, so names must differ across all three.
Widget BinColumnDialog::Forms::operator[](std::string_view name) const {
  for (Form* f : parts)
    if (f->has(name)) return (*f)[name];
  return (*parts.front())[name];  // a name no part has: the form kit's own complaint
}
std::string BinColumnDialog::Forms::text(std::string_view name) const {
  for (Form* f : parts)
    if (f->has(name)) return f->text(name);
  return parts.front()->text(name);
}
void BinColumnDialog::Forms::setText(std::string_view name, std::string_view value) {
  for (Form* f : parts)
    if (f->has(name)) return f->setText(name, value);
  parts.front()->setText(name, value);
}
bool BinColumnDialog::Forms::state(std::string_view name) const {
  for (Form* f : parts)
    if (f->has(name)) return f->state(name);
  return parts.front()->state(name);
}
void BinColumnDialog::Forms::setState(std::string_view name, bool on) {
  for (Form* f : parts)
    if (f->has(name)) return f->setState(name, on);
  parts.front()->setState(name, on);
}
Widget BinColumnDialog::Forms::root() const { return parts.front()->root(); }

// Each name is looked up through forms(), so one call may mix fields of both tabs and of the outer
// form.
void BinColumnDialog::setSensitive(std::initializer_list<const char*> names, bool on) {
  for (const char* n : names) XtSetSensitive(forms()[n], on);
}

// `host` and `before` may be null. Without a host applyChanges() reports no connection to the
// logic, and runOnServer() returns false when either one is absent.
BinColumnDialog::BinColumnDialog(const char* dialogName, const client::VdTable& table,
                                 std::vector<int> selectedPositions, vd::FormHost* host,
                                 const history::manipulation_history* before,
                                 const std::vector<history::BinningDescript>& editing)
    // A form of 649 pixels would not fit a 768-pixel screen with the buttons and the window
    // manager's frame; 619 is what the automatic page needs at the default font.
    : ParamDialog(dialogName, {"binning_frame", "Bin Columns", 660, 619, vd::HelpTopic::binColumns,
                               vd::DialogEnding::applyAndClose}),
      logic_(table, editing),
      preselected_(std::move(selectedPositions)),
      host_(host),
      before_(before) {}

// Runs while the menus, pages and deck still exist, since members are destroyed only after the
// destructor's body.
BinColumnDialog::~BinColumnDialog() { unpostAll(); }

// Describes the widgets and binds their callbacks; the initial values are set in filled(). The two
// pages are described first and handed to the deck's node, which builds a Form from each.
Node BinColumnDialog::layout() {
  auto menuNode = [](const char* name, std::unique_ptr<VdwCascadeMenu>& out) {
    // The capture refers to the member that was passed in, not to a local, so it is still valid if
    // the node is built after layout() has returned.
    return custom(name, [&out](Widget parent, const char* n) {
      out = std::make_unique<VdwCascadeMenu>(n, parent);
      return out->baseWidget();
    });
  };
  // Values that selectionChanged() writes also set off callbacks; the updating_ test keeps them
  // from counting as the user's changes.
  auto changed = [this] {
    if (!updating_) changed_ = true;
  };
  std::vector<Node> autoRows = vd::fieldRows(autoBinding(), 9, 0);
  Node automatic = column(
      "automaticBin_form",
      {column(
           "automaticColumn",
           {// The two ways of counting bins side by side: the page then fits a screen with
            // the list above it.
            row("countRow",
                {qw::form::toggle("auto_bins_toggle", "Let the server choose the number of bins",
                                  [this](bool on) { methodChanged(on ? 0 : -1); }),
                 qw::form::toggle("auto_user_spec_bins_toggle", "Number of bins:",
                                  [this](bool on) { methodChanged(on ? 1 : -1); }),
                 field("num_bins_textfield1", 6).growing()}),
            row("algorithmRow",
                {label("auto_label2", "Approach:").min(150, 0),
                 optionMenu("bin_algorithm_optionMenu", "", kAlgorithms, algorithmMenu_,
                            [this, changed](int) {
                              // algorithmChanged() ends in showGroups(), so this callback needs no
                              // call of its own as the toggles below do.
                              changed();
                              algorithmChanged();
                            })}),
            // A row of its own, so that a long column name shows whole.
            row("labelRow", {label("discrete_label1", "Label column:").min(150, 0),
                             menuNode("discrete_label_menu3", labelMenu_).growing()}),
            row("minRow", {autoRows[3].growing(),
                           qw::form::toggle("min_instances_toggle", "Automatic",
                                            [this, changed](bool) {
                                              changed();
                                              showGroups();
                                            }),
                           autoRows[2].growing()}),
            row("trainRow",
                {qw::form::toggle(
                     "training_set_only_toggle",
                     "Training part only:",
                     [this, changed](bool) {
                       changed();
                       showGroups();
                     }),
                 autoRows[0].growing(), autoRows[1].growing()}),
            row("weightRow",
                {qw::form::
                     toggle("weightToggle3", "Weight rows by:",
                            [this, changed](bool) {
                              changed();
                              showGroups();
                            }),
                 menuNode("weight_menu2", weightMenu_)}),
            row("suggestedRow", {label("auto_label3", "Thresholds found:").min(150, 0),
                                 field("suggested_bins_textfield", 24).growing()})}),
       // Outside the controls, so that it stays readable while they are off.
       label("progressLabel", "Progress of the server run:"),
       text("binningScrolledText", 4, 40).growing()});
  // Switching a toggle off passes -1, which leaves no method chosen. Toggles 2 and 3 sit on this
  // page and 0 and 1 on the other, so no single radio group could keep them exclusive.
  Node own = column(
      "userSpecifiedBin_form",
      {column(
          "ownColumn",
          {row("thresholdRow", {qw::form::toggle("user_specified_bin_toggle", "Thresholds:",
                                                 [this](bool on) { methodChanged(on ? 2 : -1); }),
                                field("user_specified_bins_textfield", 24).growing()}),
           qw::form::toggle("evenly_spaced_bins_toggle",
                            "Evenly spaced bins:", [this](bool on) { methodChanged(on ? 3 : -1); }),
           row("rangeRow", {label("even_label1", "From:"), field("range_start_textfield", 10),
                            label("even_label2", "to:"), field("range_end_textfield", 10),
                            label("even_label3", "by:"), field("bin_size_textfield", 8)}),
           row("unitRow", {label("date_label", "Unit of a date step:"),
                           optionMenu("units_optionMenu", "", kUnits, unitMenu_,
                                      [changed](int) { changed(); })})})});
  return column(
      "binningForm",
      {label("selectColsLabel", "Number and date columns:"),
       list("columns_scrolledList3", 6).multipleSelection().growing(),
       row("nameRow", {label("newColLabel", "Binned column name:"),
                       field("new_col_name_textfield1", 20).growing(),
                       qw::form::toggle("delete_original_toggle", "Remove the original")}),
       custom("binning", [this, automatic, own](Widget parent, const char* n) {
         // The two ways of binning, each on its tab.
         deck_ = std::make_unique<QwTabbedDeck>(n, parent);
         // Both pages are children of the deck's page parent and must be made before
         // registerChild() gets their roots. The order of registration fixes the tab numbers: 0
         // automatic, 1 the user's own.
         autoForm_ = std::make_unique<Form>(deck_->pageParent(), automatic);
         ownForm_ = std::make_unique<Form>(deck_->pageParent(), own);
         deck_->registerChild(autoForm_->root(), "Automatic bins (found on the server)");
         deck_->registerChild(ownForm_->root(), "Your own bins");
         // The user's own bins show first; selectionChanged() turns to tab 0 when the selected
         // column already has automatic bins.
         deck_->selectTab(1);
         return deck_->baseWidget();
       }).growing()});
}

// Sets up the built widgets in order: looks and menus, then callbacks and filters, then default
// values, and last the list with its preselection, because selectionChanged() reads the list and
// writes nearly all the other fields.
void BinColumnDialog::filled() {
  Forms& f = forms();
  // Only gives the toggles their radio look; methodChanged() is what keeps a single one on.
  for (const char* t : kMethodToggles) qw::set(f[t], {{XmNindicatorType, XmONE_OF_MANY}});
  // Closed to typing, but the program can still set the text.
  qw::set(f["suggested_bins_textfield"], {{XmNeditable, false}});
  qw::set(f["binningScrolledText"], {{XmNeditable, false}, {XmNcursorPositionVisible, false}});
  labelMenu_->defaultLabel = "No Discrete Label";
  weightMenu_->defaultLabel = "No Weight Available";
  for (VdwCascadeMenu* m : {labelMenu_.get(), weightMenu_.get()}) {
    m->buildPopup(f.root());
    m->selectItem(0);
    m->show();
  }
  // Another label changes which columns can serve as weight, so the weight menu has to be worked
  // out again.
  labelMenu_->selectCallback = [this](void*) {
    changed_ = true;
    algorithmChanged();
  };
  weightMenu_->selectCallback = [this](void*) { changed_ = true; };
  // Value changes and the typing filters of the fields.
  for (const char* name :
       {"num_bins_textfield1", "user_specified_bins_textfield", "range_start_textfield",
        "range_end_textfield", "bin_size_textfield", "holdout_ratio_textfield",
        "random_seed_textfield", "trimming_fraction_textfield", "min_inst_textfield"})
    qw::on(f[name], XmNvalueChangedCallback, [this](XtPointer) {
      if (!updating_) changed_ = true;
    });
  // The whole-number fields filter each piece of typing by itself, while the filter for real
  // numbers is also given the text already in the field.
  for (const char* name : {"num_bins_textfield1", "random_seed_textfield"})
    filterTyping(f[name],
                 [](const std::string&, const std::string& in) { return filterDigits(in); });
  for (const char* name :
       {"holdout_ratio_textfield", "trimming_fraction_textfield", "min_inst_textfield"})
    filterTyping(f[name],
                 [](const std::string& now, const std::string& in) { return filterReal(now, in); });
  // Puts the corrected text back into its field and speaks up only when the fix carries a warning.
  auto fix = [this](const FieldFix& x) {
    forms().setText(x.field, x.text);
    if (!x.warning.empty()) reportWarning(x.warning);
  };
  for (const char* name : {"holdout_ratio_textfield", "random_seed_textfield"})
    onFocusLost(f[name], [this, fix] {
      // Holdout and seed are passed to the server only when the training part is asked for, so
      // otherwise their values are left alone.
      if (!forms().state("training_set_only_toggle")) return;
      BinSettings s = settings();
      for (const FieldFix& x : checkHoldoutAndSeed(s.holdout, s.seed)) fix(x);
    });
  onFocusLost(f["trimming_fraction_textfield"], [this, fix] {
    if (std::optional<FieldFix> x = checkTrimming(settings().trim)) fix(*x);
  });
  onFocusLost(f["min_inst_textfield"], [this] {
    // Such a minimum becomes the Automatic toggle with 0 in the field; showGroups() then greys the
    // field to match.
    if (minimumGoesAutomatic(settings().min_split)) {
      forms().setState("min_instances_toggle", true);
      forms().setText("min_inst_textfield", "0");
      showGroups();
    }
  });
  vd::fill(f, autoBinding(), AutoFields{});
  f.setState("delete_original_toggle", true);
  f.setState("min_instances_toggle", true);

  // Row i of the list is column i of logic_, and every use of a row number in this dialog depends
  // on that.
  Widget l = f["columns_scrolledList3"];
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < logic_.names().size(); ++i)
    rows.push_back(logic_.summary(static_cast<int>(i)));
  setItems(l, rows);
  onSelection(l, [this] {
    // Another selection counts as a change in itself: the same settings can then be applied to
    // other columns without touching a field.
    if (!updating_) changed_ = true;
    selectionChanged();
  });
  // preselected_ holds schema positions; the list shows only binnable columns, so its rows are
  // numbered differently.
  selectRows(l, logic_.rowsOfPositions(preselected_));
  selectionChanged();
}

// Replaces each row's text in place, so the row numbers stay as they were.
void BinColumnDialog::refreshRows() {
  Widget l = forms()["columns_scrolledList3"];
  for (std::size_t i = 0; i < logic_.names().size(); ++i)
    replaceItem(l, static_cast<int>(i), logic_.summary(static_cast<int>(i)));
}

// `toggle` is an index into kMethodToggles, or -1 when one was switched off.
void BinColumnDialog::methodChanged(int toggle) {
  Forms& f = forms();
  // One method toggle at a time across both groups, and none without a selected column.
  const std::vector<int> rows = selectedRows(f["columns_scrolledList3"]);
  // Without a selection the toggle just pressed is cleared again as well, and rows.front() below
  // is reached only when there is a row.
  if (rows.empty()) toggle = -1;
  // The last False suppresses the toggle's callback; otherwise clearing the others would call this
  // method again with -1 and lose the choice.
  for (int i = 0; i < 4; ++i)
    if (i != toggle) XmToggleButtonSetState(f[kMethodToggles[i]], False, False);
  // Toggles 0 and 1 are both method 1, 2 and 3 keep their numbers, and -1 becomes 0, no method.
  method_ = toggle < 0 ? 0 : toggle < 2 ? 1 : toggle;
  if (!updating_) changed_ = true;
  // A given number of bins starts from the first selected column's; the server's choice shows
  // none.
  if (!updating_ && (toggle == 0 || toggle == 1))
    f.setText(
        "num_bins_textfield1",
        toggle == 1
            ? std::to_string(logic_.descripts().at(static_cast<std::size_t>(rows.front())).num_bins)
            : std::string());
  // An empty field would be read as 0 by settings(), so the usual 5 is put in.
  if (method_ == 1 && f.text("min_inst_textfield").empty()) f.setText("min_inst_textfield", "5");
  showGroups();
}

void BinColumnDialog::algorithmChanged() {
  // Weight candidates leave out the label column for the entropy approach.
  const int algorithm = algorithmMenu_->getIndex();
  // Reads the label and the current weight before the menu is refilled, then offers the weights
  // that logic_ allows for this approach and label. Ends in showGroups(), because whether there is
  // a weight to choose decides what is sensitive.
  const std::vector<std::string>& labels = labelMenu_->items();
  std::optional<std::string> label;
  // The index can lie outside the items when nothing is picked; the label then stays empty.
  if (labelMenu_->selectedIndex >= 0 && labelMenu_->selectedIndex < static_cast<int>(labels.size()))
    label = labels[static_cast<std::size_t>(labelMenu_->selectedIndex)];
  std::string keep;
  if (weightMenu_->selectedIndex >= 0 &&
      weightMenu_->selectedIndex < static_cast<int>(weightMenu_->items().size()))
    keep = weightMenu_->items()[static_cast<std::size_t>(weightMenu_->selectedIndex)];
  std::vector<std::string> weights = logic_.weightCandidates(algorithm, label);
  if (!weights.empty()) {
    weightMenu_->setItems(weights);
    // The earlier weight is found again by name, as its index may have moved. If it is no longer
    // offered, the last candidate is selected.
    auto it = std::find(weights.begin(), weights.end(), keep);
    weightMenu_->selectItem(it != weights.end() ? static_cast<int>(it - weights.begin())
                                                : static_cast<int>(weights.size()) - 1);
  } else {
    // With nothing to weight by, the toggle goes off, so that settings() does not ask for a
    // weight.
    forms().setState("weightToggle3", false);
  }
  showGroups();
}

// Works out every sensitivity afresh from the selected rows, method_, the approach and the
// toggles, so it can be called after any change and as often as needed. It changes no values, but
// settings() reads the sensitivity of the unit menu.
void BinColumnDialog::showGroups() {
  Forms& f = forms();
  std::vector<int> rows = selectedRows(f["columns_scrolledList3"]);
  bool dates = false, numbers = false;
  // The conditional yields the variable itself, so each row sets one of the two flags; a mixed
  // selection sets both.
  for (const int r : rows) (logic_.isDate(r) ? dates : numbers) = true;
  const bool any = !rows.empty();
  // Automatic bins are for numbers alone, while the user's own bins take numbers or dates, though
  // not both at once.
  const bool autoTab = any && numbers && !dates;
  const bool ownTab = any && !(dates && numbers);
  XtSetSensitive(f["automaticBin_form"], autoTab);
  XtSetSensitive(f["userSpecifiedBin_form"], ownTab);
  const bool automatic = method_ == 1;
  const int algorithm = algorithmMenu_->getIndex();
  setSensitive({"num_bins_textfield1"}, automatic && f.state("auto_user_spec_bins_toggle"));
  // Sets a first state for the whole group. The calls further down narrow it for the minimum
  // toggle and the trimming field, so they have to come after this one.
  setSensitive({"auto_label2", "training_set_only_toggle", "auto_label3", "discrete_label1",
                "min_instances_toggle", "trimming_fraction_textfield"},
               automatic);
  XtSetSensitive(algorithmMenu_->baseWidget(), automatic);
  XtSetSensitive(labelMenu_->baseWidget(),
                 automatic && algorithm == 0 && !labelMenu_->items().empty());
  // The minimum counts only in the entropy approach, and its field only while Automatic is off.
  setSensitive({"min_inst_textfield", "min_inst_textfieldLabel"},
               automatic && algorithm == 0 && !f.state("min_instances_toggle"));
  setSensitive({"min_instances_toggle"}, automatic && algorithm == 0);
  setSensitive({"trimming_fraction_textfield", "trimming_fraction_textfieldLabel"},
               automatic && algorithm != 0);
  const bool train = automatic && f.state("training_set_only_toggle");
  setSensitive({"holdout_ratio_textfield", "holdout_ratio_textfieldLabel", "random_seed_textfield",
                "random_seed_textfieldLabel"},
               train);
  // Uniform range, index 1, takes no weights.
  const bool weighting = automatic && algorithm != 1 && !weightMenu_->items().empty();
  setSensitive({"weightToggle3"}, weighting);
  XtSetSensitive(weightMenu_->baseWidget(), weighting && f.state("weightToggle3"));
  setSensitive({"user_specified_bins_textfield"}, method_ == 2);
  setSensitive({"range_start_textfield", "range_end_textfield", "bin_size_textfield", "even_label1",
                "even_label2", "even_label3"},
               method_ == 3);
  // Looking at the first row is enough: with dates and numbers mixed, the page around the menu is
  // insensitive anyway.
  const bool unit = method_ == 3 && any && logic_.isDate(rows.front());
  setSensitive({"date_label"}, unit);
  XtSetSensitive(unitMenu_->baseWidget(), unit);
  // A new name belongs to a single column, so with several selected the field is off.
  const bool one = rows.size() == 1;
  setSensitive({"new_col_name_textfield1", "newColLabel"}, one);
  setSensitive({"delete_original_toggle"}, any);
}

// Loads the form from the first selected column. All method toggles and most fields are emptied
// first, so nothing of the previous column remains when the new one has no binning or nothing is
// selected.
void BinColumnDialog::selectionChanged() {
  Forms& f = forms();
  std::vector<int> rows = selectedRows(f["columns_scrolledList3"]);
  // Up to the matching line below, callbacks set off by these writes neither mark the form as
  // changed nor rewrite the number of bins.
  updating_ = true;
  for (const char* t : kMethodToggles) XmToggleButtonSetState(f[t], False, False);
  for (const char* t : {"user_specified_bins_textfield", "range_start_textfield",
                        "range_end_textfield", "bin_size_textfield", "num_bins_textfield1",
                        "suggested_bins_textfield", "new_col_name_textfield1"})
    f.setText(t, "");
  method_ = 0;
  if (!rows.empty()) {
    const history::BinningDescript& d = logic_.descripts()[static_cast<std::size_t>(rows[0])];
    std::vector<std::string> labels = logic_.labelCandidates(rows);
    if (!labels.empty()) {
      labelMenu_->setItems(labels);
      labelMenu_->selectItem(static_cast<int>(labels.size()) - 1);
      // Entropy needs a label column. With candidates the last one is preselected and the approach
      // can be chosen; without any, the approach moves to Uniform range and the entropy item is
      // switched off.
      algorithmMenu_->item(0)->activate();
    } else {
      algorithmMenu_->set(1);
      algorithmMenu_->item(0)->deactivate();
    }
    // The name and the thresholds found belong to one column, so they stay empty for a larger
    // selection.
    if (rows.size() == 1) {
      f.setText("new_col_name_textfield1", d.new_col_name.value_or(""));
      f.setText("suggested_bins_textfield", d.auto_thresholds.value_or(""));
    }
    f.setState("delete_original_toggle", d.delete_original != 0);
    method_ = d.method;
    // Method 0 leaves the tab in view as it is.
    if (d.method == 1) deck_->selectTab(0);
    if (d.method == 2 || d.method == 3) deck_->selectTab(1);
    switch (d.method) {
      case 1: {
        // A stored number of bins below 1 means that the server chooses.
        XmToggleButtonSetState(
            f[d.num_bins < 1 ? "auto_bins_toggle" : "auto_user_spec_bins_toggle"], True, False);
        f.setText("num_bins_textfield1", std::to_string(d.num_bins));
        // A stored approach outside 0 to 2 falls back to 0.
        algorithmMenu_->set(d.disc_type >= 0 && d.disc_type <= 2 ? d.disc_type : 0);
        // Filled by position, in the order in which AutoFields declares its members.
        AutoFields a{d.holdout_percent, d.random_seed, d.disc_trim_fraction, d.disc_min_split};
        vd::fill(f, autoBinding(), a);
        f.setState("training_set_only_toggle", d.disc_train_only != 0);
        f.setState("min_instances_toggle", d.auto_disc_min_split != 0);
        f.setState("weightToggle3", d.use_weight != 0);
        if (d.label) {
          auto it = std::find(labels.begin(), labels.end(), *d.label);
          // A stored label that is no longer a candidate leaves the preselected last one in place.
          if (it != labels.end()) labelMenu_->selectItem(static_cast<int>(it - labels.begin()));
        }
        break;
      }
      case 2:
        XmToggleButtonSetState(f["user_specified_bin_toggle"], True, False);
        f.setText("user_specified_bins_textfield", d.custom_thresholds.value_or(""));
        break;
      case 3:
        XmToggleButtonSetState(f["evenly_spaced_bins_toggle"], True, False);
        f.setText("range_start_textfield", d.range_start.value_or(""));
        f.setText("range_end_textfield", d.range_end.value_or(""));
        f.setText("bin_size_textfield", d.bin_size.value_or(""));
        // Unit 3 selects index 2, months; a value outside 1 to 7 leaves the menu alone.
        if (d.date_unit >= 1 && d.date_unit <= 7) unitMenu_->set(d.date_unit - 1);
        break;
      default:
        break;
    }
  }
  updating_ = false;
  // Comes after the approach and the label have been set, since the weight candidates depend on
  // both.
  algorithmChanged();
  showGroups();
  bool dates = false, numbers = false;
  for (const int r : rows) (logic_.isDate(r) ? dates : numbers) = true;
  if (dates && numbers)
    reportWarning(
        "Warning, you selected columns of both date and number types.  You may\nnot "
        "simultaneously bin such disparate columns.  Try selecting them separately.");
}

// Takes the form as it stands, without checking it. A number field that is empty or does not start
// with a number reads as 0, so callers have to judge the values themselves.
BinSettings BinColumnDialog::settings() {
  Forms& f = forms();
  BinSettings s;
  s.delete_original = f.state("delete_original_toggle");
  s.method = method_;
  s.size = f.text("bin_size_textfield");
  s.start = f.text("range_start_textfield");
  s.end = f.text("range_end_textfield");
  // showGroups() makes this menu sensitive only for evenly spaced bins of a date column.
  // XtIsSensitive also looks at the ancestors, so a page that is off gives 0, no unit, too.
  s.unit = XtIsSensitive(unitMenu_->baseWidget()) ? unitMenu_->getIndex() + 1 : 0;
  s.thresholds = f.text("user_specified_bins_textfield");
  // 0 leaves the number to the server; the text counts only while its toggle is on.
  s.count =
      f.state("auto_user_spec_bins_toggle") ? std::atoi(f.text("num_bins_textfield1").c_str()) : 0;
  s.train = f.state("training_set_only_toggle");
  s.holdout = std::atof(f.text("holdout_ratio_textfield").c_str());
  s.seed = std::atoi(f.text("random_seed_textfield").c_str());
  s.weight = f.state("weightToggle3");
  auto current = [](const VdwCascadeMenu& m) -> std::optional<std::string> {
    // Nothing picked is reported as no column rather than as an empty name.
    if (m.selectedIndex < 0 || m.selectedIndex >= static_cast<int>(m.items().size())) return {};
    return m.items()[static_cast<std::size_t>(m.selectedIndex)];
  };
  s.weight_column = current(*weightMenu_);
  s.algorithm = algorithmMenu_->getIndex();
  // The other approaches use no label, so whatever the menu still shows is not passed on.
  if (s.algorithm == 0) s.label = current(*labelMenu_);
  s.min_split = std::atof(f.text("min_inst_textfield").c_str());
  s.auto_min = f.state("min_instances_toggle");
  s.trim = std::atof(f.text("trimming_fraction_textfield").c_str());
  s.name = f.text("new_col_name_textfield1");
  s.suggested = f.text("suggested_bins_textfield");
  return s;
}

// Commits the form to the selected columns and, for automatic bins, has the server find them.
// Returns true only when all of it worked; with a run in progress, nothing changed or no column
// selected, it returns false without a message.
bool BinColumnDialog::applyChanges() {
  if (running_ || !changed_) return false;
  Widget l = forms()["columns_scrolledList3"];
  std::vector<int> rows = selectedRows(l);
  if (rows.empty()) return false;
  std::sort(rows.begin(), rows.end());
  const BinSettings s = settings();
  // Automatic bins are found by the server: one that went away since it started is started
  // again first.
  const bool connected =
      host_ &&
      (s.method == 1 ? vd::serverAtHand(*host_)
                     : (host_->connection().stateBits & client::kConnected) != 0) &&
      host_->connection().netConn;
  // The outcome can carry corrected fields, an error and the request for a server run. Corrections
  // are shown even when there is an error, and changed_ then stays set, so that Apply can be
  // pressed again once the input is mended.
  ApplyOutcome out = logic_.apply(rows, s, connected);
  for (const FieldFix& x : out.rewritten) forms().setText(x.field, x.text);
  if (out.error) {
    reportError(*out.error);
    return false;
  }
  changed_ = false;
  refreshRows();
  if (out.runOnServer && !runOnServer(rows, s)) {
    // Without bins from the server the columns must not stay marked as binned, so their binning is
    // taken back. The list then shows the first of them alone, and the form is loaded from its
    // description.
    logic_.unbin(rows);
    refreshRows();
    selectRows(l, {rows.front()});
    selectionChanged();
    // Cleared once more, because selecting rows can count as a change.
    changed_ = false;
    return false;
  }
  // The rows are shown as the descriptions stand after the run, and selectionChanged() reloads the
  // form from them, including the thresholds found when a single column is selected.
  refreshRows();
  selectRows(l, rows);
  selectionChanged();
  changed_ = false;
  return true;
}

// Turns the settings into the options record for the bin search, runs it and returns whether it
// succeeded. The controls are off meanwhile; taking back a failed binning is left to
// applyChanges().
bool BinColumnDialog::runOnServer(const std::vector<int>& rows, const BinSettings& s) {
  if (!host_ || !before_) return false;
  tooloptions::ClassifyOptions record;
  record.Init();
  record.mode = 4;
  record.weight_is_attribute = 1;
  record.label = s.label.value_or("");
  record.use_weight = s.weight;
  record.weight = s.weight_column.value_or("");
  record.disc_train_only = s.train;
  // Otherwise holdout and seed keep the values that Init() gave them.
  if (s.train) {
    record.holdout_percent = s.holdout;
    record.random_seed = s.seed;
  }
  record.disc_type = s.algorithm;
  if (s.algorithm == 0) {
    const bool autoMin = s.auto_min || minimumGoesAutomatic(s.min_split);
    record.auto_disc_min_split = autoMin;
    // Being automatic does not wipe the number: with the toggle on and 20 in the field, 20 is
    // still passed along with the flag. Only a minimum that itself counts as automatic is passed
    // as 0.
    record.disc_min_split = autoMin && minimumGoesAutomatic(s.min_split) ? 0 : s.min_split;
  } else {
    record.disc_trim_fraction = s.trim;
  }
  // The two vectors run in parallel, one name and one number of bins for each row. Both come from
  // the descriptions, so logic_.apply() must have run before.
  for (const int r : rows) {
    const history::BinningDescript& d = logic_.descripts()[static_cast<std::size_t>(r)];
    record.column_names.push_back(d.old_col_name.value_or(""));
    record.column_bins.push_back(d.num_bins);
  }
  // Set before the run starts, so that an Apply arriving during it returns at once.
  running_ = true;
  setButtonsSensitive(false);
  setSensitive({"automaticColumn", "userSpecifiedBin_form", "columns_scrolledList3",
                "new_col_name_textfield1", "delete_original_toggle"},
               false);
  bool ok = false;
  {
    // The inner block ends the busy state and drops the progress area before the controls come
    // back, and `ok` is declared outside it to survive.
    vd::FormBusyScope busy(*host_);
    ProgressText progress(forms()["binningScrolledText"]);
    ok = jobs::GetBinsFromDelVix(
        logic_.descripts(), record, jobs::VdDataDest(), host_->connection(), *before_,
        " Finding bins (this may take a while)... ", host_->includeNulls(), &progress);
  }
  // Turns on the same five that were turned off, whatever their state was before. Both ways out of
  // applyChanges() after a run call selectionChanged(), whose showGroups() settles which of them
  // the selection really allows.
  setSensitive({"automaticColumn", "userSpecifiedBin_form", "columns_scrolledList3",
                "new_col_name_textfield1", "delete_original_toggle"},
               true);
  setButtonsSensitive(true);
  running_ = false;
  return ok;
}

}  // namespace tabledialogs
