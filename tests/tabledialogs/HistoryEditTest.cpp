// The history editor without widgets: the graph's texts and the commands on the working copy.

#include <gtest/gtest.h>

#include "LogicFixture.h"
#include "base/Messages.h"
#include "tabledialogs/HistoryEditLogic.h"

namespace {

using namespace tabledialogs_test;
using history::table_op;
using tabledialogs::HistoryEditor;
using tabledialogs::historyOpText;
using tabledialogs::historyTableText;

// Collects warnings in place of showing them. The constructor installs the object as the frontend
// and the destructor puts the previous one back, so a test declares it ahead of the calls whose
// warnings it wants to see.
class Warnings : public ConsoleFrontend {
 public:
  Warnings() { previous_ = setFrontend(this); }
  ~Warnings() override { setFrontend(previous_); }
  std::vector<std::string> shown;
  void showWarning(const std::string& text) override { shown.push_back(text); }

 private:
  Frontend* previous_ = nullptr;
};

// The list of columns an expression uses, as the operations take it beside the expression's text.
StringList used(std::initializer_list<const char*> names) {
  StringList list;
  for (const char* n : names) list.Append(n);
  return list;
}

// `price` gets no type here and so takes col()'s default, double.
VdTable shop() {
  return table(
      {col("region", ColumnType::dataString), col("units", ColumnType::intType), col("price")});
}

/// The shop table with a sample, a new column `total` and a filter on `units`.
history::manipulation_history threeOperations() {
  history::manipulation_history h;
  client::VdTableInfo info(client::TableType::clientFile, shop(), "shop.schema");
  (void)h.set_data_source(&info, {}, false);
  // Appends an operation and moves the current table on to its result. The calls below build each
  // operation from h.current_table, so the table must advance before the next one is built;
  // otherwise the filter would start from a table without `total`.
  auto add = [&h](table_op op) {
    (void)op.GetResultingTable();
    h.add_op_to_history(op);
    h.current_table = h.ops.back().GetResultingTable();
  };
  // 50 is a percentage because the flag before it is false; 7 is the seed. The graph shows this as
  // "Sample to %50".
  add(table_op::sample(h.current_table, false, 50, 7));
  add(table_op::addColumn(h.current_table, "total", "units * price", ColumnType::doubleType,
                          used({"units", "price"})));
  add(table_op::select(h.current_table, "units > 1", used({"units"})));
  return h;
}

TEST(HistoryGraph, OneChainOfTablesAndNumberedOperations) {
  HistoryEditor editor(threeOperations());
  const std::vector<tabledialogs::HistoryNode> nodes = editor.nodes();
  // Each operation stands between two tables, so n operations give 2n + 1 nodes: 3 give 7.
  ASSERT_EQ(nodes.size(), 7u);
  const char* names[] = {"Table", "Op", "Table", "Op", "Table", "Op", "Table"};
  // Even nodes are tables and odd ones operations, each hanging from the node before it. The first
  // has parent -1, which marks the root.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(nodes[static_cast<std::size_t>(i)].name, names[i]) << i;
    EXPECT_EQ(nodes[static_cast<std::size_t>(i)].parent, i - 1) << i;
  }
  EXPECT_EQ(nodes[0].label,
            "Table: t\n------------\nregion - dataString\nunits - int\nprice - double");
  EXPECT_EQ(nodes[1].label, "Op 1 - Sample to %50\nusing random seed: 7");
  EXPECT_EQ(nodes[3].label, "Op 2 - Add column total =\nunits * price");
  // The table node 2k shows the table that operation k starts from, so node 4 belongs to ops[2].
  EXPECT_EQ(nodes[4].label, historyTableText(editor.history().ops[2].start_table));
  EXPECT_EQ(nodes[5].label, "Op 3 - Filter where:\nunits > 1");
  // The last node is the current table. It lists `total` from the second operation, and the filter
  // has left the columns as they were.
  EXPECT_EQ(nodes[6].label,
            "Table: t\n------------\nregion - dataString\nunits - int\nprice - "
            "double\ntotal - double");

  // A history without operations still has one node, its current table.
  history::manipulation_history none;
  none.current_table = VdTable({col("a", ColumnType::bin)}, std::nullopt);
  const std::vector<tabledialogs::HistoryNode> one = HistoryEditor(none).nodes();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].parent, -1);
  EXPECT_EQ(one[0].label, "Table: \n------------\na - bin") << "a table without a name";
}

