#pragma once
// The spring box's layout, apart from its widget so that it is tested without a display.
//
// Children sit in a row (or a column) at their preferred sizes, at least `minSpacing` apart.
// Space beyond that is shared out in proportion to springs: each child has one before it, one
// after it and one of its own that stretches the child. Across the row, each child shares the
// box's height out between its top spring, its own vertical spring and its bottom spring. With
// no springs a child keeps its size, at the start of the row and the top of the box. When the
// box is too small, children with a stretching spring give up space first, then all of them.

#include <utility>
#include <vector>

namespace kz {

struct SpringChild {
  int along = 0;  // preferred size along the row
  int across = 0;
  int before = 0, stretch = 0, after = 0;                    // springs along the row
  int beforeAcross = 0, stretchAcross = 0, afterAcross = 0;  // springs across it
};

struct SpringPlace {
  int along = 0, across = 0;  // position
  int length = 0, thickness = 0;
  bool operator==(const SpringPlace&) const = default;
};

/// The size that shows every child at its preferred size: {along, across}.
[[nodiscard]] std::pair<int, int> springPreferred(const std::vector<SpringChild>& children,
                                                  int minSpacing);
/// Places the children in a box `along` by `across`. Sizes are at least 1.
[[nodiscard]] std::vector<SpringPlace> springLayout(const std::vector<SpringChild>& children,
                                                    int minSpacing, int along, int across);

}  // namespace kz
