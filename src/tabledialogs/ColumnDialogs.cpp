// The change-types-and-names dialog and the aggregate dialog.

#include "base/Messages.h"
#include "platform/qwframe/Xt.h"
#include "tabledialogs/Dialogs.h"
#include "tabledialogs/Lists.h"
#include "widgets/DialogHelp.h"
#include "widgets/VdwCascadeMenu.h"

// clang-format off
#include <Xm/List.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace tabledialogs {

using namespace qw::form;

// ---- change types and names

ChangeColTypeDialog::ChangeColTypeDialog(const char* dialogName, const client::VdTable& table,
                                         std::vector<int> selectedRows,
                                         const std::vector<history::TypeChange>* editing)
    : ParamDialog(dialogName, {"changeColType_form", "Change Types and Names", 416, 398,
                               vd::HelpTopic::changeTypes, vd::DialogEnding::applyAndClose}),
      logic_(editing ? ChangeTypesLogic(table, *editing) : ChangeTypesLogic(table)),
      preselected_(std::move(selectedRows)) {}

// Members go only after this body and before the base class, so the posting is ended while logic_
// and typeMenu_, which the list handler uses, still exist.
ChangeColTypeDialog::~ChangeColTypeDialog() { unpostAll(); }

Node ChangeColTypeDialog::layout() {
  // An item's index in the menu doubles as its ColumnType number: applyChanges() hands getIndex()
  // to the logic as the type, so these words must keep the order of that enumeration.
  std::vector<std::string> words(kTypeWords.begin(), kTypeWords.end());
  return column(
      "changeTypes",
      {label("selectColumnLabel", "Columns:"),
       list("columns_scrolledList1", 14).multipleSelection().keepsWidth().growing(),
       row("changeRow", {label("newNameLabel", "New name:"), field("newNameText", 16).growing(),
                         label("newTypelabel", "New type:"),
                         optionMenu("col_type_optionMenu", "", words, typeMenu_)}),
       label("greyedTypesLabel", "Select a column; an empty new name keeps its name.")});
}

// Fills the list from the logic, selects the columns the caller asked for and only then starts
// listening to the selection.
void ChangeColTypeDialog::filled() {
  Widget l = form()["columns_scrolledList1"];
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < logic_.columns().size(); ++i) entries.push_back(logic_.entryText(i));
  setItems(l, entries);
  // The preselected numbers count from 1 and list rows from 0, and numbers outside the table are
  // dropped. With three columns, 0, 2 and 4 leave only row 1.
  std::vector<int> rows;
  for (const int p : preselected_)
    if (p >= 1 && p <= static_cast<int>(entries.size())) rows.push_back(p - 1);
  selectRows(l, rows);
  onSelection(l, [this] { selectionChanged(); });
  // Editing starts changed: Close keeps the operation.
  if (!logic_.unchanged()) markApplied();
  // Run once by hand so that the hint, the name field and the menu match the preselection before
  // the user touches the list.
  selectionChanged();
}

// Brings the hint line, the name field and the type menu in step with the selected rows. It also
// runs after an Apply, because the new types and names may change what each of them has to show.
void ChangeColTypeDialog::selectionChanged() {
  Form& f = form();
  std::vector<int> rows = selectedRows(f["columns_scrolledList1"]);
  const bool any = !rows.empty();
  setSensitive(f, {"newNameLabel", "newNameText", "newTypelabel"}, any);
  XtSetSensitive(typeMenu_->baseWidget(), any);
  f.setText("greyedTypesLabel",
            any ? logic_.greyedReason(rows) : "Select a column; an empty new name keeps its name.");
  // Without a selection the menu and the name field keep their last contents and are only
  // insensitive; applyChanges() refuses an empty selection, so those leftovers are not committed.
  if (!any) return;
  typeMenu_->set(logic_.shownType(rows));
  // A name can be given to a single column only. With several selected, the label and field
  // switched on above go off again, while the type menu stays usable.
  const bool one = rows.size() == 1;
  setSensitive(f, {"newNameLabel", "newNameText"}, one);
  if (one) {
    const ChangeTypesLogic::Column& c = logic_.columns()[static_cast<std::size_t>(rows[0])];
    // The field holds a name only when it differs from the old one, since the logic reads an empty
    // field as the old name. A column "a" renamed to "b" shows "b"; an untouched "a" shows an
    // empty field.
    f.setText("newNameText", c.new_name != c.old_name ? c.new_name : "");
    Widget t = f["newNameText"];
    // The whole text is selected and the field takes the focus, so that typing replaces the shown
    // name at once.
    XmTextFieldSetSelection(t, 0, XmTextFieldGetLastPosition(t), CurrentTime);
    XmTextFieldSetInsertionPosition(t, XmTextFieldGetLastPosition(t));
    XmProcessTraversal(t, XmTRAVERSE_CURRENT);
  } else {
    f.setText("newNameText", "");
  }
  // Entry t of the array belongs to menu item t, so the bound of 9 has to follow the length of
  // kTypeWords.
  std::array<bool, 9> active = logic_.activeTypes(rows);
  for (int t = 0; t < 9; ++t) {
    QwMenuItem* item = typeMenu_->item(t);
    if (active[static_cast<std::size_t>(t)])
      item->activate();
    else
      item->deactivate();
  }
}

