/*
 * Checks how BuildBinColumnNames turns a binning description into labels, from a list of
 * thresholds (methods 1 and 2) or from evenly spaced edges (method 3). Labels are written into the
 * description itself; a refused range returns false, reports one error through the frontend and
 * leaves the old labels in place. The last test fixes the defaults and which fields equality looks
 * at.
 */
#include <gtest/gtest.h>

#include "base/Messages.h"
#include "history/BinLabels.h"

namespace {

using namespace history;

// Installs itself as the frontend for its own lifetime and puts the previous one back at the end.
struct Shown : ConsoleFrontend {
  std::vector<std::string> errors;
  Frontend* previous;
  Shown() : previous(setFrontend(this)) {}
  ~Shown() override { setFrontend(previous); }
  void showError(const std::string& text) override { errors.push_back(text); }
};

BinningDescript thresholds(int method, const char* text) {
  BinningDescript b;
  b.method = method;
  (method == 1 ? b.auto_thresholds : b.custom_thresholds) = text;
  return b;
}

// With unit left at 0 the bounds here are numbers; the cases that pass 3 give dates.
BinningDescript range(const char* start, const char* end, const char* size, int unit = 0) {
  BinningDescript b;
  b.method = 3;
  b.range_start = start;
  b.range_end = end;
  b.bin_size = size;
  b.date_unit = unit;
  return b;
}

TEST(BinLabels, EachFormOfThresholds) {
  using L = std::vector<std::string>;
  struct Case {
    BinningDescript bin;
    L labels;
  };
  // A list of n thresholds gives n + 1 labels, open at both ends; empty quoted entries are
  // skipped, and a trailing comma leaves off the open last bin. Even spacing runs on until the end
  // is covered: 0 to 10 by 3 has edges 0, 3, 6, 9, 12, so the last label is 12+. A start beyond
  // the end, or a numeric size of 0, leaves the start as the only edge.
  const Case cases[] = {
      {thresholds(2, "  "), {"non-null values"}},
      {thresholds(1, "10, 20,30"), {"- 10", "10-20", "20-30", "30+"}},
      {thresholds(2, "1.5,3"), {"- 1.5", "1.5-3", "3+"}},
      {thresholds(2, "\"a\", \"\", \"b\""), {"-a", "a-b", "b+"}},
      {thresholds(2, "\"a\", \"b\","), {"-a", "a-b"}},
      {range("0", "10", "3"), {"- 0", "0-3", "3-6", "6-9", "9-12", "12+"}},
      {range("0", "1", "0.25"), {"- 0", "0-0.25", "0.25-0.5", "0.5-0.75", "0.75-1", "1+"}},
      // Whole numbers written with an exponent stay whole.
      {range("0", "2e+06", "1e+06"), {"- 0", "0-1000000", "1000000-2000000", "2000000+"}},
      {range("5", "1", "2"), {"- 5", "5+"}},
      {range("0", "10", "0"), {"- 0", "0+"}},
      {range("1/1/2000 0:0:0", "3/1/2000 0:0:0", "1", 3),
       {"- 01/01/2000 00:00:00", "01/01/2000 00:00:00 - 02/01/2000 00:00:00",
        "02/01/2000 00:00:00 - 03/01/2000 00:00:00", "03/01/2000 00:00:00 -"}},
  };
  // Each case is copied because the call writes its labels into the description.
  for (Case c : cases) {
    EXPECT_TRUE(BuildBinColumnNames(c.bin));
    EXPECT_EQ(c.bin.bin_labels, c.labels);
  }
  BinningDescript none;
  none.bin_labels = {"old"};
  EXPECT_TRUE(BuildBinColumnNames(none));
  EXPECT_TRUE(none.bin_labels.empty());
}

TEST(BinLabels, RangesThatNeverEndAreRefused) {
  // Refused are ranges with far too many bins, a date step of 0, which would never advance, and
  // dates that cannot be read.
  Shown shown;
  for (BinningDescript bin :
       {range("0", "1e9", "1"), range("0", "1", "1e-300"),
        range("1/1/2000 0:0:0", "3/1/2000 0:0:0", "0", 3), range("bad", "3/1/2000 0:0:0", "1", 3),
        range("1/1/2000 0:0:0", "bad", "1", 3)}) {
    bin.bin_labels = {"kept"};
    EXPECT_FALSE(BuildBinColumnNames(bin));
    EXPECT_EQ(bin.bin_labels, std::vector<std::string>{"kept"});
  }
  ASSERT_EQ(shown.errors.size(), 5U);
  EXPECT_EQ(shown.errors[3], "Error converting start date");
  EXPECT_EQ(shown.errors[4], "Error converting end date");
}

TEST(BinningDescript, DefaultsAndEqualityOfThresholdsOnly) {
  BinningDescript b;
  EXPECT_EQ(b.delete_original, 1);
  EXPECT_EQ(b.num_bins, 2);
  EXPECT_EQ(b.holdout_percent, 0.6666667);
  EXPECT_EQ(b.random_seed, 7258789);
  EXPECT_FALSE(b.old_col_name);

  BinningDescript a = thresholds(1, "1,2");
  BinningDescript c = a;
  // For threshold lists, the number of bins and the column name take no part in equality.
  c.num_bins = 7;
  c.old_col_name = "other";
  EXPECT_EQ(a, c);
  c.auto_thresholds = "1,3";
  EXPECT_NE(a, c);
  BinningDescript r1 = range("0", "9", "3"), r2 = r1;
  // For even spacing the date unit is ignored too, while the bin size counts.
  r2.date_unit = 4;
  EXPECT_EQ(r1, r2);
  r2.bin_size = "4";
  EXPECT_NE(r1, r2);
  BinningDescript odd;
  // A method without a known form of thresholds equals nothing, not even itself.
  odd.method = 5;
  EXPECT_NE(odd, odd);
  odd.set_bin_labels(std::vector<Text>{"a", std::nullopt, "b"});
  EXPECT_EQ(odd.bin_labels, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
