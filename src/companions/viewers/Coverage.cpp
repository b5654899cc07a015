/*
 * Paints boxes and discs into a grid of colours kept row by row, where a later write replaces an
 * earlier one. A disc is cut into one box a row, so the clipping to the grid is done in box alone.
 */
#include "companions/viewers/Coverage.h"

#include <algorithm>
#include <cmath>

namespace viewers {

Coverage::Coverage(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

void Coverage::box(int x, int y, int w, int h, std::uint32_t colour) {
  const int x0 = std::max(0, x), x1 = std::min(width_, x + std::max(0, w));
  const int y0 = std::max(0, y), y1 = std::min(height_, y + std::max(0, h));
  for (int row = y0; row < y1; ++row) {
    std::uint32_t* line = cells_.data() + static_cast<std::size_t>(row) * width_;
    // A box wholly beside the grid has x1 below x0; the max makes its range empty.
    std::fill(line + x0, line + std::max(x0, x1), colour);
  }
}

void Coverage::disc(int cx, int cy, int r, std::uint32_t colour) {
  if (r <= 0) return;
  const double rr = static_cast<double>(r) * r;
  for (int row = std::max(0, cy - r); row < std::min(height_, cy + r); ++row) {
    const double dy = row + 0.5 - cy;
    if (dy * dy > rr) continue;
    // The pixels whose centres x + 0.5 lie within half of the line's chord from cx.
    const double half = std::sqrt(rr - dy * dy);
    // With cx = 5, cy = 5, r = 2, row 3 has dy = -1.5 and half about 1.32, so first = 4 and last =
    // 5.
    const int first = static_cast<int>(std::ceil(cx - half - 0.5));
    const int last = static_cast<int>(std::floor(cx + half - 0.5));
    box(first, row, last - first + 1, 1, colour);
  }
}

}  // namespace viewers
