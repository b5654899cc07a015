// How a paned window of two panes shares a change of its width between them.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/kz/PaneShare.h"

namespace {

using kz::PaneShare;

/// The paned window's own part: the right pane takes the change first, down to its minimum,
/// then the left one; then the left pane is given what the share says.
struct Work {
  PaneShare share{360, 350};
  int left = 368, right = 370;
  void resize(int width) {
    const int change = width - (left + right);
    right = std::max(350, right + change);
    left = width - right;
    const int wanted = share.resized(width, left, right);
    right += left - wanted;
    left = wanted;
  }
};

TEST(PaneShare, EachPaneTakesHalfOfAChangeWithinItsMinimum) {
  Work work;
  work.resize(738);  // the first call only learns the widths
  EXPECT_EQ(work.left, 368);
  work.resize(838);
  EXPECT_EQ(work.left, 418);
  EXPECT_EQ(work.right, 420);
  // Narrower than both halves allow: the left pane stops at its minimum, the right one too.
  work.resize(710);
  EXPECT_EQ(work.left, 360);
  EXPECT_EQ(work.right, 350);
}

TEST(PaneShare, ANarrowerWindowMadeWideAgainPutsTheDividerBack) {
  // Shrinks that the left pane's minimum stops, odd ones, and back in steps or at once.
  const std::vector<std::vector<int>> roads = {
      {722, 738}, {710, 738}, {737, 738}, {721, 729, 738}, {900, 722, 1000, 738}, {711, 900, 738}};
  // The left pane above its minimum, and at it, as the main window opens.
  for (int left : {368, 360}) {
    for (const auto& road : roads) {
      Work work;
      work.left = left;
      work.right = 738 - left;
      work.resize(738);
      for (int width : road) work.resize(width);
      EXPECT_EQ(work.left, left) << road.size() << " steps to " << road.front();
      EXPECT_EQ(work.right, 738 - left);
    }
  }
}

TEST(PaneShare, ADividerTheUserMovedIsWhereTheShareGoesOnFrom) {
  Work work;
  work.resize(738);
  // Dragged to 380, then the window widened by 100 and narrowed back.
  work.left = 380;
  work.right = 358;
  work.resize(838);
  EXPECT_EQ(work.left, 430);
  work.resize(738);
  EXPECT_EQ(work.left, 380);
}

}  // namespace
