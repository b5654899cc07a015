/*
 * Checks how the string types parse, print, compare, join and store texts. Except in the fixed
 * type, whose value is the char array itself, a value is a `const char*` slot and the types take
 * its address. Null is the text "?", so the tests set it by parsing or by pointing at a literal.
 * Equal addresses matter as much as equal characters where a type interns its texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "datalib/types/DvStringTypes.h"

namespace {
// Returns a copy of the stored text, so callers compare characters, not addresses.
std::string set(const DvDataType& t, const char* text, bool backslashes = true) {
  const char* v = nullptr;
  EXPECT_EQ(t.setFromString(&v, text, backslashes), 0);
  return v;
}
}  // namespace

TEST(StringType, NullsQuotingAndFormats) {
  DvStringType t;
  const char* q = "?";
  const char* qq = "??";
  EXPECT_TRUE(t.isNull(&q));
  EXPECT_FALSE(t.isNull(&qq));
  const char* v = nullptr;
  t.setNull(&v);
  EXPECT_TRUE(t.isNull(&v));
  EXPECT_STREQ(t.stringValue(&q, SV_LITERAL), "\"?\"");
  const char* tricky = "a\"b\\c\nd\te";
  EXPECT_STREQ(t.stringValue(&tricky, SV_LITERAL), "\"a\\\"b\\\\c\\nd\te\"");
  const char* empty = "";
  EXPECT_STREQ(t.stringValue(&empty, SV_LITERAL), "\"\"");
  // A wide format gets a buffer sized from its result.
  const char* ab = "ab";
  EXPECT_EQ(std::string(t.stringValue(&ab, SV_PLAIN, "%20s")), std::string(18, ' ') + "ab");
  EXPECT_EQ(std::string(t.stringValue(&ab, SV_PLAIN, "[%-300s]")).size(), 302u);
  // A format that does not take a string gives asterisks; the pointer is not printed as a number.
  EXPECT_STREQ(t.stringValue(&ab, SV_PLAIN, "%d"), "***");
  EXPECT_EQ(t.stringValue(&ab), ab);  // the stored text itself
  // True goes with the plain form, which the check above got back as the stored pointer.
  EXPECT_TRUE(t.safeStringValue(SV_PLAIN, nullptr));
  EXPECT_FALSE(t.safeStringValue(SV_LITERAL, nullptr));
}

TEST(StringType, Unescaping) {
  DvStringType t;
  // Octal escapes take 8 as a digit: \18 is 1*8 + 8 = 16, or \x10. Hex stops at the first
  // non-digit, so \x4G is byte 4 and then G.
  struct Case {
    const char* in;
    // A std::string, since the last case expects one NUL byte, which a C string would show as
    // empty.
    std::string out;
  } cases[] = {{"a\\tb", "a\tb"},
               {"\\101", "A"},
               {"\\18", std::string(1, '\x10')},
               {"\\x41", "A"},
               {"\\x4G", "\x04G"},
               {"\\q", "q"},
               {"end\\", "end\\"},
               {"\\\\", "\\"},
               {"\\\"", "\""},
               {"\\x", std::string(1, '\0')}};
  for (const Case& c : cases) EXPECT_EQ(DvStringType::backslashString(c.in), c.out) << c.in;
  EXPECT_EQ(set(t, "a\\tb", false), "a\\tb");
  EXPECT_EQ(set(t, "a\\tb", true), "a\tb");
}

TEST(StringType, ConcatenationAndComparison) {
  DvStringType t;
  const char *ab = "ab", *cd = "cd", *null = "?", *out = nullptr;
  t.addFunc()(&t, &ab, &cd, &out);
  EXPECT_STREQ(out, "abcd");
  t.addFunc()(&t, &ab, &null, &out);
  EXPECT_TRUE(t.isNull(&out));
  EXPECT_EQ(t.compareFunc(dvCompareEqual, dvNullsUnknown)(&ab, &null), kDvUnknownCompare);
  // Even the equality comparison returns a sign once nulls have a place in the order.
  EXPECT_EQ(t.compareFunc(dvCompareEqual, dvNullsFirst)(&null, &ab), -1);
  EXPECT_EQ(t.compareFunc(dvCompareOrder, dvNullsFirst)(&cd, &ab), 1);
}

TEST(UniqueStringType, InternsPerType) {
  DvUniqueStringType a, b;
  const char *x = nullptr, *y = nullptr, *z = nullptr;
  ASSERT_EQ(a.setFromString(&x, "abc", false), 0);
  ASSERT_EQ(a.setFromString(&y, std::string("abc"), false), 0);
  ASSERT_EQ(b.setFromString(&z, "abc", false), 0);
  EXPECT_EQ(x, y);
  EXPECT_NE(x, z);
  EXPECT_EQ(a.compareFunc(dvCompareIdentity, dvNullsFirst)(&x, &y), 0);
  // Copying into another type re-interns there.
  const char* copied = nullptr;
  b.copyValue(&x, &copied);
  EXPECT_EQ(copied, z);
  // Equal texts from two tables differ by identity, and either sign will do.
  int identity = a.compareFunc(dvCompareIdentity, dvNullsFirst)(&x, &z);
  EXPECT_TRUE(identity == -1 || identity == 1);
  DvPtr<DvDataType> clone = a.cloneType();
  EXPECT_NE(clone.get(), &a);
  // The clone starts with its own table, holding just the "?" entry and not "abc".
  EXPECT_EQ(static_cast<DvUniqueStringType*>(clone.get())->table().numEntries(), 1);
}

TEST(ExpressionStringType, ReadableForm) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"isNull(`age`)", "age=?"},       {"isNull ( `age` ) ", "age=?"},
      {"isNull(`a\\`b`)", "a`b=?"},     {"isNull(`age`) && x", "isNull(age) && x"},
      {"[`x` == \"y\"] rest", "x = y"},
  };
  // The call is rewritten to "=?" when nothing but blanks follows it; otherwise just the
  // backquotes go.
  for (const Case& c : cases) EXPECT_EQ(DvExpressionStringType::readable(c.in), c.out) << c.in;
}

TEST(FixedStringType, SlotAndNull) {
  DvFixedStringType t(4);
  char slot[4];
  ASSERT_EQ(t.setFromString(slot, "abc", false), 0);
  EXPECT_STREQ(t.stringValue(slot), "abc");
  ASSERT_EQ(t.setFromString(slot, "abcdef", false), 0);  // cut to fit
  EXPECT_STREQ(slot, "abc");
  for (const char* null : {"?", "?  "}) {
    ASSERT_EQ(t.setFromString(slot, null, false), 0);
    EXPECT_TRUE(t.isNull(slot)) << null;
  }
  char aaa[4] = "aaa";
  // The slot still holds the null from the loop, which sorts before "aaa".
  EXPECT_EQ(t.compareFunc(dvCompareOrder, dvNullsFirst)(slot, aaa), -1);
}

TEST(StringArrays, IncrementalCopies) {
  DvIncrementalStringArray a(0);
  std::string big(10000, 'x');
  for (int i = 0; i < 11; ++i) a.addString(std::to_string(i));
  const char* b = a.addString(big);
  EXPECT_EQ(a.nStrings(), 12u);
  EXPECT_EQ(std::string(a.array()[11]), big);
  EXPECT_EQ(a.array()[11], b);
  // Read after the 10000-character string went in, so earlier copies must survive it.
  EXPECT_STREQ(a.array()[10], "10");
}