// Commits the menu's type and the typed name to the selected rows. False means that nothing was
// selected, that the name was refused, or that no entry has shown a change so far.
bool ChangeColTypeDialog::applyChanges() {
  Form& f = form();
  Widget l = f["columns_scrolledList1"];
  std::vector<int> rows = selectedRows(l);
  if (rows.empty()) return false;
  if (std::optional<std::string> error = logic_.apply(
          rows, typeMenu_->getIndex(), rows.size() == 1 ? f.text("newNameText") : "")) {
    // A refused name has changed no column, so the list is still right and the typed text stays in
    // the field to be corrected.
    reportError(*error);
    return false;
  }
  // An Apply touches the selected columns only, so their entries alone are rewritten and the rest
  // of the list is left as it is.
  for (const int r : rows) replaceItem(l, r, logic_.entryText(static_cast<std::size_t>(r)));
  selectionChanged();
  return logic_.close();
}

// ---- aggregate

AggregateDialog::AggregateDialog(const char* dialogName, const client::VdTable& table,
                                 bool includeNulls,
                                 const std::vector<history::AggregateEntry>& editing)
    : ParamDialog(dialogName, {"aggregate_form", "Aggregate", 720, 378, vd::HelpTopic::aggregate,
                               vd::DialogEnding::refusableOk}),
      logic_(table, editing),
      includeNulls_(includeNulls) {}

// As in the dialog above, the posting ends before the menus and the logic used by the callbacks
// are destroyed.
AggregateDialog::~AggregateDialog() { unpostAll(); }

// Maps a list of the logic to its widget. The names must stay in the order of the
// AggregateLogic::List values, because the value is used as the index.
Widget AggregateDialog::listOf(AggregateLogic::List l) const {
  static const char* const names[] = {"left_scrolledList", "columns_scrolledList",
                                      "right_scrolledList"};
  return form()[names[l]];
}

