/*
 * Checks the integer, float and double types by calling them on plain variables through pointers:
 * reading from text, arithmetic, comparison, look-up, printing and conversion. A getter such as
 * addFunc() hands back a function that takes the type object again as its first argument, then the
 * operands and the result. Failed arithmetic shows both in the stored result and in a report,
 * which a Reports object gathers while it is in scope. The report counts add up through a test, so
 * calls inserted or moved change the numbers expected further down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace {

/// Collects reports instead of ending the process.
struct Reports {
  // texts must stay above scope: members are built in order and destroyed in reverse, so the list
  // outlives the handler that appends to it. The handler captures this, so a copied or moved
  // Reports would still write to the first object.
  std::vector<std::string> texts;
  DvErrorHandlerScope scope{[this](const char* t) { texts.emplace_back(t); }};
};

constexpr std::int32_t kNullInt = DvIntType::kNull;

}  // namespace

// Spaces around a number are accepted, but not between sign and digits. Malformed text gives -8
// and a number out of range -14; -2147483648 counts as out of range although 32 bits could hold
// it.
TEST(IntType, Parsing) {
  DvIntType t;
  struct Case {
    const char* text;
    int status;
    std::int32_t value;
  } cases[] = {
      {" 42 ", 0, 42},
      {"-7", 0, -7},
      {"+3", 0, 3},
      {"?", 0, kNullInt},
      {"  ?  ", 0, kNullInt},
      {"4x", -8, 0},
      {"", -8, 0},
      {"- 5", -8, 0},
      {"2147483647", 0, 2147483647},
      {"2147483648", -14, 0},
      {"-2147483648", -14, 0},
      {"99999999999999999999", -14, 0},
      {"1.5", -8, 0},
  };
  for (const Case& c : cases) {
    std::int32_t v = 0;
    EXPECT_EQ(t.setFromString(&v, c.text, false), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(IntType, ArithmeticReportsAndGoesOn) {
  DvIntType t;
  Reports reports;
  std::int32_t a = 2147483647, b = 1, out = 0;
  t.addFunc()(&t, &a, &b, &out);
  EXPECT_EQ(out, kNullInt);
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0], "Integer overflow in Data Calculations");
  // The sum is -2147483648, which fits in 32 bits but still has to be reported.
  a = -2147483647, b = -1;
  t.addFunc()(&t, &a, &b, &out);
  EXPECT_EQ(reports.texts.size(), 2u);
  // The product is 2^32, whose low 32 bits are zero, so a look at the sign of the wrapped result
  // would miss this overflow.
  a = 65536, b = 65536;
  t.multiplyFunc()(&t, &a, &b, &out);
  EXPECT_EQ(reports.texts.size(), 3u);
  a = 7, b = 0;
  t.divideFunc()(&t, &a, &b, &out);
  EXPECT_EQ(out, kNullInt);
  a = kNullInt;
  t.divideFunc()(&t, &a, &b, &out);  // null / 0 still reports
  EXPECT_EQ(reports.texts.size(), 5u);
  // divide0Func returns its extra operand for a zero divisor, here 5, and the count of reports
  // stays at five.
  a = 7;
  std::int32_t z = 5;
  t.divide0Func()(&t, &a, &b, &z, &out);
  EXPECT_EQ(out, 5);
  EXPECT_EQ(reports.texts.size(), 5u);
  // Division truncates toward zero and the remainder takes the sign of the dividend: -3 * 2 + -1 =
  // -7.
  a = -7, b = 2;
  t.divideFunc()(&t, &a, &b, &out);
  EXPECT_EQ(out, -3);
  t.modulusFunc()(&t, &a, &b, &out);
  EXPECT_EQ(out, -1);
  a = kNullInt;
  t.negateFunc()(&t, &a, &out);
  EXPECT_EQ(out, kNullInt);
}

TEST(IntType, PrintingAndComparison) {
  DvIntType t;
  std::int32_t v = 1234567, null = kNullInt, five = 5;
  EXPECT_STREQ(t.stringValue(&v), "1234567");
  EXPECT_STREQ(t.stringValue(&v, SV_DISPLAY), "1,234,567");
  EXPECT_STREQ(t.stringValue(&v, SV_PLAIN, "%,d"), "1,234,567");
  // An integer is converted for a real format; the result has nine characters, so the width of 5
  // adds no padding.
  EXPECT_STREQ(t.stringValue(&v, SV_PLAIN, "%5.1f"), "1234567.0");
  EXPECT_STREQ(t.stringValue(&v, SV_PLAIN, "%s"), "***");
  EXPECT_STREQ(t.stringValue(&v, SV_PLAIN, "%n"), "***");  // never handed to printf
  EXPECT_STREQ(t.stringValue(&null), "?");
  v = -1234;
  EXPECT_STREQ(t.stringValue(&v, SV_DISPLAY), "-1,234");
  // The second argument picks how a null compares with 5: as unknown, as lower than any number, or
  // as 0.
  EXPECT_EQ(t.compareFunc(dvCompareOrder, dvNullsUnknown)(&null, &five), kDvUnknownCompare);
  EXPECT_EQ(t.compareFunc(dvCompareOrder, dvNullsFirst)(&null, &five), -1);
  EXPECT_LT(t.compareFunc(dvCompareOrder, dvNullsAsZero)(&null, &five), 0);
}

TEST(IntType, LookupAndInterpolation) {
  DvIntType t;
  std::int32_t th[3] = {0, 10, 20};
  const void* p[3] = {&th[0], &th[1], &th[2]};
  // Outside the thresholds the nearest step is extended: 25 gives bin 3, the count, with (25 - 20)
  // / 10 = 0.5, and -5 gives bin -1 with -0.5. A null shares bin -1 but has fraction 0.
  struct Case {
    std::int32_t v;
    int bin;
    double fraction;
  } cases[] = {{10, 1, 0.0}, {25, 3, 0.5}, {-5, -1, -0.5}, {5, 0, 0.5}, {kNullInt, -1, 0.0}};
  for (const Case& c : cases) {
    // Starting from 99 shows that the fraction is written in each case, the null included.
    double f = 99;
    EXPECT_EQ(t.lookupFunc()(&t, &c.v, p, 3, &f), c.bin) << c.v;
    EXPECT_DOUBLE_EQ(f, c.fraction) << c.v;
  }
  std::int32_t out;
  // Bin 3 with fraction 0.5 extrapolates to 20 + 0.5 * (20 - 10) = 25; with the last argument true
  // the result stops at the top value, 20.
  t.linearInterpFunc()(&t, p, 3, 3, 0.5, &out, false, false);
  EXPECT_EQ(out, 25);
  t.linearInterpFunc()(&t, p, 3, 3, 0.5, &out, false, true);
  EXPECT_EQ(out, 20);
}

TEST(RealTypes, NullsAreBitPatterns) {
  DvDoubleType d;
  DvFloatType f;
  double dn = DvDoubleType::nullValue();
  EXPECT_TRUE(d.isNull(&dn));
  EXPECT_FALSE(d.isOverflow(&dn));
  EXPECT_STREQ(d.stringValue(&dn), "?");
  double inf = 1.0 / std::atof("0");
  EXPECT_TRUE(d.isOverflow(&inf));
  // An ordinary NaN is not a null, so isnan alone could not serve as the null test.
  double nan = std::nan("");
  EXPECT_FALSE(d.isNull(&nan));
  float fn = DvFloatType::nullValue();
  EXPECT_TRUE(f.isNull(&fn));
  std::int32_t i;
  DvIntType it;
  EXPECT_EQ(it.convertFunc(&d, false)(&it, &dn, &i, &d), 0);
  EXPECT_EQ(i, kNullInt);
  double big = 1e20;
  EXPECT_EQ(d.intValue(&big), kNullInt);  // out of range gives the null, not garbage
}

// Malformed text gives -9 and overflow -13. The words nan and inf are refused, while a denormal
// such as -1e-320 is accepted.
TEST(RealTypes, Parsing) {
  DvDoubleType d;
  DvFloatType f;
  struct Case {
    const char* text;
    int status;
    double value;
  } cases[] = {{" 2.5 ", 0, 2.5}, {"1e999", -13, 0}, {"1.5x", -9, 0},         {"", -9, 0},
               {"nan", -9, 0},    {"inf", -9, 0},    {"-1e-320", 0, -1e-320}, {"+4", 0, 4}};
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(d.setFromString(&v, c.text, false), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  double v;
  ASSERT_EQ(d.setFromString(&v, "?", false), 0);
  EXPECT_TRUE(d.isNull(&v));
  float fv;
  // 1e39 would fit a double but exceeds the largest float, about 3.4e38, so the float type needs
  // its own range check.
  EXPECT_EQ(f.setFromString(&fv, "1e39", false), -13);
  EXPECT_EQ(f.setFromString(&fv, "0.25", false), 0);
  EXPECT_EQ(fv, 0.25f);
}

TEST(RealTypes, Printing) {
  DvDoubleType d;
  // Without a format the flag decides the layout. Small values under SV_DISPLAY are cut, not
  // rounded, to 0.00001234, while 1234.7 under SV_DISPLAY_MAG does round to 1,235.
  struct Case {
    double v;
    StringValueFlag flag;
    const char* format;
    const char* text;
  } cases[] = {
      {1234567.891, SV_DISPLAY, nullptr, "1,234,567.89"},
      {0.000012345678, SV_DISPLAY, nullptr, "0.00001234"},
      {0.5, SV_DISPLAY, nullptr, "0.5"},
      {1234.7, SV_DISPLAY_MAG, nullptr, "1,235"},
      {50.123, SV_DISPLAY_MAG, nullptr, "50.12"},
      {2.0, SV_LITERAL, nullptr, "2.00000000000000"},
      {2.0, SV_PLAIN, nullptr, "2"},
      {0.1, SV_PLAIN, nullptr, "0.1"},
      {123456789.125, SV_PLAIN, nullptr, "123456789.125"},
      {3.9, SV_PLAIN, "%d", "3"},
      {1234.5, SV_PLAIN, "%,.2f", "1,234.50"},
  };
  for (const Case& c : cases) EXPECT_STREQ(d.stringValue(&c.v, c.flag, c.format), c.text) << c.v;
}

TEST(RealTypes, DivisionAndConversions) {
  DvDoubleType d;
  DvFloatType f;
  DvIntType it;
  Reports reports;
  double a = 1.5, zero = 0.0, seven = 7.0, out;
  d.divideFunc()(&d, &a, &zero, &out);
  EXPECT_TRUE(d.isNull(&out));
  EXPECT_EQ(reports.texts.size(), 1u);
  d.divide0Func()(&d, &a, &zero, &seven, &out);
  EXPECT_EQ(out, 7.0);
  std::int32_t izero = 0;
  // Division by an integer zero yields an overflow value and no report, unlike divideFunc, which
  // stores a null and reports.
  d.divideByIntFunc()(&d, &a, &izero, &out);
  EXPECT_TRUE(d.isOverflow(&out));
  EXPECT_EQ(reports.texts.size(), 1u);
  // With true, double to float has no conversion, as it could lose digits; floats and 32-bit
  // integers fit a double exactly.
  EXPECT_EQ(f.convertFunc(&d, true), nullptr);
  EXPECT_NE(d.convertFunc(&f, true), nullptr);
  EXPECT_NE(d.convertFunc(&it, true), nullptr);
  const void *low, *high;
  EXPECT_EQ(d.safeEqualComparison(&zero, low, high), 1);
  double one = 1.0;
  EXPECT_EQ(d.safeEqualComparison(&one, low, high), 0);
  EXPECT_DOUBLE_EQ(*static_cast<const double*>(low), 1 - 1e-14);
  // A text converts through the reader of the target type; a bad text is reported.
  DvStringType s;
  // A string value is the pointer to its characters, so the converter is given the address of that
  // pointer.
  const char* text = "12.5";
  EXPECT_EQ(d.convertFunc(&s, false)(&d, &text, &out, &s), 0);
  EXPECT_EQ(out, 12.5);
  text = "x";
  EXPECT_EQ(d.convertFunc(&s, false)(&d, &text, &out, &s), -9);
  EXPECT_EQ(reports.texts.size(), 2u);
}
