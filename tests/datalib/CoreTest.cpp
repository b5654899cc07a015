/*
 * Checks the base of datalib: class records and reference counts, error texts and handlers, text
 * helpers, and the storage of lists and values. The tests pass no objects to each other, but the
 * error handler is shared state that outlives a test. Tests that install their own therefore keep
 * the one dvSetErrorHandler returns and put it back at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "datalib/core/DvError.h"
#include "datalib/core/DvLists.h"
#include "datalib/core/DvTextUtil.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"

TEST(ClassIdentity, RecordsLinkToTheirBases) {
  DvPtr<DvBooleanType> boolean = dvMake<DvBooleanType>();
  DvPtr<DvIntType> integer = dvMake<DvIntType>();
  DvPtr<DvFloatType> real = dvMake<DvFloatType>();
  // A boolean counts as an integer and as the common base, but the link does not work downwards,
  // and a null record matches nothing.
  EXPECT_TRUE(boolean->isSubClass(&DvIntType::_typeInfo));
  EXPECT_TRUE(boolean->isSubClass(&DvBase::_typeInfo));
  EXPECT_FALSE(real->isSubClass(&DvIntType::_typeInfo));
  EXPECT_FALSE(integer->isSubClass(&DvBooleanType::_typeInfo));
  EXPECT_FALSE(integer->isSubClass(nullptr));
  // isSameType wants the exact class, so it fails in both directions where isSubClass holds in
  // one.
  EXPECT_FALSE(integer->isSameType(boolean.get()));
  EXPECT_FALSE(boolean->isSameType(integer.get()));
  EXPECT_TRUE(integer->isSameType(dvMake<DvIntType>().get()));
  EXPECT_STREQ(integer->typeName(), "integer");
  EXPECT_STREQ(DvDateTimeType::classTypeName(), "dateTime");
  // The expression string links past the unique string to the plain string.
  DvPtr<DvExpressionStringType> expression = dvMake<DvExpressionStringType>();
  EXPECT_TRUE(expression->is<DvStringType>());
  EXPECT_FALSE(expression->is<DvUniqueStringType>());
}

TEST(ClassIdentity, LastUnrefDeletes) {
  // Static, because a local class cannot use an automatic variable of the function around it.
  static int destroyed = 0;
  struct Probe : DvIntType {
    ~Probe() override { ++destroyed; }
  };
  auto* p = new Probe;
  p->ref();
  p->ref();
  p->unref();
  // Two ref calls and one unref leave 1, so a new object starts at 0. After the next unref p
  // points to a deleted object, and only the counter may be read.
  EXPECT_EQ(p->refCount(), 1);
  EXPECT_EQ(destroyed, 0);
  p->unref();
  EXPECT_EQ(destroyed, 1);
}

TEST(Errors, TextsAndUnknownCodes) {
  EXPECT_STREQ(dvErrorString(-14), "Integer overflow in Data Calculations");
  // Codes without a text get a general one, with the minus sign dropped.
  EXPECT_STREQ(dvErrorString(-15), "unknown error 15");
  EXPECT_STREQ(dvErrorString(-41), "unknown error 41");
  EXPECT_NE(std::string(dvErrorString(-12)).find("(Hint:  use divide(x,y,z)"), std::string::npos);
}

TEST(Errors, HandlersNestAndHelpIsVisibleOnlyInside) {
  std::string seen, help;
  DvErrorHandler a = [&](const char* t) { seen = std::string("A:") + t; };
  DvErrorHandler before = dvSetErrorHandler(a);
  {
    // B replaces A until the block ends. The help text exists only while a report is being
    // handled, hence the null test before it is copied and the null expected afterwards.
    DvErrorHandlerScope scope([&](const char* t) {
      seen = std::string("B:") + t;
      help = dvGetErrorHelpString() ? dvGetErrorHelpString() : "";
    });
    dvReportError("x", "more");
    EXPECT_EQ(seen, "B:x");
    EXPECT_EQ(help, "more");
    EXPECT_EQ(dvGetErrorHelpString(), nullptr);
  }
  dvReportErrorPrintf("{}: line {}", "f", 3);
  EXPECT_EQ(seen, "A:f: line 3");
  // The handler refers to the local `seen`, so it must not stay installed after this test.
  dvSetErrorHandler(before);
}

TEST(ErrorsDeathTest, NoHandlerEndsTheProcess) {
  DvErrorHandler before = dvSetErrorHandler({});
  // The statement runs in a child process, so its exit does not end the tests; the last argument
  // is matched against the child's error output.
  EXPECT_EXIT(dvReportError("boom"), testing::ExitedWithCode(1), "boom");
  dvSetErrorHandler(before);
}

TEST(TextUtil, Basics) {
  // Null against text gives 1 in either order, so the result tells equal from different but cannot
  // be used for sorting.
  EXPECT_EQ(safe_strcmp(nullptr, "x"), 1);
  EXPECT_EQ(safe_strcmp("x", nullptr), 1);
  EXPECT_EQ(safe_strcmp(nullptr, nullptr), 0);
  EXPECT_EQ(check_string_util("a b", " "), "a\\ b");
  EXPECT_EQ(check_string_util("a\\b", ","), "a\\b");
  EXPECT_EQ(*eat_white_util(" a\tb\n"), "ab");
  // Text of blanks alone gives an empty string, while null gives no value at all.
  EXPECT_EQ(*eat_white_util("   "), "");
  EXPECT_FALSE(eat_white_util(nullptr));
  for (auto [value, text] : {std::pair{0.5, "0.5"},
                             {10.0, "10"},
                             {2.5, "2.5"},
                             {100.0, "100"},
                             {0.0, "0"},
                             {-0.0000001, "-0"},
                             {1234.567891, "1234.567891"}})
    EXPECT_EQ(PrettyPrintRealToBuffer(value), text) << value;
}

TEST(Lists, GrowthAndMembership) {
  DvIndexList list(4, 4);
  list.setIndices(5, false);
  EXPECT_GE(list.capacity(), 8u);
  // With true the capacity becomes exactly the size asked for, even when that is smaller; with
  // false it grew past the 5 requested.
  list.setIndices(3, true);
  EXPECT_EQ(list.capacity(), 3u);

  DvCountList counts;
  for (std::uint32_t v : {3u, 40u, 7u}) counts.addCount(v);
  EXPECT_TRUE(counts.inList(3));
  EXPECT_TRUE(counts.inList(40));
  EXPECT_FALSE(counts.inList(4));
  EXPECT_FALSE(counts.inList(41));

  DvValue value;
  value.setSize(8);
  void* inlineBuffer = value.data();
  value.setSize(12);
  void* block = value.data();
  EXPECT_NE(block, inlineBuffer);
  // Eight bytes fit inside the value and twelve need a separate block. Going down to ten keeps
  // that block, and capacity() then reports 10, not 12.
  value.setSize(10);
  EXPECT_EQ(value.data(), block);
  EXPECT_EQ(value.capacity(), 10u);
}