TEST(HistoryGraph, TheTextOfEachKindOfOperation) {
  const VdTable start = table({col("a"), col("b", ColumnType::intType), col("c")});
  auto bins = [&](std::vector<history::BinningDescript> list) {
    return table_op::bin(start, std::move(list));
  };
  // The variants below are copies of this one, so each differs only in the fields set after the
  // copy.
  history::BinningDescript automatic;
  automatic.old_col_name = "a";
  automatic.new_col_name = "a_bin";
  automatic.method = 1;
  automatic.num_bins = 5;
  history::BinningDescript chosen = automatic, thresholds = automatic, spaced = automatic,
                           none = automatic, unnamed = automatic;
  // Zero bins reads "auto # of bin(s)", where 5 reads "5bin(s)"; disc_type 2 is worded "uniform
  // weight".
  chosen.num_bins = 0;
  chosen.disc_type = 2;
  thresholds.method = 2;
  thresholds.custom_thresholds = "1, 2";
  // Method 3 is worded from the range and the bin size, and date_unit 4 adds "days". The inherited
  // num_bins of 5 does not show.
  spaced.method = 3;
  spaced.range_start = "0";
  spaced.range_end = "9";
  spaced.bin_size = "3";
  spaced.date_unit = 4;
  // Method 0 means the column is not binned, so it adds no line to the text.
  none.method = 0;
  // A missing name is written as "<null>", and a disc_type without a wording leaves the approach
  // blank.
  unnamed.new_col_name.reset();
  unnamed.disc_type = 9;

  std::vector<history::AggregateEntry> entries(3);
  entries[0].aggregation = history::aggregation_ops::groupBy;
  entries[1].aggregation = history::aggregation_ops::makeArray;
  entries[1].rows = 1 | 16;  // sum and count
  // The entry refers to column `a` by its position. As `a` serves as the index, the text lists
  // only `c` under "group by", although entries[0] says groupBy as well.
  entries[1].index_col = 0;
  entries[2].aggregation = history::aggregation_ops::groupBy;
  table_op aggregate = table_op::aggregate(
      table({binCol("a", 2), col("b", ColumnType::intType), col("c")}), entries, true);
  (void)aggregate.GetResultingTable();

  // b broken into one column per value of a (nulls first), summed; c grouped by.
  std::vector<history::AggregateEntry> broken(3);
  broken[0].aggregation = history::aggregation_ops::remove;
  broken[1].aggregation = history::aggregation_ops::breakIntoColumns;
  broken[1].rows = 1;
  // `a` has the labels b0 and b1, and the null value comes on top, so `b` becomes three columns:
  // `sum_b[a]=NULL`, `sum_b[a]=b0` and `sum_b[a]=b1`.
  broken[1].distrib_col = 0;
  broken[2].aggregation = history::aggregation_ops::groupBy;
  table_op distributed = table_op::aggregate(
      table({binCol("a", 2), col("b", ColumnType::intType), col("c")}), broken, true);
  (void)distributed.GetResultingTable();

  // The first change keeps both name and type and so gets no line. The other two show that a new
  // name or a new type alone is enough for one.
  std::vector<history::TypeChange> changes = {
      {"a", "a", ColumnType::doubleType, ColumnType::doubleType, 2},
      {"b", "count", ColumnType::intType, ColumnType::intType, 0},
      {"c", "c", ColumnType::doubleType, ColumnType::string, 4}};

  struct Case {
    table_op op;
    std::string text;
  } cases[] = {
      {table_op::removeColumns(start, {"a", "c"}), "Op 4 - Remove columns:\na\nc"},
      {bins({automatic}),
       "Op 4 - Bin columns:\nbin \"a\" to \"a_bin\", 5bin(s), approach: automatic"},
      {bins({none, chosen, thresholds}),
       "Op 4 - Bin columns:\nbin \"a\" to \"a_bin\", auto # of bin(s), approach: uniform "
       "weight\nbin \"a\" to \"a_bin\", thresholds: 1, 2"},
      {bins({spaced, unnamed}),
       "Op 4 - Bin columns:\nbin \"a\" to \"a_bin\", evenly spaced from: <0> to <9> by <3> "
       "days\nbin \"a\" to \"<null>\", 5bin(s), approach: "},
      {aggregate,
       "Op 4 - Aggregate:\n`sum_b[]` = sum`b` \n`count_b[]` = count`b` \nindex by null `a`\ngroup "
       "by `c`"},
      {distributed,
       "Op 4 - Aggregate:\n`sum_b[a]=NULL`, \n`sum_b[a]=b0`, \n`sum_b[a]=b1` = sum`b` \ncolumns "
       "by null `a`, \n\ngroup by `c`"},
      {table_op::changeTypes(start, changes),
       "Op 4 - Change types/names:\nb (int) --> count (int)\nc (double) --> c (string)"},
      {table_op::applyClassifier(start, "guess", "tree1", std::nullopt),
       "Op 4 - Apply classifier:\ntree1\nto create column: guess"},
      {table_op::sample(start, true, 1000, -1), "Op 4 - Sample to 1000 records"},
      {table_op::sample(start, false, 34, 0), "Op 4 - Sample to %34\nusing random seed: 0"},
      {table_op::rename("a", "z", start), ""},
  };
  // The 4 is only the number printed after "Op". A seed of -1 means none and drops the seed line,
  // while 0 is a seed like any other and is shown. A rename has no text at all.
  for (Case& c : cases) EXPECT_EQ(historyOpText(c.op, 4), c.text);
}

