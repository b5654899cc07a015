#include "base/Ink.h"

#include <algorithm>
#include <cmath>

namespace base {

namespace {

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

Rgb scaled(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb towardsWhite(Rgb c, double t) {
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t};
}

}  // namespace

double luminance(Rgb c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb readableOn(Rgb ink, Rgb ground, double least) {
  if (contrast(ink, ground) >= least) return ink;
  // Darker on a ground that black reads on; else lighter. Either way the contrast grows as the
  // step does, so the least step is found by halving.
  const bool darker = contrast({0, 0, 0}, ground) >= contrast({1, 1, 1}, ground);
  auto at = [&](double t) { return darker ? scaled(ink, 1 - t) : towardsWhite(ink, t); };
  double lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (contrast(at(mid), ground) >= least ? hi : lo) = mid;
  }
  return at(hi);
}

}  // namespace base
