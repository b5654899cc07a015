/*
 * Implements 32-bit integer values with one bit pattern reserved as the null: arithmetic,
 * printing, parsing, comparison and conversion from other types. The operations are free functions
 * that DvIntType hands out as pointers; they read and write through load and store, and test for
 * the null before computing. Arithmetic has no status to return, so it reports overflow or a zero
 * divisor and still stores a result, whereas parsing and conversion return a status code. Printing
 * uses one buffer per thread, overwritten by later calls.
 */
#include <charconv>
#include <climits>
#include <string>

#include "datalib/types/DvFormat.h"
#include "datalib/types/DvNumberOps.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvPlainNumbers.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"

using dvnum::load;
using dvnum::store;
using I = std::int32_t;

namespace {

constexpr I kNull = DvIntType::kNull;

std::string& buffer() {
  thread_local std::string b;
  return b;
}

void reportOverflow() { dvReportError(dvErrorString(DV_INTEGER_OVERFLOW)); }
void reportDivide() { dvReportError(dvErrorString(DV_DIVIDE_BY_ZERO)); }

void negate(const DvDataType*, const void* x, void* out) {
  I a = load<I>(x);
  store<I>(out, a == kNull ? kNull : -a);
}

// Stores the sum modulo 2^32 when it overflows, after reporting it: 2147483647 + 2 gives
// -2147483647. A sum that fits but equals the null pattern, such as -2147483647 - 1, is reported
// too, because it would read back as null.
void add(const DvDataType*, const void* x, const void* y, void* out) {
  I a = load<I>(x), b = load<I>(y), r;
  if (a == kNull || b == kNull) return store<I>(out, kNull);
  if (__builtin_add_overflow(a, b, &r) || r == kNull) {
    reportOverflow();
    r = static_cast<I>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  }
  store<I>(out, r);
}

void subtract(const DvDataType*, const void* x, const void* y, void* out) {
  I a = load<I>(x), b = load<I>(y), r;
  if (a == kNull || b == kNull) return store<I>(out, kNull);
  if (__builtin_sub_overflow(a, b, &r) || r == kNull) {
    reportOverflow();
    // Unsigned subtraction wraps by definition, where signed overflow would be undefined.
    r = static_cast<I>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  }
  store<I>(out, r);
}

void multiply(const DvDataType*, const void* x, const void* y, void* out) {
  I a = load<I>(x), b = load<I>(y), r;
  // Nulls are tested before the zero shortcut, so null times 0 is null and not 0.
  if (a == kNull || b == kNull) return store<I>(out, kNull);
  if (a == 0) return store<I>(out, 0);
  if (__builtin_mul_overflow(a, b, &r) || r == kNull) {
    reportOverflow();
    r = static_cast<I>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
  }
  store<I>(out, r);
}

// The zero divisor is tested first, so null / 0 is reported as well as giving null. Excluding
// nulls afterwards also keeps the lowest int away from a division by -1, whose quotient does not
// fit. Results truncate toward zero: -7 / 2 is -3 and -7 % 2 is -1.
template <bool Modulus>
void divide(const DvDataType*, const void* x, const void* y, void* out) {
  I a = load<I>(x), b = load<I>(y);
  if (b == 0) {
    reportDivide();
    return store<I>(out, kNull);
  }
  if (a == kNull || b == kNull) return store<I>(out, kNull);
  store<I>(out, Modulus ? a % b : a / b);
}

// Here z replaces the result for a zero divisor and nothing is reported. Nulls are tested first,
// unlike in divide, so null over 0 stays null and does not become z.
template <bool Modulus>
void divide0(const DvDataType*, const void* x, const void* y, const void* z, void* out) {
  I a = load<I>(x), b = load<I>(y);
  if (a == kNull || b == kNull) return store<I>(out, kNull);
  if (b == 0) return store<I>(out, load<I>(z));
  store<I>(out, Modulus ? a % b : a / b);
}

void bitNot(const DvDataType*, const void* x, void* out) {
  I a = load<I>(x);
  store<I>(out, a == kNull ? kNull : ~a);
}

template <int Op>
void bitBinary(const DvDataType*, const void* x, const void* y, void* out) {
  I a = load<I>(x), b = load<I>(y);
  // Without this test the null's bits would combine into an ordinary number: null | 1 would be
  // -2147483647.
  if (a == kNull || b == kNull) return store<I>(out, kNull);
  store<I>(out, Op == 0 ? (a & b) : Op == 1 ? (a | b) : (a ^ b));
}

int convertValue(const DvDataType* to, const void* in, void* out, const DvDataType* from) {
  // The source type must judge the null, since its null need not look like an int null.
  if (from->isNull(in)) {
    to->setNull(out);
    return DV_OK;
  }
  store<I>(out, from->intValue(in));
  return DV_OK;
}

// A null pointer is parsed as empty text, which DvIntType refuses with DV_BAD_INTEGER. Failures
// are both reported and returned.
int convertText(const DvDataType* to, const char* text, void* out) {
  int status = to->setFromString(out, text ? std::string_view(text) : std::string_view(), false);
  if (status != DV_OK) dvReportError(dvErrorString(status));
  return status;
}

int convertFromString(const DvDataType* to, const void* in, void* out, const DvDataType*) {
  return convertText(to, DvStringType::textOf(in), out);
}

int convertFromFixed(const DvDataType* to, const void* in, void* out, const DvDataType* from) {
  const char* text = static_cast<const char*>(in);
  // The slot's size bounds the scan, and the copy supplies the terminator that convertText needs.
  std::size_t n = strnlen(text, from->size());
  std::string copy(text, n);
  return convertText(to, copy.c_str(), out);
}

}  // namespace

