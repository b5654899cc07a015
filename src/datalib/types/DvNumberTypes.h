#pragma once
// The number types: 32-bit integers (and truth values), single and double reals.
//
// Int: 4 bytes; the null is 0x80000000, which therefore never occurs as an ordinary value (so
// -2147483648 cannot be read). Overflow (-14) and division by zero (-12) are reported through
// dvReportError and the computation goes on with the stored result.
// Float and double: IEEE values; the null is the all-ones bit pattern, tested by its bits and
// never by a floating-point comparison. Parsing rejects non-finite results.
// Boolean: an integer type of its own class (the results of comparisons and logic).
//
// All three share one template of operations (DvNumberTypes.cpp); stringValue prints into one
// buffer per class that the next call overwrites.

#include <cstring>
#include <string>

#include "datalib/types/DvDataType.h"

class DvNumberType : public DvDataType {
  DV_CLASS(DvNumberType, DvDataType, "number")
 public:
  /// Copies `in` to `out` with a comma between each group of three digits of its integer part,
  /// which ends at the first character of `stopChars`.
  static void commafy(std::string_view in, std::string& out, std::string_view stopChars);
};

class DvIntType : public DvNumberType {
  DV_CLASS(DvIntType, DvNumberType, "integer")
 public:
  static constexpr std::int32_t kNull = static_cast<std::int32_t>(0x80000000u);
  static int nullValue() { return kNull; }
  static bool isNullInt(const void* v) { return *static_cast<const std::int32_t*>(v) == kNull; }

  [[nodiscard]] unsigned size() const override { return 4; }
  void copyValue(const void* v, void* out) const override {
    *static_cast<std::int32_t*>(out) = *static_cast<const std::int32_t*>(v);
  }
  [[nodiscard]] int isntZero(const void* v) const override;
  [[nodiscard]] int isNull(const void* v) const override { return isNullInt(v); }
  void setNull(void* out) const override { *static_cast<std::int32_t*>(out) = kNull; }
  [[nodiscard]] const void* nullp() const override;
  [[nodiscard]] int supportsIntValue() const override { return 1; }
  [[nodiscard]] int prefersIntValue() const override { return 1; }
  [[nodiscard]] int intValue(const void* v) const override;
  [[nodiscard]] int supportsDoubleValue() const override { return 1; }
  [[nodiscard]] double doubleValue(const void* v) const override;
  [[nodiscard]] int supportsStringValue() const override { return 1; }
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] int supportsSetFromInt() const override { return 1; }
  [[nodiscard]] int setFromInt(void* out, int i) const override;
  [[nodiscard]] int supportsSetFromDouble() const override { return 1; }
  [[nodiscard]] int setFromDouble(void* out, double d) const override;
  [[nodiscard]] int supportsSetFromString() const override { return 1; }
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  /// The parser for any text that setFromString hands on when the text is not in a plain form
  /// (DvPlainNumbers.h); both give the same status and value for a plain text.
  [[nodiscard]] int setFromAnyText(void* out, std::string_view text) const;
  [[nodiscard]] DvUnaryFunc negateFunc() const override;
  [[nodiscard]] DvBinaryFunc addFunc() const override;
  [[nodiscard]] DvBinaryFunc subtractFunc() const override;
  [[nodiscard]] DvBinaryFunc multiplyFunc() const override;
  [[nodiscard]] DvBinaryFunc divideFunc() const override;
  [[nodiscard]] DvBinary0Func divide0Func() const override;
  [[nodiscard]] DvBinaryFunc divideByIntFunc() const override;
  [[nodiscard]] DvBinaryFunc modulusFunc() const override;
  [[nodiscard]] DvBinary0Func modulus0Func() const override;
  [[nodiscard]] DvUnaryFunc bitNotFunc() const override;
  [[nodiscard]] DvBinaryFunc bitAndFunc() const override;
  [[nodiscard]] DvBinaryFunc bitOrFunc() const override;
  [[nodiscard]] DvBinaryFunc bitXorFunc() const override;
  [[nodiscard]] DvCompareFunc compareFunc(dvCompareType kind,
                                          dvCompareNullsType nulls) const override;
  [[nodiscard]] DvConvertFunc convertFunc(const DvDataType* from, bool strict) const override;
  [[nodiscard]] DvLookupFunc lookupFunc() const override;
  [[nodiscard]] DvLinearInterpFunc linearInterpFunc() const override;
};

class DvBooleanType : public DvIntType {
  DV_CLASS(DvBooleanType, DvIntType, "boolean")
};

class DvFloatType : public DvNumberType {
  DV_CLASS(DvFloatType, DvNumberType, "float")
 public:
  static float nullValue();
  static bool isNullFloat(const void* v);

