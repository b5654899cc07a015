/*
 * Checks a date type that stores a time as seconds counted from the start of 1753. The helper at
 * turns calendar dates into such counts through mkDateTime, and the tests use them as expected
 * values for printing, parsing and adding quantities. The arithmetic test ties the same helper to
 * literal second counts, which gives those tables a checked base. Failures are compared as status
 * codes: -2 for text that does not fit, -7 for a value out of range.
 */
#include <gtest/gtest.h>

#include <climits>

#include "datalib/types/DvDateTimeType.h"

namespace {
long long at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  dtm t;
  // The broken-down form counts years from 1753 and months from 0, but days from 1: at(2000, 3, 5)
  // passes 247, 2 and 5.
  t.year = year - 1753;
  t.month = month - 1;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  long long v;
  EXPECT_TRUE(mkDateTime(t, v));
  return v;
}
}  // namespace

TEST(DateTime, CalendarArithmetic) {
  EXPECT_EQ(at(1753, 1, 1), 0);
  EXPECT_EQ(at(1753, 1, 2), 86400);
  // 247 years with 59 leap days (1800 and 1900 have none) make 90214 days of 86400 seconds.
  EXPECT_EQ(at(2000, 1, 1), 7794489600LL);
  // Every day for a few centuries round-trips through the broken-down form.
  for (long long v = 0; v < 250LL * 366 * 86400; v += 86400 * 7 + 3601) {
    // The step is a week, an hour and a second, so the time of day moves along with the date.
    dtm t;
    readableDateTime(v, t);
    long long back;
    ASSERT_TRUE(mkDateTime(t, back));
    ASSERT_EQ(back, v);
  }
}

TEST(DateTime, ExtremeValuesPrintAtOnce) {
  // Any 64-bit value may come from a binary file; each must print without a long walk.
  DvDateTimeType type("%V1");
  for (long long v : {LLONG_MAX, LLONG_MIN + 1, -1LL, 1LL << 60}) {
    dtm t;
    readableDateTime(v, t);
    long long back;
    // Times before 1753 only have to print; the way back is checked for the others.
    if (v >= 0) {
      EXPECT_TRUE(mkDateTime(t, back));
      EXPECT_EQ(back, v);
    }
    EXPECT_NE(type.stringValue(&v), nullptr);
  }
}

TEST(DateTime, Printing) {
  DvDateTimeType type("%V1");
  long long v = 0;
  EXPECT_STREQ(type.stringValue(&v), "01/01/1753 00:00:00");
  v = at(2000, 3, 5);
  EXPECT_STREQ(type.stringValue(&v, SV_PLAIN, "%D %N %Y"), "05 Mar 2000");
  EXPECT_STREQ(type.stringValue(&v, SV_PLAIN, "%9N|"), "March    |");
  EXPECT_STREQ(type.stringValue(&v, SV_PLAIN, "%2Y"), "00");
  EXPECT_STREQ(type.stringValue(&v, SV_PLAIN, "%V2"), "05/03/2000 00:00:00");
  // An unknown letter, or a width that %D does not take, gives a null pointer instead of partial
  // text.
  EXPECT_EQ(type.stringValue(&v, SV_PLAIN, "%X"), nullptr);
  EXPECT_EQ(type.stringValue(&v, SV_PLAIN, "%3D"), nullptr);
  v = at(2000, 1, 1, 13, 5);
  EXPECT_STREQ(type.stringValue(&v, SV_PLAIN, "%h:%m %p"), "01:05 PM");
  v = at(2000, 1, 1);
  EXPECT_STREQ(type.stringValue(&v, SV_PLAIN, "%h:%m %p"), "12:00 AM");
  v = at(2000, 7, 14);
  EXPECT_EQ(type.quarterValue(&v), 3);
  v = DvDateTimeType::kNull;
  EXPECT_STREQ(type.stringValue(&v), "?");
}