TEST(HistoryGraph, LongExpressionsBreakOnlyAtTheirJoints) {
  // Without a joint even 200 characters stay on one line; a word is never cut.
  const std::string solid(200, 'x');
  EXPECT_EQ(tabledialogs::wrapExpression(solid), solid);
  // Sixty characters, so whatever a case appends begins at the 61st, the first place where a break
  // is seen.
  const std::string first(60, 'a');
  struct Case {
    std::string in, out;
  } cases[] = {
      {first + "b c", first + "b \nc"},  // the 61st character is not a joint: the next is
      {first + " bc", first + " \nbc"},  // a blank as the 61st
      {first + ") c", first + ")\n c"},  // ")" before a blank
      {first + ")c", first + ")c"},      // ")" alone is no joint
      {first + "&(c", first + "&\n(c"},  // "&" before "("
      {first + "|c", first + "|\nc"},    // "|"
      {first + "\n" + first + " c", first + "\n" + first + " \nc"},  // a line break restarts
  };
  for (const Case& c : cases) EXPECT_EQ(tabledialogs::wrapExpression(c.in), c.out) << c.in;
}

TEST(HistoryEditor, SelectionMakesTheCommandsAvailable) {
  HistoryEditor editor(threeOperations());
  EXPECT_EQ(editor.selectedOp(), -1);
  EXPECT_FALSE(editor.selectionLive());
  // Operation k is node 2k + 1, so node 3 selects index 1.
  editor.selectNode(3);  // the second operation
  EXPECT_EQ(editor.selectedOp(), 1);
  EXPECT_TRUE(editor.selectionLive());
  // Deselecting ends the live selection but keeps the index, so selectedOp() alone does not tell
  // whether the commands are available; selectionLive() does.
  editor.deselect();
  EXPECT_FALSE(editor.selectionLive());
  EXPECT_EQ(editor.selectedOp(), 1) << "the index stays";
  // Selecting a table, unlike deselecting, resets the index to -1.
  editor.selectNode(6);  // the current table
  EXPECT_EQ(editor.selectedOp(), -1);
  EXPECT_FALSE(editor.selectionLive());
  EXPECT_EQ(editor.eraseSelected(), 0);
  EXPECT_FALSE(editor.changed()) << "nothing selected, nothing deleted";
  EXPECT_FALSE(editor.applies(true));
}

// The journey's core: a column removal put in front of a filter that uses the column.
TEST(HistoryEditor, InsertingBeforeAnOperationDropsWhatNoLongerFits) {
  Warnings warnings;
  const history::manipulation_history original = threeOperations();
  HistoryEditor editor(original);
  editor.selectNode(5);  // the filter on units
  ASSERT_EQ(editor.selectedOp(), 2);
  EXPECT_EQ(editor.startAt(2), original.ops[2].start_table);
  // before(i) is the history as it stood ahead of operation i: the first i operations, with that
  // operation's start table as the current one.
  EXPECT_EQ(editor.before(2).ops.size(), 2u);
  EXPECT_EQ(editor.before(2).current_table, original.ops[2].start_table);
  // Returns how many later operations were dropped. The removal goes in at index 2 and the filter
  // moves behind it, where `units` is gone, so 1 is dropped and sample, add and remove are left.
  EXPECT_EQ(editor.insert(table_op::removeColumns(editor.startAt(2), {"units"}), 2), 1);
  EXPECT_EQ(warnings.shown, std::vector<std::string>{"Warning, the last change made 1 later "
                                                     "operation(s) invalid.\nThose operations "
                                                     "were removed."});
  ASSERT_EQ(editor.history().ops.size(), 3u);
  EXPECT_EQ(editor.history().ops[2].kind(), history::op_kind::REMOVE_COL_OP);
  // `total` survives although it is computed from `units`, because it is added before the removal.
  EXPECT_EQ(editor.history().current_table.columns.size(), 3u);  // region, price, total
  EXPECT_FALSE(editor.selectionLive()) << "the rebuilt graph has no selection";
  EXPECT_TRUE(editor.changed());
  EXPECT_TRUE(editor.applies(true));
  // The argument says whether the user keeps the edits: with false even a changed history does not
  // apply.
  EXPECT_FALSE(editor.applies(false)) << "discarded";

  // Behind the last operation nothing is dropped and no warning shows.
  warnings.shown.clear();
  // Index 3 equals the number of operations, so this one is appended and nothing follows that
  // could become invalid.
  EXPECT_EQ(editor.insert(table_op::sample(editor.startAt(3), true, 2, 1), 3), 0);
  EXPECT_TRUE(warnings.shown.empty());
  EXPECT_EQ(editor.history().ops.size(), 4u);
}