  [[nodiscard]] unsigned size() const override { return 4; }
  [[nodiscard]] unsigned alignTo() const override { return 4; }
  void copyValue(const void* v, void* out) const override { std::memcpy(out, v, 4); }
  [[nodiscard]] int isntZero(const void* v) const override;
  [[nodiscard]] int isNull(const void* v) const override { return isNullFloat(v); }
  void setNull(void* out) const override;
  [[nodiscard]] const void* nullp() const override;
  [[nodiscard]] int isOverflow(const void* v) const override;
  [[nodiscard]] int supportsIntValue() const override { return 1; }
  [[nodiscard]] int intValue(const void* v) const override;
  [[nodiscard]] int supportsDoubleValue() const override { return 1; }
  [[nodiscard]] int prefersDoubleValue() const override { return 1; }
  [[nodiscard]] double doubleValue(const void* v) const override;
  [[nodiscard]] int supportsStringValue() const override { return 1; }
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] int supportsSetFromInt() const override { return 1; }
  [[nodiscard]] int setFromInt(void* out, int i) const override;
  [[nodiscard]] int supportsSetFromDouble() const override { return 1; }
  [[nodiscard]] int setFromDouble(void* out, double d) const override;
  [[nodiscard]] int supportsSetFromString() const override { return 1; }
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  /// The parser for any text that setFromString hands on when the text is not in a plain form
  /// (DvPlainNumbers.h); both give the same status and value for a plain text.
  [[nodiscard]] int setFromAnyText(void* out, std::string_view text) const;
  [[nodiscard]] DvUnaryFunc negateFunc() const override;
  [[nodiscard]] DvBinaryFunc addFunc() const override;
  [[nodiscard]] DvBinaryFunc subtractFunc() const override;
  [[nodiscard]] DvBinaryFunc multiplyFunc() const override;
  [[nodiscard]] DvBinaryFunc divideFunc() const override;
  [[nodiscard]] DvBinary0Func divide0Func() const override;
  [[nodiscard]] DvBinaryFunc divideByIntFunc() const override;
  [[nodiscard]] DvCompareFunc compareFunc(dvCompareType kind,
                                          dvCompareNullsType nulls) const override;
  [[nodiscard]] DvConvertFunc convertFunc(const DvDataType* from, bool strict) const override;
  [[nodiscard]] DvLookupFunc lookupFunc() const override;
  [[nodiscard]] DvLinearInterpFunc linearInterpFunc() const override;
  [[nodiscard]] int safeEqualComparison(const void* v, const void*& low,
                                        const void*& high) const override;
};

class DvDoubleType : public DvNumberType {
  DV_CLASS(DvDoubleType, DvNumberType, "double")
 public:
  static double nullValue();
  static bool isNullDouble(const void* v);

  [[nodiscard]] unsigned size() const override { return 8; }
  [[nodiscard]] unsigned alignTo() const override { return 8; }
  void copyValue(const void* v, void* out) const override { std::memcpy(out, v, 8); }
  [[nodiscard]] int isntZero(const void* v) const override;
  [[nodiscard]] int isNull(const void* v) const override { return isNullDouble(v); }
  void setNull(void* out) const override;
  [[nodiscard]] const void* nullp() const override;
  [[nodiscard]] int isOverflow(const void* v) const override;
  [[nodiscard]] int supportsIntValue() const override { return 1; }
  [[nodiscard]] int intValue(const void* v) const override;
  [[nodiscard]] int supportsDoubleValue() const override { return 1; }
  [[nodiscard]] int prefersDoubleValue() const override { return 1; }
  [[nodiscard]] double doubleValue(const void* v) const override;
  [[nodiscard]] int supportsStringValue() const override { return 1; }
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] int supportsSetFromInt() const override { return 1; }
  [[nodiscard]] int setFromInt(void* out, int i) const override;
  [[nodiscard]] int supportsSetFromDouble() const override { return 1; }
  [[nodiscard]] int setFromDouble(void* out, double d) const override;
  [[nodiscard]] int supportsSetFromString() const override { return 1; }
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  /// The parser for any text that setFromString hands on when the text is not in a plain form
  /// (DvPlainNumbers.h); both give the same status and value for a plain text.
  [[nodiscard]] int setFromAnyText(void* out, std::string_view text) const;
  [[nodiscard]] DvUnaryFunc negateFunc() const override;
  [[nodiscard]] DvBinaryFunc addFunc() const override;
  [[nodiscard]] DvBinaryFunc subtractFunc() const override;
  [[nodiscard]] DvBinaryFunc multiplyFunc() const override;
  [[nodiscard]] DvBinaryFunc divideFunc() const override;
  [[nodiscard]] DvBinary0Func divide0Func() const override;
  [[nodiscard]] DvBinaryFunc divideByIntFunc() const override;
  [[nodiscard]] DvCompareFunc compareFunc(dvCompareType kind,
                                          dvCompareNullsType nulls) const override;
  [[nodiscard]] DvConvertFunc convertFunc(const DvDataType* from, bool strict) const override;
  [[nodiscard]] DvLookupFunc lookupFunc() const override;
  [[nodiscard]] DvLinearInterpFunc linearInterpFunc() const override;
  [[nodiscard]] int safeEqualComparison(const void* v, const void*& low,
                                        const void*& high) const override;
};
