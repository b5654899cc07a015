#pragma once
// What a crowd of points leaves showing when painted one over another in their order: each
// pixel takes the colour of the last point that covers it. Painting a million points in their
// order costs a request each; painted in batches of a colour each, the colour sent last would
// cover the rest, and a picture of a thousand colours in equal numbers would look all of one.
// Here the points are laid over one another on a grid of the picture's pixels, and what shows
// comes out as runs of one colour along each line, which overlap nowhere, so that they can be
// sent in batches of a colour in any order. Plain arithmetic, no display.
//
// Costs 4 bytes a pixel of the picture while it lives, and a write for each pixel a point covers.

#include <cstdint>
#include <vector>

namespace viewers {

class Coverage {
 public:
  /// A grid of `width` by `height` pixels, none covered. A colour is a number from 1; 0 is none.
  Coverage(int width, int height);

  /// Covers the pixels of the box at (x, y), `w` by `h`, within the grid, in `colour`.
  void box(int x, int y, int w, int h, std::uint32_t colour);
  /// Covers the pixels whose centres lie within `r` of (cx, cy), as a filled circle in the box
  /// (cx - r, cy - r, 2r, 2r) is drawn.
  void disc(int cx, int cy, int r, std::uint32_t colour);

  /// Calls `f(x, y, length, colour)` for each run of one colour along a line, left to right and
  /// line by line; pixels that no point covers are in no run.
  template <class F>
  void runs(F&& f) const {
    for (int y = 0; y < height_; ++y) {
      const std::uint32_t* line = cells_.data() + static_cast<std::size_t>(y) * width_;
      for (int x = 0; x < width_;) {
        const std::uint32_t c = line[x];
        int end = x + 1;
        while (end < width_ && line[end] == c) ++end;
        if (c) f(x, y, end - x, c);
        x = end;
      }
    }
  }

 private:
  int width_, height_;
  std::vector<std::uint32_t> cells_;
};

}  // namespace viewers
