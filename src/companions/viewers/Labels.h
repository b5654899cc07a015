#pragma once
// The texts of a picture placed so that none covers another and none runs out of it. A text is
// measured in the window's font (any measure will do, so the placing is tested without a
// display); one that is wider than its room is cut to fit and ends in "...", keeping its whole
// text for the status line; one that finds no free place is left out. What was placed is kept,
// box by box, so the window can paint it and a test can check it.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace viewers {

/// A rectangle in the picture's pixels: left, top, width, height.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  [[nodiscard]] bool intersects(const Box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  [[nodiscard]] bool within(const Box& o) const {
    return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
  }
};

struct TextMetrics {
  std::function<int(std::string_view)> width;
  int ascent = 10, descent = 3;
  [[nodiscard]] int height() const { return ascent + descent; }
};

/// What a text says, which sets its font and colour: a caption of the picture, an axis's own
/// caption, an entity's label.
enum class Role { plain, axis, entity };

struct DrawnLabel {
  Box box;
  std::string text;  // as drawn
  std::string full;  // the whole text, when `text` is cut
  int baseline = 0;  // where the text stands, for the painter
  Role role = Role::plain;
  int column = -1;  // a table cell's column
  int item = -1;    // the scene item it captions (a tree's node), on each of its lines
};

/// `text` cut to `room` pixels, ending in "..." when cut; empty when not even a letter and the
/// dots fit.
[[nodiscard]] std::string elide(const std::string& text, int room, const TextMetrics& m);

class LabelPlacer {
 public:
  enum class Anchor { Left, Centre, Right };
  LabelPlacer(TextMetrics metrics, Box bounds) : m_(std::move(metrics)), bounds_(bounds) {}
  /// Measures the texts of `role` with `metrics` from now on.
  void measure(Role role, TextMetrics metrics) {
    byRole_[static_cast<int>(role)] = std::move(metrics);
  }

  /// Keeps labels out of `b` (a legend's swatch, a bar).
  void reserve(Box b) { reserved_.push_back(b); }
  /// Places `text` at the first of `baselines` where it is free, anchored at `x` and cut to
  /// `room` pixels; a text pushed off an edge slides back inside. False when it fits nowhere.
  bool place(const std::string& text, int x, std::initializer_list<int> baselines,
             Anchor anchor = Anchor::Left, int room = 1 << 20, Role role = Role::plain);
  /// Whether `b` lies in the picture clear of every reserved box and placed text.
  [[nodiscard]] bool free(Box b) const;

  [[nodiscard]] Box boxAt(int x, int baseline, int w, Anchor anchor, const TextMetrics& m) const;
  [[nodiscard]] const std::vector<DrawnLabel>& labels() const { return placed_; }
  /// Notes the table column of the text placed last.
  void mark(int column) { placed_.back().column = column; }
  /// Gives the text placed last the whole text that it stands for (a short form's).
  void explain(std::string whole) { placed_.back().full = std::move(whole); }
  [[nodiscard]] std::vector<DrawnLabel> take() { return std::move(placed_); }
  [[nodiscard]] const TextMetrics& metrics() const { return m_; }
  [[nodiscard]] const Box& bounds() const { return bounds_; }

 private:
  TextMetrics m_;
  TextMetrics byRole_[3];
  Box bounds_;
  std::vector<Box> reserved_;
  std::vector<DrawnLabel> placed_;
};

}  // namespace viewers
