// Readable dumps of a step and of a history, for diagnosis.

#include <fmt/format.h>

#include "history/ManipulationHistory.h"
#include "history/TableOp.h"

namespace history {

namespace {

// table_op::print uses the numeric op_kind as the index, so the order here must follow the
// enumeration, and a new kind needs its name at the matching position.
const char* const kKinds[] = {"SELECT_OP",           "REMOVE_COL_OP", "ADD_COL_OP",
                              "BIN_COLS_OP",         "AGGREGATE_OP",  "CHANGE_TYPES_OP",
                              "APPLY_CLASSIFIER_OP", "SAMPLE_OP",     ""};
// Indexed by the numeric aggregation_ops value; a value past the end prints as "unknown".
const char* const kAggregations[] = {"group by",
                                     "sum",
                                     "average",
                                     "min",
                                     "max",
                                     "any",
                                     "remove",
                                     "make array indexed by...",
                                     "break into new columns",
                                     "count"};
// date_unit 1 to 7 selects entries 0 to 6, so unit 3 prints "months"; 0 means no unit and is not
// looked up.
const char* const kUnits[] = {"years", "quarters", "months", "days", "hours", "minutes", "seconds"};

void printUsed(std::ostream& out, const StringList& used) {
  out << "    used columns: ";
  for (const std::string& name : used) out << name << ' ';
  out << '\n';
}

void printBin(std::ostream& out, const BinningDescript& b) {
  out << "    bin " << b.old_col_name.value_or("<null>") << " to "
      << b.new_col_name.value_or("<null>") << " using ";
  switch (b.method) {
    case 0:
      out << "none";
      break;
    case 1:
      // A count of 0 prints as "auto # of". Both uniform approaches, by range and by weight, print
      // the same word.
      out << (b.num_bins != 0 ? fmt::format("{} ", b.num_bins) : "auto # of ")
          << "bin(s), approach: " << (b.disc_type == 0 ? "automatic" : "uniform");
      break;
    case 2:
      out << "thresholds: " << b.custom_thresholds.value_or("");
      break;
    case 3:
      out << "evenly spaced thresholds from: <" << b.range_start.value_or("") << "> to <"
          << b.range_end.value_or("") << "> by <" << b.bin_size.value_or("") << "> ";
      // The unit follows the bin size directly, as in "by <2> months".
      if (b.date_unit != 0)
        out << (b.date_unit >= 1 && b.date_unit <= 7 ? kUnits[b.date_unit - 1] : "unknown");
      break;
    default:
      break;
  }
  out << '\n';
}

// Visitor for the parameter variant of a step. Each overload prints the body lines of one kind,
// while table_op::print writes the heading and the starting schema before it and the final line
// break after it.
struct PrintParams {
  std::ostream& out;
  void operator()(const SelectParams& p) const {
    out << "    where_expr: " << p.where_expr.value_or("") << '\n';
    printUsed(out, p.used_columns);
  }
  void operator()(const RemoveParams& p) const {
    // The names stay on one line with no line break of their own; the one table_op::print adds
    // after the visit ends it.
    out << "    removing: ";
    for (const RemovedColumn& r : p.remove_names) out << r.name << ", ";
  }
  void operator()(const AddColumnParams& p) const {
    out << "    new col: " << p.new_name.value_or("")
        << " of type: " << client::columnTypeWord(p.new_type)
        << " by expr: " << p.expression.value_or("") << '\n';
    printUsed(out, p.used_columns);
  }
  void operator()(const BinParams& p) const {
    for (const BinningDescript& b : p.bins) printBin(out, b);
  }
  void operator()(const AggregateParams& p) const {
    for (const AggregateEntry& e : p.entries) {
      auto a = static_cast<std::size_t>(e.aggregation);
      out << "    aggr: " << (a < std::size(kAggregations) ? kAggregations[a] : "unknown")
          << ", i: " << e.index_col << ", i2: " << e.index2_col << ", d: " << e.distrib_col << '\n';
    }
  }
  void operator()(const ChangeTypesParams& p) const {
    // Three passes group the output into old types, new types and renames. The nth old type and
    // the nth new type belong to the same entry.
    for (const TypeChange& c : p.changes)
      out << "    old type: " << client::columnTypeWord(c.old_type) << '\n';
    for (const TypeChange& c : p.changes)
      out << "    new type: " << client::columnTypeWord(c.new_type) << '\n';
    for (const TypeChange& c : p.changes)
      if (c.old_name)
        out << "    old name: " << *c.old_name << ", new name: " << c.new_name.value_or("") << '\n';
  }
  // Overload resolution prefers the plain overloads above, so this template takes only the
  // parameter types without one, such as ClassifierParams. std::visit needs a call that compiles
  // for each alternative, so it cannot simply be removed.
  template <class P>
  void operator()(const P&) const {}
};

}  // namespace

void table_op::print(std::ostream& out) const {
  // The address tells steps of the same kind apart within one dump; it does not identify a step
  // once the list is edited, since the vector moves its elements.
  out << "Table op: " << static_cast<const void*>(this)
      << " of kind: " << kKinds[static_cast<std::size_t>(kind())]
      << "\n  Starting table: " << start_table.name.value_or("<null>");
  for (const VdTable_column& c : start_table.columns)
    out << "\n    " << c.name.value_or("") << ' ' << client::columnTypeWord(c.type);
  out << "\n\n";
  std::visit(PrintParams{out}, params);
  out << '\n';
}

void manipulation_history::print(std::ostream& out) const {
  out << "Data source:\n";
  if (source) source->print(out);
  out << "Transforms:\n";
  for (const table_op& op : ops) op.print(out);
}

}  // namespace history