// A seed is no part of the history's comparison: the editor's own flag keeps the edit.
TEST(HistoryEditor, AnEditOfTheSeedAloneIsAChange) {
  const history::manipulation_history original = threeOperations();
  HistoryEditor editor(original);
  editor.selectNode(1);
  // Only the seed differs from the first operation, 99 for 7; the mode and the 50 percent are the
  // same.
  EXPECT_EQ(editor.replaceSelected(table_op::sample(editor.startAt(0), false, 50, 99)), 0);
  EXPECT_TRUE(editor.history() == original) << "the comparison does not see it";
  // If applies() relied on comparing the histories, this edit would be lost.
  EXPECT_TRUE(editor.applies(true));
  EXPECT_EQ(editor.history().ops[0].get<history::SampleParams>()->seed, 99);
  EXPECT_EQ(editor.history().ops.size(), 3u);
}

// An edit confirmed as its dialog showed it leaves nothing to apply, so the central form keeps
// its position and saved state; a later real change still counts.
TEST(HistoryEditor, AnEditConfirmedUnchangedIsNoChange) {
  const history::manipulation_history original = threeOperations();
  HistoryEditor editor(original);
  editor.selectNode(1);
  // Replacing an operation with an equal one drops nothing and leaves changed() false.
  EXPECT_EQ(editor.replaceSelected(original.ops[0]), 0);
  editor.selectNode(5);
  EXPECT_EQ(editor.replaceSelected(original.ops[2]), 0);
  EXPECT_FALSE(editor.changed());
  EXPECT_FALSE(editor.applies(true));
  editor.selectNode(5);
  // The expression differs now, "units > 2" for "units > 1", which makes it a real change.
  EXPECT_EQ(
      editor.replaceSelected(table_op::select(editor.startAt(2), "units > 2", used({"units"}))), 0);
  EXPECT_TRUE(editor.applies(true));
  editor.selectNode(1);
  EXPECT_EQ(editor.replaceSelected(original.ops[0]), 0);
  // Confirming another operation unchanged must not clear the mark that the edit of the filter has
  // set.
  EXPECT_TRUE(editor.applies(true)) << "an earlier change stays";
}

TEST(HistoryEditor, DeletingAndChangingTheSourceReapplyTheRest) {
  Warnings warnings;
  HistoryEditor editor(threeOperations());
  // Deleting the new column keeps the filter, which does not use it.
  editor.selectNode(3);
  // `total` goes, but the filter reads only `units`, which is still there, so none is dropped and
  // no warning is shown.
  EXPECT_EQ(editor.eraseSelected(), 0);
  ASSERT_EQ(editor.history().ops.size(), 2u);
  EXPECT_EQ(editor.history().ops[1].kind(), history::op_kind::SELECT_OP);
  // A source without `units` leaves the filter nothing to filter on.
  client::VdTableInfo other(client::TableType::clientFile,
                            table({col("region", ColumnType::dataString), col("price")}),
                            "other.schema");
  // Sample and filter are applied again to the new source. The sample needs no particular column
  // and stays; the filter is the 1 dropped.
  EXPECT_EQ(editor.setSource(other), 1);
  // One warning for both steps together, the one from the change of source.
  EXPECT_EQ(warnings.shown.size(), 1u);
  ASSERT_EQ(editor.history().ops.size(), 1u);
  EXPECT_EQ(editor.history().source->source_text, "other.schema");
  // One operation is left, hence 2 * 1 + 1 nodes.
  EXPECT_EQ(editor.nodes().size(), 3u);
}

}  // namespace
