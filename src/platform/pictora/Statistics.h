#pragma once
// Per-channel statistics of an image over a region of one frame: smallest and largest value and
// a histogram. Bins cover the image's value range: one value per bin for integer images of up to
// 4096 values, otherwise 256 equal bins. Values outside the range count in the end bins.

#include <cstdint>
#include <vector>

#include "platform/pictora/Image.h"

namespace pictora {

struct ChannelStats {
  double min = 0, max = 0;  // over the region; both 0 for an empty region
  double lowest = 0;        // lower edge of bin 0
  double binWidth = 1;
  std::vector<std::uint64_t> bins;
  std::uint64_t total = 0;  // samples counted
};

/// Statistics of every channel of frame `z` over `region` (clipped to the image); a region of
/// width 0 means the whole frame.
[[nodiscard]] std::vector<ChannelStats> imageStats(const Image& image, Rect region = {0, 0, 0, 0},
                                                   int z = 0);

}  // namespace pictora
