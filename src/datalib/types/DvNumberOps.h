#pragma once
// The operations shared by the number types, written once for int, float and double. Null tests
// look at bits, before any arithmetic or widening.

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "datalib/types/DvDataType.h"

namespace dvnum {

template <class T>
struct Traits;
template <>
struct Traits<std::int32_t> {
  static bool isNull(std::int32_t v) { return v == static_cast<std::int32_t>(0x80000000u); }
  static std::int32_t null() { return static_cast<std::int32_t>(0x80000000u); }
};
template <>
struct Traits<float> {
  static bool isNull(float v) { return std::bit_cast<std::uint32_t>(v) == 0xFFFFFFFFu; }
  static float null() { return std::bit_cast<float>(0xFFFFFFFFu); }
};
template <>
struct Traits<double> {
  static bool isNull(double v) { return std::bit_cast<std::uint64_t>(v) == ~std::uint64_t{0}; }
  static double null() { return std::bit_cast<double>(~std::uint64_t{0}); }
};

template <class T>
T load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
template <class T>
bool isNull(const void* p) {
  return Traits<T>::isNull(load<T>(p));
}

/// The sum (Op 0), difference (1) or product (2) of two reals; null when either is. Of two
/// NaNs the left one is kept, quieted (so one a bit short of the null becomes the null).
template <class T, int Op>
void arith(const DvDataType*, const void* x, const void* y, void* out) {
  T a = load<T>(x), b = load<T>(y);
  if (Traits<T>::isNull(a) || Traits<T>::isNull(b)) return store<T>(out, Traits<T>::null());
  // The compiler may swap the operands of a sum or product, and which NaN the processor keeps
  // follows their order: a copy inlined in a loop and one called through the type would differ.
  if (a != a && b != b) b = a;
  store<T>(out, Op == 0 ? a + b : Op == 1 ? a - b : a * b);
}

/// A real that arithmetic took past the type's range (an infinity, or a NaN that is not the null).
template <class T>
bool overflowed(T v) {
  return !std::isfinite(v) && !Traits<T>::isNull(v);
}

template <class T>
int sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
int comparePlain(const void* a, const void* b) {
  T x = load<T>(a), y = load<T>(b);
  if (Traits<T>::isNull(x) || Traits<T>::isNull(y)) return kDvUnknownCompare;
  return sign(x, y);
}
// Sorts rely on this order being consistent, so a NaN that is not the null pattern (it compares
// unordered with everything) goes with the nulls.
template <class T>
int compareNullsFirst(const void* a, const void* b) {
  T x = load<T>(a), y = load<T>(b);
  bool nx = Traits<T>::isNull(x) || x != x, ny = Traits<T>::isNull(y) || y != y;
  if (nx || ny) return nx && ny ? 0 : (nx ? -1 : 1);
  return sign(x, y);
}
template <class T>
int compareNullsAsZero(const void* a, const void* b) {
  T x = load<T>(a), y = load<T>(b);
  if (Traits<T>::isNull(x)) x = 0;
  if (Traits<T>::isNull(y)) y = 0;
  return sign(x, y);
}

template <class T>
DvCompareFunc compareFor(dvCompareNullsType nulls) {
  if (nulls == dvNullsFirst) return &compareNullsFirst<T>;
  if (nulls == dvNullsAsZero) return &compareNullsAsZero<T>;
  return &comparePlain<T>;
}

/// The bin of a value among ascending thresholds.
template <class T>
int lookup(const DvDataType*, const void* vp, const void* const* t, unsigned n, double* fraction) {
  T v = load<T>(vp);
  auto set = [&](double f) {
    if (fraction) *fraction = f;
  };
  auto at = [&](unsigned i) { return load<T>(t[i]); };
  auto frac = [&](T from, T a, T b) -> double {
    if (a == b) return 0.0;
    if constexpr (std::is_integral_v<T>) {
      // Two 32-bit values can be further apart than 32 bits hold.
      return static_cast<double>(std::int64_t{v} - from) / static_cast<double>(std::int64_t{b} - a);
    } else {
      return static_cast<double>(v - from) / static_cast<double>(b - a);
    }
  };
  if (Traits<T>::isNull(v) || n == 0) {
    set(0);
    return -1;
  }
  if (v < at(0)) {
    set(n < 2 ? 0.0 : frac(at(0), at(0), at(1)));
    return -1;
  }
  for (unsigned i = 1; i < n; ++i)
    if (v < at(i)) {
      set(frac(at(i - 1), at(i - 1), at(i)));
      return static_cast<int>(i - 1);
    }
  set(n < 2 ? 0.0 : frac(at(n - 1), at(n - 2), at(n - 1)));
  return static_cast<int>(n);
}

template <class T>
void linearInterp(const DvDataType*, const void* const* points, unsigned n, int bin,
                  double fraction, void* out, bool clampLow, bool clampHigh) {
  auto p = [&](unsigned i) { return static_cast<double>(load<T>(points[i])); };
  double r;
  if (n == 0) {
    store<T>(out, Traits<T>::null());
    return;
  }
  if (bin < 0) {
    r = (clampLow || n == 1) ? p(0) : p(0) + (p(1) - p(0)) * fraction;
  } else if (static_cast<unsigned>(bin) >= n - 1 && static_cast<unsigned>(bin) >= n) {
    r = (clampHigh || n == 1) ? p(n - 1) : p(n - 1) + (p(n - 1) - p(n - 2)) * fraction;
  } else if (static_cast<unsigned>(bin) + 1 < n) {
    r = p(static_cast<unsigned>(bin)) +
        (p(static_cast<unsigned>(bin) + 1) - p(static_cast<unsigned>(bin))) * fraction;
  } else {
    r = p(n - 1);
  }
  if constexpr (std::is_integral_v<T>) {
    if (!(r > -2147483648.0 && r < 2147483648.0)) {
      store<T>(out, Traits<T>::null());
      return;
    }
  }
  store<T>(out, static_cast<T>(r));
}

inline bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  return s;
}
inline bool onlySpace(std::string_view s) {
  for (char c : s)
    if (!isSpace(c)) return false;
  return true;
}

/// Parses the null text "?" with white space around it.
inline bool isNullText(std::string_view s) {
  s = trimLeft(s);
  return !s.empty() && s.front() == '?' && onlySpace(s.substr(1));
}

}  // namespace dvnum
