#pragma once
// DvDataType: a value type. Values are untyped memory (a column storage holds an array of raw
// values, an expression node one raw value) and a type object says what the bytes mean.
//
// A value of a type occupies size() bytes at an address that is a multiple of alignTo(); it is
// passed by address. The type sizes, copies, tests, converts, prints and parses values, and hands
// out the operations that expression nodes call (arithmetic, comparison, conversion) as plain
// function pointers; an empty pointer means the type lacks the operation. A node picks its
// operation once, when it is built, so no virtual call is made per value for arithmetic.
//
// Type objects are shared by reference: storages, columns and expression nodes each hold one.
// stringValue() prints into a buffer of the type's class that the next call overwrites, unless
// safeStringValue() says the result is the stored text itself.

#include <cstdint>
#include <string_view>

#include "datalib/core/DvError.h"
#include "datalib/core/DvRef.h"

/// How stringValue prints.
enum StringValueFlag : int {
  SV_PLAIN = 0,        // full precision, as data files hold it
  SV_DISPLAY = 1,      // thousands separators, trailing zeros trimmed
  SV_DISPLAY_MAG = 2,  // precision chosen by magnitude, thousands separators
  SV_LITERAL = 3,      // a form the expression grammar reads back
  SV_SHORT = 4,        // "%g"
  SV_FORMAT = 5,       // the given format is used as it stands
};

/// Comparison kind: ordering, equality, or equality within one type object (identity).
enum dvCompareType : int { dvCompareOrder = 0, dvCompareEqual = 1, dvCompareIdentity = 2 };
/// How a comparison treats nulls: unknown result, nulls first, nulls as zero.
enum dvCompareNullsType : int { dvNullsUnknown = 0, dvNullsFirst = 1, dvNullsAsZero = 2 };
/// 0 ascending, anything else descending.
enum dvSortOrder : int { dvAscending = 0, dvDescending = 1 };

/// The value types that schemas, expressions and files name. The numbers are file format.
enum dvDataTypeEnum : int {
  dvIntTE = 0,
  dvFloatTE = 1,
  dvDoubleTE = 2,
  dvStringTE = 3,
  dvUniqueStringTE = 4,
  dvFixedStringTE = 5,
  dvDateTimeTE = 6,
  dvNoTypeTE = 7,
  dvKeyIndexTE = 8,
  dvFixedVectorTE = 9,
  dvKeyedFixedVectorTE = 10,
  dvVariableVectorTE = 11,
  dvOtherTE = 12,
  dvNoneTE = 13,  // no value type at all (files only)
};

/// The unknown result of a comparison with nulls mode 0, and the integer null.
inline constexpr int kDvUnknownCompare = static_cast<int>(0x80000000u);

class DvDataType;
class DvTable;

// The operations a type hands out. `t` is the type that handed the operation out.
using DvUnaryFunc = void (*)(const DvDataType* t, const void* x, void* out);
using DvBinaryFunc = void (*)(const DvDataType* t, const void* x, const void* y, void* out);
/// Division or remainder that yields `z` when the divisor is zero.
using DvBinary0Func = void (*)(const DvDataType* t, const void* x, const void* y, const void* z,
                               void* out);
/// -1, 0 or 1 (or kDvUnknownCompare when nulls mode 0 meets a null).
using DvCompareFunc = int (*)(const void* a, const void* b);
/// Turns a value of type `from` into a value of type `to`; returns a status.
using DvConvertFunc = int (*)(const DvDataType* to, const void* in, void* out,
                              const DvDataType* from);
/// The bin of `v` among `n` ascending thresholds (-1 below, n at or above the last).
using DvLookupFunc = int (*)(const DvDataType* t, const void* v, const void* const* thresholds,
                             unsigned n, double* fraction);
/// Interpolates between `n` points at `bin` + `fraction`.
using DvLinearInterpFunc = void (*)(const DvDataType* t, const void* const* points, unsigned n,
                                    int bin, double fraction, void* out, bool clampLow,
                                    bool clampHigh);

class DvDataType : public DvBase {
  DV_CLASS(DvDataType, DvBase, "type")
 public:
  [[nodiscard]] virtual unsigned size() const = 0;
  [[nodiscard]] virtual unsigned alignTo() const { return 4; }
  [[nodiscard]] void* index(void* array, std::size_t i) const {
    return static_cast<char*>(array) + i * size();
  }
  [[nodiscard]] const void* index(const void* array, std::size_t i) const {
    return static_cast<const char*>(array) + i * size();
  }
  /// Copies one value; a value that owns memory is copied as the type defines.
  virtual void copyValue(const void* v, void* out) const;
  /// Copies n consecutive values byte for byte.
  void copyValues(const void* v, void* out, std::size_t n) const;
  virtual void zeroValue(void* out) const;
  /// A zero that owns its own memory where the type's values own memory.
  virtual void safeZeroValue(void* out) const { zeroValue(out); }
  [[nodiscard]] virtual const void* zerop() const;
  [[nodiscard]] virtual const void* safeZerop() const { return zerop(); }
  [[nodiscard]] virtual int isntZero(const void* v) const = 0;
  [[nodiscard]] virtual int isNull(const void*) const { return 0; }
  virtual void setNull(void*) const {}
  /// A static null value; null when the type has none.
  [[nodiscard]] virtual const void* nullp() const { return nullptr; }
  [[nodiscard]] virtual int isOverflow(const void*) const { return 0; }

