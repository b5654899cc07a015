// Following each column through a history: which step made or last changed it, whether a step
// used it, and which source columns are dropped before anything needed them.

#include "history/ManipulationHistory.h"

namespace history {

namespace {

bool named(const history_column_info& e, const std::string& name) {
  return e.column && e.column->name == name;
}

/// The last column of `after` called `name`, or null.
const VdTable_column* findLast(const VdTable& after, const Text& name) {
  if (!name) return nullptr;
  // Searched from the back because steps append what they make: if an older column has the same
  // name, the new one is found.
  for (auto it = after.columns.rbegin(); it != after.columns.rend(); ++it)
    if (it->name == *name) return &*it;
  return nullptr;
}

void omit(StringList& omitted, const std::string& name) {
  if (!omitted.FindString(name)) omitted.Append(name);
}

// A null op means that no step has made or changed the column, so it still comes straight from the
// source.
bool fromSourceUnused(const history_column_info& e) { return !e.used && !e.op && e.column; }

}  // namespace

// Builds one stage more than there are steps: stages[k] holds the columns before step k and
// stages[k + 1] those after it. The entries point into the steps' start tables, the source schema
// and current_table, so they hold only while those stay unchanged.
HistoryStages manipulation_history::analyzeHistory(StringList& omitted) {
  HistoryStages stages;
  const VdTable* first = !ops.empty()               ? &ops.front().start_table
                         : source && source->schema ? &*source->schema
                                                    : nullptr;
  std::vector<history_column_info>& zero = stages.emplace_back();
  if (first)
    for (const VdTable_column& c : first->columns) zero.push_back({&c, 0, nullptr});

  for (std::size_t k = 0; k < ops.size(); ++k) {
    table_op& op = ops[k];
    const VdTable& after = k + 1 < ops.size() ? ops[k + 1].start_table : current_table;
    // A reference into `stages`, so it must not be touched after the push_back at the end of the
    // pass, which may move the vector's storage.
    std::vector<history_column_info>& before = stages[k];
    std::vector<history_column_info> next;
    auto made = [&](const Text& name) { next.push_back({findLast(after, name), 0, &op}); };

    switch (op.kind()) {
      case op_kind::REMOVE_COL_OP: {
        RemoveParams& p = *op.get<RemoveParams>();
        for (const history_column_info& e : before) {
          bool removed = false;
          for (const RemovedColumn& r : p.remove_names) removed = removed || named(e, r.name);
          if (!removed) next.push_back(e);
        }
        // A column removed while still untouched was needed by nothing, so it is listed for
        // omission and its entry flagged; one use or change before this step rules that out.
        for (RemovedColumn& r : p.remove_names)
          for (const history_column_info& e : before)
            if (named(e, r.name) && !e.used && !e.op) {
              omit(omitted, r.name);
              r.source_omitted = 1;
              break;
            }
        break;
      }
      case op_kind::BIN_COLS_OP: {
        const BinParams& p = *op.get<BinParams>();
        std::vector<history_column_info> binned;
        for (std::size_t j = 0; j < before.size() && j < op.start_table.columns.size(); ++j) {
          const BinningDescript* bin = nullptr;
          // No break on a match, so the last description for a column wins; method 0 means no
          // binning.
          for (const BinningDescript& b : p.bins)
            if (b.method != 0 && b.old_col_name == op.start_table.columns[j].name) bin = &b;
          if (!bin) {
            next.push_back(before[j]);
            continue;
          }
          if (!bin->delete_original) {
            // Set before the copy, so the next stage inherits the mark and a later removal does
            // not list the column as omitted.
            before[j].used = 1;
            next.push_back(before[j]);
          }
          binned.push_back({findLast(after, bin->new_col_name), 0, &op});
        }
        // Binned columns go behind all the kept ones, since later steps pair entries with table
        // columns by position.
        next.insert(next.end(), binned.begin(), binned.end());
        break;
      }
      case op_kind::AGGREGATE_OP: {
        const AggregateParams& p = *op.get<AggregateParams>();
        for (std::size_t j = 0; j < before.size() && j < p.entries.size(); ++j) {
          aggregation_ops a = p.entries[j].aggregation;
          if (a == aggregation_ops::remove) {
            if (fromSourceUnused(before[j]) && before[j].column->name)
              omit(omitted, *before[j].column->name);
          } else if (a != aggregation_ops::makeArray && a != aggregation_ops::breakIntoColumns) {
            before[j].used = 1;
            next.push_back(before[j]);
          }
        }
        // aggregateTable recorded the groups in the order in which it appended their columns, so
        // the positions agree with the table after the step.
        for (const MadeGroup& group : p.made)
          for (const std::string& name : group.columns) made(name);
        break;
      }
      case op_kind::CHANGE_TYPES_OP: {
        // Copied before the marks are set: use is noted on the earlier stage, while the new stage
        // gets this step as op, which is enough to keep the column from counting as unused source.
        next = before;
        const ChangeTypesParams& p = *op.get<ChangeTypesParams>();
        auto mark = [&](std::size_t q) {
          if (q >= before.size() || q >= after.columns.size()) return;
          before[q].used = 1;
          next[q].op = &op;
          next[q].column = &after.columns[q];
        };
        for (std::size_t q = 0; q < p.changes.size(); ++q) {
          const TypeChange& c = p.changes[q];
          if (c.old_name && c.new_name && *c.old_name != *c.new_name) mark(q);
        }
        for (std::size_t q = 0; q < p.changes.size(); ++q)
          if (p.changes[q].old_type != p.changes[q].new_type) mark(q);
        break;
      }
      case op_kind::APPLY_CLASSIFIER_OP:
        next = before;
        for (history_column_info& e : next) e.used = 1;
        made(op.get<ClassifierParams>()->new_name);
        break;
      case op_kind::SAMPLE_OP:
        next = before;
        // Sampling counts as a change to every column, so none can be listed as omitted by a later
        // step.
        for (history_column_info& e : next) e.op = &op;
        break;
      case op_kind::SELECT_OP:
      case op_kind::ADD_COL_OP: {
        const StringList& used = op.kind() == op_kind::SELECT_OP
                                     ? op.get<SelectParams>()->used_columns
                                     : op.get<AddColumnParams>()->used_columns;
        next = before;
        for (history_column_info& e : next)
          if (e.column && e.column->name && used.FindString(*e.column->name)) e.used = 1;
        if (op.kind() == op_kind::ADD_COL_OP) made(op.get<AddColumnParams>()->new_name);
        break;
      }
      default:
        next = before;
        break;
    }
    stages.push_back(std::move(next));
  }
  return stages;
}

}  // namespace history
