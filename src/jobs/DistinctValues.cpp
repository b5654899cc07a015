/*
 * Answers requests for a column's distinct values from a cache, from the bin names of a bin
 * column, or from a summary job on the server. Each request first asks the installed source for
 * the current context and empties the cache when the history or the position has changed. Only a
 * list that was obtained is stored, so every failure returns before the store.
 */
#include "jobs/DistinctValues.h"

#include <fmt/format.h>

#include <iostream>

#include "base/Messages.h"
#include "jobs/SummaryTable.h"

namespace jobs {

namespace {

constexpr std::int32_t kValueLimit = 10000;

const client::VdTable_column* findColumn(const client::VdTable& table, const std::string& name) {
  for (const client::VdTable_column& c : table.columns)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

SummaryInfo& SummaryInfo::instance() {
  static SummaryInfo cache;
  return cache;
}

int SummaryInfo::get_disc_vals(const std::string& column, std::vector<std::string>& values) {
  values.clear();
  std::optional<SummaryContext> context = source_ ? source_() : std::nullopt;
  if (!context || !context->history || !context->table) return 0;
  // The position is compared as well as the history, because the same steps give another table at
  // another position. The history is kept as a copy, so the comparison does not rely on the
  // borrowed pointer of an earlier request.
  if (!(history_ == *context->history) || position_ != context->position) {
    values_.clear();
    history_ = *context->history;
    position_ = context->position;
  }
  // A stored empty list is a hit too and counts as success.
  if (auto hit = values_.find(column); hit != values_.end()) {
    values = hit->second;
    return 1;
  }
  const client::VdTable_column* found = findColumn(*context->table, column);
  if (!found) return 0;

  std::vector<std::string> list;
  if (found->type == client::ColumnType::bin) {
    // A bin column without bin names yields an empty list and still returns 1; no job is run for
    // it.
    if (!found->bin_names.empty()) list = found->bin_names[0];
  } else {
    DvPtr<DvTable> summary = fetch(*context, column);
    if (!summary) return 0;
    auto rows = summaryRows(*summary);
    if (!rows) {
      std::cerr << "Error!  SummaryInfo::get_discrete_values().  Wrong DvColumn type in summary "
                   "info DvTable\n";
      return 0;
    }
    std::optional<std::vector<std::string>> listed = listedValues(*rows, column);
    if (!listed) {
      reportError(
          fmt::format("The summary from the server has no row for the column \"{}\".", column));
      return 0;
    }
    list = std::move(*listed);
  }
  // The cache takes a copy first, since the next line moves the list out to the caller.
  values_[column] = list;
  values = std::move(list);
  return 1;
}

DvPtr<DvTable> SummaryInfo::get_disc_vals_from_server(const std::string& column) {
  std::optional<SummaryContext> context = source_ ? source_() : std::nullopt;
  if (!context || !context->history || !context->table) return {};
  return fetch(*context, column);
}

// Checks the column before any work, so an unknown name costs no job and is not counted. The steps
// are cut and added on a copy of the history.
DvPtr<DvTable> SummaryInfo::fetch(const SummaryContext& context, const std::string& column) {
  if (!findColumn(*context.table, column)) return {};
  std::vector<std::string> others;
  for (const client::VdTable_column& c : context.table->columns)
    if (c.name != column) others.push_back(c.name.value_or(""));
  // The table at the current position, cut down to the one column.
  history::manipulation_history run = *context.history;
  run.erase_history_after(context.position);
  // A table that has just this column needs no removal step.
  if (!others.empty())
    run.add_op_to_history(history::table_op::removeColumns(run.current_table, others));
  // Counted before the outcome is known, so failed jobs are included.
  ++jobs_;
  return get_summary_info(context.connection, run, kValueLimit, &context.destination, false, 0,
                          nullptr);
}

std::optional<std::vector<std::string>> listedValues(const std::vector<SummaryRow>& rows,
                                                     const std::string& column) {
  for (const SummaryRow& r : rows)
    if (r.column_name == column) return r.values;
  return std::nullopt;
}

int Server_I_O_get_disc_vals(const std::string& column, std::vector<std::string>& values) {
  return SummaryInfo::instance().get_disc_vals(column, values);
}

}  // namespace jobs
