/*
 * Moves the form through its table history and lets the user edit it. Positions count from 1:
 * position p shows the start table of ops[p-1], and the position one past the last operation shows
 * the history's final table. Stepping changes the position and the table shown but leaves the
 * operations alone, while both editing paths end by moving to that last position and marking the
 * session unsaved.
 */
#include <string>

#include "base/Messages.h"
#include "history/ServerQueries.h"
#include "mainwin/TopLevelFormClass.h"
#include "mainwin/sources/SourceSurvival.h"

namespace mainwin {

void TopLevelFormClass::back_history_callback() {
  // With three operations, position 4 steps back to 3 and shows ops[2].start_table. With an empty
  // history the position stays 1 and the table is left as it is.
  if (history_position > 1) --history_position;
  if (history_position <= static_cast<int>(history_.ops.size()))
    current_table = history_.ops[static_cast<std::size_t>(history_position - 1)].start_table;
  UpdateHistoryDisplay();
  update_manipulated_table(true);
}

void TopLevelFormClass::foreward_history_callback() {
  const int n = static_cast<int>(history_.ops.size());
  if (history_position <= n) ++history_position;
  if (history_position > n)
    current_table = history_.current_table;
  else
    current_table = history_.ops[static_cast<std::size_t>(history_position - 1)].start_table;
  update_manipulated_table(true);
  UpdateHistoryDisplay();
}

void TopLevelFormClass::edit_prev_op_callback() {
  if (history_position < 2 || !operations_) return;
  // The operation edited is the one that led to the table shown: position 3 gives index 1.
  // Position 1 has no operation before it.
  const auto index = static_cast<std::size_t>(history_position - 2);
  if (index >= history_.ops.size()) return;
  // The dialog may read the form's history while it is up: work on copies.
  const history::table_op op = history_.ops[index];
  history::manipulation_history before = history_;
  before.erase_history_after(index + 1);

  tabledialogs::EditOutcome outcome = operations_->edit(op, before);
  int dropped = 0;
  if (outcome.replacement)
    dropped = history_.replace_op(std::move(*outcome.replacement), index,
                                  history::classifierSchemaQuery(connection_.get()));
  else if (outcome.drop)
    dropped = history_.erase_single_op(index, history::classifierSchemaQuery(connection_.get()));
  else
    return;
  if (dropped > 0) reportWarning(history::droppedOperationsWarning(dropped));

  current_table = history_.current_table;
  source_as_is = false;
  history_position = static_cast<int>(history_.ops.size()) + 1;
  saved = false;
  update_manipulated_table(true);
  UpdateHistoryDisplay();
}

void TopLevelFormClass::edit_history_callback() {
  if (!operations_ || !operations_->offersHistoryEditor()) return;
  const ConnectionState before = connectionState(*connection_);
  std::optional<history::manipulation_history> edited = operations_->editHistory(history_);
  if (edited) {
    // Copied before the next line moves the edited history away.
    current_table = edited->current_table;
    history_ = std::move(*edited);
    history_position = static_cast<int>(history_.ops.size()) + 1;
    source_as_is = history_.ops.empty() && history_.data_source_client_file();
    if (source_as_is && deck_) deck_->setFilesStale();
    saved = false;
    update_manipulated_table(true);
    UpdateHistoryDisplay();
    UpdateDataSourceDisplay();
    return;
  }
  // The open-data dialogs of the editor log in with the form's own connection.
  if (!history_.data_source_specified() || history_.data_source_client_file()) return;
  // Reached when the editor returned nothing. A login made in it may still have changed the
  // connection that a server source depends on, so the earlier state is compared with the present
  // one.
  if (sourceSurvives(before, connectionState(*connection_), true)) return;
  reportWarning(kSourceInvalidated);
  client::VdTableInfo none;
  change_table(&none);
}

}  // namespace mainwin
