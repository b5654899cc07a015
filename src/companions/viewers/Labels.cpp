/*
 * Fits each text to its room, then tries its baselines in turn and keeps the first box that lies
 * inside the bounds and clear of what is reserved or placed. Since a placed label blocks those
 * after it, the order of the calls decides which labels win.
 */
#include "companions/viewers/Labels.h"

#include <algorithm>

namespace viewers {

std::string elide(const std::string& text, int room, const TextMetrics& m) {
  if (m.width(text) <= room) return text;
  static constexpr std::string_view kDots = "...";
  // The longest start that leaves room for the dots, not splitting a UTF-8 sequence.
  std::size_t lo = 0, hi = text.size();
  // Bisects on the bytes kept, taking a longer start to be no narrower; mid rounds up so that lo =
  // mid moves on. At 7 pixels a letter and room 50, ten letters become four and the dots, 49
  // pixels.
  while (lo < hi) {
    std::size_t mid = (lo + hi + 1) / 2;
    if (m.width(text.substr(0, mid).append(kDots)) <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  while (lo > 0 && (static_cast<unsigned char>(text[lo]) & 0xC0) == 0x80) --lo;
  if (lo == 0) return {};
  return text.substr(0, lo).append(kDots);
}

Box LabelPlacer::boxAt(int x, int baseline, int w, Anchor anchor, const TextMetrics& m) const {
  int left = anchor == Anchor::Left ? x : anchor == Anchor::Centre ? x - w / 2 : x - w;
  // Slide back inside the picture rather than run off its edge.
  left = std::clamp(left, bounds_.x, std::max(bounds_.x, bounds_.x + bounds_.w - w));
  return {left, baseline - m.ascent, w, m.height()};
}

bool LabelPlacer::free(Box b) const {
  if (!b.within(bounds_)) return false;
  for (const Box& r : reserved_)
    if (b.intersects(r)) return false;
  for (const DrawnLabel& l : placed_)
    if (b.intersects(l.box)) return false;
  return true;
}

bool LabelPlacer::place(const std::string& text, int x, std::initializer_list<int> baselines,
                        Anchor anchor, int room, Role role) {
  if (text.empty()) return false;
  // A role without a measure of its own has an empty width function and falls back to the common
  // metrics.
  const TextMetrics& m =
      byRole_[static_cast<int>(role)].width ? byRole_[static_cast<int>(role)] : m_;
  room = std::min(room, bounds_.w);
  std::string shown = elide(text, room, m);
  if (shown.empty()) return false;
  const int w = m.width(shown);
  for (int baseline : baselines) {
    Box b = boxAt(x, baseline, w, anchor, m);
    if (!free(b)) continue;
    // The whole text is kept just when the drawn one was cut.
    placed_.push_back({b, shown, shown == text ? std::string() : text, baseline, role});
    return true;
  }
  return false;
}

}  // namespace viewers
