/*
 * Runs the dialog for an operation's kind and turns what the user accepted into a table operation.
 * New operations come in through post(), existing ones through edit() and edit_op(); both reach
 * the same builders, which tell the two cases apart by whether `editing` is null. Accepted
 * operations go through made(), so their resulting table is computed before they are handed on. An
 * empty Built leaves everything as it was, and edit_op() turns a Built into a replacement, a drop
 * or neither.
 */
#include "tabledialogs/Builders.h"

#include <algorithm>

#include "base/Messages.h"
#include "tabledialogs/Dialogs.h"
#include "tabledialogs/HistoryViewDialog.h"

namespace tabledialogs {

using history::op_kind;
using history::table_op;

namespace {

// Keeps the first occurrence of each name, in order: a, b, a gives a, b. An expression may use a
// column several times, but the operation lists it once.
StringList toList(const std::vector<std::string>& names) {
  StringList list;
  for (const std::string& n : names)
    if (!list.FindString(n)) list.Append(n);
  return list;
}

// The resulting table must be asked for before the move, because afterwards `op` no longer holds
// the operation. The returned table itself is not needed here, only the caches the call fills.
Built made(table_op op) {
  (void)op.GetResultingTable();  // fills the caches that the job writer reads
  return Built{std::move(op), false};
}

}  // namespace

Built buildAddColumn(const BuildContext& ctx, const client::VdTable& start, const table_op* editing,
                     const char* dialogName) {
  // `p` is null for a new operation, and the dialog then starts without name or expression and
  // with type 2.
  const history::AddColumnParams* p = editing ? editing->get<history::AddColumnParams>() : nullptr;
  AddColDialog dialog(dialogName, start, false, p ? p->new_name : std::nullopt,
                      p ? p->expression : std::nullopt, p ? static_cast<int>(p->new_type) : 2);
  if (!dialog.run(ctx.parent())) return {};
  return made(table_op::addColumn(start, dialog.name, dialog.expression,
                                  static_cast<client::ColumnType>(dialog.columnType()),
                                  toList(dialog.usedColumns())));
}

Built buildFilter(const BuildContext& ctx, const client::VdTable& start, const table_op* editing,
                  const char* dialogName) {
  // Shares AddColDialog with buildAddColumn: the flag passed as true selects the filter form,
  // which takes only the old expression and gives back no name or type.
  const history::SelectParams* p = editing ? editing->get<history::SelectParams>() : nullptr;
  AddColDialog dialog(dialogName, start, true, std::nullopt, p ? p->where_expr : std::nullopt);
  if (!dialog.run(ctx.parent())) return {};
  return made(table_op::select(start, dialog.expression, toList(dialog.usedColumns())));
}

Built buildRemoveColumns(const BuildContext& ctx, const client::VdTable& start,
                         const table_op* editing) {
  const history::RemoveParams* p = editing ? editing->get<history::RemoveParams>() : nullptr;
  std::vector<std::string> names;
  // `names`, `flags` and the dialog's `selected` run parallel to start.columns, so index i means
  // the same column in all of them. A column without a name is listed as an empty string.
  std::vector<bool> flags;
  for (const client::VdTable_column& c : start.columns) {
    names.push_back(c.name.value_or(""));
    flags.push_back(p &&
                    std::any_of(p->remove_names.begin(), p->remove_names.end(),
                                [&](const history::RemovedColumn& r) { return r.name == c.name; }));
  }
  SelectListDialog dialog("RemoveColumnDialog", "Select columns to be removed:", names, flags);
  if (!dialog.run(ctx.parent())) return {};
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (dialog.selected[i]) chosen.push_back(names[i]);
  // Removing nothing is no operation. When editing, this drops the old operation; for a new one
  // `drop` stays false and the result is the same as Cancel.
  if (chosen.empty()) return Built{std::nullopt, editing != nullptr};
  return made(table_op::removeColumns(start, chosen));
}

Built buildBin(const BuildContext& ctx, const client::VdTable& start,
               const std::vector<int>& selected, const history::manipulation_history& before,
               const table_op* editing) {
  const history::BinParams* p = editing ? editing->get<history::BinParams>() : nullptr;
  BinColumnDialog dialog("BinColumnDialog", start, selected, ctx.host, &before,
                         p ? p->bins : std::vector<history::BinningDescript>{});
  if (!dialog.run(ctx.parent())) return {};
  // The test is on binnedCount() and not on an empty result(), because result() also lists
  // descriptions with method 0. With nothing binned an edited operation stays as it was: no drop
  // is asked for here.
  if (dialog.logic().binnedCount() == 0) return {};
  return made(table_op::bin(start, dialog.logic().result()));
}

Built buildChangeTypes(const BuildContext& ctx, const client::VdTable& start,
                       const std::vector<int>& selectedRows, const table_op* editing,
                       const char* dialogName) {
  const history::ChangeTypesParams* p =
      editing ? editing->get<history::ChangeTypesParams>() : nullptr;
  ChangeColTypeDialog dialog(dialogName, start, selectedRows, p ? &p->changes : nullptr);
  if (!dialog.run(ctx.parent()) || !dialog.accepted()) return {};
  // Only an edit can be dropped: with every column back at its old name and type the operation has
  // nothing left to do.
  if (editing && !dialog.logic().changesSomething()) return Built{std::nullopt, true};
  return made(table_op::changeTypes(start, dialog.logic().changes()));
}

Built buildAggregate(const BuildContext& ctx, const client::VdTable& start,
                     const table_op* editing) {
  const history::AggregateParams* p = editing ? editing->get<history::AggregateParams>() : nullptr;
  // An edited operation keeps its own null setting even if the form's has changed since. A new one
  // takes the form's setting, or false without a host.
  const bool includeNulls = p ? p->include_nulls != 0 : ctx.host && ctx.host->includeNulls();
  AggregateDialog dialog("AggregateDialog", start, includeNulls,
                         p ? p->entries : std::vector<history::AggregateEntry>{});
  // The same dialog again after "Try again?", as the user left it.
  while (dialog.run(ctx.parent())) {
    if (dialog.aggregatesSomething())
      return made(table_op::aggregate(start, dialog.entries(), includeNulls));
    reportError("Error: in an aggregation operation, you must aggregate at least one column.");
    // Answering no leaves the loop and ends like Cancel, so an edited operation is kept.
    if (!getResponseFromUser("There were errors in the aggregation spec.  Try again?")) break;
  }
  return {};
}

Built buildSample(const BuildContext& ctx, const client::VdTable& start, const table_op* editing) {
  const history::SampleParams* p = editing ? editing->get<history::SampleParams>() : nullptr;
  // Stays empty for a new operation, which leaves the starting values to the dialog.
  std::optional<SampleValues> shown;
  if (p) shown = SampleValues{p->by_count == 1, p->amount, p->seed};
  SamplingDialog dialog("Sampling", shown);
  if (!dialog.run(ctx.parent())) return {};
  return made(
      table_op::sample(start, dialog.result.by_count, dialog.result.amount, dialog.result.seed));
}

Built buildApplyClassifier(const BuildContext& ctx, const client::VdTable& start,
                           const table_op* editing) {
  // The host must be tested before serverAtHand() dereferences it. Without a host or an installed
  // scoring dialog the posting ends silently; a missing server is reported to the user.
  if (!ctx.classifier || !ctx.host) return {};
  if (!vd::serverAtHand(*ctx.host)) {
    reportError("You must be connected to a server to apply classifiers.");
    return {};
  }
  std::optional<table_op> op = ctx.classifier(*ctx.host, start, editing);
  if (!op) return {};
  return made(std::move(*op));
}

EditOutcome edit_op(const BuildContext& ctx, const table_op& op,
                    const history::manipulation_history& before) {
  // The dialog works on the operation's own starting table, held by reference, so `op` must stay
  // alive and unchanged until the builder returns.
  const client::VdTable& start = op.start_table;
  Built built;
  switch (op.kind()) {
    case op_kind::SELECT_OP:
      built = buildFilter(ctx, start, &op, "FilterDialog");
      break;
    case op_kind::REMOVE_COL_OP:
      built = buildRemoveColumns(ctx, start, &op);
      break;
    case op_kind::ADD_COL_OP:
      built = buildAddColumn(ctx, start, &op, "AddColDialog");
      break;
    case op_kind::BIN_COLS_OP: {
      // Automatic binning runs the operations in front of this one.
      history::manipulation_history front = before;
      // `op` is looked up by address in `before`, not in the copy `front`, whose elements live
      // elsewhere. Comparing addresses also keeps two operations with equal contents apart. If
      // `op` is not an element, `front` stays whole.
      for (std::size_t i = 0; i < before.ops.size(); ++i)
        if (&before.ops[i] == &op) {
          front.erase_history_after(i + 1);
          break;
        }
      built = buildBin(ctx, start, {}, front, &op);
      break;
    }
    case op_kind::AGGREGATE_OP:
      built = buildAggregate(ctx, start, &op);
      break;
    case op_kind::CHANGE_TYPES_OP:
      built = buildChangeTypes(ctx, start, {}, &op, "ChangeTypeDialog");
      break;
    case op_kind::APPLY_CLASSIFIER_OP:
      built = buildApplyClassifier(ctx, start, &op);
      break;
    case op_kind::SAMPLE_OP:
      built = buildSample(ctx, start, &op);
      break;
    case op_kind::RENAME_COL_OP:
      // `built` stays empty here, so the outcome has neither replacement nor drop and the rename
      // is kept.
      reportWarning("Sorry, editing rename operations not yet supported.");
      break;
  }
  EditOutcome out;
  out.replacement = std::move(built.op);
  // Reads out.replacement and not built.op, since a moved-from optional still counts as holding a
  // value. A replacement takes precedence over a drop.
  out.drop = !out.replacement && built.drop;
  return out;
}

// The classifier kind depends on setClassifierDialog() having been given a callable; the other
// kinds are offered unconditionally.
bool TableDialogs::offers(OperationKind kind) const {
  return kind != OperationKind::applyClassifier || static_cast<bool>(ctx_.classifier);
}

std::optional<table_op> TableDialogs::post(const NewOperation& request) {
  if (!request.start) return std::nullopt;
  const client::VdTable& start = *request.start;
  static const history::manipulation_history empty;
  const history::manipulation_history& before = request.before ? *request.before : empty;
  Built built;
  switch (request.kind) {
    case OperationKind::addColumn:
      built = buildAddColumn(ctx_, start, nullptr, "AddColDialog");
      break;
    case OperationKind::filter:
      built = buildFilter(ctx_, start, nullptr, "FilterDialog");
      break;
    case OperationKind::removeColumns:
      built = buildRemoveColumns(ctx_, start, nullptr);
      break;
    case OperationKind::bin:
      built = buildBin(ctx_, start, request.selected, before, nullptr);
      break;
    case OperationKind::changeTypes: {
      std::vector<int> rows;
      // The request counts schema positions from 0, the column list from 1: positions 0 and 2
      // become rows 1 and 3.
      for (const int p : request.selected) rows.push_back(p + 1);
      built = buildChangeTypes(ctx_, start, rows, nullptr, "ChangeTypesDialog");
      break;
    }
    case OperationKind::aggregate:
      built = buildAggregate(ctx_, start, nullptr);
      break;
    case OperationKind::sample:
      built = buildSample(ctx_, start, nullptr);
      break;
    case OperationKind::applyClassifier:
      built = buildApplyClassifier(ctx_, start, nullptr);
      break;
  }
  // `drop` can be ignored: the builders set it only when editing, and `editing` is null in each
  // call above.
  return std::move(built.op);
}

EditOutcome TableDialogs::edit(const table_op& op, const history::manipulation_history& before) {
  return edit_op(ctx_, op, before);
}

std::optional<history::manipulation_history> TableDialogs::editHistory(
    const history::manipulation_history& history) {
  HistoryViewDialog dialog("HistoryEdit", ctx_, history);
  const bool ok = dialog.run(ctx_.parent());
  // The editor decides from the dialog's verdict whether its history takes effect; none tells the
  // caller to keep the one it has.
  if (!dialog.editor().applies(ok)) return std::nullopt;
  return dialog.editor().history();
}

}  // namespace tabledialogs
