// The add-column and filter dialog, the pick-from-list dialog and the sample-records dialog.

#include "base/Messages.h"
#include "platform/qwframe/Xt.h"
#include "tabledialogs/Dialogs.h"
#include "tabledialogs/Lists.h"
#include "widgets/DialogHelp.h"

// clang-format off
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace tabledialogs {

using namespace qw::form;

namespace {

void tell(const std::optional<Notice>& notice) {
  if (!notice) return;
  switch (notice->kind) {
    case Notice::Kind::error:
      reportError(notice->text);
      break;
    case Notice::Kind::warning:
      reportWarning(notice->text);
      break;
    case Notice::Kind::status:
      reportStatus(notice->text);
      break;
  }
}

// The position in this list is the column type that the menu callback stores in the logic and that
// the menu is set from, so reordering it changes the meaning of stored types 0 to 4.
const std::vector<std::string> kNewTypes = {"int", "float", "double", "dataString", "string"};

}  // namespace

// ---- add column and filter

AddColDialog::AddColDialog(const char* dialogName, const client::VdTable& table, bool filterMode,
                           std::optional<std::string> newName, std::optional<std::string> expr,
                           int columnType)
    // 604 pixels wide: the lists take 245 and the expression 298, with the margins between.
    : ParamDialog(dialogName, {"addCol_form", filterMode ? "Filter Rows" : "Add Column", 604, 395,
                               filterMode ? vd::HelpTopic::filterRows : vd::HelpTopic::addColumn,
                               vd::DialogEnding::refusableOk}),
      logic_(table, filterMode) {
  // Filter mode takes just the expression. For a column, name and expression must both be given;
  // with one missing, the type passed in is ignored too and the dialog starts as for a new column.
  if (filterMode) {
    if (expr) expression = *expr;
  } else if (newName && expr) {
    name = *newName;
    expression = *expr;
    logic_.column_type = columnType;
  }
}

AddColDialog::~AddColDialog() { unpostAll(); }

// Filter mode has no name row and so makes no type menu, which is why the later code tests the
// mode or typeMenu_ before touching either.
Node AddColDialog::layout() {
  std::vector<Node> top;
  top.push_back(
      label("addNewCol_label", logic_.filterMode() ? "Filter by Expression" : "Add New Column"));
  if (!logic_.filterMode())
    top.push_back(row("nameRow", {label("new_col_label", "New column:"),
                                  field("new_col_name_textfield", 24).growing(),
                                  label("equalLabel", "="), label("newTypeLabel", "Type:"),
                                  optionMenu("type_optionMenu", "", kNewTypes, typeMenu_,
                                             [this](int i) { logic_.column_type = i; })}));
  Node left = column(
      "pickers",
      {label("addColumnLabel", "Columns:"),
       row("columnsRow",
           {list("columns_scrolledList6", 7).min(245, 0).keepsWidth().growing(),
            qw::form::button("arrow", "\u2192",
                             [this] {
                               // The row number is used directly as an index into the listed
                               // columns, so the list must show them unfiltered and in the same
                               // order, as filled() sets them. Without a selected row the button
                               // does nothing.
                               std::vector<int> rows =
                                   selectedRows(form()["columns_scrolledList6"]);
                               if (!rows.empty())
                                 insert(quotedColumnName(
                                     logic_.listedColumns()[static_cast<std::size_t>(rows[0])]));
                             })})
           .growing(),
       label("addOpLabel", "Operators:"),
       row("operatorsRow", {list("operators_scrolledList", 5).min(245, 0).keepsWidth().growing(),
                            qw::form::button("arrow1", "\u2192", [this] {
                              // Same scheme as for the columns, but the palette text goes in as it
                              // stands, without quoting.
                              std::vector<int> rows =
                                  selectedRows(form()["operators_scrolledList"]);
                              if (!rows.empty())
                                insert(expressionPalette()[static_cast<std::size_t>(rows[0])]);
                            })})});
  Node right = column(
      "expressionColumn",
      {label("definedLabel", "Expression:"), text("expression_scrolledText", 14, 36).growing(),
       qw::form::button("button2", "Check Expression", [this] { checkExpression(); })});
  // The pickers and the expression keep their shares of the width, so a larger dialog shows
  // more of a long column name as well as of the expression.
  top.push_back(row("body", {std::move(left).spanning(0, 48), right.spanning(49, 100)}).growing());
  return column("addColumn", std::move(top));
}

void AddColDialog::filled() {
  Form& f = form();
  setItems(f["columns_scrolledList6"], logic_.listedColumns());
  setItems(f["operators_scrolledList"], expressionPalette());
  // Activating a row fires the arrow button's own action, so both ways of inserting run the same
  // callback, which reads the selected row.
  onActivate(f["columns_scrolledList6"],
             [this] { XtCallActionProc(form()["arrow"], "ArmAndActivate", nullptr, nullptr, 0); });
  onActivate(f["operators_scrolledList"],
             [this] { XtCallActionProc(form()["arrow1"], "ArmAndActivate", nullptr, nullptr, 0); });
  f.setText("expression_scrolledText", expression);
  if (!logic_.filterMode()) {
    f.setText("new_col_name_textfield", name);
    // A type outside the five menu entries leaves the menu as it was built.
    if (logic_.column_type >= 0 && logic_.column_type <= 4) typeMenu_->set(logic_.column_type);
  }
}

// Puts the text in place of the selection, or at the cursor when nothing is selected, and leaves
// the cursor behind it. With "a + b" and the "b" selected (positions 4 to 5), inserting "abs"
// gives "a + abs" with the cursor at 7.
void AddColDialog::insert(const std::string& text) {
  Widget w = form()["expression_scrolledText"];
  XmTextPosition left = 0, right = 0;
  // The call can succeed with an empty selection, so the two ends are compared as well; an empty
  // one counts as no selection.
  if (XmTextGetSelectionPosition(w, &left, &right) && left != right) {
    XmTextReplace(w, left, right, const_cast<char*>(text.c_str()));
    // With the selection gone, the next insertion goes to the cursor instead of replacing text
    // again.
    XmTextClearSelection(w, CurrentTime);
    XmTextSetInsertionPosition(w, left + static_cast<XmTextPosition>(text.size()));
  } else {
    XmTextPosition at = XmTextGetInsertionPosition(w);
    XmTextInsert(w, at, const_cast<char*>(text.c_str()));
    XmTextSetInsertionPosition(w, at + static_cast<XmTextPosition>(text.size()));
  }
  // Returns the keyboard focus from the arrow button to the expression, so the user can go on
  // typing.
  XmProcessTraversal(w, XmTRAVERSE_CURRENT);
}

void AddColDialog::checkExpression() {
  std::optional<Notice> notice = logic_.check(form().text("expression_scrolledText"));
  // The check may have changed the column type in the logic, so the menu is brought into line
  // before the user is told the result.
  if (typeMenu_) typeMenu_->set(logic_.column_type);
  tell(notice);
}

// Copies the entries into the public members before judging them, so they hold the latest texts
// even after a refusal. False refuses the OK. The notice is shown in either case, since an
// accepted expression can carry one too.
bool AddColDialog::accept() {
  expression = form().text("expression_scrolledText");
  if (!logic_.filterMode()) name = form().text("new_col_name_textfield");
  std::optional<Notice> notice;
  bool ok = logic_.ok(name, expression, notice);
  if (typeMenu_) typeMenu_->set(logic_.column_type);
  tell(notice);
  return ok;
}

// ---- pick from a list

SelectListDialog::SelectListDialog(const char* dialogName, std::string label,
                                   std::vector<std::string> texts, std::vector<bool> flags)
    : ParamDialog(dialogName, {"selectList_form", "Remove Columns", 378, 320,
                               vd::HelpTopic::removeColumns, vd::DialogEnding::ok}),
      items(std::move(texts)),
      selected(std::move(flags)),
      label_(std::move(label)) {
  // Gives each item exactly one flag: missing flags become false and surplus ones are dropped.
  // Both filled() and accept() rely on flags and list rows having the same numbering.
  selected.resize(items.size(), false);
}

Node SelectListDialog::layout() {
  return column("selectList",
                {label("dialogLabel", label_),
                 list("columns_scrolledList5", 14).multipleSelection().keepsWidth().growing()});
}

// Turns the flags into the row numbers to select; flags false, true, true select rows 1 and 2,
// counted from 0.
void SelectListDialog::filled() {
  Widget l = form()["columns_scrolledList5"];
  setItems(l, items);
  std::vector<int> rows;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) rows.push_back(static_cast<int>(i));
  selectRows(l, rows);
}

