// Histograms and ranges over a region.

#include "platform/pictora/Statistics.h"

#include <algorithm>
#include <cmath>

namespace pictora {

// Makes one pass over the clipped region, adding each sample to its channel's entry. All channels
// start as copies of one empty histogram, so they share the same bins.
std::vector<ChannelStats> imageStats(const Image& image, Rect region, int z) {
  const ImageInfo& info = image.info;
  if (region.w <= 0 || region.h <= 0) region = {0, 0, info.size.x, info.size.y};
  int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
  int x1 = std::min(region.x + region.w, info.size.x),
      y1 = std::min(region.y + region.h, info.size.y);
  double lo = info.minValue, hi = info.maxValue;
  if (hi < lo) std::swap(lo, hi);
  ChannelStats shape;
  shape.lowest = lo;
  double values = hi - lo + 1;
  if (isIntegerType(info.type) && values <= 4096) {
    shape.binWidth = 1;
    shape.bins.assign(std::size_t(values), 0);
    // Half a step down puts integers in the middle of their bins: for 0 to 255, value 7 gives
    // floor(7.5), bin 7.
    shape.lowest = lo - 0.5;
  } else {
    shape.bins.assign(256, 0);
    shape.binWidth = hi > lo ? (hi - lo) / 256.0 : 1.0;
  }
  std::vector<ChannelStats> out(std::size_t(info.size.c), shape);
  std::vector<bool> seen(out.size(), false);
  long last = long(shape.bins.size()) - 1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < info.size.c; ++c) {
        double v = image.get(image.offset(x, y, z, c));
        ChannelStats& s = out[std::size_t(c)];
        if (!seen[std::size_t(c)]) s.min = s.max = v, seen[std::size_t(c)] = true;
        s.min = std::min(s.min, v), s.max = std::max(s.max, v);
        long bin = long(std::floor((v - s.lowest) / s.binWidth));
        // With 256 equal bins the largest value itself computes to bin 256, and the clamp puts it
        // in 255.
        ++s.bins[std::size_t(std::clamp(bin, 0L, last))];
        ++s.total;
      }
  return out;
}

}  // namespace pictora