int DvIntType::isntZero(const void* v) const { return load<I>(v) != 0; }

const void* DvIntType::nullp() const {
  static const I null = kNull;
  return &null;
}

int DvIntType::intValue(const void* v) const { return load<I>(v); }

double DvIntType::doubleValue(const void* v) const {
  I a = load<I>(v);
  // A plain cast would turn the null into the number -2147483648.0.
  return a == kNull ? DvDoubleType::nullValue() : static_cast<double>(a);
}

const char* DvIntType::stringValue(const void* v, StringValueFlag flag, const char* format) const {
  std::string& out = buffer();
  I a = load<I>(v);
  // The null ignores the format and prints as a question mark.
  if (a == kNull) return "?";
  if (format && flag != SV_FORMAT && format[0] == '%') {
    char letter = dvformat::conversionLetter(format);
    if (letter == 's' || letter == 'S') return "***";
    // A real conversion such as "%.2f" needs a double argument, so the value is widened and
    // printed by DvDoubleType.
    if (letter && std::strchr("efgEG", letter)) {
      double d = a;
      static const DvDoubleType real;
      return real.stringValue(&d, flag, format);
    }
  }
  if (format) {
    bool comma = format[0] == '%' && format[1] == ',';
    // The comma is not a printf flag and is removed first: "%,d" becomes "%d", 1234567 prints as
    // "1234567", and commafy makes "1,234,567".
    std::string f = comma ? std::string("%") + (format + 2) : std::string(format);
    std::string printed;
    if (!dvformat::printInt(printed, f, a)) return "***";
    if (!comma) {
      out = std::move(printed);
    } else {
      DvNumberType::commafy(printed, out, "");
    }
    return out.c_str();
  }
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, a).ptr;
  // to_chars writes no terminator, so the length comes from its end pointer.
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  if (flag == SV_DISPLAY || flag == SV_DISPLAY_MAG) {
    DvNumberType::commafy(text, out, "");
  } else {
    out.assign(text);
  }
  return out.c_str();
}

int DvIntType::setFromInt(void* out, int i) const {
  store<I>(out, i);
  return DV_OK;
}

int DvIntType::setFromDouble(void* out, double d) const {
  // Both bounds are exclusive: 2147483647.9 truncates to 2147483647, while -2147483648.0 would
  // land on the null pattern. The negated form also catches NaNs, which fail both comparisons. Out
  // of range stores null and returns DV_INTEGER_OVERFLOW; a null double stores null with DV_OK.
  if (DvDoubleType::isNullDouble(&d) || !(d > -2147483648.0 && d < 2147483648.0)) {
    setNull(out);
    return DvDoubleType::isNullDouble(&d) ? DV_OK : DV_INTEGER_OVERFLOW;
  }
  store<I>(out, static_cast<I>(d));
  return DV_OK;
}

int DvIntType::setFromString(void* out, std::string_view text, bool) const {
  const char* end = text.data() + text.size();
  // The quick reader's result counts only if it consumed the whole text; anything else, including
  // the null text, goes to setFromAnyText.
  if (I plain; !text.empty() && dvplain::readInt(text.data(), end, ' ', plain) == end) {
    store<I>(out, plain);
    return DV_OK;
  }
  return setFromAnyText(out, text);
}

