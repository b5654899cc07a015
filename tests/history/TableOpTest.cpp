/*
 * Checks how table_op stores its parameters, compares and copies. Small tables of double columns
 * go through the factories, and the tests then look at kind(), at the typed params from get, or at
 * equality between two ops. Equality is covered by a table of pairs, each with its expected
 * answer, so a new rule needs just one more row there.
 */
#include <gtest/gtest.h>

#include "history/TableOp.h"

namespace {

using namespace history;

VdTable table(std::initializer_list<const char*> names) {
  VdTable t;
  t.name = "t";
  for (const char* n : names)
    t.columns.emplace_back(n, ColumnType::doubleType, client::DvTypeCompat{0x7, 2});
  return t;
}

StringList names(std::initializer_list<const char*> list) {
  StringList out;
  for (const char* n : list) out.Append(n);
  return out;
}

// A repeated name is dropped and the first occurrence keeps its place: a, b, a becomes a, b. Names
// to remove are all kept instead, even b and c, which the table lacks.
TEST(TableOp, UsedColumnsHoldEachNameOnceInFirstOrder) {
  table_op op = table_op::select(table({"a", "b"}), "a > b", names({"a", "b", "a"}));
  EXPECT_EQ(op.get<SelectParams>()->used_columns, names({"a", "b"}));
  EXPECT_EQ(op.kind(), op_kind::SELECT_OP);
  table_op removed = table_op::removeColumns(table({"a"}), {"a", "b", "c"});
  EXPECT_EQ(removed.get<RemoveParams>()->remove_names.size(), 3U);
  EXPECT_EQ(removed.get<RemoveParams>()->remove_names[2].source_omitted, 0);
}

// Bins by a typed threshold list; delete_original and the labels stay at their defaults for the
// tests to vary.
BinningDescript byThresholds(const char* column, const char* thresholds) {
  BinningDescript b;
  b.method = 2;
  b.old_col_name = column;
  b.new_col_name = std::string(column) + "_bin";
  b.custom_thresholds = thresholds;
  return b;
}

// Bins by an even range of dates, where the unit gives the step of 3 its meaning; two results with
// different units therefore must not be equal.
BinningDescript evenly(std::int32_t unit) {
  BinningDescript b;
  b.method = 3;
  b.old_col_name = "a";
  b.new_col_name = "a_bin";
  b.range_start = "2000-01-01";
  b.range_end = "2001-01-01";
  b.bin_size = "3";
  b.date_unit = unit;
  return b;
}

TEST(TableOp, Equality) {
  const VdTable t = table({"a", "b"});
  BinningDescript keep = byThresholds("a", "1,2");
  keep.delete_original = 0;
  // Differs from the plain threshold binning in its labels alone, which equality ignores.
  BinningDescript otherLabels = byThresholds("a", "1,2");
  otherLabels.bin_labels = {"x"};
  struct Case {
    table_op a, b;
    bool equal;
  };
  AggregateEntry entry{aggregation_ops::sum, 0, -1, -1, -1, "a"};
  // Blanks outside quotes do not count in an expression, so "a > 1 and b < 2" equals "a>1and b<2",
  // and an escaped quote does not end a constant. Classifier names are compared as written: "tree
  // " is not "tree". Used columns and the starting table count too, but the last argument of
  // sample does not.
  const Case cases[] = {
      {table_op::select(t, "a > 1 and\n\tb < 2", {}), table_op::select(t, "a>1and b<2", {}), true},
      // Blanks inside a quoted constant or a back-quoted name are part of it.
      {table_op::select(t, "a == \"x y\"", {}), table_op::select(t, "a == \"xy\"", {}), false},
      {table_op::select(t, "`a b` > 1", {}), table_op::select(t, "`ab` > 1", {}), false},
      {table_op::select(t, "a == \"x\\\" y\"", {}), table_op::select(t, "a==\"x\\\" y\"", {}),
       true},
      {table_op::select(t, "a > 1", names({"a"})), table_op::select(t, "a > 1", {}), false},
      {table_op::select(t, "a > 1", {}), table_op::select(table({"a"}), "a > 1", {}), false},
      {table_op::applyClassifier(t, "p", "tree", std::nullopt),
       table_op::applyClassifier(t, "p", "tree ", std::nullopt), false},
      {table_op::applyClassifier(t, "p", "tree", "yes"),
       table_op::applyClassifier(t, "p", "tree", "yes"), true},
      {table_op::sample(t, true, 10, 1), table_op::sample(t, true, 10, 2), true},
      {table_op::sample(t, true, 10, 1), table_op::sample(t, false, 10, 1), false},
      {table_op::aggregate(t, {entry}, false), table_op::aggregate(t, {entry}, true), false},
      {table_op::aggregate(t, {entry}, true), table_op::aggregate(t, {entry}, true), true},
      {table_op::rename("a", "b", t), table_op::rename("a", "c", t), false},
      {table_op::rename("a", "b", t), table_op::removeColumns(t, {"a"}), false},
      {table_op::removeColumns(t, {"a", "b"}), table_op::removeColumns(t, {"a", "b"}), true},
      // A binning of another column, into another name, keeping the source or by another
      // unit makes another schema, though its thresholds are the same.
      {table_op::bin(t, {byThresholds("a", "1,2")}), table_op::bin(t, {byThresholds("a", "1,2")}),
       true},
      {table_op::bin(t, {byThresholds("a", "1,2")}), table_op::bin(t, {otherLabels}), true},
      {table_op::bin(t, {byThresholds("a", "1,2")}), table_op::bin(t, {byThresholds("b", "1,2")}),
       false},
      {table_op::bin(t, {byThresholds("a", "1,2")}), table_op::bin(t, {keep}), false},
      {table_op::bin(t, {evenly(3)}), table_op::bin(t, {evenly(4)}), false},
      {table_op::bin(t, {evenly(3)}), table_op::bin(t, {evenly(3)}), true},
  };
  // Every pair is compared on the same source line, so the index is printed to tell which one
  // failed.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
}

TEST(TableOp, CopiesAreEqualAndAssignmentLeavesNoTrace) {
  const VdTable t = table({"a", "b"});
  // Only a is given an entry, though the table has two columns. The params end up with one for b
  // as well, which the copy must carry along.
  table_op agg = table_op::aggregate(t, {{aggregation_ops::sum, 0, -1, -1, -1, "a"}}, true);
  (void)agg.GetResultingTable();
  table_op copy = agg;
  EXPECT_EQ(copy, agg);
  EXPECT_EQ(copy.get<AggregateParams>()->entries[1].aggregate_name, "b");
  // Assigning an op of another kind replaces the params entirely: asking for the old kind's params
  // gives a null pointer, so callers must check the result of get before using it.
  copy = table_op::select(t, "a > 1", {});
  EXPECT_EQ(copy.get<AggregateParams>(), nullptr);
  EXPECT_EQ(copy.kind(), op_kind::SELECT_OP);
}

}  // namespace
