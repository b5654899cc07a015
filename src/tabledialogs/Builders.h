#pragma once
// One builder per operation kind: it posts the kind's dialog on a starting schema (filled from
// an operation being edited, if any) and builds the operation the user accepted. The central
// form, editing an operation in place and the history editor all go through these, so a kind
// is checked the same way whoever asks.
//
// `Built` says what became of the posting: an operation to add or put in place of the edited
// one, a drop (an edit that leaves the operation nothing to do), or neither (Cancel, a refusal
// already explained to the user, a posting that the program took down).

#include <functional>
#include <optional>
#include <vector>

#include "history/ManipulationHistory.h"
#include "history/TableOp.h"
#include "tabledialogs/OperationPort.h"
#include "widgets/FormHost.h"

namespace tabledialogs {

struct Built {
  std::optional<history::table_op> op;
  bool drop = false;
};

/// The scoring dialog for the apply-classifier operation: posts it on `start` (filled from
/// `editing` when given) and returns the operation the user accepted.
using ClassifierDialog = std::function<std::optional<history::table_op>(
    vd::FormHost& host, const client::VdTable& start, const history::table_op* editing)>;

/// What every builder may use: the central form and the scoring dialog, when one is installed.
struct BuildContext {
  vd::FormHost* host = nullptr;
  ClassifierDialog classifier;
  [[nodiscard]] Widget parent() const { return host ? host->dialogParent() : nullptr; }
};

[[nodiscard]] Built buildAddColumn(const BuildContext& ctx, const client::VdTable& start,
                                   const history::table_op* editing, const char* dialogName);
[[nodiscard]] Built buildFilter(const BuildContext& ctx, const client::VdTable& start,
                                const history::table_op* editing, const char* dialogName);
/// `preselected`: the names the list starts with selected.
[[nodiscard]] Built buildRemoveColumns(const BuildContext& ctx, const client::VdTable& start,
                                       const history::table_op* editing);
/// `selected`: 0-based schema positions to preselect; `before`: the operations producing `start`.
[[nodiscard]] Built buildBin(const BuildContext& ctx, const client::VdTable& start,
                             const std::vector<int>& selected,
                             const history::manipulation_history& before,
                             const history::table_op* editing);
/// `selectedRows`: 1-based column-list positions to preselect.
[[nodiscard]] Built buildChangeTypes(const BuildContext& ctx, const client::VdTable& start,
                                     const std::vector<int>& selectedRows,
                                     const history::table_op* editing, const char* dialogName);
/// An aggregation of no column is refused (it would be dropped on every replay), with the
/// offer to try again.
[[nodiscard]] Built buildAggregate(const BuildContext& ctx, const client::VdTable& start,
                                   const history::table_op* editing);
[[nodiscard]] Built buildSample(const BuildContext& ctx, const client::VdTable& start,
                                const history::table_op* editing);
[[nodiscard]] Built buildApplyClassifier(const BuildContext& ctx, const client::VdTable& start,
                                         const history::table_op* editing);

/// Edits `op` in place: the dialog of its kind on its own starting schema. `before` holds the
/// operations in front of it, or a history of which `op` itself is an element (those before
/// it are taken).
[[nodiscard]] EditOutcome edit_op(const BuildContext& ctx, const history::table_op& op,
                                  const history::manipulation_history& before);

/// The operation dialogs that the central form and the history editor post.
class TableDialogs : public OperationDialogs {
 public:
  explicit TableDialogs(vd::FormHost& host) { ctx_.host = &host; }
  /// Installs the scoring dialog; without it the apply-classifier operation is not offered.
  void setClassifierDialog(ClassifierDialog dialog) { ctx_.classifier = std::move(dialog); }
  [[nodiscard]] bool offers(OperationKind kind) const override;

  [[nodiscard]] std::optional<history::table_op> post(const NewOperation& request) override;
  [[nodiscard]] EditOutcome edit(const history::table_op& op,
                                 const history::manipulation_history& before) override;
  [[nodiscard]] bool offersHistoryEditor() const override { return true; }
  [[nodiscard]] std::optional<history::manipulation_history> editHistory(
      const history::manipulation_history& history) override;

 private:
  BuildContext ctx_;
};

}  // namespace tabledialogs