// Takes optional white space, one sign, digits and trailing white space, or the null text. On an
// error status out keeps its old value, unlike in setFromDouble.
int DvIntType::setFromAnyText(void* out, std::string_view text) const {
  std::string_view s = dvnum::trimLeft(text);
  bool negative = false;
  std::string_view digits = s;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  std::int64_t value = 0;
  // from_chars would take a second minus sign; the digits must start at once.
  bool digit = !digits.empty() && digits.front() >= '0' && digits.front() <= '9';
  auto [end, ec] = digit ? std::from_chars(digits.data(), digits.data() + digits.size(), value)
                         : std::from_chars_result{digits.data(), std::errc::invalid_argument};
  if (end == digits.data()) {
    if (!dvnum::isNullText(text)) return DV_BAD_INTEGER;
    setNull(out);
    return DV_OK;
  }
  // Trailing text is checked before the range, so twenty nines followed by x is a bad integer, not
  // an overflow.
  if (!dvnum::onlySpace(
          std::string_view(end, static_cast<std::size_t>(digits.data() + digits.size() - end))))
    return DV_BAD_INTEGER;
  if (ec == std::errc::result_out_of_range) return DV_INTEGER_OVERFLOW;
  if (negative) value = -value;
  // The 64-bit value makes this test possible after negation. "-2147483648" is refused because it
  // is the null pattern.
  if (value > INT32_MAX || value <= INT32_MIN) return DV_INTEGER_OVERFLOW;
  store<I>(out, static_cast<I>(value));
  return DV_OK;
}

// These operations ignore their type argument, so the pointers hold no state of this object.
DvUnaryFunc DvIntType::negateFunc() const { return &negate; }
DvBinaryFunc DvIntType::addFunc() const { return &add; }
DvBinaryFunc DvIntType::subtractFunc() const { return &subtract; }
DvBinaryFunc DvIntType::multiplyFunc() const { return &multiply; }
DvBinaryFunc DvIntType::divideFunc() const { return &divide<false>; }
DvBinary0Func DvIntType::divide0Func() const { return &divide0<false>; }
DvBinaryFunc DvIntType::divideByIntFunc() const { return &divide<false>; }
DvBinaryFunc DvIntType::modulusFunc() const { return &divide<true>; }
DvBinary0Func DvIntType::modulus0Func() const { return &divide0<true>; }
DvUnaryFunc DvIntType::bitNotFunc() const { return &bitNot; }
DvBinaryFunc DvIntType::bitAndFunc() const { return &bitBinary<0>; }
DvBinaryFunc DvIntType::bitOrFunc() const { return &bitBinary<1>; }
DvBinaryFunc DvIntType::bitXorFunc() const { return &bitBinary<2>; }

DvCompareFunc DvIntType::compareFunc(dvCompareType, dvCompareNullsType nulls) const {
  if (nulls == dvNullsAsZero) {
    // Only the sign carries meaning: a null counts as zero.
    return [](const void* a, const void* b) {
      I x = load<I>(a), y = load<I>(b);
      if (x == kNull && y == kNull) return 0;
      // Null against 5 gives -1 and null against -3 gives 1, as 0 would.
      if (x == kNull) return y > 0 ? -1 : (y < 0 ? 1 : 0);
      if (y == kNull) return x > 0 ? 1 : (x < 0 ? -1 : 0);
      return dvnum::sign(x, y);
    };
  }
  return dvnum::compareFor<I>(nulls);
}

DvConvertFunc DvIntType::convertFunc(const DvDataType* from, bool strict) const {
  if (!from) return nullptr;
  if (strict) {
    // A strict conversion refuses key indexes although they are stored as ints, because their
    // number is a row in a key table.
    if (!from->is<DvIntType>() || from->isExactly<DvKeyIndexType>()) return nullptr;
    return from->supportsIntValue() ? &convertValue : nullptr;
  }
  if (from->is<DvStringType>()) return &convertFromString;
  if (from->is<DvFixedStringType>()) return &convertFromFixed;
  return from->supportsIntValue() ? &convertValue : nullptr;
}

// With thresholds 10, 20, 30, the value 25 gives bin 1 and fraction 0.5, 5 gives bin -1, and 30 or
// more gives bin 3.
DvLookupFunc DvIntType::lookupFunc() const { return &dvnum::lookup<I>; }
// The result is computed in double and truncated: a quarter of the way from 10 to 20 gives 12.
DvLinearInterpFunc DvIntType::linearInterpFunc() const { return &dvnum::linearInterp<I>; }

// Groups the digits between an optional minus sign and the first stop character, and copies the
// rest unchanged: "-1234.5" with stop "." gives "-1,234.5". The input must not view out's own
// characters, because out is cleared first.
void DvNumberType::commafy(std::string_view in, std::string& out, std::string_view stopChars) {
  out.clear();
  std::size_t i = 0;
  if (!in.empty() && in[0] == '-') {
    out.push_back('-');
    i = 1;
  }
  std::size_t end = in.find_first_of(stopChars, i);
  if (stopChars.empty() || end == std::string_view::npos) end = in.size();
  std::size_t digits = end - i;
  for (std::size_t k = 0; k < digits; ++k) {
    // A comma goes where the digits left are a multiple of three: for seven digits, before k = 1
    // and k = 4.
    if (k > 0 && (digits - k) % 3 == 0) out.push_back(',');
    out.push_back(in[i + k]);
  }
  out.append(in.substr(end));
}
