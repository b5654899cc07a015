#pragma once
// Readers of the plain forms in which data files nearly always write numbers: an integer of at
// most 9 digits and a decimal of at most 15 digits, each with an optional sign and nothing else.
// They give the very value the general parsers give for such a text, without their locale calls
// and white-space handling. Any other text (spaces, "?", exponents, long digit runs, ...) is
// refused, and the caller hands it to the general parser, which keeps every status and rule.
//
// Each reader starts at `p`, stops at `end` or at the first character that cannot continue the
// number, and returns where it stopped: that must be `end` or `stop`, else the text is refused
// (null). `stop` must not be a digit, sign, point or exponent letter. With kFollowed the caller
// promises that the byte at `end` may be read and cannot continue a number either (a line feed
// after a line), so the readers need not look out for `end` as they go.

#include <cstddef>
#include <cstdint>

namespace dvplain {

/// True when `c` may end a plain number (see above).
constexpr bool canStop(char c) {
  return !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E';
}

/// The value of the digit `c`, or 10 and more for any other character.
constexpr unsigned digitOf(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

/// [+-]digits, 1 to 9 digits: the value cannot overflow.
template <bool kFollowed = false>
inline const char* readInt(const char* p, const char* end, char stop, std::int32_t& value) {
  bool negative = false;
  if ((kFollowed || p != end) && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* digits = p;
  std::uint32_t v = 0;
  if constexpr (kFollowed) {
    // v wraps only in a run of more than nine digits, which is refused.
    for (unsigned d; (d = digitOf(*p)) < 10; ++p) v = v * 10 + d;
  } else {
    // A tenth digit is read only to refuse the text.
    const char* limit = end - p > 10 ? p + 10 : end;
    for (unsigned d; p != limit && (d = digitOf(*p)) < 10; ++p) v = v * 10 + d;
  }
  if (p == digits || p - digits > 9 || (p != end && *p != stop)) return nullptr;
  value = negative ? -static_cast<std::int32_t>(v) : static_cast<std::int32_t>(v);
  return p;
}

/// [+-]digits[.digits], at least one digit and at most 15 in all. The digits make an integer
/// below 2^53 and the point a power of ten of at most 10^15, both exact in a double, so their
/// quotient is the correctly rounded value of the decimal.
template <bool kFollowed = false>
inline const char* readReal(const char* p, const char* end, char stop, double& value) {
  static constexpr double kPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  bool negative = false;
  if ((kFollowed || p != end) && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* whole = p;
  std::uint64_t m = 0;  // wraps only for texts that are refused
  for (unsigned d; (kFollowed || p != end) && (d = digitOf(*p)) < 10; ++p) m = m * 10 + d;
  std::ptrdiff_t digits = p - whole, fraction = 0;
  if ((kFollowed || p != end) && *p == '.') {
    const char* point = ++p;
    for (unsigned d; (kFollowed || p != end) && (d = digitOf(*p)) < 10; ++p) m = m * 10 + d;
    fraction = p - point;
    digits += fraction;
  }
  if (digits == 0 || digits > 15 || (p != end && *p != stop)) return nullptr;
  auto v = static_cast<double>(static_cast<std::int64_t>(m));
  if (fraction > 0) v /= kPowers[fraction];
  value = negative ? -v : v;
  return p;
}

}  // namespace dvplain
