/*
 * Checks vector and key index types through their text forms and the operation functions they hand
 * out. The cases parse text into raw storage, run an add, negate or convert function on it, and
 * compare the values or the printed text. Storage is reused from one step to the next, so many
 * checks also show that the new value replaced the old. The last part of the key index test covers
 * the lookups from type codes to types and public names.
 */
#include <gtest/gtest.h>

#include "TableFixtures.h"
#include "datalib/types/DvVectorTypes.h"

TEST(FixedVector, ReadsFromAFieldOrFromFields) {
  auto integer = dvMake<DvIntType>();
  DvFixedVectorType v(integer.get(), 3);
  v.readingSeparator = ':';
  std::int32_t out[3];
  struct Case {
    // In the cases below -3 means too few elements and -4 too many; the remaining length is
    // compared only when the status is 0.
    const char* line;
    int status;
    std::size_t rest;
  } cases[] = {{"1:2:3,x", 0, 2}, {"1:2,x", -3, 0}, {"1:2:3:4,x", -4, 0}, {"1:2:3", 0, 0}};
  for (const Case& c : cases) {
    std::string_view cursor = c.line;
    EXPECT_EQ(v.readFromString(out, cursor, ',', false), c.status) << c.line;
    if (c.status == 0) {
      // The separator after the vector is not consumed: "1:2:3,x" leaves ",x", which is 2
      // characters.
      EXPECT_EQ(cursor.size(), c.rest) << c.line;
      EXPECT_EQ(out[2], 3);
    }
  }
  // With no reading separator set, each element takes a field of its own, so three of the four
  // fields are used.
  DvFixedVectorType fields(integer.get(), 3);
  std::string_view cursor = "1,2,3,rest";
  ASSERT_EQ(fields.readFromString(out, cursor, ',', false), 0);
  EXPECT_EQ(cursor, ",rest");
  EXPECT_EQ(out[0] + out[1] + out[2], 6);
  DvFixedVectorType two(integer.get(), 2);
  ASSERT_EQ(two.setFromString(out, "4\t5", false), 0);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  EXPECT_STREQ(two.stringValue(out), "4\t5");
  EXPECT_STREQ(two.stringValue(out, SV_DISPLAY), "4  5");
}

TEST(Vectors, ElementWiseOperationsAndConversions) {
  auto integer = dvMake<DvIntType>();
  auto text = dvMake<DvStringType>();
  DvFixedVectorType ints(integer.get(), 3);
  DvFixedVectorType texts(text.get(), 2);
  EXPECT_NE(texts.addFunc(), nullptr);
  EXPECT_EQ(texts.subtractFunc(), nullptr);
  const char* a[2] = {"a", "b"};
  const char* b[2] = {"x", "y"};
  const char* sum[2];
  // The operation runs per element, so "b" and "y" give "by".
  texts.addFunc()(&texts, a, b, sum);
  EXPECT_STREQ(sum[1], "by");
  std::int32_t scalar = 7, filled[3];
  DvConvertFunc fill = ints.convertFunc(integer.get(), false);
  ASSERT_NE(fill, nullptr);
  // Converting from the element type repeats the scalar in every element: three times 7 is 21.
  fill(&ints, &scalar, filled, integer.get());
  EXPECT_EQ(filled[0] + filled[1] + filled[2], 21);
  DvFixedVectorType four(integer.get(), 4);
  EXPECT_EQ(ints.convertFunc(&four, false), nullptr);
  DvPtr<DvTable> keys = keyTable({"a", "b", "c"});
  DvKeyedFixedVectorType keyed(integer.get(), keys.get());
  EXPECT_EQ(keyed.count(), 3u);
  // Both vectors have three elements, so it is not the length that rules out this conversion.
  EXPECT_EQ(ints.convertFunc(&keyed, false), nullptr);
  DvVariableVectorType variable(text.get());
  DvVariableVectorType::Value value{};
  // A trailing tab adds no element, while the leading tab in the next text yields an empty first
  // one.
  ASSERT_EQ(variable.setFromString(&value, "a\tb\t", false), 0);
  EXPECT_EQ(value.count, 2u);
  ASSERT_EQ(variable.setFromString(&value, "\tb", false), 0);
  EXPECT_EQ(value.count, 2u);
  EXPECT_STREQ(static_cast<const char**>(value.elements)[0], "");
  ASSERT_EQ(variable.setFromString(&value, "", false), 0);
  EXPECT_STREQ(variable.stringValue(&value), "");
}

TEST(KeyIndex, PrintsAndLooksUpKeys) {
  DvPtr<DvTable> keys = keyTable({"red", "green", "blue"});
  DvKeyIndexType type(keys.get(), DvName("colour"));
  EXPECT_EQ(type.widestKey(), 5);
  std::int32_t v = 2;
  EXPECT_STREQ(type.stringValue(&v), "blue");
  // The keys occupy rows 0 to 2, so 3 is the first index without a key.
  v = 3;
  EXPECT_STREQ(type.stringValue(&v), "Unknown colour value 3");
  v = DvIntType::kNull;
  EXPECT_STREQ(type.stringValue(&v), "?");
  ASSERT_EQ(type.setFromString2(&v, "green", false), 0);
  EXPECT_EQ(v, 1);
  // An unknown key is no error: the status is 0 and the earlier 1 is overwritten with the null.
  ASSERT_EQ(type.setFromString2(&v, "pink", false), 0);
  EXPECT_EQ(v, DvIntType::kNull);
  ASSERT_EQ(type.setFromString(&v, "2", false), 0);  // data files hold the numbers
  EXPECT_EQ(v, 2);
  // Three keys plus one further row.
  EXPECT_EQ(type.getNullKeyTable()->nRows(), 4u);
  DvPtr<DvDataType> placeholder;
  ASSERT_EQ(dvToType(dvKeyIndexTE, placeholder), 0);
  EXPECT_TRUE(placeholder->is<DvKeyIndexType>());
  EXPECT_EQ(dvToTE(&DvBooleanType::_typeInfo), dvOtherTE);
  EXPECT_STREQ(publicTypeName(dvStringTE), "dataString");
  EXPECT_STREQ(publicTypeName(dvUniqueStringTE), "string");
  EXPECT_EQ(publicTypeName(dvFixedStringTE), nullptr);
  const DvTypeInfo* record;
  EXPECT_EQ(dvToTypeId(dvNoTypeTE, record), -5);
}

// Variable vectors may differ in length, and a fresh result holds no elements: the operation
// works on the shorter operand and gives the result an array of its own.
TEST(VariableVector, ArithmeticKeepsToTheShorterOperand) {
  auto integer = dvMake<DvIntType>();
  DvVariableVectorType type(integer.get());
  DvVariableVectorType::Value x{}, y{}, out{};
  ASSERT_EQ(type.setFromString(&x, "1\t2\t3", false), 0);
  ASSERT_EQ(type.setFromString(&y, "10\t20", false), 0);
  type.addFunc()(&type, &x, &y, &out);
  EXPECT_STREQ(type.stringValue(&out), "11\t22");
  DvVariableVectorType::Value negated{};
  type.negateFunc()(&type, &y, &negated);
  // Both operands and the result are the same value, so the elements must be read before their
  // array is replaced.
  type.addFunc()(&type, &x, &x, &x);  // in place
  EXPECT_STREQ(type.stringValue(&x), "2\t4\t6");
  EXPECT_STREQ(type.stringValue(&negated), "-10\t-20");
  EXPECT_STREQ(type.stringValue(&y), "10\t20");
}
