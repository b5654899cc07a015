#pragma once
// Readers of the plain forms in which data files nearly always write numbers: an integer of at
// most 9 digits and a decimal of at most 15 digits, each with an optional sign and nothing else.
// They give the very value the general parsers give for such a text, without their locale calls
// and white-space handling. Any other text (spaces, "?", exponents, long digit runs, ...) is
// refused, and the caller hands it to the general parser, which keeps every status and rule.
//
// Each reader starts at `p`, stops at `end` or at the first character that cannot continue the
// number, and returns where it stopped: that must be `end` or `stop`, else the text is refused
// (null). `stop` must not be a digit, sign, point or exponent letter.

#include <cstdint>

namespace dvplain {

/// True when `c` may end a plain number (see above).
constexpr bool canStop(char c) {
  return !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E';
}

/// [+-]digits, 1 to 9 digits: the value cannot overflow.
inline const char* readInt(const char* p, const char* end, char stop, std::int32_t& value) {
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* digits = p;
  std::int32_t v = 0;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
    if (p - digits == 9) return nullptr;
    v = v * 10 + (*p++ - '0');
  }
  if (p == digits || (p != end && *p != stop)) return nullptr;
  value = negative ? -v : v;
  return p;
}

/// [+-]digits[.digits], at least one digit and at most 15 in all. The digits make an integer
/// below 2^53 and the point a power of ten of at most 10^15, both exact in a double, so their
/// quotient is the correctly rounded value of the decimal.
inline const char* readReal(const char* p, const char* end, char stop, double& value) {
  static constexpr double kPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t m = 0;
  int digits = 0, fraction = 0;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
    m = m * 10 + static_cast<unsigned>(*p++ - '0');
    ++digits;
  }
  if (p != end && *p == '.') {
    ++p;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
      m = m * 10 + static_cast<unsigned>(*p++ - '0');
      ++fraction;
    }
    digits += fraction;
  }
  if (digits == 0 || digits > 15 || (p != end && *p != stop)) return nullptr;
  auto v = static_cast<double>(static_cast<std::int64_t>(m));
  if (fraction > 0) v /= kPowers[fraction];
  value = negative ? -v : v;
  return p;
}

}  // namespace dvplain
