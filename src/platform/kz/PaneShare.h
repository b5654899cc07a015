#pragma once
// PaneShare: how a horizontal paned window of two panes shares a change of its width between
// them. Plain numbers, no widgets; KzShareWidth applies it to a paned window.
//
// Each pane takes half of a change, within its minimum. The share is kept without those bounds,
// so a window made narrower and then as wide as before puts the divider back where it was; a
// divider that the user has moved since becomes the share to go on from.

namespace kz {

class PaneShare {
 public:
  /// The panes' minimum widths.
  PaneShare(int leftMinimum, int rightMinimum) : leftMin_(leftMinimum), rightMin_(rightMinimum) {}

  /// The work area is now `width` wide, and its panes `left` and `right` wide as the paned
  /// window left them (it gives a change to the right pane first, down to its minimum). Returns
  /// the width that the left pane should take; the first call only learns the widths.
  [[nodiscard]] int resized(int width, int left, int right);

 private:
  int leftMin_, rightMin_;
  int width_ = 0;
  int wantedTwice_ = 0;  // the left pane's width without its bounds, doubled to keep halves
  int given_ = -1;       // the width the left pane was last given
};

}  // namespace kz
