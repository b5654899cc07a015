/*
 * Hand-built summary rows and tables go into the automatic binning helpers, and the results come
 * back as return values, as out parameters and as messages that a Recorder catches. One group of
 * tests turns distinct values into cut points, another picks a free name for the binned column,
 * and the last puts a discretisation text into the bin descriptions it names. A Recorder has to
 * exist before the call whose messages a test counts.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "jobs/AutoBin.h"

namespace {

using jobs_test::number;

// The counts are sized from row.values because the parameter has been moved from by then. Each
// value gets a count of 1.
jobs::SummaryRow rowOf(const std::string& name, std::vector<std::string> values) {
  jobs::SummaryRow row;
  row.column_name = name;
  row.column_type = 2;
  row.values = std::move(values);
  row.counts.assign(row.values.size(), 1);
  return row;
}

struct Midpoints {
  std::vector<std::string> values;
  // Without a value the case expects a refusal: one error and a count of 0.
  std::optional<std::string> thresholds;
  std::int32_t count;
};

TEST(AutoBin, MidpointThresholds) {
  std::vector<std::string> many1501, many1502;
  // The values 0 to 1500 go to the first list and 1501 alone to the second. Once the first list is
  // put in front of it, the second holds 1,502 values in rising order.
  for (int i = 0; i < 1502; ++i) (i < 1501 ? many1501 : many1502).push_back(std::to_string(i));
  many1502.insert(many1502.begin(), many1501.begin(), many1501.end());
  // A threshold is the midpoint of two neighbours, so 1, 2, 4 give 1.5 and 3, while the count is
  // that of the values, 3. In the third case 1.23457e+06 equals 1234570, the exact midpoint of the
  // last pair, but it lies outside the first pair, which therefore needs 1234568 in full.
  const Midpoints cases[] = {
      {{"1", "2", "4"}, "1.5, 3", 3},
      // The null value listed first is no value.
      {{"?", "1", "3"}, "2", 2},
      // Neighbours that six digits would print alike keep their own thresholds.
      {{"1234567", "1234569", "1234571"}, "1234568, 1.23457e+06", 3},
      {{"1000000", "1000001", "1000002"}, "1000000.5, 1000001.5", 3},
      {many1502, std::nullopt, 0},  // 1,501 thresholds: one more than a list may hold
  };
  for (const Midpoints& c : cases) {
    jobs_test::Recorder rec;
    // Start values that no case expects show that the call sets both out parameters.
    std::int32_t count = -1;
    std::uint8_t single = 7;
    auto got =
        jobs::GetDistinctValues({rowOf("other", {"9"}), rowOf("x", c.values)}, "x", count, single);
    EXPECT_EQ(got, c.thresholds) << c.values.size();
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(single, 0);
    EXPECT_EQ(rec.errors.size(), c.thresholds ? 0u : 1u);
  }
  // With 1,501 values there are 1,500 thresholds, the longest list that is still accepted.
  std::int32_t count = 0;
  std::uint8_t single = 0;
  EXPECT_TRUE(jobs::GetDistinctValues({rowOf("x", many1501)}, "x", count, single));
  EXPECT_EQ(count, 1501);
}

TEST(AutoBin, SingleValuesAndMissingRows) {
  jobs_test::Recorder rec;
  std::int32_t count = -1;
  std::uint8_t single = 0;
  // Without the null value one value is left, so there is nothing to cut between. The result is
  // empty as after a failure, and the single flag with no error tells the two apart.
  EXPECT_FALSE(jobs::GetDistinctValues({rowOf("x", {"?", "5"})}, "x", count, single));
  EXPECT_EQ(single, 1);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(rec.errors.empty());

  // Both out parameters still hold 1 from the call above, so the zeros show that a missing row
  // resets them.
  EXPECT_FALSE(jobs::GetDistinctValues({rowOf("y", {"1", "2"})}, "x", count, single));
  EXPECT_EQ(single, 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0], "Error: Could not obtain distinct values for the column \"x\".");
}

TEST(AutoBin, UniqueNamesAndNumberColumns) {
  client::VdTable table({number("x"), number("x_bin")}, std::nullopt);
  // The plain suffix is tried first, then numbers from 1 upwards until a name is free in the
  // table.
  EXPECT_EQ(jobs::GetUniqueBinnedName("x", table), "x_bin1");
  table.columns.push_back(number("x_bin1"));
  EXPECT_EQ(jobs::GetUniqueBinnedName("x", table), "x_bin2");
  EXPECT_EQ(jobs::GetUniqueBinnedName("y", table), "y_bin");

  EXPECT_TRUE(jobs::IsNumberType(number("i", client::ColumnType::intType)));
  EXPECT_FALSE(jobs::IsNumberType(jobs_test::text("t")));
  EXPECT_FALSE(jobs::IsNumberType(jobs_test::binned("b", {"lo", "hi"})));
  client::VdTable_column array = number("a");
  // The element type is still a number; the dimension alone disqualifies the column.
  array.dims = {3};
  EXPECT_FALSE(jobs::IsNumberType(array));
}

TEST(AutoBin, DiscretisationResultsGoToTheirColumns) {
  jobs_test::Recorder rec;
  std::vector<history::BinningDescript> bins(4);
  const char* names[] = {"a:b", "c", "d", "untouched"};
  for (int i = 0; i < 4; ++i) {
    bins[i].old_col_name = names[i];
    // Method 1 asks for automatic thresholds and 0 means no binning, so the last column must
    // ignore the line that names it.
    bins[i].method = i == 3 ? 0 : 1;
    bins[i].auto_thresholds = std::string();
  }
  jobs::applyDiscretisation("a:b: 1, 2\nc:\nno colon here\nuntouched: 5\r\nd:\t7.5\r\n", bins);
  EXPECT_EQ(bins[0].auto_thresholds, "1, 2");  // split at the last colon
  EXPECT_EQ(bins[2].auto_thresholds, "7.5");
  EXPECT_EQ(bins[3].auto_thresholds, "");  // not binned automatically
  EXPECT_EQ(bins[3].method, 0);
  // No cut point for c: it is left unbinned, where it was kept without thresholds and every
  // later job of the session failed on it.
  EXPECT_EQ(bins[1].method, 0);
  EXPECT_EQ(bins[0].method, 1);
  ASSERT_EQ(rec.warnings.size(), 1u);
  EXPECT_EQ(rec.warnings[0],
            "Warning: No cut point was found for the column \"c\", so it is left unbinned.");

  // Columns that no line names, or that get blanks only, are not kept without thresholds either.
  rec.warnings.clear();
  bins[0].auto_thresholds.reset();
  // The first call set c back to 0, so it has to ask for binning again. The 7.5 that d got from
  // that call does not save it from a line of blanks.
  bins[1].method = bins[2].method = 1;
  jobs::applyDiscretisation("d: \t \n", bins);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bins[i].method, 0) << names[i];
  // One warning covers the three columns, in the order of the bins and not of the text.
  ASSERT_EQ(rec.warnings.size(), 1u);
  EXPECT_EQ(rec.warnings[0],
            "Warning: No cut point was found for the columns \"a:b\", \"c\", \"d\", so they are "
            "left unbinned.");
}

}  // namespace
