/*
 * Renders an operation history as text and as a chain of nodes, and edits a copy of that history
 * held by HistoryEditor. nodes() alternates tables and operations, selectNode() turns a node
 * number back into an operation index, and replacing or erasing acts on that index. Every edit
 * runs on the history first and passes the number of dropped operations to finish(), which records
 * the change, clears live_ and warns.
 */
#include "tabledialogs/HistoryEditLogic.h"

#include <sstream>

#include "base/Messages.h"
#include "history/ServerQueries.h"

namespace tabledialogs {

using history::op_kind;
using history::table_op;

namespace {

constexpr char kTick = '`';

std::string ticked(const std::string& name) { return kTick + name + kTick; }

const char* rowAggrWord(history::row_aggr aggr) {
  switch (aggr) {
    case history::row_aggr::sum:
      return "sum";
    case history::row_aggr::average:
      return "average";
    case history::row_aggr::minimum:
      return "min";
    case history::row_aggr::maximum:
      return "max";
    case history::row_aggr::count:
      return "count";
  }
  // Reached only by a value that is none of the enumerators above.
  return "";
}

const char* algorithmWord(int disc_type) {
  switch (disc_type) {
    case 0:
      return "automatic";
    case 1:
      return "uniform range";
    case 2:
      return "uniform weight";
    default:
      return "";
  }
}

const char* dateUnitWord(int unit) {
  static constexpr const char* kUnits[] = {"",     "years", "quarters", "months",
                                           "days", "hours", "minutes",  "seconds"};
  // Unit 0 is valid and adds no word, 3 gives "months", and a number outside 0 to 7 gives
  // "unknown" instead of reading past the array.
  return unit >= 0 && unit <= 7 ? kUnits[unit] : "unknown";
}

// A missing text shows as "<null>" between the quotes, which keeps it apart from an empty one.
std::string quoted(const history::Text& text) { return '"' + text.value_or("<null>") + '"'; }

void binText(std::string& out, const history::BinParams& p) {
  for (const history::BinningDescript& b : p.bins) {
    // Method 0 means that the column is not binned, so it gets no line.
    if (b.method == 0) continue;
    out += "\nbin " + quoted(b.old_col_name) + " to " + quoted(b.new_col_name) + ", ";
    switch (b.method) {
      case 1:
        // Zero bins stands for an automatic number; with disc_type 0 the line ends in "auto # of
        // bin(s), approach: automatic".
        out += b.num_bins != 0 ? std::to_string(b.num_bins) : "auto # of ";
        out += "bin(s), approach: ";
        out += algorithmWord(b.disc_type);
        break;
      case 2:
        out += "thresholds: " + b.custom_thresholds.value_or("");
        break;
      case 3:
        out += "evenly spaced from: <" + b.range_start.value_or("") + "> to <" +
               b.range_end.value_or("") + "> by <" + b.bin_size.value_or("") + "> ";
        out += dateUnitWord(b.date_unit);
        break;
      default:
        break;
    }
  }
}

// Gives an empty name both for a position outside the table and for a column without a name, so
// callers need no check of their own.
std::string columnName(const client::VdTable& table, int position) {
  if (position < 0 || static_cast<std::size_t>(position) >= table.columns.size()) return {};
  return table.columns[static_cast<std::size_t>(position)].name.value_or("");
}

void aggregateText(std::string& out, const table_op& op, const history::AggregateParams& p) {
  const client::VdTable& start = op.start_table;
  // One line per made column, then the row aggregation of the column they were made from:
  // "`sum_b[a]=x`, `sum_b[a]=y` = sum`b` ", each made column on a line of its own.
  for (const history::MadeGroup& g : p.made) {
    for (std::size_t i = 0; i < g.columns.size(); ++i)
      out += (i ? ", \n" : "\n") + ticked(g.columns[i]);
    out += " = " + std::string(rowAggrWord(g.aggr)) + ticked(g.source) + ' ';
  }
  // The index and distribution columns are read from the first entry that makes an array or breaks
  // into columns, and the loop stops there, so later entries add nothing to these lines. A
  // position of -1 means that none was chosen.
  std::vector<std::string> indexBy, columnsBy;
  for (const history::AggregateEntry& e : p.entries) {
    if (e.aggregation != history::aggregation_ops::makeArray &&
        e.aggregation != history::aggregation_ops::breakIntoColumns)
      continue;
    if (e.index_col != -1) indexBy.push_back(columnName(start, e.index_col));
    if (e.index2_col != -1) indexBy.push_back(columnName(start, e.index2_col));
    if (e.distrib_col != -1) columnsBy.push_back(columnName(start, e.distrib_col));
    break;
  }
  // With nulls included the word goes before each name, as in "index by null `a`,null `b`".
  const std::string nulls = p.include_nulls ? "null " : "";
  for (const std::string& c : columnsBy) out += "\ncolumns by " + nulls + ticked(c) + ", \n";
  if (!indexBy.empty()) {
    out += "\nindex by ";
    for (std::size_t i = 0; i < indexBy.size(); ++i)
      out += (i ? "," : "") + nulls + ticked(indexBy[i]);
  }
  std::string groups;
  // Entry i describes column i of the starting table. The loop ends with the shorter of the two,
  // so a mismatch in length cannot read past either.
  for (std::size_t i = 0; i < p.entries.size() && i < start.columns.size(); ++i)
    if (p.entries[i].aggregation == history::aggregation_ops::groupBy)
      groups += (groups.empty() ? "" : ", ") + ticked(start.columns[i].name.value_or(""));
  if (!groups.empty()) out += "\ngroup by " + groups;
}

// Writes one line for each column whose type or name changes. Changes belong to the starting
// table's columns by position, which also supplies the old name where the change has none.
void changeTypesText(std::string& out, const table_op& op, const history::ChangeTypesParams& p) {
  for (std::size_t i = 0; i < p.changes.size() && i < op.start_table.columns.size(); ++i) {
    const history::TypeChange& c = p.changes[i];
    const std::string oldName = c.old_name.value_or(op.start_table.columns[i].name.value_or(""));
    // Both names must be present and differ to count as a rename; a missing new name means that
    // the old one stays, and the line then repeats it behind the arrow.
    const bool renamed = c.old_name && c.new_name && *c.old_name != *c.new_name;
    if (c.old_type == c.new_type && !renamed) continue;
    out += "\n" + oldName + " (" + client::columnTypeWord(c.old_type) + ") --> " +
           c.new_name.value_or(oldName) + " (" + client::columnTypeWord(c.new_type) + ")";
  }
}

}  // namespace

std::string historyTableText(const client::VdTable& table) {
  std::string out = "Table: " + table.name.value_or("") + "\n------------";
  for (const client::VdTable_column& c : table.columns)
    out += "\n" + c.name.value_or("") + " - " + client::columnTypeWord(c.type);
  return out;
}

// Adds line breaks to a long expression without removing a character. A break goes in only behind
// a suitable character once the line has at least 61, so 70 letters followed by a space break
// after the space, at 71, and a run without such a place stays whole.
std::string wrapExpression(std::string_view expression) {
  std::string out;
  int count = 0;
  for (std::size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    out += c;
    // A line break already in the expression restarts the count, so existing lines are measured on
    // their own.
    count = c == '\n' ? 0 : count + 1;
    if (count < 61) continue;
    const char next = i + 1 < expression.size() ? expression[i + 1] : '\0';
    // A bracket or "&" needs a look at the next character: in "&&(" the first "&" is passed over
    // and the break falls between the second and the bracket.
    if (c == ' ' || (c == ')' && next == ' ') || (c == '&' && next == '(') || c == '|') {
      out += '\n';
      count = 0;
    }
  }
  return out;
}

// Describes one operation under the number given, which nodes() counts from 1. A rename gives an
// empty text but still takes up a number and a node, so the operations behind it keep their
// places.
std::string historyOpText(const table_op& op, int number) {
  if (op.kind() == op_kind::RENAME_COL_OP) return {};
  std::string out = "Op " + std::to_string(number);
  if (const auto* p = op.get<history::SelectParams>()) {
    out += " - Filter where:\n" + wrapExpression(p->where_expr.value_or(""));
  } else if (const auto* p = op.get<history::RemoveParams>()) {
    out += " - Remove columns:";
    for (const history::RemovedColumn& r : p->remove_names) out += "\n" + r.name;
  } else if (const auto* p = op.get<history::AddColumnParams>()) {
    out += " - Add column " + p->new_name.value_or("") + " =\n" +
           wrapExpression(p->expression.value_or(""));
  } else if (const auto* p = op.get<history::BinParams>()) {
    out += " - Bin columns:";
    binText(out, *p);
  } else if (const auto* p = op.get<history::AggregateParams>()) {
    out += " - Aggregate:";
    aggregateText(out, op, *p);
  } else if (const auto* p = op.get<history::ChangeTypesParams>()) {
    out += " - Change types/names:";
    changeTypesText(out, op, *p);
  } else if (const auto* p = op.get<history::ClassifierParams>()) {
    out += " - Apply classifier:\n" + p->expression.value_or("") +
           "\nto create column: " + p->new_name.value_or("");
  } else if (const auto* p = op.get<history::SampleParams>()) {
    std::ostringstream amount;
    amount << p->amount;
    out += " - Sample to ";
    out += p->by_count ? amount.str() + " records" : "%" + amount.str();
    // A negative seed means that none was set, so it is not mentioned.
    if (p->seed >= 0) out += "\nusing random seed: " + std::to_string(p->seed);
  }
  return out;
}

HistoryEditor::HistoryEditor(history::manipulation_history copy, QuerySource query)
    : history_(std::move(copy)), query_(std::move(query)) {}

// Builds a single chain in which each node's parent is the one before it and the first has -1. Two
// operations give five nodes: tables at 0, 2 and 4, operations at 1 and 3. selectNode() relies on
// this alternation.
std::vector<HistoryNode> HistoryEditor::nodes() const {
  std::vector<HistoryNode> out;
  for (std::size_t k = 0; k < history_.ops.size(); ++k) {
    const int parent = static_cast<int>(out.size()) - 1;
    out.push_back({"Table", parent, historyTableText(history_.ops[k].start_table)});
    out.push_back({"Op", static_cast<int>(out.size()) - 1,
                   historyOpText(history_.ops[k], static_cast<int>(k) + 1)});
  }
  out.push_back(
      {"Table", static_cast<int>(out.size()) - 1, historyTableText(history_.current_table)});
  return out;
}

void HistoryEditor::selectNode(int node) {
  // The last valid number is twice the count of operations, the current table. Anything outside
  // leaves the selection as it was.
  if (node < 0 || node > 2 * static_cast<int>(history_.ops.size())) return;
  // Odd nodes are operations, and halving gives the index: node 3 is operation 1. A table node
  // clears the selection.
  if (node % 2 == 1) {
    selected_op_ = node / 2;
    live_ = true;
  } else {
    selected_op_ = -1;
    live_ = false;
  }
}

// A position at or past the end gives the current table, the one a newly appended operation would
// start from.
const client::VdTable& HistoryEditor::startAt(std::size_t position) const {
  return position < history_.ops.size() ? history_.ops[position].start_table
                                        : history_.current_table;
}

history::manipulation_history HistoryEditor::before(std::size_t position) const {
  // The cut is made on a copy, so the edited history stays whole.
  history::manipulation_history cut = history_;
  cut.erase_history_after(position + 1);
  return cut;
}

int HistoryEditor::finish(int dropped, bool changes) {
  // Once set, changed_ stays set: a later edit that changes nothing does not take it back.
  changed_ = changed_ || changes || dropped > 0;
  live_ = false;
  if (dropped > 0) reportWarning(history::droppedOperationsWarning(dropped));
  return dropped;
}

int HistoryEditor::insert(table_op op, std::size_t position) {
  // A position equal to the count is allowed and appends. A larger one returns 0 before the query
  // runs and leaves all state alone, so 0 does not tell a refusal from an edit that dropped
  // nothing.
  if (position > history_.ops.size()) return 0;
  return finish(history_.add_op_in_history(std::move(op), position, query()));
}

int HistoryEditor::replaceSelected(table_op op) {
  if (selected_op_ < 0 || static_cast<std::size_t>(selected_op_) >= history_.ops.size()) return 0;
  const auto index = static_cast<std::size_t>(selected_op_);
  // A dialog confirmed as it was shown changes nothing: the comparison of operations leaves
  // only the sample's seed out, so that is compared here.
  const table_op& old = history_.ops[index];
  const auto* oldSample = old.get<history::SampleParams>();
  const auto* newSample = op.get<history::SampleParams>();
  // This has to be worked out before replace_op(): `old` refers into the history being changed,
  // and `op` is moved from in that call.
  const bool same = old == op && (!oldSample || !newSample || oldSample->seed == newSample->seed);
  return finish(history_.replace_op(std::move(op), index, query()), !same);
}

int HistoryEditor::eraseSelected() {
  if (selected_op_ < 0 || static_cast<std::size_t>(selected_op_) >= history_.ops.size()) return 0;
  return finish(history_.erase_single_op(static_cast<std::size_t>(selected_op_), query()));
}

int HistoryEditor::setSource(const client::VdTableInfo& info) {
  return finish(history_.set_data_source(&info, query(), true));
}

}  // namespace tabledialogs
