// The schema of an aggregation: grouping keys and aggregated columns stay, removed columns and
// the index and distributing columns go, and "make array" and "break into new columns" append
// the columns they make, named sum_x[d]=v, sum_x[] or sum_x.

#include <fmt/format.h>

#include "base/Messages.h"
#include "history/TableOp.h"

namespace history {

namespace {

// Indexed by the value of row_aggr and kept in step with kBits: position 4 is the count, the one
// aggregateTable passes with is_count set.
const char* const kPrefixes[] = {"sum_", "avg_", "min_", "max_", "count_"};
// Tested against an entry's rows, so a mask of 17, which is 1 + 16, makes the sum_ and count_
// columns.
const row_aggregations kBits[] = {1, 2, 4, 8, 16};

/// One dimension of a made array: the index column's values, their count and "name_k".
void addDimension(VdTable_column& made, const VdTable_column& index,
                  std::vector<std::vector<std::string>>& binNames,
                  std::vector<std::string>& indexNames) {
  // Only the first list of bin names is read; an index column that has none gives a dimension of
  // length 0.
  const std::vector<std::string> values =
      index.bin_names.empty() ? std::vector<std::string>{} : index.bin_names.front();
  // The length, the values and the name are appended together, so position i in all three lists
  // describes the same axis.
  made.dims.push_back(static_cast<std::int32_t>(values.size()));
  binNames.push_back(values);
  indexNames.push_back(index.name.value_or("") + "_k");
}

// Null for a negative position, the way an unset index or distributing column arrives, and for one
// past the end. The pointer goes stale once the table's column vector grows.
const VdTable_column* columnAt(const VdTable& table, std::int32_t position) {
  if (position < 0 || static_cast<std::size_t>(position) >= table.columns.size()) return nullptr;
  return &table.columns[static_cast<std::size_t>(position)];
}

}  // namespace

// Appends one column per value of the distributing column, all under one MadeGroup. With values a
// and b and nulls included, x distributed by d gives sum_x[d]=NULL, sum_x[d]=a and sum_x[d]=b.
void table_op::AddNewDistributedColumn(row_aggr aggr, const VdTable_column& distrib, int source,
                                       VdTable& result, bool is_count) {
  AggregateParams& p = *get<AggregateParams>();
  AggregateEntry& entry = p.entries[static_cast<std::size_t>(source)];
  const VdTable_column& from = start_table.columns[static_cast<std::size_t>(source)];
  std::vector<std::optional<std::string>> values;
  if (!distrib.bin_names.empty()) {
    // The empty optional stands for null and goes first; it is spelled NULL in the column name.
    if (p.include_nulls) values.emplace_back();
    for (const std::string& v : distrib.bin_names.front()) values.emplace_back(v);
  }
  std::string description = ", distributed by \"";
  if (const VdTable_column* d = columnAt(start_table, entry.distrib_col))
    description += d->name.value_or("");
  description += '"';
  const VdTable_column* index = columnAt(start_table, entry.index_col);
  const VdTable_column* index2 = columnAt(start_table, entry.index2_col);
  if (index) {
    description += " indexed by \"" + index->name.value_or("") + '"';
    if (index2) description += ", \"" + index2->name.value_or("") + '"';
  }
  MadeGroup group{{}, from.name.value_or(""), aggr};
  for (const std::optional<std::string>& value : values) {
    std::string name =
        fmt::format("{}{}[{}]={}", kPrefixes[static_cast<int>(aggr)], from.name.value_or(""),
                    distrib.name.value_or(""), value.value_or("NULL"));
    group.columns.push_back(name);
    VdTable_column made = is_count ? VdTable_column(name, ColumnType::intType, {0x7, 0})
                                   : VdTable_column(name, from.type, from.compat);
    made.has_null_key = p.include_nulls;
    made.description = description;
    std::vector<std::vector<std::string>> binNames;
    std::vector<std::string> indexNames;
    for (std::int32_t position : {entry.index_col, entry.index2_col}) {
      if (const VdTable_column* ix = columnAt(start_table, position)) {
        addDimension(made, *ix, binNames, indexNames);
        // The index column lives on as a dimension of the made array, so it leaves the table as a
        // column of its own.
        p.entries[static_cast<std::size_t>(position)].aggregation = aggregation_ops::remove;
      }
    }
    made.set_bin_names(std::move(binNames));
    made.set_index_names(std::move(indexNames));
    result.columns.push_back(std::move(made));
  }
  p.made.push_back(std::move(group));
}

// Appends a single column, sum_x[] when an index position is set and plain sum_x otherwise. False
// means an index column had no bin names, and aggregateTable then gives up.
bool table_op::AddNewArrayColumn(row_aggr aggr, int source, VdTable& result, bool is_count) {
  AggregateParams& p = *get<AggregateParams>();
  const AggregateEntry& entry = p.entries[static_cast<std::size_t>(source)];
  const VdTable_column& from = start_table.columns[static_cast<std::size_t>(source)];
  std::string name = kPrefixes[static_cast<int>(aggr)] + from.name.value_or("");
  if (entry.index_col >= 0 || entry.index2_col >= 0) name += "[]";
  // analyzeHistory finds the made column again by this name, so it must match the one given to the
  // column below.
  p.made.push_back({{name}, from.name.value_or(""), aggr});
  VdTable_column made = is_count ? VdTable_column(name, ColumnType::intType, {0x1, 0})
                                 : VdTable_column(name, from.type, {0, from.compat.dv_type});
  made.has_null_key = p.include_nulls;
  std::string description;
  std::vector<std::vector<std::string>> binNames;
  std::vector<std::string> indexNames;
  for (std::int32_t position : {entry.index_col, entry.index2_col}) {
    const VdTable_column* ix = columnAt(start_table, position);
    if (!ix) continue;
    // Bin names supply the dimension's length and values, so a column without them cannot be an
    // index.
    if (ix->bin_names.empty()) {
      reportError(fmt::format(
          "Internal error, trying to make array from column \"{}\",\nindexed by column \"{}\".  "
          "The latter has an invalid type\nto be an array index.  The .veldrun and .schema "
          "files\nmay be inconsistent.  The resulting table will probably be corrupt.\n",
          from.name.value_or(""), ix->name.value_or("")));
      return false;
    }
    addDimension(made, *ix, binNames, indexNames);
    description += "[" + indexNames.back() + "]";
  }
  made.description = description;
  made.set_bin_names(std::move(binNames));
  made.set_index_names(std::move(indexNames));
  result.columns.push_back(std::move(made));
  return true;
}

// Works on a copy of the starting table: made columns are appended, spent ones are only marked in
// the entries, and the marked ones are dropped in one pass at the end, so starting positions stay
// valid throughout.
VdTable table_op::aggregateTable() {
  AggregateParams& p = *get<AggregateParams>();
  // Groups from an earlier run would otherwise be listed again beside the new ones.
  p.made.clear();
  // One entry per starting column, named after it; a short list gets "group by" entries.
  p.entries.resize(start_table.columns.size());
  for (std::size_t i = 0; i < start_table.columns.size(); ++i)
    p.entries[i].aggregate_name = start_table.columns[i].name.value_or("");

  VdTable result = start_table;
  auto mark = [&](std::int32_t position) {
    if (position >= 0 && static_cast<std::size_t>(position) < p.entries.size())
      p.entries[static_cast<std::size_t>(position)].aggregation = aggregation_ops::remove;
  };
  for (std::size_t i = 0; i < start_table.columns.size(); ++i) {
    // Copied when its turn comes: a column that an earlier entry used up as an index already reads
    // remove here and makes nothing.
    const AggregateEntry entry = p.entries[i];
    auto source = static_cast<int>(i);
    if (entry.aggregation == aggregation_ops::breakIntoColumns && entry.distrib_col >= 0) {
      const VdTable_column* distrib = columnAt(result, entry.distrib_col);
      if (!distrib || distrib->bin_names.empty()) {
        reportError(fmt::format(
            "Internal error, trying to distribute by column \"{}\".  That column has an "
            "invalid type\nto distribute by.  The .veldrun and .schema files may be "
            "inconsistent.  The resulting table\nwill probably be corrupt.\n",
            distrib ? distrib->name.value_or("") : "(null)"));
        return start_table;
      }
      const VdTable_column distribCopy = *distrib;  // `result` grows below
      for (int a = 0; a < 5; ++a)
        if (entry.rows & kBits[a])
          AddNewDistributedColumn(static_cast<row_aggr>(a), distribCopy, source, result, a == 4);
      mark(entry.distrib_col);
    } else if (entry.aggregation == aggregation_ops::makeArray ||
               entry.aggregation == aggregation_ops::breakIntoColumns) {
      // Breaking into columns without a distributing column ends up here and is treated as making
      // an array.
      for (int a = 0; a < 5; ++a)
        if ((entry.rows & kBits[a]) &&
            !AddNewArrayColumn(static_cast<row_aggr>(a), source, result, a == 4))
          return start_table;
    } else {
      continue;
    }
    mark(entry.index_col);
    mark(entry.index2_col);
  }
  // Drop the starting columns that are removed, made into arrays or broken into columns;
  // everything appended stays.
  std::vector<VdTable_column> kept;
  for (std::size_t c = 0; c < result.columns.size(); ++c) {
    if (c < p.entries.size()) {
      // Read from the entries again, not from the copies taken above, so that the index and
      // distributing columns marked on the way are seen.
      aggregation_ops a = p.entries[c].aggregation;
      if (a == aggregation_ops::remove || a == aggregation_ops::makeArray ||
          a == aggregation_ops::breakIntoColumns)
        continue;
    }
    kept.push_back(std::move(result.columns[c]));
  }
  result.columns = std::move(kept);
  return result;
}

}  // namespace history
