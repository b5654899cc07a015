// The central form's table-operation callbacks: one road for every kind.

#include <algorithm>

#include "base/Messages.h"
#include "mainwin/TopLevelFormClass.h"

namespace mainwin {

using tabledialogs::OperationKind;

namespace {

constexpr const char* kNoTable =
    "You must select a table before performing table processing operations.";

// Judges by column type alone; whether a column has dimensions is checked separately where the
// selection is filtered.
bool binnable(const client::VdTable_column& c) {
  using client::ColumnType;
  return c.type == ColumnType::intType || c.type == ColumnType::floatType ||
         c.type == ColumnType::doubleType || c.type == ColumnType::date;
}

}  // namespace

// Returns true when the user agrees to lose the later operations. The erasing itself is left to
// the caller.
bool TopLevelFormClass::CheckToInterruptHistory() {
  const std::string question =
      "You are in the middle of the table history. Any\nmodification will erase later "
      "operations.  Continue?";
  return screen_ ? screen_->askOkOrNo(question) : getResponseFromUser(question);
}

bool TopLevelFormClass::canRemoveColumns() const {
  return screen_ && !screen_->selectedColumns().empty();
}

// Runs one operation from button to history: check what it requires, settle the later operations,
// obtain the operation from the selection or a dialog, then append it and refresh the table. Each
// early return before AddOpToHistory adds nothing.
void TopLevelFormClass::runOperation(OperationKind kind) {
  if (!operations_ || !operations_->offers(kind)) return;
  // Filter, sample and applyClassifier are not in this list, so an empty column list does not stop
  // them here.
  const bool needsColumns = kind == OperationKind::addColumn || kind == OperationKind::aggregate ||
                            kind == OperationKind::bin || kind == OperationKind::changeTypes ||
                            kind == OperationKind::removeColumns;
  if (needsColumns && current_table.columns.empty()) {
    reportError(kNoTable);
    return;
  }
  if (kind == OperationKind::applyClassifier && !(connection_ && vd::serverAtHand(*this))) {
    reportError("You must be connected to a server to apply classifiers.");
    return;
  }
  // Later operations go on consent, before the dialog, and stay gone after a Cancel.
  if (static_cast<int>(history_.ops.size()) >= history_position) {
    // With three operations, position 3 asks because ops[2] lies ahead, while position 4 is the
    // end and goes straight on. A refusal leaves the history whole.
    if (!CheckToInterruptHistory()) return;
    ClearFutureHistory();
  }
  std::vector<int> selected = screen_ ? screen_->selectedColumns() : std::vector<int>{};
  std::optional<history::table_op> op;
  if (kind == OperationKind::removeColumns) {
    // No dialog: the rows selected in the column list.
    std::vector<std::string> names;
    for (const int p : selected)
      if (p >= 0 && p < static_cast<int>(current_table.columns.size()))
        names.push_back(current_table.columns[static_cast<std::size_t>(p)].name.value_or(""));
    // Reached with nothing selected, or with rows that no longer match a column.
    if (names.empty()) return;
    op = history::table_op::removeColumns(current_table, names);
    (void)op->GetResultingTable();
  } else {
    if (kind == OperationKind::bin) {
      // A table without any number or date column is refused before a dialog is posted.
      if (std::none_of(current_table.columns.begin(), current_table.columns.end(), binnable)) {
        reportError(
            "Error: to do binning, the current table must have at least one column of type "
            "date or number.");
        return;
      }
      // Preselects just the columns that can be binned. For columns int, string and float without
      // dimensions, a selection of 0, 1, 2 becomes 0, 2. The selection may end up empty, and the
      // dialog is still posted.
      std::erase_if(selected, [this](int p) {
        return p < 0 || p >= static_cast<int>(current_table.columns.size()) ||
               !binnable(current_table.columns[static_cast<std::size_t>(p)]) ||
               current_table.columns[static_cast<std::size_t>(p)].hasDims();
      });
    }
    tabledialogs::NewOperation request;
    request.kind = kind;
    // The request borrows the form's table and history by pointer, so both must stay in place
    // until post returns. The new operation is added after that.
    request.start = &current_table;
    request.selected = selected;
    request.before = &history_;
    op = operations_->post(request);
  }
  // No operation came back from the dialog, so there is nothing to add.
  if (!op) return;
  AddOpToHistory(*op);
  update_manipulated_table(true);
  if (kind == OperationKind::removeColumns && screen_ && !current_table.columns.empty()) {
    // The list stays where the user was, with nothing selected: a second click on the button
    // must not remove a column the user never chose.
    const int count = static_cast<int>(current_table.columns.size());
    // Removing rows 3 and 4 of five leaves three columns, so min(3, 2) shows row 2. The selection
    // cannot be empty here, because an empty list of names returned earlier.
    screen_->showColumn(std::min(selected.front(), count - 1));
  }
}

// The callbacks differ just in the kind they pass; a check added to runOperation therefore covers
// all of them.
void TopLevelFormClass::add_column_callback() { runOperation(OperationKind::addColumn); }
void TopLevelFormClass::filter_callback() { runOperation(OperationKind::filter); }
void TopLevelFormClass::remove_column_callback() { runOperation(OperationKind::removeColumns); }
void TopLevelFormClass::bin_column_callback() { runOperation(OperationKind::bin); }
void TopLevelFormClass::aggregate_callback() { runOperation(OperationKind::aggregate); }
void TopLevelFormClass::change_types_callback() { runOperation(OperationKind::changeTypes); }
void TopLevelFormClass::sample_callback() { runOperation(OperationKind::sample); }
void TopLevelFormClass::run_classifier_callback() { runOperation(OperationKind::applyClassifier); }

}  // namespace mainwin
