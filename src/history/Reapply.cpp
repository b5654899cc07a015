// Re-basing a step onto a changed starting schema: the step is checked against the new columns
// and its column lists are rebuilt in their order, or it is dropped.

#include <algorithm>

#include "history/TableOp.h"

namespace history {

namespace {

// An absent name matches no column, not even one that has no name itself.
bool hasColumn(const VdTable& table, const Text& name) {
  return name && std::any_of(table.columns.begin(), table.columns.end(),
                             [&](const VdTable_column& c) { return c.name == *name; });
}

std::int32_t positionOf(const VdTable& table, const std::string& name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (table.columns[i].name == name) return static_cast<std::int32_t>(i);
  return -1;
}

/// The parse of `expression` against `table`; none when it does not parse, with the parser's
/// message in `why`.
std::optional<StringList> usedColumns(const Text& expression, const VdTable& table,
                                      std::string& why) {
  // `why` stays empty here, so the caller falls back to its general reason.
  if (!expression) return std::nullopt;
  config::ExpressionParser parser;
  parser.setCurrentTable(columnScope(table));
  if (!parser.parseString(*expression)) {
    why = parser.errorText.value_or("the expression does not parse");
    while (!why.empty() && why.back() == '\n') why.pop_back();
    return std::nullopt;
  }
  StringList used;
  // The parser may list a column once for each use; the step keeps it once, in order of first use.
  for (const std::string& name : parser.usedColumnNames)
    if (!used.FindString(name)) used.Append(name);
  return used;
}

// Builds one entry for each numeric or date column of the new schema, in its order. With an
// integer age, a text name and a double pay of which only pay is binned, the result is a default
// entry, whose method 0 means unbinned, followed by pay's own. When no binning finds its column,
// `p` is left unchanged.
bool rebaseBins(BinParams& p, const VdTable& start) {
  std::vector<BinningDescript> bins;
  int copied = 0;
  for (const VdTable_column& column : start.columns) {
    ColumnType t = column.type;
    if (t != ColumnType::intType && t != ColumnType::floatType && t != ColumnType::doubleType &&
        t != ColumnType::date)
      continue;
    auto found = std::find_if(p.bins.begin(), p.bins.end(), [&](const BinningDescript& b) {
      return b.method != 0 && b.old_col_name == column.name;
    });
    if (found != p.bins.end()) {
      bins.push_back(*found);
      ++copied;
    } else {
      bins.emplace_back();
    }
  }
  if (copied == 0) return false;
  p.bins = std::move(bins);
  return true;
}

// Entries match columns by position, and the index fields hold positions too, so both are carried
// over through the column names of the old schema.
bool rebaseAggregate(AggregateParams& p, const VdTable& oldStart, const VdTable& start) {
  std::vector<std::string> oldNames;
  // Without an old schema, the names stored in the entries tell which column each position meant.
  if (!oldStart.columns.empty()) {
    for (const VdTable_column& c : oldStart.columns) oldNames.push_back(c.name.value_or(""));
  } else {
    for (const AggregateEntry& e : p.entries) oldNames.push_back(e.aggregate_name);
  }
  // An index column at position 2 that now stands first becomes 0. The result is -1 if the column
  // is gone or is no longer binned, because an index must be a bin column.
  auto translate = [&](std::int32_t old) -> std::int32_t {
    if (old < 0 || static_cast<std::size_t>(old) >= oldNames.size()) return -1;
    std::int32_t now = positionOf(start, oldNames[static_cast<std::size_t>(old)]);
    if (now < 0 || start.columns[static_cast<std::size_t>(now)].type != ColumnType::bin) return -1;
    return now;
  };
  std::vector<AggregateEntry> entries;
  bool makes = false;
  for (const VdTable_column& column : start.columns) {
    AggregateEntry entry;
    entry.aggregate_name = column.name.value_or("");
    auto k = std::find(oldNames.begin(), oldNames.end(), entry.aggregate_name);
    auto index = static_cast<std::size_t>(k - oldNames.begin());
    // A column the step did not know keeps the default entry.
    if (k != oldNames.end() && index < p.entries.size()) {
      const AggregateEntry& old = p.entries[index];
      entry.aggregation = old.aggregation;
      entry.rows = old.rows;
      entry.index_col = translate(old.index_col);
      entry.index2_col = translate(old.index2_col);
      entry.distrib_col = translate(old.distrib_col);
      // When only the second index survives it moves up, so index2_col is not set without
      // index_col.
      if (entry.index_col < 0 && entry.index2_col >= 0)
        std::swap(entry.index_col, entry.index2_col);
    }
    makes = makes || entry.aggregation == aggregation_ops::makeArray ||
            entry.aggregation == aggregation_ops::breakIntoColumns;
    entries.push_back(std::move(entry));
  }
  if (!makes) return false;
  p.entries = std::move(entries);
  return true;
}

// Starts with an entry per column that changes nothing, then lays the surviving renames and type
// changes over it. Entry i therefore describes column i, which pushBackSelection relies on.
bool rebaseTypes(ChangeTypesParams& p, const VdTable& start) {
  std::vector<TypeChange> changes;
  for (const VdTable_column& column : start.columns)
    changes.push_back({column.name, column.name, column.type, column.type, column.compat.dv_type});
  int counted = 0;
  for (const TypeChange& old : p.changes) {
    if (!old.old_name || !old.new_name || *old.old_name == *old.new_name) continue;
    std::int32_t j = positionOf(start, *old.old_name);
    if (j < 0) continue;  // the renamed column is gone: the rename is forgotten
    changes[static_cast<std::size_t>(j)].new_name = old.new_name;
    ++counted;
  }
  for (std::size_t t = 0; t < start.columns.size(); ++t) {
    const VdTable_column& column = start.columns[t];
    // Matched by the old name, so a renamed column finds its type change as well.
    auto h = std::find_if(p.changes.begin(), p.changes.end(),
                          [&](const TypeChange& c) { return c.old_name == column.name; });
    // A column the step never retyped takes its type from the new schema, so a change made
    // upstream is not cast back to the type stored here.
    if (h == p.changes.end() || h->old_type == h->new_type) continue;
    changes[t].new_type = h->new_type;
    changes[t].new_data_type = h->new_data_type;
    ++counted;
  }
  // A column both renamed and retyped counts twice; only zero matters, which means the step would
  // change nothing and is dropped.
  if (counted == 0) return false;
  p.changes = std::move(changes);
  return true;
}

}  // namespace

// With binsAsText, bin columns are declared as text, so that a filter can compare them with bin
// labels; otherwise each column keeps its own type code.
config::ColumnScope columnScope(const VdTable& table, bool binsAsText) {
  config::ColumnScope scope;
  for (const VdTable_column& c : table.columns) {
    bool text = binsAsText && c.type == ColumnType::bin;
    scope.push_back({c.name.value_or(""), text ? 3 : c.compat.dv_type,
                     static_cast<std::int32_t>(c.type), c.index_names});
  }
  return scope;
}

// Each case tests the step against the new schema and replaces its parameters only when it fits. A
// step that does not fit is left as it was, `result` is not written, and cascade deletes the step.
bool table_op::ApplyOpToNewStartingTable(const VdTable& new_start, VdTable& result,
                                         const ClassifierSchemaQuery& classifierSchema,
                                         std::string* reason) {
  bool keep = true;
  std::string why;
  switch (kind()) {
    case op_kind::SELECT_OP: {
      SelectParams& p = *get<SelectParams>();
      std::optional<StringList> used = usedColumns(p.where_expr, new_start, why);
      keep = used.has_value();
      if (keep) p.used_columns = std::move(*used);
      break;
    }
    case op_kind::ADD_COL_OP: {
      AddColumnParams& p = *get<AddColumnParams>();
      std::optional<StringList> used;
      // Checked before the expression, because a second column of the same name would make later
      // references ambiguous.
      if (hasColumn(new_start, p.new_name))
        why = "the source has a column \"" + p.new_name.value_or("") + "\" already";
      else
        used = usedColumns(p.expression, new_start, why);
      keep = used.has_value();
      if (keep) p.used_columns = std::move(*used);
      break;
    }
    case op_kind::REMOVE_COL_OP: {
      RemoveParams& p = *get<RemoveParams>();
      std::vector<RemovedColumn> kept;
      // Going by the new schema puts the names in its order and forgets the lost ones: a, b, c
      // against a schema of c, a becomes c, a.
      for (const VdTable_column& column : new_start.columns) {
        auto it = std::find_if(p.remove_names.begin(), p.remove_names.end(),
                               [&](const RemovedColumn& r) { return column.name == r.name; });
        if (it != p.remove_names.end()) kept.push_back(*it);
      }
      keep = !kept.empty();
      if (keep) p.remove_names = std::move(kept);
      if (!keep) why = "none of the columns it removes is in the source";
      break;
    }
    case op_kind::BIN_COLS_OP:
      keep = rebaseBins(*get<BinParams>(), new_start);
      if (!keep) why = "none of the columns it bins is a numeric column of the source";
      break;
    case op_kind::AGGREGATE_OP:
      // start_table is still the old schema here, which the stored positions refer to; it must not
      // be replaced before this call.
      keep = rebaseAggregate(*get<AggregateParams>(), start_table, new_start);
      if (!keep) why = "its columns do not match the source's";
      break;
    case op_kind::CHANGE_TYPES_OP:
      keep = rebaseTypes(*get<ChangeTypesParams>(), new_start);
      if (!keep) why = "its columns do not match the source's";
      break;
    case op_kind::APPLY_CLASSIFIER_OP: {
      const ClassifierParams& p = *get<ClassifierParams>();
      keep = !hasColumn(new_start, p.new_name);
      if (!keep) why = "the source has a column \"" + p.new_name.value_or("") + "\" already";
      if (keep && classifierSchema) {
        // Without a query, or when it returns nothing, the classifier's inputs cannot be checked
        // and the step is kept.
        if (std::optional<VdTable> inputs = classifierSchema(p.expression.value_or(""))) {
          keep = !inputs->columns.empty() &&
                 std::all_of(inputs->columns.begin(), inputs->columns.end(),
                             [&](const VdTable_column& c) { return hasColumn(new_start, c.name); });
          if (!keep) why = "the source lacks a column that the classifier reads";
        }
      }
      break;
    }
    default:
      break;
  }
  if (!keep) {
    if (reason) *reason = why.empty() ? "it no longer fits the source" : why;
    return false;
  }
  // Only now, with the parameters fitted to the new columns, is the schema replaced; the resulting
  // table is then derived from the updated step.
  start_table = new_start;
  result = GetResultingTable();
  return true;
}

}  // namespace history
