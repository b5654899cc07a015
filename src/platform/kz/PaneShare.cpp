#include "platform/kz/PaneShare.h"

#include <algorithm>

namespace kz {

int PaneShare::resized(int width, int left, int right) {
  // A left pane other than it was given, while the right one is above its minimum (so the
  // paned window took nothing from the left), was moved by the user.
  if (given_ < 0 || (left != given_ && right > rightMin_)) wantedTwice_ = 2 * left;
  if (given_ >= 0) wantedTwice_ += width - width_;
  width_ = width;
  const int both = left + right;
  given_ = std::clamp(wantedTwice_ / 2, leftMin_, std::max(leftMin_, both - rightMin_));
  return given_;
}

}  // namespace kz