bool SelectListDialog::accept() {
  // Cleared first, because the loop below only sets flags and a row the user deselected would
  // otherwise stay chosen.
  std::fill(selected.begin(), selected.end(), false);
  for (const int r : selectedRows(form()["columns_scrolledList5"]))
    selected.at(static_cast<std::size_t>(r)) = true;
  return true;
}

// ---- sampling

SamplingDialog::SamplingDialog(const char* dialogName, std::optional<SampleValues> shown)
    : ParamDialog(dialogName, {"sampling_form", "Sample Rows", 378, 171, vd::HelpTopic::sampleRows,
                               vd::DialogEnding::ok}),
      shown_(shown) {}

// Both toggle callbacks ignore the new state and name the mode outright. A click on the toggle
// that is already on would turn it off, and mode() puts it back, so one of the two stays on.
Node SamplingDialog::layout() {
  return column(
      "sampling",
      {label("samplingLabel", "Sample the rows"), label("chooseLabel", "Keep:"),
       row("percentRow",
           {qw::form::toggle("percentToggle", "A percentage", [this](bool) { mode(false); }),
            field("percentText", 8).growing(), label("approxLabel", "% (about)")}),
       row("countRow",
           {qw::form::toggle("countToggle", "A number of rows", [this](bool) { mode(true); }),
            field("countText", 8).growing()}),
       separator("samplingSeparator"),
       row("seedRow", {label("seedLabel", "Seed (optional):"), field("seedText", 12).growing()})});
}