Node AggregateDialog::layout() {
  using L = AggregateLogic;
  // Makes the pair of arrow buttons between two neighbouring lists. Here leftTo is the list on the
  // left and rightTo the one on the right: the left arrow moves the selection of rightTo into
  // leftTo, the right arrow the reverse.
  auto arrows = [this](const char* name, const char* leftName, L::List leftTo,
                       const char* rightName, L::List rightTo, L::List self) {
    (void)self;
    return column(name, {qw::form::button(leftName, "\u2190",
                                          [this, leftTo, rightTo] { move(rightTo, leftTo); }),
                         qw::form::button(rightName, "\u2192",
                                          [this, leftTo, rightTo] { move(leftTo, rightTo); })});
  };
  // The menu is created when the form builds this node, so menus_[i] is empty until then. Slot i
  // is also cast to AggregateLogic::Menu, so the numbers 0 to 2 given below must agree with that
  // enumeration.
  auto menuNode = [this](const char* name, int i) {
    return custom(name, [this, i](Widget parent, const char* n) {
      menus_[i] = std::make_unique<VdwCascadeMenu>(n, parent);
      return menus_[i]->baseWidget();
    });
  };
  return column(
      "aggregate",
      {// The three lists keep their share of the width whatever they hold, and scroll sideways
       // to show a longer name.
       row("lists",
           {column("aggregateColumn",
                   {label("aggregateLabel", "Aggregate:"),
                    list("left_scrolledList", 10).multipleSelection().keepsWidth().growing()})
                .spanning(0, 30),
            arrows("leftArrows", "move_center_to_left_arrow", L::aggregated,
                   "move_left_to_center_arrow", L::groupBy, L::aggregated)
                .spanning(30, 35),
            column("groupColumn",
                   {label("groupByLabel", "Group by:"),
                    list("columns_scrolledList", 10).multipleSelection().keepsWidth().growing()})
                .spanning(35, 65),
            arrows("rightArrows", "move_right_to_center_arrow", L::groupBy,
                   "move_center_to_right_arrow", L::removed, L::groupBy)
                .spanning(65, 70),
            column("removeColumn",
                   {label("colRemoveLabel", "Remove:"),
                    list("right_scrolledList", 10).multipleSelection().keepsWidth().growing()})
                .spanning(70, 100)})
           .growing(),
       row("lower",
           {column(
                "rowAggregations",
                {label("agOpLabel1", "Row aggregations of the selected columns:"),
                 row("toggles",
                     {qw::form::toggle("sum_toggle", "Sum", [this](bool) { togglesChanged(); }),
                      qw::form::toggle("avg_toggle", "Average", [this](bool) { togglesChanged(); }),
                      qw::form::toggle("min_toggle", "Minimum", [this](bool) { togglesChanged(); }),
                      qw::form::toggle("max_toggle", "Maximum", [this](bool) { togglesChanged(); }),
                      qw::form::toggle("count_toggle", "Count",
                                       [this](bool) { togglesChanged(); })})}),
            // Upright between the two groups (a row would otherwise squeeze it to a dot).
            separator("separator").min(6, 100),
            column("indexes",
                   {label("indexLabel1", "Binned columns as indexes:"),
                    row("index1Row", {label("arrayIndex_label", "Array index:").min(140, 0),
                                      menuNode("index_menu", 0)}),
                    row("index2Row", {label("arrayIndex_label1", "Second index:").min(140, 0),
                                      menuNode("index2_menu", 1)}),
                    row("distribRow", {label("arrayIndex_label3", "Distribute by:").min(140, 0),
                                       menuNode("distribute_menu", 2)})})
                .growing()})});
}

// Runs with the form built, which it needs because it dereferences all three menus. Each menu gets
// its callback and its starting choice before refresh() fills the lists.
void AggregateDialog::filled() {
  qw::set(form()["separator"], {{XmNorientation, XmVERTICAL}});
  setReturnPressesOk(false);  // Return in a list must not end the dialog
  std::vector<std::string> items = logic_.menuItems();
  for (int i = 0; i < 3; ++i) {
    VdwCascadeMenu& m = *menus_[i];
    m.defaultLabel = "No binned columns";
    m.buildPopup(form().root());
    m.selectCallback = [this, i](void*) { picked(static_cast<AggregateLogic::Menu>(i)); };
    // Entries are set only when there is more than one; otherwise the menu keeps its default label
    // and item 0.
    if (items.size() > 1) {
      m.setItems(items);
      m.selectItem(logic_.menuChoice(static_cast<AggregateLogic::Menu>(i)));
    } else {
      m.selectItem(0);
    }
    m.show();
  }
  // Only the left list is listened to, since the toggles describe the selected rows of that list
  // and of no other.
  onSelection(listOf(AggregateLogic::aggregated), [this] { showToggles(); });
  refresh();
}

// Rewrites the three lists from the logic and then the toggles. Selections survive by row number,
// not by column, so a caller that shifts rows has to clear the selection first, as move() does.
void AggregateDialog::refresh() {
  for (auto l : {AggregateLogic::aggregated, AggregateLogic::groupBy, AggregateLogic::removed}) {
    std::vector<std::string> texts;
    for (std::size_t r = 0; r < logic_.list(l).size(); ++r)
      texts.push_back(logic_.entryText(l, static_cast<int>(r)));
    std::vector<int> keep = selectedRows(listOf(l));
    setItems(listOf(l), texts);
    // Rows past the new end are dropped: if rows 1 and 3 were selected and the list shrinks to two
    // entries, only row 1 stays selected.
    std::erase_if(keep, [&](int r) { return r >= static_cast<int>(texts.size()); });
    selectRows(listOf(l), keep);
  }
  showToggles();
}

