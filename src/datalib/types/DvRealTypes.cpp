// Float and double share every operation through the templates below.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "datalib/types/DvFormat.h"
#include "datalib/types/DvNumberOps.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvPlainNumbers.h"
#include "datalib/types/DvStringTypes.h"

using dvnum::arith;
using dvnum::load;
using dvnum::store;
using dvnum::Traits;

namespace {

// The number of significant digits that survives a trip from text to the type and back: 6 for a
// float, 15 for a double.
template <class T>
constexpr int kPrecision = sizeof(T) == 4 ? 6 : 15;

// Each thread has one buffer for float and one for double, so a string returned from here holds
// until the same thread prints another real of the same type.
template <class T>
std::string& buffer() {
  thread_local std::string b;
  return b;
}

// The null is kept as it is, because a minus would flip its sign bit and the all-ones pattern
// would no longer be recognised as null.
template <class T>
void negate(const DvDataType*, const void* x, void* out) {
  T a = load<T>(x);
  store<T>(out, Traits<T>::isNull(a) ? a : -a);
}

// The zero test comes before the null test, so a null divided by zero is reported as a division by
// zero too. A null divisor is a NaN, which is not equal to 0, and so reaches the null test below.
template <class T>
void divide(const DvDataType*, const void* x, const void* y, void* out) {
  T a = load<T>(x), b = load<T>(y);
  if (b == 0) {
    dvReportError(dvErrorString(DV_DIVIDE_BY_ZERO));
    return store<T>(out, Traits<T>::null());
  }
  if (Traits<T>::isNull(a) || Traits<T>::isNull(b)) return store<T>(out, Traits<T>::null());
  store<T>(out, a / b);
}

// Division with a substitute for a zero divisor: z is then stored as it is and nothing is
// reported. Nulls are tested first here, so a null divided by zero stays null and z is not read.
template <class T>
void divide0(const DvDataType*, const void* x, const void* y, const void* z, void* out) {
  T a = load<T>(x), b = load<T>(y);
  if (Traits<T>::isNull(a) || Traits<T>::isNull(b)) return store<T>(out, Traits<T>::null());
  store<T>(out, b == 0 ? load<T>(z) : a / b);
}

// The divisor is a 32-bit integer in memory, not a T. Its null is an ordinary-looking number,
// -2147483648, so it must be tested as an integer before the cast, after which it would pass as a
// real divisor.
template <class T>
void divideByInt(const DvDataType*, const void* x, const void* y, void* out) {
  T a = load<T>(x);
  std::int32_t k = load<std::int32_t>(y);
  if (Traits<T>::isNull(a) || Traits<std::int32_t>::isNull(k))
    return store<T>(out, Traits<T>::null());
  store<T>(out, a / static_cast<T>(k));
}

// Goes through double for any source type, so `from` must support doubleValue; convertFunc checks
// that or names types that do. The source's null is tested by the source's own rule and rewritten
// as the null of `to`, since each type has its own pattern.
template <class T>
int convertValue(const DvDataType* to, const void* in, void* out, const DvDataType* from) {
  if (from->isNull(in)) {
    to->setNull(out);
    return DV_OK;
  }
  store<T>(out, static_cast<T>(from->doubleValue(in)));
  return DV_OK;
}

// Unlike a plain setFromString, a conversion reports a bad text itself as well as returning the
// status.
int convertText(const DvDataType* to, std::string_view text, void* out) {
  int status = to->setFromString(out, text, false);
  if (status != DV_OK) dvReportError(dvErrorString(status));
  return status;
}
int convertFromString(const DvDataType* to, const void* in, void* out, const DvDataType*) {
  const char* text = DvStringType::textOf(in);
  return convertText(to, text ? text : "", out);
}
// A fixed string that fills its whole width has no terminator, so the length is bounded by the
// size of the source type.
int convertFromFixed(const DvDataType* to, const void* in, void* out, const DvDataType* from) {
  const char* text = static_cast<const char*>(in);
  return convertText(to, std::string_view(text, strnlen(text, from->size())), out);
}

/// Parses like strtod in the C locale; non-finite results are refused.
int parseReal(std::string_view text, double& value, bool& isNull) {
  // On a null text `value` may be left unset, so a caller must look at isNull before using it.
  isNull = false;
  std::string_view s = dvnum::trimLeft(text);
  std::string_view body = s;
  // from_chars takes a leading minus but no plus, so one plus is dropped here. The next test
  // refuses a second sign after it: "+5" gives 5, while "+-5" would otherwise be read as -5.
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  if (!body.empty() && (body.front() == '+' || body.front() == '-') && s.front() == '+')
    return DV_BAD_FLOAT;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // No number was found at all; only now is the text checked for being a null, so ordinary numbers
  // do not pay for that test.
  if (end == body.data()) {
    if (!dvnum::isNullText(text)) return DV_BAD_FLOAT;
    isNull = true;
    return DV_OK;
  }
  // Tested before the range, so a text with an overflowing number and trailing letters, such as
  // "1e999x", is a bad float and not an overflow.
  if (!dvnum::onlySpace(
          std::string_view(end, static_cast<std::size_t>(body.data() + body.size() - end))))
    return DV_BAD_FLOAT;
  // from_chars gives the same error for too large and too small and leaves `value` untouched, so
  // strtod, which needs a terminated copy, tells them apart: "1e999" becomes infinite and is
  // refused, "1e-999" becomes 0 and is kept.
  if (ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow is accepted as converted.
    std::string copy(body.data(), static_cast<std::size_t>(end - body.data()));
    value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return DV_FLOAT_OVERFLOW;
  }
  // from_chars also reads words such as "inf" and "nan" without an error, so they are stopped
  // here.
  if (!std::isfinite(value)) return DV_BAD_FLOAT;
  return DV_OK;
}

// Drops zeros after a decimal point, and the point if nothing follows it: "1.50" becomes "1.5" and
// "2.00" becomes "2". Texts without a point are left alone, or "100" would become "1"; so are
// those with an exponent, whose last zeros belong to it.
void trimZeros(std::string& t) {
  if (t.find_first_of("eE") != std::string::npos || t.find('.') == std::string::npos) return;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
}

// Prints in this order of choice: a null is "?" whatever the format, then an explicit format wins
// over the flag, and only without one does the flag decide. "***" marks a format that cannot print
// a real.
template <class T>
const char* realString(const DvDataType* self, const void* v, StringValueFlag flag,
                       const char* format) {
  std::string& out = buffer<T>();
  T a = load<T>(v);
  if (Traits<T>::isNull(a)) return "?";
  double d = a;
  // An integer conversion in the format needs an int argument, so the value is cut to an integer
  // and printed by the integer type; a value outside its range then prints as a null. SV_FORMAT
  // skips this step.
  if (format && flag != SV_FORMAT && format[0] == '%') {
    char letter = dvformat::conversionLetter(format);
    if (letter == 's' || letter == 'S') return "***";
    // strchr also finds the terminating zero of its list, so a missing letter must be ruled out
    // first.
    if (letter && std::strchr("dioxXu", letter)) {
      std::int32_t i = self->intValue(v);
      static const DvIntType integer;
      return integer.stringValue(&i, flag, format);
    }
  }
  if (format) {
    // The comma after the percent sign is this library's own mark and is removed before printing:
    // "%,.2f" prints 1234567.891 with "%.2f" as 1234567.89, which commafy turns into 1,234,567.89.
    bool comma = format[0] == '%' && format[1] == ',';
    std::string f = comma ? std::string("%") + (format + 2) : std::string(format);
    std::string printed;
    if (!dvformat::printReal(printed, f, d)) return "***";
    if (comma) {
      DvNumberType::commafy(printed, out, ".eE");
    } else {
      out = std::move(printed);
    }
    return out.c_str();
  }
  char digits[64];
  switch (flag) {
    // The limited precision hides the digits a float gains when widened: 0.1f is about 0.100000001
    // as a double but prints as 0.1.
    case SV_PLAIN: {
      auto end = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::general,
                               kPrecision<T>)
                     .ptr;
      out.assign(digits, end);
      return out.c_str();
    }
    // Three ranges, each ending in trimZeros and commafy. Up to 100000 either way "%g" does;
    // larger values keep at most two decimals and tiny ones four significant digits, both without
    // an exponent where possible.
    case SV_DISPLAY: {
      std::string t;
      if (d > 100000 || d < -100000) {
        (void)dvformat::printReal(t, "%.16g", d);
        // The decimals are cut and not rounded: in "1234567.891" the point is at 7, so the text is
        // resized to 10 characters and shows as 1,234,567.89.
        std::size_t point = t.find('.');
        if (t.find_first_of("eE") == std::string::npos && point != std::string::npos &&
            t.size() > point + 3)
          t.resize(point + 3);
      } else if (d != 0 && d > -0.0001 && d < 0.0001) {
        (void)dvformat::printReal(t, "%.16f", d);
        // Keeps four digits from the first nonzero one, again by cutting: 0.0000123456 shows as
        // 0.00001234. A value with no nonzero digit in 16 decimals, such as 1e-20, shows as 0
        // without a sign.
        std::size_t point = t.find('.');
        std::size_t first = t.find_first_of("123456789", point);
        if (first == std::string::npos) {
          t = "0";
        } else if (t.size() > first + 4) {
          t.resize(first + 4);
        }
      } else {
        (void)dvformat::printReal(t, "%g", d);
      }
      trimZeros(t);
      DvNumberType::commafy(t, out, ".eE");
      return out.c_str();
    }
    // The larger the value, the fewer decimals: 5 shows as 5.00, 123.456 as 123.5 and 1234.6 as
    // 1,235. The call below passes a format, so it returns before this switch and recurs only
    // once.
    case SV_DISPLAY_MAG: {
      const char* f = (d > 999 || d < -999) ? "%,.0f" : (d > 99 || d < -99) ? "%,.1f" : "%,.2f";
      return realString<T>(self, v, SV_FORMAT, f);
    }
    // The # flag keeps the point and the trailing zeros, so a float 2 is written 2.00000 and still
    // reads as a real, not as an integer.
    case SV_LITERAL:
      (void)dvformat::printReal(out, sizeof(T) == 4 ? "%#.6g" : "%#.15g", d);
      return out.c_str();
    case SV_SHORT:
      (void)dvformat::printReal(out, "%g", d);
      return out.c_str();
    // SV_FORMAT without a format ends here.
    default:
      return "***";
  }
}

