// What the bin-columns dialog checks and commits, without a display.

#include <gtest/gtest.h>

#include <sstream>

#include "LogicFixture.h"
#include "base/Messages.h"
#include "tabledialogs/BinningLogic.h"
#include "tabledialogs/DateCheck.h"
#include "widgets/DialogHelp.h"

namespace {

using namespace tabledialogs;
using namespace tabledialogs_test;
using history::BinningDescript;

// Method 3 is even spacing. The unit and the new name keep their defaults, so date cases set the
// unit themselves.
BinSettings even(const char* start, const char* end, const char* size) {
  BinSettings s;
  s.method = 3;
  s.start = start;
  s.end = end;
  s.size = size;
  return s;
}

TEST(BinningLogic, DescriptionsAreMatchedByName) {
  // Only number and date columns get a row in the dialog, so rows and table columns differ: d is
  // column 5 here but row 3.
  VdTable t = table({col("a"), col("a_bin"), col("a_bin1"), col("s", ColumnType::string),
                     arrayCol("v"), col("d", ColumnType::date)});
  BinningLogic fresh(t);
  EXPECT_EQ(fresh.names(), (std::vector<std::string>{"a", "a_bin", "a_bin1", "d"}));
  // Both a_bin and a_bin1 are columns already, so the proposed name for a counts on to a_bin2.
  EXPECT_EQ(fresh.descripts()[0].new_col_name, "a_bin2");
  EXPECT_EQ(fresh.descripts()[1].new_col_name, "a_bin_bin");
  // The string s and the array v have no row to give. The rows come back in the order asked for, 3
  // before 0, and are not sorted.
  EXPECT_EQ(fresh.rowsOfPositions({3, 5, 4, 0}), (std::vector<int>{3, 0}));

  // An operation whose list also describes the array column, in another order.
  BinningDescript v, d;
  v.old_col_name = "v";
  d.old_col_name = "d";
  d.method = 2;
  d.custom_thresholds = "\"01/01/2000\"";
  BinningLogic edit(t, {v, d});
  // d is second in the operation's list but fourth in the dialog, so matching by place would put
  // its thresholds on the wrong column. Row 0, which the operation does not mention, stays at
  // method 0, not binned.
  EXPECT_EQ(edit.descripts()[3].method, 2);
  EXPECT_EQ(edit.descripts()[0].method, 0);
  EXPECT_EQ(edit.summary(3), "d (date) - bin, thresholds: \"01/01/2000\"");
  // Four rows of the dialog and the description of v make five. The string column adds none.
  EXPECT_EQ(edit.result().size(), 5u);  // the array column's description is kept
  EXPECT_EQ(edit.binnedCount(), 1);
}

TEST(BinningLogic, EvenlySpacedChecks) {
  // Rows 0 to 2 are numbers and row 3 is the date column.
  VdTable t = table({col("x"), col("y"), col("z"), col("d", ColumnType::date)});
  // Each case applies one set of settings to the given rows. Between them, 1500 bins accepted and
  // 1501 refused fix the largest count.
  struct Case {
    BinSettings settings;
    std::vector<int> rows;
    const char* error;  // start of it; null: committed
  } cases[] = {
      {even("", "1", "1"), {0}, "Sorry, you must specify a value for range start."},
      {even("0", "", "1"), {0}, "Sorry, you must specify a value for range end."},
      {even("0", "1", "0"), {0}, "Sorry, you must specify a non-zero value for bin size."},
      {even("0", "1", "-1"), {0}, "Sorry, the bin size must be a number above zero."},
      {even("5", "1", "1"), {0}, "Error: value for range start must be less"},
      {even("0", "2000", "1"), {0}, "The number of specified bins, 2000, is bigger"},
      {even("0", "1", "1e-300"), {0}, "The number of specified bins, 1e+300, is bigger"},
      {even("0", "1500", "1"), {0}, nullptr},
      {even("01/01/2000", "01/01/2001", "1"), {0, 3}, "Dates and numbers cannot be binned"},
      {even("01/01/2000", "01/01/2001", "1.5"), {3}, "Error creating date bins."},
      {even("01/01/2000", "01/01/2200", "1"), {3}, "The number of specified bins, 1501 is bigger"},
      {even("nodate", "01/01/2001", "1"), {3}, "Error converting range start date."},
  };
  // Cases 9 and 10 are the date ranges with size 1.5 and with the end in 2200. Two hundred years
  // are 2400 months, yet the message expected there says 1501, one past the largest count allowed.
  // Adding a case in front of them shifts these indexes.
  cases[9].settings.unit = cases[10].settings.unit = 3;  // months
  for (const Case& c : cases) {
    // A new logic for each case, so that the count of binned columns below speaks of this case
    // alone.
    BinningLogic logic(t);
    ApplyOutcome out = logic.apply(c.rows, c.settings, false);
    if (c.error) {
      // Must be an ASSERT, as the next line reads through the optional.
      ASSERT_TRUE(out.error) << c.settings.start << " " << c.settings.size;
      // rfind from position 0 finds the text only at the very start, which makes this a test for a
      // prefix.
      EXPECT_EQ(out.error->rfind(c.error, 0), 0u) << *out.error;
      EXPECT_FALSE(out.committed);
      EXPECT_EQ(logic.binnedCount(), 0);
    } else {
      EXPECT_FALSE(out.error) << *out.error;
      EXPECT_TRUE(out.committed);
    }
  }

  // Committed texts read back exactly; a date range of a year by months is 12 bins.
  BinningLogic logic(t);
  // The texts are stored in normal form: "0.0" becomes "0" and "1000.50" becomes "1000.5". The end
  // has seven digits, which a default six-digit format would round to 1.23457e+06. The range makes
  // about 1234 bins, below the limit.
  ApplyOutcome out = logic.apply({0, 1, 2}, even("0.0", "1234567", "1000.50"), false);
  ASSERT_TRUE(out.committed);
  for (int r : {0, 1, 2}) {
    const BinningDescript& d = logic.descripts()[static_cast<std::size_t>(r)];
    EXPECT_EQ(d.range_start, "0");
    EXPECT_EQ(d.range_end, "1234567");
    EXPECT_EQ(d.bin_size, "1000.5");
  }
  // For numbers the text ends in a blank after the size; for dates, as below, the name of the unit
  // stands there.
  EXPECT_EQ(logic.summary(1),
            "y (double) - bin, evenly spaced thresholds from: <0> to <1234567> by <1000.5> ");
  BinSettings months = even("01/01/2000", "01/01/2001", "1");
  months.unit = 3;
  ApplyOutcome monthly = logic.apply({3}, months, false);
  ASSERT_TRUE(monthly.committed) << monthly.error.value_or("");
  EXPECT_EQ(logic.summary(3),
            "d (date) - bin, evenly spaced thresholds from: <01/01/2000> to "
            "<01/01/2001> by <1> months");
}

TEST(BinningLogic, NamesThresholdsAndAutomatic) {
  VdTable t = table({col("x"), col("y"), col("lab", ColumnType::intType)});
  BinningLogic logic(t);
  BinSettings s;
  s.method = 2;
  s.thresholds = "1, 2.5, 4";
  s.name = "x";
  // The name x is refused for y because the table has a column x already.
  EXPECT_EQ(*logic.apply({1}, s, false).error,
            "Error with new column name \"x\", column name must be different from any existing "
            "column name.");
  s.name = "xb";
  // From here on xb is taken by the description of x, although the table itself has no such
  // column.
  ASSERT_TRUE(logic.apply({0}, s, false).committed);
  EXPECT_EQ(logic.descripts()[0].custom_thresholds, "1, 2.5, 4");
  // Two binned columns may not be given one new name.
  ApplyOutcome clash = logic.apply({1}, s, false);
  ASSERT_TRUE(clash.error);
  EXPECT_FALSE(clash.committed);
  // A refused apply leaves the description as it was, so y is still not binned.
  EXPECT_EQ(logic.descripts()[1].method, 0);

  // The name is cleared as well, or the clash over xb could be reported in place of the missing
  // thresholds.
  s.thresholds.clear();
  s.name.clear();
  EXPECT_EQ(logic.apply({1}, s, false).error->rfind("Sorry, you must specify a comma", 0), 0u);

  BinSettings a;
  a.method = 1;
  a.count = 5;
  // The last argument tells whether a server is logged in to. Automatic binning needs one; the
  // other methods above were applied without.
  EXPECT_EQ(*logic.apply({0, 1}, a, false).error,
            "To do automatic binning, you must first log in to a server.");
  a.count = 1501;
  // The limit of 1500 bins holds for automatic binning too, here with a server at hand.
  EXPECT_EQ(logic.apply({0, 1}, a, true).error->rfind("The number of specified bins 1501,", 0), 0u);
  a.count = 5;
  a.train = true;
  a.holdout = 1;
  ApplyOutcome holdout = logic.apply({0, 1}, a, true);
  // One correction only: a holdout of 1 is replaced by 0.666667, and the seed is left at its
  // default.
  ASSERT_EQ(holdout.rewritten.size(), 1u);
  EXPECT_EQ(holdout.rewritten[0].text, "0.666667");
  // With training off, the holdout of 1 still in the settings no longer holds up the run.
  a.train = false;
  a.min_split = 0;
  ApplyOutcome run = logic.apply({0, 1}, a, true);
  // The logic only asks for the run. The descriptions are filled in already, with a minimum split
  // of 0 raised to 1, as the next line checks.
  ASSERT_TRUE(run.runOnServer);
  EXPECT_EQ(logic.descripts()[1].auto_disc_min_split, 1);
  EXPECT_EQ(logic.summary(1), "y (double) - bin, 5 bin(s), approach: automatic");

  // Also takes back the thresholds that x got first, so no column is left binned.
  logic.unbin({0, 1});
  EXPECT_EQ(logic.binnedCount(), 0);
  EXPECT_EQ(logic.descripts()[0].auto_thresholds, "");
}

TEST(BinningLogic, FieldFiltersAndChecks) {
  // `current` is what the field holds before the insertion, and `result` is only the part let in:
  // ".2" typed after "1" gives ".2", not "1.2".
  struct Case {
    const char* current;
    const char* inserted;
    bool real;
    const char* result;  // null: refused
  } cases[] = {
      {"", "25", false, "25"},   {"", "25x", false, nullptr}, {"", "x25", false, "25"},
      {"", "x", false, nullptr}, {"1.", "2.", true, nullptr}, {"1", ".2", true, ".2"},
      {"", "-1", true, "1"},     {"", "1e5", true, nullptr},  {"", "", false, ""},
  };
  // A wrong character in front is dropped, as "x25" gives "25", but one behind a digit refuses the
  // whole insertion, as with "25x" and "1e5". A second decimal point is refused too. An empty
  // insertion is let in as an empty text, which is not the same as a refusal.
  for (const Case& c : cases) {
    // Only the filter for real numbers is given the current text, which it needs to see a point
    // that is there already.
    std::optional<std::string> r =
        c.real ? filterReal(c.current, c.inserted) : filterDigits(c.inserted);
    if (c.result)
      EXPECT_EQ(r, c.result) << c.inserted;
    else
      EXPECT_FALSE(r) << c.inserted;
  }
  // A holdout of 0 and a seed of 0 are each corrected, which makes two entries.
  EXPECT_EQ(checkHoldoutAndSeed(0, 0).size(), 2u);
  EXPECT_EQ(checkHoldoutAndSeed(0, 1)[0].text, "0.000001");
  EXPECT_TRUE(checkHoldoutAndSeed(0.5, 3).empty());
  // A trimming of 1 is replaced by 0.05, while 0 is accepted as it stands.
  EXPECT_EQ(checkTrimming(1)->text, "0.05");
  EXPECT_FALSE(checkTrimming(0));
}

TEST(DateCheck, ShapeAndRangesOfADate) {
  // These messages are compared whole, so a change of wording in the check must be made here too.
  const char* kFormat = "date format error, should be MM/DD/YY followed by an optional hh:mm";
  const char* kQuotedFormat =
      "date format error, should be MM/DD/YY followed by an optional hh:mm, all enclosed in "
      "quotes";
  const char* kTime = "date/time format error, should be mm/dd/yy followed by an optional hh:mm";
  const char* kMonth = "date error, month must be between 1 and 12, format: MM/DD/YY";
  const char* kDay = "date error, day must be between 1 and 31, format: MM/DD/YY";
  const char* kYear =
      "date error, year must be between 00 and 99, or 1753 and 9999, format: MM/DD/YY";
  // The end counts from the start of the text, leading blanks and quotes included. For the quoted
  // date with 10:05 it is 14: one quote, six for the date, a blank, five for the time and the
  // closing quote.
  struct Case {
    const char* text;
    bool quoted;
    const char* error;    // null: accepted
    std::size_t end = 0;  // where an accepted date ends
  } cases[] = {
      {"12/31/99", false, nullptr, 8},
      {"  1/2/1753 rest", false, nullptr, 10},  // leading blanks; the end is behind the year
      {"01/02/9999 23:59, next", false, nullptr, 16},
      {"\"1/2/00 10:05\" and", true, nullptr, 14},
      {"\"1/2/00 \"", true, nullptr, 9},
      {"1/2/00", true, "date must be enclosed in quotes here"},
      {"\"1/2/00", true, "date must end in a quote"},
      {"\"1/2/00 10:05 \"", true, "date must end in a quote"},
      {"1/2/00 10", false, kTime},
      {"1/2/00 10:", false, kTime},
      {"1/2/00 1x", false, kTime},
      {"", false, kFormat},
      {"1/2", false, kFormat},  // no second slash: nothing is read past the end
      {"a/b/c", false, kFormat},
      {"\"1/x/00\"", true, kQuotedFormat},
      {"0/2/00", false, kMonth},
      {"13/2/00", false, kMonth},
      {"-1/2/00", false, kMonth},
      {"99999999999/2/00", false, kMonth},  // too large for an int: still refused, no overflow
      {"1/0/00", false, kDay},
      {"1/32/00", false, kDay},
      {"1/2/100", false, kYear},
      {"1/2/1752", false, kYear},
      {"1/2/10000", false, kYear},
  };
  for (const Case& c : cases) {
    // No text here is 999 long, so the value shows whether the end was written.
    std::size_t end = 999;
    const char* error = check_date(c.text, &end, c.quoted);
    if (c.error == nullptr) {
      EXPECT_EQ(error, nullptr) << c.text << ": " << error;
      EXPECT_EQ(end, c.end) << c.text;
    } else {
      EXPECT_STREQ(error, c.error) << c.text;
      EXPECT_EQ(end, 999u) << c.text;  // a refused date leaves the end alone
    }
  }
  // A missing text has its own message, apart from the format error for an empty one. The end may
  // be null, here and for the accepted date below.
  EXPECT_STREQ(check_date(std::nullopt, nullptr, false), " NULL date!");
  EXPECT_EQ(check_date("3/4/05", nullptr, false), nullptr);
}

// The values that the Help of Bin Columns gives read over the columns of the example sales
// table, as the user would type them: each list on a line of its own, and the evenly spaced bins
// it describes.
TEST(BinningLogic, TheExamplesOfTheHelpBinTheExampleColumns) {
  // The string columns have no row in the dialog, so units is row 0, price row 1 and sold row 2.
  // The rows used below rest on this order.
  const VdTable sales =
      table({col("region", ColumnType::string), col("units", ColumnType::intType), col("price"),
             col("sold", ColumnType::date), col("returned", ColumnType::string)});
  std::istringstream body(vd::dialogHelp(vd::HelpTopic::binColumns).body);
  int lists = 0;
  for (std::string line; std::getline(body, line);) {
    // The Help sets its example lists off by four blanks; all other lines are passed over.
    if (line.rfind("    ", 0) != 0) continue;
    ++lists;
    BinningLogic logic(sales);
    BinSettings s;
    s.method = 2;
    s.thresholds = line.substr(4);
    // A list with a "/" is of dates, the others of numbers.
    const int row = line.find('/') != std::string::npos ? 2 : 0;
    const ApplyOutcome out = logic.apply({row}, s, false);
    EXPECT_TRUE(out.committed) << line << ": " << out.error.value_or("");
  }
  // Without this count the loop would pass with nothing checked if the Help lost its indented
  // lists.
  EXPECT_EQ(lists, 2);
  // The evenly spaced examples stand within sentences of the Help, so they are repeated here and
  // looked up there.
  struct Even {
    int row;
    const char *start, *end, *size;
    int unit;
  } evens[] = {{0, "0", "100", "10", 0}, {2, "01/01/2024", "12/31/2024", "1", 3}};
  const std::string help = vd::dialogHelpText(vd::HelpTopic::binColumns);
  for (const Even& e : evens) {
    SCOPED_TRACE(e.start);
    // Ties the two together: if the Help changes its values, as in "From 0 to 100 by 10", this
    // fails until the table above follows.
    EXPECT_NE(help.find(std::string("From ") + e.start + " to " + e.end + " by " + e.size),
              std::string::npos);
    BinningLogic logic(sales);
    BinSettings s = even(e.start, e.end, e.size);
    // Unit 3 is months, for the dates; the number example leaves the unit at 0.
    s.unit = e.unit;
    const ApplyOutcome out = logic.apply({e.row}, s, false);
    EXPECT_TRUE(out.committed) << out.error.value_or("");
  }
}

}  // namespace
