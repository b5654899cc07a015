/*
 * Checks what analyzeHistory works out from a finished history: which source columns nobody needs,
 * appended to the caller's omitted list, and one stage of column entries for the source and for
 * the schema after each step. Test sources are made from bare column names, and build appends the
 * steps one by one, so each starts on the schema its predecessor left. The analysis also writes
 * into the history's own steps, so the checks look at both the returned stages and the ops.
 */
#include <gtest/gtest.h>

#include "history/ManipulationHistory.h"

namespace {

using namespace history;

VdTable table(std::initializer_list<const char*> names) {
  VdTable t;
  for (const char* n : names)
    t.columns.emplace_back(n, ColumnType::doubleType, client::DvTypeCompat{0x7, 2});
  return t;
}

// An entry without a column, or with a nameless one, still gives a string, so positions in the
// result match positions in the stage.
std::vector<std::string> stageNames(const std::vector<history_column_info>& stage) {
  std::vector<std::string> out;
  for (const history_column_info& e : stage)
    out.push_back(e.column && e.column->name ? *e.column->name : "(none)");
  return out;
}

/// A history built step by step on `source`.
manipulation_history build(const VdTable& source, std::vector<table_op> (*steps)(const VdTable&)) {
  manipulation_history h;
  client::VdTableInfo info(client::TableType::dbmsTable, source, std::string("t"));
  (void)h.set_data_source(&info, {}, false);
  for (table_op& op : steps(source)) {
    // The step makers see just the original source, so each step is moved onto the current schema
    // before it is added. The removal of c, for example, is made on (a, b) but has to start on (a,
    // b, c).
    op.start_table = h.current_table;
    h.add_op_to_history(op);
  }
  return h;
}

using Names = std::vector<std::string>;

TEST(Analysis, OnlyColumnsNothingNeededAreLeftOut) {
  struct Case {
    const char* what;
    std::vector<table_op> (*steps)(const VdTable&);
    Names omitted;
  };
  const Case cases[] = {
      {"plain removal",
       [](const VdTable& t) { return std::vector<table_op>{table_op::removeColumns(t, {"a"})}; },
       {"a"}},
      {"a filter used it",
       [](const VdTable& t) {
         // Removing a would normally omit it from the source; listing it as used by the filter is
         // what keeps it.
         StringList used;
         used.Append("a");
         return std::vector<table_op>{table_op::select(t, "a > 1", used),
                                      table_op::removeColumns(t, {"a"})};
       },
       {}},
      {"sampling marks everything",
       [](const VdTable& t) {
         return std::vector<table_op>{table_op::sample(t, true, 5, 1),
                                      table_op::removeColumns(t, {"a"})};
       },
       {}},
      {"a made column is no source column",
       [](const VdTable& t) {
         return std::vector<table_op>{table_op::addColumn(t, "c", "1", ColumnType::intType, {}),
                                      table_op::removeColumns(t, {"c"})};
       },
       {}},
      {"aggregation drops d",
       [](const VdTable& t) {
         // Entries go by column position: a is summed, b removed. As b is already on the list,
         // nothing more may be appended.
         return std::vector<table_op>{
             table_op::aggregate(t,
                                 {{aggregation_ops::sum, 0, -1, -1, -1, ""},
                                  {aggregation_ops::remove, 0, -1, -1, -1, ""}},
                                 false)};
       },
       {"b"}},
  };
  for (const Case& c : cases) {
    manipulation_history h = build(table({"a", "b"}), c.steps);
    StringList omitted;
    omitted.Append("b");  // already listed names are not added again
    (void)h.analyzeHistory(omitted);
    Names got(omitted.begin() + 1, omitted.end());
    Names expected;
    for (const std::string& n : c.omitted)
      if (n != "b") expected.push_back(n);
    EXPECT_EQ(got, expected) << c.what;
  }
}

TEST(Analysis, StagesFollowTheColumns) {
  manipulation_history h = build(table({"a", "b", "x"}), [](const VdTable& t) {
    BinningDescript a, b;
    a.method = b.method = 2;
    a.old_col_name = "a";
    a.new_col_name = "a_bin";
    b.old_col_name = "b";
    b.new_col_name = "b_bin";
    // By default binning drops its original, so a goes and b stays; new bin columns come after the
    // kept ones.
    b.delete_original = 0;
    a.custom_thresholds = b.custom_thresholds = "1";
    return std::vector<table_op>{table_op::bin(t, {a, b}), table_op::removeColumns(t, {"x"})};
  });
  StringList omitted;
  HistoryStages stages = h.analyzeHistory(omitted);
  ASSERT_EQ(stages.size(), 3U);
  EXPECT_EQ(stageNames(stages[1]), (Names{"b", "x", "a_bin", "b_bin"}));
  EXPECT_EQ(stages[0][1].used, 1);
  // The entry points at the step that made a_bin, so it is good only while h.ops is left alone.
  EXPECT_EQ(stages[1][2].op, &h.ops[0]);
  EXPECT_EQ(stageNames(stages[2]), (Names{"b", "a_bin", "b_bin"}));
  EXPECT_EQ(Names(omitted.begin(), omitted.end()), Names{"x"});
  // The analysis records in the removal step itself that x is already left out at the source.
  EXPECT_EQ(h.ops[1].get<RemoveParams>()->remove_names[0].source_omitted, 1);

  manipulation_history empty;
  client::VdTableInfo info(client::TableType::dbmsTable, table({"a"}), std::string("t"));
  (void)empty.set_data_source(&info, {}, false);
  EXPECT_EQ(empty.analyzeHistory(omitted).size(), 1U);
}

}  // namespace
