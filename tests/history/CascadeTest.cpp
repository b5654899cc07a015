/*
 * Checks how recorded steps adapt when the table in front of them changes.
 * ApplyOpToNewStartingTable rewrites a step in place for the new schema and gives the table that
 * results, or returns false when nothing useful is left of the step or it clashes with the schema.
 * The history tests then change the source or the list of steps, and check the number of other
 * steps deleted as a result and current_table, the schema after the last step. The remaining tests
 * cover questions about the source and the printed form.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "history/ManipulationHistory.h"

namespace {

using namespace history;
using client::DvTypeCompat;

// The compat pair has to go with the type; a type other than int, string or bin gets the pair used
// for doubles.
VdTable_column col(const char* name, ColumnType type = ColumnType::doubleType) {
  DvTypeCompat compat{0x7, type == ColumnType::intType ? 0 : 2};
  if (type == ColumnType::string) compat = {0x38, 4};
  if (type == ColumnType::bin) compat = {0x109, 8};
  return VdTable_column(name, type, compat);
}

VdTable table(std::vector<VdTable_column> columns) { return VdTable(std::move(columns), "t"); }

std::vector<std::string> namesOf(const VdTable& t) {
  std::vector<std::string> out;
  for (const VdTable_column& c : t.columns) out.push_back(c.name.value_or(""));
  return out;
}

using Names = std::vector<std::string>;

TEST(Reapply, FiltersAndAddedColumnsMustStillParse) {
  VdTable with = table({col("a"), col("b"), col("c")});
  // The step is made on a table without c and with no used columns listed, so both the parse and
  // the list must come from the new table.
  table_op select = table_op::select(table({col("b")}), "c > 1 && b < 2", {});
  VdTable result;
  ASSERT_TRUE(select.ApplyOpToNewStartingTable(with, result));
  EXPECT_EQ(select.get<SelectParams>()->used_columns.size(), 2U);
  // Used columns are listed in the order the expression names them, c before b, and not in table
  // order.
  EXPECT_EQ(select.get<SelectParams>()->used_columns[0], "c");
  EXPECT_EQ(select.start_table, with);
  // Neither c nor b exists here, so the expression no longer parses.
  EXPECT_FALSE(select.ApplyOpToNewStartingTable(table({col("a")}), result));

  // The expression a + 1 is fine, but the table already has a column b, and a new column may not
  // take a name in use.
  table_op add = table_op::addColumn(with, "b", "a + 1", ColumnType::doubleType, {});
  EXPECT_FALSE(add.ApplyOpToNewStartingTable(with, result));
}

TEST(Reapply, ColumnListsFollowTheNewSchema) {
  VdTable result;
  table_op remove = table_op::removeColumns(table({}), {"a", "b", "c"});
  ASSERT_TRUE(remove.ApplyOpToNewStartingTable(table({col("c"), col("x"), col("a")}), result));
  // Names the new table lacks are dropped and the rest take its column order: a, b, c against (c,
  // x, a) becomes c, a.
  EXPECT_EQ(remove.get<RemoveParams>()->remove_names,
            (std::vector<RemovedColumn>{{"c", 0}, {"a", 0}}));
  // With none of its columns left to remove, the step would do nothing and is refused.
  EXPECT_FALSE(remove.ApplyOpToNewStartingTable(table({col("x")}), result));

  BinningDescript p;
  p.method = 2;
  p.old_col_name = "p";
  p.new_col_name = "p_bin";
  p.custom_thresholds = "1";
  // q has no binning method: it is passed through, but it still has an entry of its own in the
  // list.
  BinningDescript q;
  q.old_col_name = "q";
  table_op bin = table_op::bin(table({}), {p, q});
  ASSERT_TRUE(bin.ApplyOpToNewStartingTable(
      table({col("q", ColumnType::intType), col("p", ColumnType::intType),
             col("s", ColumnType::string)}),
      result));
  const std::vector<BinningDescript>& bins = bin.get<BinParams>()->bins;
  // The entries are rebuilt in the order of the new table, q before p, and the string column s
  // gets none. In the result p is replaced by p_bin, which goes to the end.
  ASSERT_EQ(bins.size(), 2U);
  EXPECT_EQ(bins[0].method, 0);
  EXPECT_EQ(bins[1].old_col_name, "p");
  EXPECT_EQ(namesOf(result), (Names{"q", "s", "p_bin"}));
  // The only column to bin has become a string, which leaves no binning to do.
  EXPECT_FALSE(bin.ApplyOpToNewStartingTable(table({col("p", ColumnType::string)}), result));
}

TEST(Reapply, AggregationsLoseIndexesThatAreNoLongerBinned) {
  VdTable start = table({col("m"), col("k", ColumnType::bin)});
  // k has two named bins, which lets it serve as the index of an array made from m.
  start.columns.at_mut(1).set_bin_names({{"x", "y"}});
  table_op op =
      table_op::aggregate(start, {{aggregation_ops::makeArray, 1, 1, -1, -1, ""}, {}}, false);
  VdTable result;
  // The new table swaps the columns and has k as a plain double, so the entries must change places
  // and the array loses its index.
  ASSERT_TRUE(op.ApplyOpToNewStartingTable(table({col("k"), col("m")}), result));
  const std::vector<AggregateEntry>& entries = op.get<AggregateParams>()->entries;
  EXPECT_EQ(entries[1].aggregation, aggregation_ops::makeArray);
  // Without an index the aggregation itself stays, but it gives a single value per group, and the
  // column is named sum_m.
  EXPECT_EQ(entries[1].index_col, -1);
  EXPECT_EQ(namesOf(result), (Names{"k", "sum_m"}));
  // m was the only column being aggregated, so nothing is left for the step to do.
  EXPECT_FALSE(op.ApplyOpToNewStartingTable(table({col("k")}), result));
}

TEST(Reapply, TypeChangesFollowTheNewSchema) {
  VdTable start = table({col("x", ColumnType::intType), col("y", ColumnType::intType)});
  // The only effect of this step is renaming x to z; y keeps both its name and its type.
  table_op op =
      table_op::changeTypes(start, {{"x", "z", ColumnType::intType, ColumnType::intType, 0},
                                    {"y", "y", ColumnType::intType, ColumnType::intType, 0}});
  VdTable result;
  // Once x is gone, so is the rename, and a step that changes nothing is refused.
  EXPECT_FALSE(op.ApplyOpToNewStartingTable(table({col("y")}), result));

  // Retyping y gives the step an effect that does not depend on x.
  op.get<ChangeTypesParams>()->changes[1].new_type = ColumnType::floatType;
  op.get<ChangeTypesParams>()->changes[1].new_data_type = 1;
  // y is still retyped; w was never touched and arrives as a double from upstream.
  ASSERT_TRUE(
      op.ApplyOpToNewStartingTable(table({col("w"), col("y", ColumnType::intType)}), result));
  const std::vector<TypeChange>& changes = op.get<ChangeTypesParams>()->changes;
  // There is one entry per column of the new table: x's is dropped, and w gets one that keeps its
  // name and type.
  ASSERT_EQ(changes.size(), 2U);
  EXPECT_EQ(changes[0].old_name, "w");
  EXPECT_EQ(changes[0].new_type, ColumnType::doubleType);
  EXPECT_EQ(changes[1].new_type, ColumnType::floatType);
  EXPECT_EQ(result.columns[0].type, ColumnType::doubleType);
  EXPECT_EQ(result.columns[1].type, ColumnType::floatType);

  // A step that retyped int to double no longer casts back a column made double upstream.
  table_op keepsX =
      table_op::changeTypes(start, {{"x", "x", ColumnType::intType, ColumnType::intType, 0},
                                    {"y", "y", ColumnType::intType, ColumnType::doubleType, 2}});
  ASSERT_TRUE(
      keepsX.ApplyOpToNewStartingTable(table({col("x"), col("y", ColumnType::intType)}), result));
  // x's entry goes from int to int, which counts as no retyping, so the double from upstream
  // passes through.
  EXPECT_EQ(result.columns[0].type, ColumnType::doubleType);
}

TEST(Reapply, ClassifiersAreCheckedOnlyWithAServer) {
  VdTable start = table({col("a")});
  table_op op = table_op::applyClassifier(start, "p", "tree", std::nullopt);
  VdTable result;
  // Without a lookup for the classifier's inputs, missing columns cannot be noticed and the step
  // is accepted.
  EXPECT_TRUE(op.ApplyOpToNewStartingTable(start, result));
  // Stands for the server's answer: whatever the classifier's name, it needs a and b.
  auto inputs = [](const std::string&) -> std::optional<VdTable> {
    return table({col("a"), col("b")});
  };
  EXPECT_FALSE(op.ApplyOpToNewStartingTable(start, result, inputs));
  // Inputs are matched by name, so the order of the columns does not matter.
  EXPECT_TRUE(op.ApplyOpToNewStartingTable(table({col("b"), col("a")}), result, inputs));
  // The output column p must be new to the table; this is checked even without a lookup.
  EXPECT_FALSE(op.ApplyOpToNewStartingTable(table({col("p")}), result));
}

client::VdTableInfo fileSource(VdTable schema, const char* name) {
  client::VdTableInfo info(client::TableType::clientFile, std::move(schema), std::string(name));
  info.data_file_name = "d.data";
  return info;
}

TEST(History, CascadeDeletesOnlyWhatNoLongerFits) {
  VdTable source = table({col("a"), col("b"), col("c")});
  manipulation_history h;
  client::VdTableInfo info = fileSource(source, "s.schema");
  EXPECT_EQ(h.set_data_source(&info, {}, false), 0);
  EXPECT_EQ(h.current_table, source);
  // Each step is made on h.current_table, so the add before it must already have brought that
  // schema up to date.
  h.add_op_to_history(table_op::select(h.current_table, "a > 0", {}));
  h.add_op_to_history(table_op::removeColumns(h.current_table, {"b"}));
  h.add_op_to_history(table_op::removeColumns(h.current_table, {"c"}));
  EXPECT_EQ(namesOf(h.current_table), Names{"a"});

  client::VdTableInfo changed = fileSource(table({col("a"), col("c")}), "s.schema");
  // Without b in the source, the removal of b has nothing to do and is deleted, which is the 1
  // returned. The filter on a and the removal of c still fit.
  EXPECT_EQ(h.set_data_source(&changed, {}, true), 1);
  ASSERT_EQ(h.ops.size(), 2U);
  // A filter changes no columns, so the step after it starts on the same schema as the source.
  EXPECT_EQ(h.ops[1].start_table, *changed.schema);
  EXPECT_EQ(namesOf(h.current_table), Names{"a"});

  manipulation_history copy = h;
  EXPECT_EQ(copy, h);
  // current_table follows from the source and the steps, so equality leaves it out; the source
  // itself does count.
  copy.current_table = {};
  EXPECT_EQ(copy, h);
  copy.source.reset();
  EXPECT_FALSE(copy == h);

  // The result counts further steps lost to the change, not the erased one, so it is 0 here.
  EXPECT_EQ(h.erase_single_op(0), 0);
  EXPECT_EQ(h.ops.size(), 1U);
  EXPECT_EQ(h.erase_single_op(0), 0);
  EXPECT_TRUE(h.ops.empty());
  EXPECT_EQ(h.current_table, *changed.schema);

  // A null source is allowed and leaves an empty schema.
  EXPECT_EQ(h.set_data_source(nullptr, {}, true), 0);
  EXPECT_TRUE(h.current_table.columns.empty());
}

TEST(History, InsertReplaceAndTruncate) {
  VdTable source = table({col("a"), col("b")});
  manipulation_history h;
  client::VdTableInfo info = fileSource(source, "s.schema");
  (void)h.set_data_source(&info, {}, false);
  h.add_op_to_history(table_op::select(source, "b > 0", {}));
  h.add_op_to_history(table_op::sample(source, true, 10, 1));
  // Removing b in front of the filter on b deletes the filter; the sample stays.
  EXPECT_EQ(h.add_op_in_history(table_op::removeColumns(source, {"b"}), 0), 1);
  ASSERT_EQ(h.ops.size(), 2U);
  EXPECT_EQ(h.ops[1].kind(), op_kind::SAMPLE_OP);
  EXPECT_EQ(namesOf(h.current_table), Names{"a"});

  // The replacement is made on the source schema, which is what stands in front of index 0. The
  // sample names no columns and survives.
  EXPECT_EQ(h.replace_op(table_op::removeColumns(source, {"a"}), 0), 0);
  EXPECT_EQ(namesOf(h.current_table), Names{"b"});
  // The number counts the source as well: 3 still covers both steps, while 1 leaves only the
  // source.
  h.erase_history_after(3);
  EXPECT_EQ(h.ops.size(), 2U);
  h.erase_history_after(1);
  EXPECT_TRUE(h.ops.empty());
  EXPECT_EQ(h.current_table, source);
}

TEST(History, SourceQueries) {
  manipulation_history h;
  EXPECT_FALSE(h.data_source_file());
  client::VdTableInfo info = fileSource({}, "dir/x.schema");
  (void)h.set_data_source(&info, {}, false);
  EXPECT_EQ(h.get_source_file_prefix(), "dir/x");
  EXPECT_EQ(*h.get_source_file_data_name(), "d.data");
  // A name that is nothing but the extension is kept whole instead of being cut down to an empty
  // prefix.
  info.source_text = ".schema";
  (void)h.set_data_source(&info, {}, false);
  EXPECT_EQ(h.get_source_file_prefix(), ".schema");
  // A temporary server file does not count as a source file, so it has no prefix either.
  info.table_type = client::TableType::tempServerFile;
  (void)h.set_data_source(&info, {}, false);
  EXPECT_FALSE(h.data_source_file());
  EXPECT_EQ(h.get_source_file_prefix(), std::nullopt);
  info.table_type = client::TableType::sqlQuery;
  info.source_text = "select 1";
  (void)h.set_data_source(&info, {}, false);
  EXPECT_EQ(*h.get_source_SQL(), "select 1");
  EXPECT_TRUE(h.data_source_db());
}

TEST(Print, StepsAndHistory) {
  VdTable start = table({col("a"), col("k", ColumnType::bin)});
  start.name.reset();
  BinningDescript automatic;
  automatic.method = 1;
  // Zero bins means that the number is chosen automatically, and it is printed as "auto".
  automatic.num_bins = 0;
  automatic.old_col_name = "a";
  BinningDescript even;
  even.method = 3;
  even.range_start = "0";
  even.range_end = "9";
  even.bin_size = "3";
  table_op bin = table_op::bin(start, {automatic, even});
  std::ostringstream out;
  bin.print(out);
  std::string text = out.str();
  // The search leaves open what is printed before " of kind:". Missing names, of the table or of a
  // column, show as <null>.
  EXPECT_NE(text.find(" of kind: BIN_COLS_OP\n  Starting table: <null>\n    a double\n    k bin\n\n"
                      "    bin a to <null> using auto # of bin(s), approach: automatic\n"
                      "    bin <null> to <null> using evenly spaced thresholds from: <0> to <9> by "
                      "<3> \n\n"),
            std::string::npos)
      << text;

  std::ostringstream renamed;
  // A rename prints an empty kind and no details after the starting table.
  table_op::rename("a", "b", table({})).print(renamed);
  EXPECT_TRUE(renamed.str().ends_with(" of kind: \n  Starting table: t\n\n\n")) << renamed.str();

  std::ostringstream removal;
  table_op::removeColumns(start, {"a", "k"}).print(removal);
  EXPECT_TRUE(removal.str().ends_with("    removing: a, k, \n"));

  manipulation_history h;
  std::ostringstream empty;
  h.print(empty);
  EXPECT_EQ(empty.str(), "Data source:\nTransforms:\n");
}

}  // namespace
