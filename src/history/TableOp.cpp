/*
 * Builds history steps from plain arguments and decides whether two steps are equal. Each factory
 * pairs a copy of the starting schema with one parameter struct, and that struct's place in the
 * variant fixes the step's kind. Equality checks kind and starting schema first, then hands both
 * parameter sets to the matching overload of Equal. Filter and column expressions are stripped of
 * outer blanks before they are compared, so their layout does not count.
 */
#include "history/TableOp.h"

#include <algorithm>

namespace history {

namespace {

// Two missing expressions are equal, but a missing one differs from one that is present and empty.
bool sameExpression(const Text& a, const Text& b) {
  if (!a || !b) return !a && !b;
  return stripBlanksOutsideQuotes(*a) == stripBlanksOutsideQuotes(*b);
}

struct Equal {
  bool operator()(const SelectParams& a, const SelectParams& b) const {
    return sameExpression(a.where_expr, b.where_expr) && a.used_columns == b.used_columns;
  }
  // RemovedColumn compares by name alone, so source_omitted has no influence. The order of the
  // names does count.
  bool operator()(const RemoveParams& a, const RemoveParams& b) const {
    return a.remove_names == b.remove_names;
  }
  bool operator()(const AddColumnParams& a, const AddColumnParams& b) const {
    return a.new_type == b.new_type && a.new_name == b.new_name &&
           sameExpression(a.expression, b.expression) && a.used_columns == b.used_columns;
  }
  bool operator()(const BinParams& a, const BinParams& b) const {
    // Descriptions compare their thresholds only; the step also needs the same columns, source
    // kept or not and unit, or two steps making different schemas would count as one.
    return std::equal(a.bins.begin(), a.bins.end(), b.bins.begin(), b.bins.end(),
                      [](const BinningDescript& x, const BinningDescript& y) {
                        // The unit is compared for method 3 only, the one method whose description
                        // and range use it here.
                        return x == y && x.old_col_name == y.old_col_name &&
                               x.new_col_name == y.new_col_name &&
                               x.delete_original == y.delete_original &&
                               (x.method != 3 || x.date_unit == y.date_unit);
                      });
  }
  bool operator()(const AggregateParams& a, const AggregateParams& b) const {
    return a.entries == b.entries && a.include_nulls == b.include_nulls;
  }
  bool operator()(const ChangeTypesParams& a, const ChangeTypesParams& b) const {
    return a.changes == b.changes;
  }
  // The expression is compared exactly, blanks included, because it holds a classifier's name and
  // not a formula.
  bool operator()(const ClassifierParams& a, const ClassifierParams& b) const {
    return a.label_value == b.label_value && a.new_name == b.new_name &&
           a.expression == b.expression && a.new_type == b.new_type;
  }
  bool operator()(const SampleParams& a, const SampleParams& b) const {
    return a.by_count == b.by_count && a.amount == b.amount;  // the seed takes no part
  }
  bool operator()(const RenameParams& a, const RenameParams& b) const {
    return a.old_name == b.old_name && a.new_name == b.new_name;
  }
  // std::visit needs a call for every pairing of the nine alternatives. The exact overloads win
  // over this template for equal types, and operator== has already turned away differing kinds.
  template <class A, class B>
  bool operator()(const A&, const B&) const {
    return false;
  }
};

}  // namespace

// For example, a + "b c" becomes a+"b c". When a quote is never closed, everything after it is
// kept as it stands.
std::string stripBlanksOutsideQuotes(std::string_view text) {
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      out += c;
      // The character after a backslash is copied unseen, so an escaped quote does not end the
      // constant: in "a\" b" the blank before b stays. A backslash at the very end is copied
      // alone.
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'' || c == '`') {
      quote = c;
      out += c;
    } else if (c != '\n' && c != '\r' && c != '\t' && c != ' ') {
      out += c;
    }
  }
  return out;
}

// The test runs against the growing list, so repeats within `from` are dropped too: a, b, a added
// to an empty list gives a, b.
void appendUnique(StringList& to, const StringList& from) {
  for (const std::string& name : from)
    if (!to.FindString(name)) to.Append(name);
}

table_op table_op::select(const VdTable& start, std::string where, const StringList& used) {
  SelectParams p;
  p.where_expr = std::move(where);
  appendUnique(p.used_columns, used);
  return {start, std::move(p)};
}

// Names are taken in the given order, repeats included, each with source_omitted at 0.
table_op table_op::removeColumns(const VdTable& start, const std::vector<std::string>& names) {
  RemoveParams p;
  for (const std::string& name : names) p.remove_names.push_back({name, 0});
  return {start, std::move(p)};
}

table_op table_op::addColumn(const VdTable& start, std::string name, std::string expression,
                             ColumnType type, const StringList& used) {
  AddColumnParams p;
  p.new_name = std::move(name);
  p.expression = std::move(expression);
  p.new_type = type;
  appendUnique(p.used_columns, used);
  return {start, std::move(p)};
}

// Stores the descriptions as given; GetResultingTable is what builds their labels.
table_op table_op::bin(const VdTable& start, std::vector<BinningDescript> bins) {
  return {start, BinParams{std::move(bins)}};
}

table_op table_op::aggregate(const VdTable& start, std::vector<AggregateEntry> entries,
                             bool include_nulls) {
  return {start, AggregateParams{std::move(entries), static_cast<std::uint8_t>(include_nulls), {}}};
}

table_op table_op::changeTypes(const VdTable& start, std::vector<TypeChange> changes) {
  return {start, ChangeTypesParams{std::move(changes)}};
}

table_op table_op::applyClassifier(const VdTable& start, std::string name, std::string classifier,
                                   Text label_value) {
  ClassifierParams p;
  p.new_name = std::move(name);
  p.expression = std::move(classifier);
  // The same test picks the column in GetResultingTable: a label value gives a double column, none
  // gives text.
  p.new_type = label_value ? ColumnType::doubleType : ColumnType::dataString;
  p.label_value = std::move(label_value);
  return {start, std::move(p)};
}

table_op table_op::sample(const VdTable& start, bool by_count, double amount, std::int32_t seed) {
  return {start, SampleParams{static_cast<std::uint8_t>(by_count ? 1 : 0), seed, amount}};
}

// The starting schema comes last here, unlike in the other factories.
table_op table_op::rename(std::string old_name, std::string new_name, const VdTable& start) {
  return {start, RenameParams{std::move(old_name), std::move(new_name)}};
}

bool table_op::operator==(const table_op& other) const {
  if (kind() != other.kind() || !(start_table == other.start_table)) return false;
  return std::visit(Equal{}, params, other.params);
}

}  // namespace history