void SamplingDialog::filled() {
  Form& f = form();
  // The toggles sit in separate rows, so each is given the look of a one-of-many choice; the
  // exclusion itself comes from mode().
  for (const char* t : {"percentToggle", "countToggle"})
    qw::set(f[t], {{XmNindicatorType, XmONE_OF_MANY}});
  if (shown_) {
    logic_.by_count = shown_->by_count;
    // Only the entry of the shown mode is filled; the other amount starts empty. These texts are
    // set before the callbacks below are attached, so they trigger no check here.
    f.setText(shown_->by_count ? "countText" : "percentText", SamplingLogic::amountText(*shown_));
    f.setText("seedText", SamplingLogic::seedText(shown_->seed));
  }
  struct Hook {
    const char* field;
    SamplingLogic::Entry entry;
  };
  // Typing and Return check silently; leaving the entry checks with reporting, which is what
  // allows messages and replacement texts. The lambdas copy the hook, since the loop variable is
  // gone when they run.
  for (Hook h : {Hook{"seedText", SamplingLogic::Entry::seed},
                 Hook{"countText", SamplingLogic::Entry::count},
                 Hook{"percentText", SamplingLogic::Entry::percent}}) {
    Widget w = f[h.field];
    qw::on(w, XmNvalueChangedCallback, [this, h](XtPointer) { entryChanged(h.entry, false); });
    onFocusLost(w, [this, h] { entryChanged(h.entry, true); });
    qw::on(w, XmNactivateCallback, [this, h](XtPointer) { entryChanged(h.entry, false); });
  }
  // These calls make the validity flags match the texts just filled in. mode() comes last and sets
  // toggles, entries and the OK button from them. With nothing to show, the dialog opens on the
  // percentage with OK insensitive until one is typed.
  entryChanged(SamplingLogic::Entry::seed, false);
  entryChanged(SamplingLogic::Entry::count, false);
  entryChanged(SamplingLogic::Entry::percent, false);
  mode(logic_.by_count);
}

void SamplingDialog::mode(bool byCount) {
  logic_.by_count = byCount;
  Form& f = form();
  // The False arguments keep Motif from calling the toggle callbacks, which would lead back into
  // this method.
  XmToggleButtonSetState(f["countToggle"], byCount, False);
  XmToggleButtonSetState(f["percentToggle"], !byCount, False);
  update();
}

void SamplingDialog::entryChanged(SamplingLogic::Entry entry, bool focusLost) {
  // Indexed by the Entry value, so the names must stay in the order seed, count, percent.
  static const char* const fields[] = {"seedText", "countText", "percentText"};
  const char* fieldName = fields[static_cast<int>(entry)];
  std::string t = form().text(fieldName);
  EntryCheck check;
  switch (entry) {
    case SamplingLogic::Entry::seed:
      check = logic_.checkSeed(t, focusLost);
      break;
    case SamplingLogic::Entry::count:
      check = logic_.checkCount(t, focusLost);
      break;
    case SamplingLogic::Entry::percent:
      check = logic_.checkPercent(t, focusLost);
      break;
  }
  // Setting the text fires the value-changed callback, so this method runs again inside the call,
  // silently and on the limit. The outer call keeps its own result and still shows the warning
  // about the number typed.
  if (check.replacement) form().setText(fieldName, *check.replacement);  // checks again
  // The OK button is up to date before any message comes up.
  update();
  if (check.message) (check.warning ? reportWarning : reportError)(*check.message);
}

// Greys out the entry of the mode not chosen, whose validity does not count, and lets OK follow
// the logic's flags.
void SamplingDialog::update() {
  Form& f = form();
  XtSetSensitive(f["countText"], logic_.by_count);
  XtSetSensitive(f["percentText"], !logic_.by_count);
  XtSetSensitive(f["approxLabel"], !logic_.by_count);
  setOkSensitive(logic_.okAllowed());
}

bool SamplingDialog::accept() {
  // Applies the same condition as the OK button's sensitivity, so result is left untouched while
  // an entry that counts is not valid.
  if (!logic_.okAllowed()) return false;
  result =
      logic_.commit(form().text("seedText"), form().text("countText"), form().text("percentText"));
  return true;
}

}  // namespace tabledialogs