// Stores through setFromDouble, so a text such as "1e39", which fits a double, still meets the
// range check of a float.
template <class T>
int setReal(const DvDataType* self, void* out, std::string_view text) {
  double value;
  bool isNull;
  int status = parseReal(text, value, isNull);
  if (status != DV_OK) return status;
  if (isNull) {
    self->setNull(out);
    return DV_OK;
  }
  return self->setFromDouble(out, value);
}

/// The plain forms first (see DvPlainNumbers.h), then setReal for any other text.
template <class Type>
int setPlainReal(const Type* self, void* out, std::string_view text) {
  double value;
  const char* end = text.data() + text.size();
  // The reader may also stop at a space or return null; only a stop at the very end accepts the
  // text, so "1.5 " goes on to the general parser.
  if (!text.empty() && dvplain::readReal(text.data(), end, ' ', value) == end)
    return self->setFromDouble(out, value);
  return self->setFromAnyText(out, text);
}

// Cuts toward zero, so -2.7 gives -2. The lower bound is exclusive because -2147483648 is the
// integer null; both bounds are powers of two and exact in a float. Any NaN fails the comparisons
// and becomes null as well.
template <class T>
int intOf(const void* v) {
  T a = load<T>(v);
  if (Traits<T>::isNull(a) || !(a > T(-2147483648.0) && a < T(2147483648.0)))
    return DvIntType::kNull;
  return static_cast<int>(a);
}

