/*
 * Checks the schema that a table operation predicts, working from column lists alone. Each test
 * builds a small VdTable, hands it to a table_op factory and compares what GetResultingTable()
 * returns with the expected names, types, compat values and descriptions. Some tests then read the
 * op's own params through get, because labels, entry names and the list of made columns are found
 * there after the call. The last test puts its own Frontend in place to catch the errors raised
 * for aggregations that cannot be carried out.
 */
#include <gtest/gtest.h>

#include "base/Messages.h"
#include "history/TableOp.h"

namespace {

using namespace history;
using client::DvTypeCompat;

// The defaults give a plain double column, so a test spells out a type and compat only where the
// result depends on them.
VdTable_column col(const char* name, ColumnType type = ColumnType::doubleType,
                   DvTypeCompat compat = {0x7, 2}) {
  return VdTable_column(name, type, compat);
}

// The braces wrap the values in an outer list, since bin_names is a list of name lists; this
// column holds just one.
VdTable_column binCol(const char* name, std::vector<std::string> values) {
  VdTable_column c(name, ColumnType::bin, {0x109, 8});
  c.set_bin_names({std::move(values)});
  return c;
}

// A column's name is optional, so a missing one shows up as "(none)" in a failure instead of
// throwing.
std::vector<std::string> namesOf(const VdTable& t) {
  std::vector<std::string> out;
  for (const VdTable_column& c : t.columns) out.push_back(c.name.value_or("(none)"));
  return out;
}

using Names = std::vector<std::string>;

TEST(ResultingTable, RowStepsRemoveAddAndScore) {
  VdTable t({col("a"), col("b"), col("a")}, "t");
  EXPECT_EQ(table_op::select(t, "a > 1", {}).GetResultingTable(), t);
  EXPECT_EQ(table_op::rename("a", "z", t).GetResultingTable(), t);
  // Each listed name takes out one column, the first that still matches. From a, b, a the list {a,
  // x} leaves b, a, with the unknown x ignored, while {a, a} takes out both.
  EXPECT_EQ(namesOf(table_op::removeColumns(t, {"a", "x"}).GetResultingTable()), (Names{"b", "a"}));
  EXPECT_EQ(namesOf(table_op::removeColumns(t, {"a", "a"}).GetResultingTable()), Names{"b"});

  VdTable added =
      table_op::addColumn(t, "b", "a+1", ColumnType::unsupported, {}).GetResultingTable();
  // A new column goes at the end even when its name is taken, so b appears twice.
  EXPECT_EQ(namesOf(added), (Names{"a", "b", "a", "b"}));
  EXPECT_EQ(added.columns.back().compat.mask, 0x2000U);
  EXPECT_EQ(added.columns.back().compat.dv_type, 13);

  // Without a class to score for, the new column holds a string; naming one, "yes", makes it a
  // double.
  VdTable scored = table_op::applyClassifier(t, "p", "c", std::nullopt).GetResultingTable();
  EXPECT_EQ(scored.columns.back().type, ColumnType::string);
  EXPECT_EQ(scored.columns.back().compat.mask, 0x38U);
  scored = table_op::applyClassifier(t, "p", "c", "yes").GetResultingTable();
  EXPECT_EQ(scored.columns.back().type, ColumnType::doubleType);
}

TEST(ResultingTable, BinningAppendsAndDescribes) {
  VdTable t({col("age"), col("x")}, "t");
  BinningDescript by;
  by.method = 2;
  by.old_col_name = "age";
  by.new_col_name = "age_bin";
  by.custom_thresholds = "10,20";
  // Bins the same source column as the descriptor it copies, but by an even range. Clearing
  // delete_original here does not save age, because the other descriptor still removes it.
  BinningDescript range = by;
  range.method = 3;
  range.delete_original = 0;
  range.new_col_name = "age_r";
  range.range_start = "0";
  range.range_end = "6";
  range.bin_size = "3";
  range.date_unit = 0;
  // A default descriptor adds no column, yet it keeps its place in the params, which is why the
  // threshold binning is found at bins[2] below.
  BinningDescript none;
  table_op op = table_op::bin(t, {none, range, by});
  VdTable result = op.GetResultingTable();
  EXPECT_EQ(namesOf(result), (Names{"x", "age_r", "age_bin"}));
  const VdTable_column& binned = result.columns[2];
  // Two thresholds make three bins: below 10, 10 to 20, and 20 upwards.
  EXPECT_EQ(binned.bin_names, (std::vector<Names>{{"- 10", "10-20", "20+"}}));
  EXPECT_EQ(binned.description, " of \"age\" by: 10,20");
  EXPECT_EQ(result.columns[1].description, " of \"age\", from 0 to 6 by 3");
  // The descriptor was given no labels; the op's params hold the three that belong to its bins.
  EXPECT_EQ(op.get<BinParams>()->bins[2].bin_labels.size(), 3U);

  // With a date unit the step is followed directly by the unit's name, without a space. The long
  // auto_thresholds must not push this ending out, as an even range is described by its start, end
  // and step.
  BinningDescript months = range;
  months.date_unit = 3;
  months.range_start = "1/1/2000 0:0:0";
  months.range_end = "2/1/2000 0:0:0";
  months.bin_size = "1";
  months.auto_thresholds = std::string(9000, '1');
  EXPECT_TRUE(table_op::bin(t, {months})
                  .GetResultingTable()
                  .columns.back()
                  .description->ends_with("by 1months"));
  // Here the 9000 characters of thresholds do go into the description, which is cut to 8100
  // characters in total, prefix included.
  BinningDescript huge = by;
  huge.method = 1;
  huge.auto_thresholds = std::string(9000, '1');
  EXPECT_EQ(table_op::bin(t, {huge}).GetResultingTable().columns.back().description->size(), 8100U);
}

TEST(ResultingTable, RetypedColumnsKeepTheirArrayShape) {
  // The column starts with an array dimension, an index name, a null key and a description, so the
  // checks can tell what a type change carries over (the first three) from what it replaces (the
  // description).
  VdTable_column arr("v", ColumnType::intType, {0x7, 0}, {3});
  arr.set_index_names({"k"});
  arr.has_null_key = 1;
  arr.description = "old";
  VdTable t({arr, col("w")}, "t");
  // Each entry gives the old name, new name, old type, new type and the dv_type to store. The
  // entry for w changes nothing, so its column must come out equal to the original.
  table_op op =
      table_op::changeTypes(t, {{"v", "v2", ColumnType::intType, ColumnType::doubleType, 2},
                                {"w", "w", ColumnType::doubleType, ColumnType::doubleType, 2}});
  VdTable result = op.GetResultingTable();
  const VdTable_column& v = result.columns[0];
  EXPECT_EQ(v.name, "v2");
  EXPECT_EQ(v.type, ColumnType::doubleType);
  EXPECT_EQ(v.has_null_key, 1);
  EXPECT_EQ(v.dims, std::vector<std::int32_t>{3});
  EXPECT_EQ(v.index_names, Names{"k"});
  EXPECT_EQ(v.compat.dv_type, 2);
  EXPECT_EQ(v.description, ", changed from name \"v\" type int");
  EXPECT_EQ(result.columns[1], t.columns[1]);
  // With the type left alone, the description mentions only the old name.
  op = table_op::changeTypes(t, {{"v", "v3", ColumnType::intType, ColumnType::intType, 0}});
  EXPECT_EQ(op.GetResultingTable().columns[0].description, ", changed from name \"v\"");
}

// Collects error texts while it is in scope. It registers itself on construction and puts the
// previous frontend back on destruction, so nested instances must end in reverse order.
struct Shown : ConsoleFrontend {
  std::vector<std::string> errors;
  Frontend* previous;
  Shown() : previous(setFrontend(this)) {}
  ~Shown() override { setFrontend(previous); }
  void showError(const std::string& text) override { errors.push_back(text); }
};

// Entries are matched to table columns by position. The numbers index, index2 and distrib are
// column positions, with -1 for none, and rows is a bit set: in these tests 1 gives sum, 2 gives
// avg and 16 gives count.
AggregateEntry entry(aggregation_ops a, row_aggregations rows = 0, int index = -1, int index2 = -1,
                     int distrib = -1) {
  return {a, rows, index, index2, distrib, ""};
}

TEST(ResultingTable, BreakIntoColumnsByADistributingColumn) {
  VdTable t({col("store", ColumnType::string, {0x38, 4}), col("sales"),
             binCol("region", {"East", "West"})},
            "t");
  // Sales is spread over column 2, region. Two aggregates times two bins make four columns, all
  // the sums before the counts.
  table_op op = table_op::aggregate(
      t,
      {entry(aggregation_ops::groupBy), entry(aggregation_ops::breakIntoColumns, 1 | 16, -1, -1, 2),
       entry(aggregation_ops::groupBy)},
      false);
  VdTable result = op.GetResultingTable();
  EXPECT_EQ(namesOf(result), (Names{"store", "sum_sales[region]=East", "sum_sales[region]=West",
                                    "count_sales[region]=East", "count_sales[region]=West"}));
  EXPECT_EQ(result.columns[1].type, ColumnType::doubleType);
  EXPECT_EQ(result.columns[3].type, ColumnType::intType);
  EXPECT_EQ(result.columns[1].description, ", distributed by \"region\"");
  const AggregateParams& p = *op.get<AggregateParams>();
  // Region was asked for as a group-by, but its values now live in the new column names, so its
  // entry is turned into a removal.
  EXPECT_EQ(p.entries[2].aggregation, aggregation_ops::remove);
  EXPECT_EQ(p.entries[1].aggregate_name, "sales");
  ASSERT_EQ(p.made.size(), 2U);
  EXPECT_EQ(p.made[1].aggr, row_aggr::count);
  EXPECT_EQ(p.made[1].source, "sales");
  // A second call must rebuild the list of made columns, not append to it.
  std::vector<MadeGroup> first = p.made;
  (void)op.GetResultingTable();
  EXPECT_EQ(op.get<AggregateParams>()->made, first);

  // Changing the params in place affects the next call: a NULL column then comes before those of
  // the bins and is marked with has_null_key.
  op.get<AggregateParams>()->include_nulls = 1;
  result = op.GetResultingTable();
  EXPECT_EQ(result.columns[1].name, "sum_sales[region]=NULL");
  EXPECT_EQ(result.columns[1].has_null_key, 1);
}

TEST(ResultingTable, ArraysOverIndexColumns) {
  VdTable t({col("sales"), binCol("year", {"1", "2", "3"}), binCol("month", Names(12, "m")),
             col("gone"), col("plain")},
            "t");
  // The array over year and month is 3 by 12, after their bin counts, and both index columns leave
  // the table. An entry with no aggregates, as for gone, yields no column, and breaking up plain
  // without a distributing column yields just avg_plain.
  table_op op = table_op::aggregate(
      t,
      {entry(aggregation_ops::makeArray, 1 | 16, 1, 2), entry(aggregation_ops::groupBy),
       entry(aggregation_ops::groupBy), entry(aggregation_ops::makeArray, 0),
       entry(aggregation_ops::breakIntoColumns, 2)},
      false);
  VdTable result = op.GetResultingTable();
  EXPECT_EQ(namesOf(result), (Names{"sum_sales[]", "count_sales[]", "avg_plain"}));
  const VdTable_column& sum = result.columns[0];
  EXPECT_EQ(sum.dims, (std::vector<std::int32_t>{3, 12}));
  EXPECT_EQ(sum.index_names, (Names{"year_k", "month_k"}));
  EXPECT_EQ(sum.description, "[year_k][month_k]");
  EXPECT_EQ(sum.compat.mask, 0U);
  EXPECT_EQ(result.columns[1].compat.mask, 0x1U);
  EXPECT_EQ(result.columns[2].description, "");
  EXPECT_TRUE(result.columns[2].dims.empty());
}

TEST(ResultingTable, InvalidAggregationsGiveTheStartingSchema) {
  Shown shown;
  VdTable t({col("sales"), col("region")}, "t");
  // Region has no bins, so it can neither distribute (first case) nor index an array (third).
  // Position 7 lies beyond the two columns, so the second message has "(null)" for a name.
  for (AggregateEntry bad : {entry(aggregation_ops::breakIntoColumns, 1, -1, -1, 1),
                             entry(aggregation_ops::breakIntoColumns, 1, -1, -1, 7),
                             entry(aggregation_ops::makeArray, 1, 1)}) {
    table_op op = table_op::aggregate(t, {bad, entry(aggregation_ops::groupBy)}, false);
    EXPECT_EQ(op.GetResultingTable(), t);
    EXPECT_EQ(op.get<AggregateParams>()->entries.size(), 2U);
  }
  // One error per bad aggregation; the assertion stops the test before the indexed reads below if
  // any is missing.
  ASSERT_EQ(shown.errors.size(), 3U);
  EXPECT_NE(shown.errors[1].find("\"(null)\""), std::string::npos);
  EXPECT_NE(shown.errors[2].find("make array from column \"sales\""), std::string::npos);
}

}  // namespace
