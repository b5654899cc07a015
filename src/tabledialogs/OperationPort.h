#pragma once
// OperationDialogs: the port through which the central form and the history editor post the
// dialog of one table operation. The table dialogs implement it; the central form's tests use a
// fake. Posting is modal: each call returns once the dialog is down.

#include <optional>
#include <vector>

#include "client/VdTableDescript.h"
#include "history/ManipulationHistory.h"
#include "history/TableOp.h"

namespace tabledialogs {

/// The operations that a dialog makes (removing columns has none on the central form: it takes
/// the rows selected in the column list, but the history editor edits it through a list).
enum class OperationKind {
  addColumn,
  filter,
  removeColumns,
  bin,
  changeTypes,
  aggregate,
  sample,
  applyClassifier,
};

/// What a dialog for a new operation is given.
struct NewOperation {
  OperationKind kind = OperationKind::addColumn;
  /// The schema the operation starts from (the table at the history position).
  const client::VdTable* start = nullptr;
  /// 0-based positions of the rows selected in the column list, in list order.
  std::vector<int> selected;
  /// The operations before the history position, with their source: automatic binning runs
  /// them on the server.
  const history::manipulation_history* before = nullptr;
};

/// The outcome of editing an operation in place. `replacement` set: put it in place of the
/// edited one (it starts from the same schema). `drop`: delete the edited one, it has nothing
/// left to do. Neither: change nothing.
struct EditOutcome {
  std::optional<history::table_op> replacement;
  bool drop = false;
};

class OperationDialogs {
 public:
  virtual ~OperationDialogs() = default;

  /// Whether the dialog of `kind` can be posted (the apply-classifier operation needs the
  /// scoring dialog); the form keeps the buttons of the others insensitive.
  [[nodiscard]] virtual bool offers(OperationKind) const { return true; }

  /// Posts the dialog of `request.kind` and returns the operation the user accepted, built on
  /// `*request.start`, or nothing after Cancel or a refusal (already reported to the user).
  [[nodiscard]] virtual std::optional<history::table_op> post(const NewOperation& request) = 0;

  /// Posts the dialog of `op`'s kind filled from `op`, on `op`'s own starting schema.
  /// `before` holds the operations in front of it (binning runs them on the server).
  [[nodiscard]] virtual EditOutcome edit(const history::table_op& op,
                                         const history::manipulation_history& before) = 0;

  /// Whether editHistory posts an editor; the form keeps its Edit History button insensitive
  /// otherwise.
  [[nodiscard]] virtual bool offersHistoryEditor() const { return false; }
  /// Posts the history editor on a copy of `history` and returns the copy as the user applied
  /// it, or nothing after Discard or an Apply of no change.
  [[nodiscard]] virtual std::optional<history::manipulation_history> editHistory(
      const history::manipulation_history& history) {
    (void)history;
    return std::nullopt;
  }
};

}  // namespace tabledialogs
