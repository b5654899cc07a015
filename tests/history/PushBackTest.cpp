/*
 * Checks pushBackSelection, which moves the selection at the end of a history towards the source
 * and returns the index where it comes to rest, or -1 when there is no selection or it cannot be
 * placed. On its way past a step the filter is rewritten in the columns that exist in front of it,
 * so a test on a bin label becomes a range on the binned column. A step whose effect cannot be
 * undone in the filter blocks it. With a drill-through tool, steps left behind the selection are
 * dropped. The last test checks the bounds of single bins directly.
 */
#include <gtest/gtest.h>

#include "base/Messages.h"
#include "history/ManipulationHistory.h"
#include "history/PushBack.h"

namespace {

using namespace history;

// Takes over as frontend while it lives, so it must be declared before the call whose messages are
// to be caught.
struct Shown : ConsoleFrontend {
  std::vector<std::string> errors;
  Frontend* previous;
  Shown() : previous(setFrontend(this)) {}
  ~Shown() override { setFrontend(previous); }
  void showError(const std::string& text) override { errors.push_back(text); }
};

VdTable_column num(const char* name) {
  return VdTable_column(name, ColumnType::doubleType, client::DvTypeCompat{0x7, 2});
}

/// A history on the source (a, b) whose steps are built one after the other, ending with a
/// selection `filter` on the last schema.
manipulation_history request(std::vector<table_op> steps, const char* filter) {
  manipulation_history h;
  client::VdTableInfo info(client::TableType::clientFile, VdTable({num("a"), num("b")}, "t"),
                           std::string("t.schema"));
  (void)h.set_data_source(&info, {}, false);
  for (table_op& op : steps) {
    // Steps are passed in with empty or unrelated start tables, so each gets the schema it really
    // follows before it is added.
    op.start_table = h.current_table;
    h.add_op_to_history(op);
  }
  // The used columns are taken from a parse of the filter on the last schema, so a filter that
  // does not fit that schema fails the test here.
  config::ExpressionParser parser;
  parser.setCurrentTable(columnScope(h.current_table));
  EXPECT_TRUE(parser.parseString(filter)) << filter;
  StringList used;
  for (const std::string& n : parser.usedColumnNames) used.Append(n);
  h.add_op_to_history(table_op::select(h.current_table, filter, used));
  return h;
}

// The original is deleted by default, so after this step a filter can reach a only through a_bin.
table_op binA(const char* thresholds) {
  BinningDescript b;
  b.method = 2;
  b.old_col_name = "a";
  b.new_col_name = "a_bin";
  b.custom_thresholds = thresholds;
  return table_op::bin({}, {b});
}

std::string filterAt(const manipulation_history& h, std::size_t i) {
  const SelectParams* p = i < h.ops.size() ? h.ops[i].get<SelectParams>() : nullptr;
  return p ? p->where_expr.value_or("") : "(no selection here)";
}

TEST(PushBack, BinTestsBecomeRangesOnTheSourceColumn) {
  struct Case {
    const char* thresholds;
    const char* filter;
    const char* expected;
  };
  // A bin excludes its lower threshold and includes its upper one: 10 falls in "- 10" and 20 in
  // "10-20". The end bins have a single bound. Bounds are written with 15 significant digits.
  const Case cases[] = {
      {"10,20", "a_bin == \"10-20\"", "((`a`>10.0000000000000)&&(`a`<=20.0000000000000))"},
      {"10,20", "a_bin == \"- 10\"", "(`a`<=10.0000000000000)"},
      {"10,20", "a_bin == \"20+\"", "(`a`>20.0000000000000)"},
      {"1, 2.5, 10", "a_bin == \"2.5-10\"", "((`a`>2.50000000000000)&&(`a`<=10.0000000000000))"},
  };
  for (const Case& c : cases) {
    manipulation_history h = request({binA(c.thresholds)}, c.filter);
    EXPECT_EQ(h.pushBackSelection(nullptr), 0) << c.filter;
    EXPECT_EQ(h.ops[0].kind(), op_kind::SELECT_OP);
    // The selection now stands in front of the binning, and as it changes no columns, both start
    // on the source schema.
    EXPECT_EQ(h.ops[0].start_table, h.ops[1].start_table);
    EXPECT_EQ(filterAt(h, 0), c.expected) << c.filter;
  }
}

TEST(PushBack, TheOnlyBinIsANotNullTest) {
  // With no thresholds there is one bin and it has no bounds, so the rewritten test must not
  // compare a with a made-up 0.
  manipulation_history h = request({binA("")}, "a_bin == \"non-null values\"");
  EXPECT_EQ(h.pushBackSelection(nullptr), 0);
  std::string filter = filterAt(h, 0);
  EXPECT_EQ(filter.find("`a`>0)"), std::string::npos) << filter;
  EXPECT_NE(filter.find("`a`"), std::string::npos) << filter;
  // The exact wording is left open; it has to parse on the schema where the selection now stands.
  config::ExpressionParser parser;
  parser.setCurrentTable(columnScope(h.ops[0].start_table));
  EXPECT_TRUE(parser.parseString(filter)) << filter;
}

TEST(PushBack, BlockingStepsAndRenames) {
  manipulation_history added = request(
      {table_op::addColumn({}, "c", "a + 1", ColumnType::doubleType, {}), binA("1")}, "c > 2");
  // The filter passes the binning, which does not touch c, but stops behind the step that creates
  // c. The order becomes add, select, bin.
  EXPECT_EQ(added.pushBackSelection(nullptr), 1);
  EXPECT_EQ(added.ops[1].kind(), op_kind::SELECT_OP);

  manipulation_history plain = request({binA("1")}, "b > 2");
  EXPECT_EQ(plain.pushBackSelection(nullptr), 0);
  // No column had to be replaced, so the filter keeps its original text, without the quotes and
  // brackets of a rewritten one.
  EXPECT_EQ(filterAt(plain, 0), "b > 2");

  manipulation_history renamed = request(
      {table_op::changeTypes({}, {{"a", "x", ColumnType::doubleType, ColumnType::doubleType, 2},
                                  {"b", "b", ColumnType::doubleType, ColumnType::doubleType, 2}})},
      "x > 2");
  EXPECT_EQ(renamed.pushBackSelection(nullptr), 0);
  // The type change also renames a to x, so in front of it the filter has to say a.
  EXPECT_NE(filterAt(renamed, 0).find("`a`"), std::string::npos) << filterAt(renamed, 0);

  // A binned column used outside a comparison cannot be rewritten: the binning blocks.
  manipulation_history outside = request({binA("1")}, "a_bin == \"1+\" || a_bin != a_bin");
  EXPECT_EQ(outside.pushBackSelection(nullptr), 1);
  // The first comparison could become a range by itself, but the filter is moved whole or not at
  // all, so both parts still name a_bin.
  EXPECT_EQ(filterAt(outside, 1), "((`a_bin`==\"1+\")||(`a_bin`!=`a_bin`))");

  // Quoted (or date) thresholds give no numeric bounds: the binning blocks.
  manipulation_history quoted = request({binA("\"x\", \"y\"")}, "a_bin == \"x-y\"");
  EXPECT_EQ(quoted.pushBackSelection(nullptr), 1);

  // A label that is not one of the bins is reported and the test stays behind the binning,
  // rather than becoming a test that every value passes.
  Shown shown;
  manipulation_history unknown = request({binA("10,20")}, "a_bin == \"30-40\"");
  EXPECT_EQ(unknown.pushBackSelection(nullptr), 1);
  EXPECT_EQ(filterAt(unknown, 1), "(`a_bin`==\"30-40\")");
  EXPECT_EQ(shown.errors, std::vector<std::string>{"Internal error, unable to find bin value"});

  manipulation_history none;
  // Without steps there is no selection to move.
  EXPECT_EQ(none.pushBackSelection(nullptr), -1);
}

TEST(PushBack, EveryArrayIndexHoldsTheFilterBack) {
  // a and b are binned, the bins become the two indexes of an array of a, and a later step makes
  // a new column a_bin: the filter on both indexes cannot pass the aggregation that took b_bin.
  manipulation_history h;
  client::VdTableInfo info(client::TableType::clientFile, VdTable({num("a"), num("b")}, "t"),
                           std::string("t.schema"));
  (void)h.set_data_source(&info, {}, false);
  table_op bins = binA("1");
  BinningDescript b = bins.get<BinParams>()->bins[0];
  b.old_col_name = "b";
  b.new_col_name = "b_bin";
  bins.get<BinParams>()->bins.push_back(b);
  // The originals are kept because the aggregation below still needs a as the column to make an
  // array of.
  for (BinningDescript& d : bins.get<BinParams>()->bins) d.delete_original = 0;
  bins.start_table = h.current_table;
  h.add_op_to_history(bins);
  // Aggregation entries go by column position, so the positions are looked up by name in the
  // schema after the binnings.
  auto at = [&](const char* name) {
    const auto& cs = h.current_table.columns;
    for (std::size_t i = 0; i < cs.size(); ++i)
      if (cs[i].name == name) return static_cast<std::int32_t>(i);
    ADD_FAILURE() << name;
    return -1;
  };
  std::vector<AggregateEntry> entries(h.current_table.columns.size());
  entries[static_cast<std::size_t>(at("a"))] = {
      aggregation_ops::makeArray, 1, at("a_bin"), at("b_bin"), -1, ""};
  h.add_op_to_history(table_op::aggregate(h.current_table, entries, false));
  // This puts the name a_bin back into the table while b_bin stays absent, so the two indexes
  // differ in whether their name can be found.
  h.add_op_to_history(
      table_op::addColumn(h.current_table, "a_bin", "1", ColumnType::doubleType, {}));
  h.add_op_to_history(
      table_op::select(h.current_table, "a_bin_k == \"1+\" && b_bin_k == \"1+\"", {}));
  ASSERT_EQ(h.ops.size(), 4U);
  Shown shown;
  // The selection cannot get past the aggregation, so the call fails and gives one message.
  EXPECT_EQ(h.pushBackSelection(nullptr), -1);
  ASSERT_EQ(shown.errors.size(), 1U);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(shown.errors[0].rfind("Unable to complete drill-through.", 0), 0U);
}

TEST(PushBack, SliderStepsGoButNeverTheSelection) {
  // There are nine mapping slots, and the tool names 7 and 8 separately; slot 7 is filled with b
  // below.
  DrillThroughTool tool{"pointfield", std::vector<std::optional<std::string>>(9), {7, 8}};
  tool.mappings[7] = "b";
  // The two binnings stand for the steps a slider run appends; the filter on b passes them.
  BinningDescript b;
  b.method = 2;
  b.old_col_name = "b";
  b.new_col_name = "b_bin";
  b.custom_thresholds = "1";
  b.delete_original = 0;
  manipulation_history h = request({binA("1"), table_op::bin({}, {b})}, "b > 1");
  EXPECT_EQ(h.pushBackSelection(&tool), 0);
  // The selection got to the front, and both binnings left behind it are gone.
  ASSERT_EQ(h.ops.size(), 1U);
  EXPECT_EQ(h.ops[0].kind(), op_kind::SELECT_OP);

  // A selection that stays last is kept with what it needs.
  manipulation_history last = request({table_op::sample({}, true, 5, 1)}, "a > 1");
  // Sampling blocks the filter, since filtering first would change which rows are drawn. Nothing
  // stands behind the selection, so nothing is dropped.
  EXPECT_EQ(last.pushBackSelection(&tool), 1);
  EXPECT_EQ(last.ops.size(), 2U);
}

TEST(PushBack, ThresholdsOfEvenlySpacedBins) {
  BinningDescript bin;
  bin.method = 3;
  // From 5 by 4 the edges are 5, 9, 13, 17 and 21, so the last one lies beyond the range end of
  // 20.
  bin.range_start = "5";
  bin.range_end = "20";
  bin.bin_size = "4";
  ASSERT_TRUE(BuildBinColumnNames(bin));
  VdTable_column column("r", ColumnType::bin, {0x109, 8});
  column.set_bin_names({bin.bin_labels});
  BinBounds b;
  EXPECT_EQ(get_thresholds_for_bin(bin, column, "17-21", b), 1);
  EXPECT_EQ(b.low, 17);
  // The label says 21, but the bound is cut to the range end. The open last bin starts at the same
  // 20, so the two bins meet without a gap.
  EXPECT_EQ(b.high, 20);
  EXPECT_EQ(get_thresholds_for_bin(bin, column, "21+", b), 1);
  EXPECT_TRUE(b.is_last);
  EXPECT_EQ(b.low, 20);
  Shown shown;
  // An unknown label gives 0 and a message, so a caller must check the result before using the
  // bounds.
  EXPECT_EQ(get_thresholds_for_bin(bin, column, "nope", b), 0);
  EXPECT_EQ(shown.errors, std::vector<std::string>{"Internal error, unable to find bin value"});
}

}  // namespace