TEST(DateTime, Parsing) {
  // Fields the format leaves out fall back to 1996, 1 January, midnight, so "sept 09" becomes 9
  // September 1996. A two-digit year needs %2Y: 99 means 1999 and 68 means 2068. "ju" fails
  // because it fits both June and July.
  struct Case {
    const char* text;
    const char* format;
    int status;
    long long value;
  } cases[] = {
      {"12/31/99", "%M/%D/%2Y", 0, at(1999, 12, 31)},
      {"12/31/68", "%M/%D/%2Y", 0, at(2068, 12, 31)},
      {"12/31/99", "%M/%D/%Y", -2, 0},
      {"02/30/2000", "%M/%D/%Y", -2, 0},
      {"02/29/1900", "%M/%D/%Y", -2, 0},
      {"02/29/2000", "%M/%D/%Y", 0, at(2000, 2, 29)},
      {"01/01/1700", "%M/%D/%Y", -7, 0},
      {"999999999999", "%12Y", -7, 0},
      {"sept 09", "%N %D", 0, at(1996, 9, 9)},
      {"ju 09", "%N %D", -2, 0},
      {"sept 9", "%N %D", -2, 0},
      {"1/2/1999 3:04:05", "%V1", 0, at(1999, 1, 2, 3, 4, 5)},
      {"1/2/1999 3:04:05", "%V2", 0, at(1999, 2, 1, 3, 4, 5)},
      {"1/2/1999", "%V1", 0, at(1999, 1, 2)},
      // The numbers are checked one by one before they are joined.
      {"1/101/99", "%V1", -2, 0},
      {"13/1/1999", "%V1", -2, 0},
      {"1/1/1999 24:00:00", "%V1", -2, 0},
      // Text after the numbers is refused, not dropped: it would change the time silently. A
      // fraction of the seconds and blanks may follow.
      {"3/1/2024 1:30 PM", "%V1", -2, 0},
      {"3/1/2024 1:30:00 PM", "%V1", -2, 0},
      {"03/01/2024T12:00:00", "%V1", -2, 0},
      {"1/2/1999 3:04:05x", "%V2", -2, 0},
      {"1/2/1999 3:04:05.250 ", "%V1", 0, at(1999, 1, 2, 3, 4, 5)},
      {"1/2/1999 3.5", "%V1", -2, 0},
      {"1/2/1999  ", "%V1", 0, at(1999, 1, 2)},
      {"01:05 pm", "%h:%m %p", 0, at(1996, 1, 1, 13, 5)},
      {"12:00 AM", "%h:%m %p", 0, at(1996, 1, 1, 0, 0)},
      {"2 1999", "%Q %Y", 0, at(1999, 4, 1)},
      {"01/01/2000 01/01", "%M/%D/%Y %M/%D", -2, 0},
      {"?", "%V1", 0, DvDateTimeType::kNull},
  };
  for (const Case& c : cases) {
    long long v = 0;
    EXPECT_EQ(DvDateTimeType::setTimeFromString(&v, c.text, c.format, false), c.status)
        << c.text << " with " << c.format;
    // After a failure the value is not looked at, so the 0 in those rows is only a filler.
    if (c.status == 0) {
      EXPECT_EQ(v, c.value) << c.text << " with " << c.format;
    }
  }
}

TEST(DateTime, AddQuantity) {
  DvDateTimeType type;
  // Case matters in a unit: 1M is a month, 1m a minute. A day the target month lacks runs over
  // into the next one: 31 January 2000 plus a month is 31 February, two days past the 29th, hence
  // 2 March.
  struct Case {
    long long from;
    const char* quantity;
    int status;
    long long to;
  } cases[] = {
      {at(2000, 1, 31), "1M", 0, at(2000, 3, 2)},
      {at(1999, 1, 31), "1 month", 0, at(1999, 3, 3)},
      {at(2000, 1, 1), "2 quarters", 0, at(2000, 7, 1)},
      {at(2000, 1, 1), "1m", 0, at(2000, 1, 1, 0, 1)},
      {at(2000, 12, 31, 23), "2 hours", 0, at(2001, 1, 1, 1)},
      {at(2000, 1, 1), "-1D", -2, 0},
      {at(2000, 1, 1), "1x", -2, 0},
      {at(2000, 1, 1), "3 fortnights", -2, 0},
      // A sum past the last representable second is out of range, not a wrapped value.
      {LLONG_MAX - 86400, "1 year", -7, 0},
      {LLONG_MAX - 86400, "2 days", -7, 0},
  };
  for (const Case& c : cases) {
    long long out = 0;
    EXPECT_EQ(type.addQuantityToTime(&c.from, c.quantity, &out), c.status) << c.quantity;
    if (c.status == 0) {
      EXPECT_EQ(out, c.to) << c.quantity;
    }
  }
  long long out;
  EXPECT_EQ(type.setFromLongLongInt(&out, -1), -7);
}