// Returns 1 and leaves the bounds alone when a plain comparison will do, which is the case for
// zero. Otherwise it returns 0 with bounds around the value, a relative step of 1e-5 for float and
// 1e-14 for double: for the float 100 they are about 99.999 and 100.001.
template <class T>
int safeEqual(const void* v, const void*& low, const void*& high) {
  static T lo, hi;
  T a = load<T>(v);
  if (a == 0) return 1;
  T t = std::fabs(a) / (sizeof(T) == 4 ? T(1e5) : T(1e14));
  lo = a - t;
  hi = a + t;
  low = &lo;
  high = &hi;
  return 0;
}

}  // namespace

// ---- float

float DvFloatType::nullValue() { return Traits<float>::null(); }
bool DvFloatType::isNullFloat(const void* v) { return dvnum::isNull<float>(v); }
// A null is a NaN and differs from 0, so it counts as nonzero here; test isNull first where that
// matters.
int DvFloatType::isntZero(const void* v) const { return load<float>(v) != 0.0f; }
void DvFloatType::setNull(void* out) const { store<float>(out, nullValue()); }
const void* DvFloatType::nullp() const {
  static const float null = nullValue();
  return &null;
}
int DvFloatType::isOverflow(const void* v) const { return dvnum::overflowed(load<float>(v)); }
int DvFloatType::intValue(const void* v) const { return intOf<float>(v); }
// The null must be translated, because widening an all-ones float does not give an all-ones
// double.
double DvFloatType::doubleValue(const void* v) const {
  return isNullFloat(v) ? DvDoubleType::nullValue() : static_cast<double>(load<float>(v));
}
const char* DvFloatType::stringValue(const void* v, StringValueFlag flag,
                                     const char* format) const {
  return realString<float>(this, v, flag, format);
}
// Without this test the integer null would turn into the ordinary number -2147483648.
int DvFloatType::setFromInt(void* out, int i) const {
  if (i == DvIntType::kNull) {
    setNull(out);
    return DV_OK;
  }
  return setFromDouble(out, i);
}
// The narrowed value is stored before it is tested, so `out` is changed even when overflow is
// returned.
int DvFloatType::setFromDouble(void* out, double d) const {
  if (DvDoubleType::isNullDouble(&d)) {
    setNull(out);
    return DV_OK;
  }
  store<float>(out, static_cast<float>(d));
  return isOverflow(out) ? DV_FLOAT_OVERFLOW : DV_OK;
}
int DvFloatType::setFromString(void* out, std::string_view text, bool) const {
  return setPlainReal(this, out, text);
}
int DvFloatType::setFromAnyText(void* out, std::string_view text) const {
  return setReal<float>(this, out, text);
}
DvUnaryFunc DvFloatType::negateFunc() const { return &negate<float>; }
DvBinaryFunc DvFloatType::addFunc() const { return &arith<float, 0>; }
DvBinaryFunc DvFloatType::subtractFunc() const { return &arith<float, 1>; }
DvBinaryFunc DvFloatType::multiplyFunc() const { return &arith<float, 2>; }
DvBinaryFunc DvFloatType::divideFunc() const { return &divide<float>; }
DvBinary0Func DvFloatType::divide0Func() const { return &divide0<float>; }
DvBinaryFunc DvFloatType::divideByIntFunc() const { return &divideByInt<float>; }
// One comparison serves every kind; only the treatment of nulls selects the function.
DvCompareFunc DvFloatType::compareFunc(dvCompareType, dvCompareNullsType nulls) const {
  return dvnum::compareFor<float>(nulls);
}
// A strict conversion takes integers only. Otherwise strings are matched before the doubleValue
// test, so that they go through the parser and its error status.
DvConvertFunc DvFloatType::convertFunc(const DvDataType* from, bool strict) const {
  if (!from) return nullptr;
  if (strict) return from->is<DvIntType>() ? &convertValue<float> : nullptr;
  if (from->is<DvStringType>()) return &convertFromString;
  if (from->is<DvFixedStringType>()) return &convertFromFixed;
  return from->supportsDoubleValue() ? &convertValue<float> : nullptr;
}
DvLookupFunc DvFloatType::lookupFunc() const { return &dvnum::lookup<float>; }
DvLinearInterpFunc DvFloatType::linearInterpFunc() const { return &dvnum::linearInterp<float>; }
int DvFloatType::safeEqualComparison(const void* v, const void*& low, const void*& high) const {
  return safeEqual<float>(v, low, high);
}

