/*
 * Checks how slider-driven aggregation rewrites a table, its tool slots and its history, and how
 * slider settings are read from slots and flags. Each aggregation test builds a table, seeds a
 * history with it, fills the slots and calls a jobs function that changes all three in place and
 * returns 1, or 0 on refusal. The tests then compare the recorded aggregate entries, the new
 * schema and the remapped slots. A Recorder declared ahead of the call collects the window text
 * and errors, though it is never passed in.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "jobs/Sliders.h"

namespace {

using history::aggregation_ops;
using jobs::AutoAggType;
using jobs::Names;
using jobs_test::binned;
using jobs_test::number;
using jobs_test::text;

// The history starts with its own copy of the table and no operations, so a test can tell from
// h.ops whether a call recorded anything.
history::manipulation_history historyOn(const client::VdTable& table) {
  history::manipulation_history h;
  h.current_table = table;
  return h;
}

// Needs a non-empty ops whose last element holds AggregateParams, since neither is checked here;
// call it after asserting that the aggregation succeeded. The reference points into h.
const history::AggregateParams& lastAggregate(const history::manipulation_history& h) {
  return *h.ops.back().get<history::AggregateParams>();
}

// Slots not listed stay nullopt, meaning unmapped. Indexes must lie in 0 to 8, as operator[] does
// no bounds check.
Names pointfieldSlots(std::vector<std::pair<int, std::string>> mapped) {
  Names slots(9);
  for (auto& [slot, name] : mapped) slots[slot] = name;
  return slots;
}

TEST(SliderAggregation, PointfieldArraysAreIndexedBySlidersAndRemapped) {
  jobs_test::Recorder rec;
  client::VdTable table({number("x"), number("y"), text("name"), binned("s_bin", {"a", "b"}),
                         binned("t_bin", {"p", "q", "r"})},
                        std::nullopt);
  auto h = historyOn(table);
  // Axis 1 and Entity-Color share x; the label slot names a text column.
  Names slots = pointfieldSlots({{0, "x"}, {1, "y"}, {4, "x"}, {5, "name"}});
  ASSERT_EQ(jobs::aggregate_pointfield_sliders("s_bin", "t_bin", h, slots, table,
                                               AutoAggType::AUTO_AGG_SUM, true),
            1)
      << rec.allErrors();
  ASSERT_EQ(h.ops.size(), 1u);
  const auto& entries = lastAggregate(h).entries;
  ASSERT_EQ(entries.size(), 5u);
  // Expected operations in the old column order x, y, name, s_bin, t_bin. The binned columns are
  // removed as columns because they become the array indexes: entries 0 and 1 point at them with
  // index_col 3 and index2_col 4.
  const aggregation_ops want[] = {aggregation_ops::makeArray, aggregation_ops::makeArray,
                                  aggregation_ops::groupBy, aggregation_ops::remove,
                                  aggregation_ops::remove};
  for (std::size_t c = 0; c < 5; ++c) {
    EXPECT_EQ(entries[c].aggregation, want[c]) << c;
    bool array = want[c] == aggregation_ops::makeArray;
    EXPECT_EQ(entries[c].rows, array ? 1u : 0u);  // sum alone
    EXPECT_EQ(entries[c].index_col, array ? 3 : -1);
    EXPECT_EQ(entries[c].index2_col, array ? 4 : -1);
  }
  EXPECT_TRUE(lastAggregate(h).include_nulls);
  // The new schema: the key, then one array per aggregated column.
  ASSERT_EQ(table.columns.size(), 3u);
  EXPECT_EQ(table.columns[0].name, "name");
  // Slots 0 and 4 both named x, which is aggregated once, so both must end up with the same new
  // array name.
  EXPECT_EQ(slots[0], table.columns[1].name);
  EXPECT_EQ(slots[4], table.columns[1].name);
  EXPECT_EQ(slots[1], table.columns[2].name);
  EXPECT_EQ(slots[5], "name");
  // The dimensions follow the sliders' order: s_bin has two bin labels and t_bin three, giving {2,
  // 3}.
  EXPECT_EQ(table.columns[1].dims, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(h.current_table, table);

  EXPECT_NE(rec.window.find("\nAggregating columns: \"x\", \"y\"\n"), std::string::npos);
  EXPECT_NE(rec.window.find("     Index By: \"s_bin\", \"t_bin\"\n"), std::string::npos);
  EXPECT_NE(rec.window.find("     Group By: \"name\"\n"), std::string::npos);
  EXPECT_NE(rec.window.find("     Aggregation Type: Sum"), std::string::npos);
  // The expected text is built from slots after the call, so it holds the new names.
  EXPECT_NE(rec.window.find("\nNew Tool Mappings: \n     Axis 1: \"" + *slots[0] +
                            "\"\n     Axis 2: \"" + *slots[1] + "\"\n     Entity-Color: \""),
            std::string::npos)
      << rec.window;
  // The label slot still names the group-by column, so it is no new mapping and must not be
  // listed.
  EXPECT_EQ(rec.window.find("Entity-Label"), std::string::npos);
}

TEST(SliderAggregation, OneSliderAverageAndEmptyGroup) {
  jobs_test::Recorder rec;
  client::VdTable table({number("x"), binned("s_bin", {"a", "b"})}, std::nullopt);
  auto h = historyOn(table);
  Names slots = pointfieldSlots({{0, "x"}});
  ASSERT_EQ(jobs::aggregate_pointfield_sliders("s_bin", std::nullopt, h, slots, table,
                                               AutoAggType::AUTO_AGG_AVERAGE, false),
            1);
  EXPECT_EQ(lastAggregate(h).entries[0].rows, 2u);  // avg alone
  // s_bin is column 1 here, and -1 marks the absent second slider. No column is left to act as a
  // key, hence the empty Group By line.
  EXPECT_EQ(lastAggregate(h).entries[0].index_col, 1);
  EXPECT_EQ(lastAggregate(h).entries[0].index2_col, -1);
  EXPECT_NE(rec.window.find("     Group By: \n"), std::string::npos);
  EXPECT_NE(rec.window.find("Aggregation Type: Average"), std::string::npos);
}

TEST(SliderAggregation, RefusalsChangeNothing) {
  // Holds the inputs as they were before the call, so they also serve as the expected state
  // afterwards; error is just the start of the expected message.
  struct Case {
    const char* what;
    bool geoshade;
    client::VdTable table;
    Names slots;
    std::optional<std::string> slider;
    const char* error;
  };
  const Case cases[] = {
      {"no mapped column is numeric", false,
       client::VdTable({text("name"), binned("s_bin", {"a", "b"})}, std::nullopt),
       pointfieldSlots({{0, "name"}}), "s_bin", "Error: None of the columns mapped to Axis 1"},
      // A slider column that is not binned cannot index an array; the slots must not be
      // pointed at whatever the failed schema holds.
      {"text slider", false, client::VdTable({number("x"), text("city")}, std::nullopt),
       pointfieldSlots({{0, "x"}}), "city", "Error: The column \"city\" mapped to a slider"},
      {"geo-shade height is text", true,
       client::VdTable({text("state"), text("h"), binned("s_bin", {"a"})}, std::nullopt),
       Names{"state", "h", std::nullopt, "s_bin", std::nullopt}, "s_bin",
       "Error: The column \"h\" cannot be aggregated\nbecause it is a binned variable."},
  };
  for (const Case& c : cases) {
    // A fresh Recorder for each case keeps the error count below from including earlier cases.
    jobs_test::Recorder rec;
    // The call gets working copies, because it takes the table and slots by reference and c must
    // stay unchanged for the comparison.
    client::VdTable table = c.table;
    auto h = historyOn(table);
    Names slots = c.slots;
    int result = c.geoshade
                     ? jobs::aggregate_geoshade_sliders(c.slider, std::nullopt, h, slots, table,
                                                        AutoAggType::AUTO_AGG_SUM, false)
                     : jobs::aggregate_pointfield_sliders(c.slider, std::nullopt, h, slots, table,
                                                          AutoAggType::AUTO_AGG_SUM, false);
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_TRUE(h.ops.empty()) << c.what;
    EXPECT_EQ(table, c.table) << c.what;
    EXPECT_EQ(slots, c.slots) << c.what;
    ASSERT_EQ(rec.errors.size(), 1u) << c.what;
    EXPECT_TRUE(rec.errors[0].starts_with(c.error)) << rec.errors[0];
  }
}

TEST(SliderAggregation, GeoshadeKeepsTheEntityAndRemovesTheRest) {
  for (bool entityMapped : {true, false}) {
    jobs_test::Recorder rec;
    client::VdTable table({text("state"), number("pop"), number("area"), text("note"),
                           binned("year_bin", {"1990", "2000"})},
                          std::nullopt);
    auto h = historyOn(table);
    // Geo-shade slots as used here: 0 is the entity, 1 the height and 3 the slider. The explicit
    // optional type is needed because a string literal and nullopt have no common type for the
    // conditional.
    Names slots{entityMapped ? std::optional<std::string>("state") : std::nullopt, "pop",
                std::nullopt, "year_bin", std::nullopt};
    ASSERT_EQ(jobs::aggregate_geoshade_sliders("year_bin", std::nullopt, h, slots, table,
                                               AutoAggType::AUTO_AGG_AVERAGE, false),
              1)
        << rec.allErrors();
    const auto& e = lastAggregate(h).entries;
    // An unmapped state column is dropped like area and note instead of becoming the key.
    EXPECT_EQ(e[0].aggregation, entityMapped ? aggregation_ops::groupBy : aggregation_ops::remove);
    EXPECT_EQ(e[1].aggregation, aggregation_ops::makeArray);
    EXPECT_EQ(e[2].aggregation, aggregation_ops::remove);
    EXPECT_EQ(e[3].aggregation, aggregation_ops::remove);
    EXPECT_EQ(e[4].aggregation, aggregation_ops::remove);
    // The array column comes last in the new schema, with or without a key before it, and the
    // height slot must follow its new name.
    EXPECT_EQ(slots[1], table.columns.back().name);
    // The slider slot keeps its old name although entry 4 removes that column.
    EXPECT_EQ(slots[3], "year_bin");
    // The line must end right after "note": year_bin is removed too, but as the array index it is
    // not reported.
    EXPECT_NE(rec.window.find(entityMapped ? "     Removing: \"area\", \"note\"\n"
                                           : "     Removing: \"state\", \"area\", \"note\"\n"),
              std::string::npos)
        << rec.window;
    EXPECT_NE(rec.window.find("\n     Height: \""), std::string::npos);
  }
}

TEST(SliderSettings, InfoAndEnums) {
  client::VdTable table({number("x"), binned("b", {"lo", "hi"}), text("t")}, std::nullopt);
  Names slots = pointfieldSlots({{7, "x"}, {8, "b"}});
  jobs::SliderInfo info = jobs::GetSliderInfo(slots, table, nullptr, {7, 8});
  EXPECT_EQ(info.slider_columns, (Names{"x", "b"}));
  // One flag per requested slot, in the order 7, 8: x is plain numeric and still needs binning,
  // while b is binned already.
  EXPECT_EQ(info.bin_flags, (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(info.using_auto_agg, 1);
  EXPECT_EQ(info.using_auto_bin, 1);

  // An empty string in a slot must read as unmapped, just like the nullopt in slot 8.
  slots = pointfieldSlots({{7, ""}});
  const std::vector<std::string> extra{"k"};
  info = jobs::GetSliderInfo(slots, table, &extra, {7, 8});
  EXPECT_EQ(info.slider_columns, (Names{std::nullopt, std::nullopt}));
  EXPECT_EQ(info.using_auto_agg, 0);
  EXPECT_EQ(info.using_manual, 1);

  using jobs::AutoBinType;
  // The first flag wins over the second when both are 1.
  EXPECT_EQ(jobs::GetBinEnum(1, 1, 0), AutoBinType::AUTO_BIN_ALL_DISTINCT_VALUES);
  EXPECT_EQ(jobs::GetBinEnum(0, 1, 0), AutoBinType::AUTO_BIN_N_BINS);
  EXPECT_EQ(jobs::GetBinEnum(0, 0, 0), AutoBinType::AUTO_BIN_AUTOMATIC);
  EXPECT_EQ(jobs::GetBinEnum(2, 2, 1), AutoBinType::AUTO_BIN_AUTOMATIC);  // only 1 counts
  EXPECT_EQ(jobs::GetAggEnum(1, 0), AutoAggType::AUTO_AGG_SUM);
  EXPECT_EQ(jobs::GetAggEnum(0, 0), AutoAggType::AUTO_AGG_AVERAGE);

  client::VdTable_column array = number("a");
  // Non-empty dims are what make a column an array; the same table gives false until this column
  // is added.
  array.dims = {2};
  EXPECT_FALSE(jobs::table_has_arrays(table));
  table.columns.push_back(array);
  EXPECT_TRUE(jobs::table_has_arrays(table));
}

}  // namespace