  [[nodiscard]] virtual int supportsIntValue() const { return 0; }
  [[nodiscard]] virtual int prefersIntValue() const { return 0; }
  [[nodiscard]] virtual int intValue(const void*) const { return 0; }
  [[nodiscard]] virtual int supportsDoubleValue() const { return 0; }
  [[nodiscard]] virtual int prefersDoubleValue() const { return 0; }
  [[nodiscard]] virtual double doubleValue(const void*) const { return 0.0; }
  [[nodiscard]] virtual int supportsStringValue() const { return 0; }
  [[nodiscard]] virtual int prefersStringValue() const { return 0; }
  /// The value as text (null when the type has no text form). `format`, when given, is a
  /// printf-style format the type understands.
  [[nodiscard]] virtual const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                                const char* format = nullptr) const;
  /// 1 when stringValue with these arguments returns text that lives as long as the value.
  [[nodiscard]] virtual int safeStringValue(StringValueFlag, const char*) const { return 0; }
  /// 1 when values are texts (an array of values is an array of text pointers).
  [[nodiscard]] virtual int isStringArray() const { return 0; }
  /// A type object for a new column of the same type: this very object unless it has state.
  [[nodiscard]] virtual DvPtr<DvDataType> cloneType();

  [[nodiscard]] virtual int supportsSetFromInt() const { return 0; }
  [[nodiscard]] virtual int setFromInt(void*, int) const { return DV_INCOMPATIBLE_TYPE; }
  [[nodiscard]] virtual int supportsSetFromDouble() const { return 0; }
  [[nodiscard]] virtual int setFromDouble(void*, double) const { return DV_INCOMPATIBLE_TYPE; }
  [[nodiscard]] virtual int supportsSetFromString() const { return 0; }
  /// Parses `text`; `backslashes` says whether backslash escapes are honoured (text types).
  [[nodiscard]] virtual int setFromString(void*, std::string_view, bool) const {
    return DV_INCOMPATIBLE_TYPE;
  }
  /// Second form of parsing; the key-index type looks the text up among its keys.
  [[nodiscard]] virtual int setFromString2(void* out, std::string_view text,
                                           bool backslashes) const {
    return setFromString(out, text, backslashes);
  }
  /// Parses one field from the front of `cursor`, which ends at the next `delimiter` not
  /// escaped by backslashes (when `backslashes` is set), and advances `cursor` to that delimiter
  /// (or to the end).
  [[nodiscard]] virtual int readFromString(void* out, std::string_view& cursor, char delimiter,
                                           bool backslashes) const;

  [[nodiscard]] virtual DvUnaryFunc negateFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinaryFunc addFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinaryFunc subtractFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinaryFunc multiplyFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinaryFunc divideFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinary0Func divide0Func() const { return nullptr; }
  /// Division by an integer divisor (a value of DvIntType).
  [[nodiscard]] virtual DvBinaryFunc divideByIntFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinaryFunc modulusFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinary0Func modulus0Func() const { return nullptr; }
  [[nodiscard]] virtual DvUnaryFunc bitNotFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinaryFunc bitAndFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinaryFunc bitOrFunc() const { return nullptr; }
  [[nodiscard]] virtual DvBinaryFunc bitXorFunc() const { return nullptr; }
  [[nodiscard]] virtual DvCompareFunc compareFunc(dvCompareType, dvCompareNullsType) const {
    return nullptr;
  }
  /// The conversion from values of `from`; `strict` admits only widening conversions.
  [[nodiscard]] virtual DvConvertFunc convertFunc(const DvDataType*, bool) const { return nullptr; }
  /// Releases what the value owns.
  virtual void freeData(void*) const {}
  [[nodiscard]] virtual DvLookupFunc lookupFunc() const { return nullptr; }
  [[nodiscard]] virtual DvLinearInterpFunc linearInterpFunc() const { return nullptr; }
  /// 1 when equality with v may be tested exactly; 0 when the caller must test membership of
  /// [low, high] instead (the range lives in a static of the type).
  [[nodiscard]] virtual int safeEqualComparison(const void* v, const void*& low,
                                                const void*& high) const;

  /// The type's code (dvToTE of its record).
  [[nodiscard]] dvDataTypeEnum typeCode() const;

  /// True when the character at `pos` is preceded by an odd run of backslashes (counting back
  /// no further than `start`).
  [[nodiscard]] static bool validBackslashes(const char* start, const char* pos);
};

/// The code of a type record, by exact class (DvBooleanType gives dvOtherTE).
[[nodiscard]] dvDataTypeEnum dvToTE(const DvTypeInfo* typeId);
/// The class record for codes 0 to 6 and 8 to 11; -5 otherwise.
[[nodiscard]] int dvToTypeId(dvDataTypeEnum e, const DvTypeInfo*& typeId);
/// A new type object for codes 0 to 6 and 8; -5 otherwise (vectors need an element type).
[[nodiscard]] int dvToType(dvDataTypeEnum e, DvPtr<DvDataType>& type);
/// "int", "float", "double", "dataString", "string", "date"; null for the others.
[[nodiscard]] const char* publicTypeName(dvDataTypeEnum e);

/// Values are one pointer. No null, no text form.
class DvPtrType : public DvDataType {
  DV_CLASS(DvPtrType, DvDataType, "pointer")
 public:
  [[nodiscard]] unsigned size() const override { return sizeof(void*); }
  [[nodiscard]] unsigned alignTo() const override { return alignof(void*); }
  [[nodiscard]] int isntZero(const void* v) const override;
};

/// Values point to DvRef objects; freeData drops the reference. copyValue takes none.
class DvRefPtrType : public DvPtrType {
  DV_CLASS(DvRefPtrType, DvPtrType, "ref pointer")
 public:
  void freeData(void* v) const override;
};

/// Values point to tables (the child-table column of hierarchy tables).
class DvTablePtrType : public DvRefPtrType {
  DV_CLASS(DvTablePtrType, DvRefPtrType, "table pointer")
};