// ---- double

double DvDoubleType::nullValue() { return Traits<double>::null(); }
bool DvDoubleType::isNullDouble(const void* v) { return dvnum::isNull<double>(v); }
int DvDoubleType::isntZero(const void* v) const { return load<double>(v) != 0.0; }
void DvDoubleType::setNull(void* out) const { store<double>(out, nullValue()); }
const void* DvDoubleType::nullp() const {
  static const double null = nullValue();
  return &null;
}
int DvDoubleType::isOverflow(const void* v) const { return dvnum::overflowed(load<double>(v)); }
int DvDoubleType::intValue(const void* v) const { return intOf<double>(v); }
double DvDoubleType::doubleValue(const void* v) const { return load<double>(v); }
const char* DvDoubleType::stringValue(const void* v, StringValueFlag flag,
                                      const char* format) const {
  return realString<double>(this, v, flag, format);
}
int DvDoubleType::setFromInt(void* out, int i) const {
  if (i == DvIntType::kNull) {
    setNull(out);
    return DV_OK;
  }
  return setFromDouble(out, i);
}
// The null needs no test, since it has the same bits on both sides, and no double is out of range.
int DvDoubleType::setFromDouble(void* out, double d) const {
  store<double>(out, d);
  return DV_OK;
}
int DvDoubleType::setFromString(void* out, std::string_view text, bool) const {
  return setPlainReal(this, out, text);
}
int DvDoubleType::setFromAnyText(void* out, std::string_view text) const {
  return setReal<double>(this, out, text);
}
DvUnaryFunc DvDoubleType::negateFunc() const { return &negate<double>; }
DvBinaryFunc DvDoubleType::addFunc() const { return &arith<double, 0>; }
DvBinaryFunc DvDoubleType::subtractFunc() const { return &arith<double, 1>; }
DvBinaryFunc DvDoubleType::multiplyFunc() const { return &arith<double, 2>; }
DvBinaryFunc DvDoubleType::divideFunc() const { return &divide<double>; }
DvBinary0Func DvDoubleType::divide0Func() const { return &divide0<double>; }
DvBinaryFunc DvDoubleType::divideByIntFunc() const { return &divideByInt<double>; }
DvCompareFunc DvDoubleType::compareFunc(dvCompareType, dvCompareNullsType nulls) const {
  return dvnum::compareFor<double>(nulls);
}
// As for float, but a strict conversion also takes exactly the float type, whose values all fit a
// double.
DvConvertFunc DvDoubleType::convertFunc(const DvDataType* from, bool strict) const {
  if (!from) return nullptr;
  if (strict)
    return from->is<DvIntType>() || from->isExactly<DvFloatType>() ? &convertValue<double>
                                                                   : nullptr;
  if (from->is<DvStringType>()) return &convertFromString;
  if (from->is<DvFixedStringType>()) return &convertFromFixed;
  return from->supportsDoubleValue() ? &convertValue<double> : nullptr;
}
DvLookupFunc DvDoubleType::lookupFunc() const { return &dvnum::lookup<double>; }
DvLinearInterpFunc DvDoubleType::linearInterpFunc() const { return &dvnum::linearInterp<double>; }
int DvDoubleType::safeEqualComparison(const void* v, const void*& low, const void*& high) const {
  return safeEqual<double>(v, low, high);
}