// Shows the row aggregations of the selected aggregated columns and decides which index menus can
// be used. It writes to widgets only and leaves the logic unchanged.
void AggregateDialog::showToggles() {
  static const char* const names[] = {"sum_toggle", "avg_toggle", "min_toggle", "max_toggle",
                                      "count_toggle"};
  std::vector<int> rows = selectedRows(listOf(AggregateLogic::aggregated));
  AggregateLogic::Toggles t = logic_.toggles(rows);
  // While this flag is set togglesChanged() returns at once, so states written here are not taken
  // for the user's choice and stored back.
  updating_ = true;
  for (std::size_t b = 0; b < 5; ++b) {
    XtSetSensitive(form()[names[b]], t.enabled[b]);
    XmToggleButtonSetState(form()[names[b]], t.on[b], False);
  }
  updating_ = false;
  // A selection is not required here: one aggregated column is enough to make the argument true,
  // and the logic then decides for each menu.
  std::array<bool, 3> menus =
      logic_.menusEnabled(!rows.empty() || !logic_.list(AggregateLogic::aggregated).empty());
  static const char* const captions[] = {"arrayIndex_label", "arrayIndex_label1",
                                         "arrayIndex_label3"};
  for (std::size_t i = 0; i < 3; ++i) {
    XtSetSensitive(menus_[i]->baseWidget(), menus[i]);
    XtSetSensitive(form()[captions[i]], menus[i]);
  }
}

// Sends all five toggle states to the logic for the selected rows, not just the one that was
// clicked. refresh() then shows what the logic made of them, both in the entries and in the
// toggles.
void AggregateDialog::togglesChanged() {
  if (updating_) return;
  static const char* const names[] = {"sum_toggle", "avg_toggle", "min_toggle", "max_toggle",
                                      "count_toggle"};
  std::array<bool, 5> on{};
  for (std::size_t b = 0; b < 5; ++b) on[b] = form().state(names[b]);
  logic_.setRowAggregations(selectedRows(listOf(AggregateLogic::aggregated)), on);
  refresh();
}

// Moves the selected rows of one list to another. The logic returns the rows at which the columns
// now stand in the target list and reports through `refused` whether some could not be moved.
void AggregateDialog::move(AggregateLogic::List from, AggregateLogic::List to) {
  bool refused = false;
  std::vector<int> placed = logic_.move(from, to, selectedRows(listOf(from)), refused);
  // Cleared before refresh(), which keeps row numbers: after moving row 0 out of three, row 0
  // would otherwise stay selected and mean the next column.
  selectRows(listOf(from), {});
  refresh();
  // The placed rows exist in the target widget only after refresh(). The toggles are then shown
  // again because this changes the selection they depend on.
  selectRows(listOf(to), placed);
  showToggles();
  if (refused) reportWarning("You may not aggregate array columns.");
}

// Stores the choice, then sets all three menus from the logic, so that they show what it holds
// even where a choice in one menu affected another.
void AggregateDialog::picked(AggregateLogic::Menu menu) {
  logic_.pick(menu, menus_[menu]->selectedIndex);
  for (int i = 0; i < 3; ++i)
    menus_[i]->selectItem(logic_.menuChoice(static_cast<AggregateLogic::Menu>(i)));
  refresh();
}

// Without a question from the logic OK goes through at once; otherwise the user's answer decides,
// and "No" returns false, which refuses the OK.
bool AggregateDialog::accept() {
  std::optional<std::string> question = logic_.sizeQuestion(includeNulls_);
  if (!question) return true;
  QwDialogManager* q = getTheQuestionDialog();
  q->setButtonLabels("Yes", "No");
  bool yes = get_response_from_user_wrapped(*question, 60);
  // The question dialog does not belong to this one, so the labels set for this question are taken
  // back once it is answered.
  q->setButtonLabels(nullptr, nullptr);
  return yes;
}

}  // namespace tabledialogs
