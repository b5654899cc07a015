#pragma once
// Where a scene goes in a picture of a given size: the frame of its plot, the margins its
// captions need, where each level of a tree stands, the columns of a table, and every text
// placed so that none covers another (Labels.h). Plain code: the window paints what this says
// and finds what a click points at by it.

#include <utility>
#include <vector>

#include "companions/viewers/Labels.h"
#include "companions/viewers/Scene.h"

namespace viewers {

/// The plot's edges in pixels; the unit square of the scene maps onto it, y upwards.
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
  [[nodiscard]] int x(double u) const { return left + static_cast<int>(u * (right - left)); }
  [[nodiscard]] int y(double v) const { return bottom - static_cast<int>(v * (bottom - top)); }
  [[nodiscard]] double u(int px) const {
    return static_cast<double>(px - left) / std::max(1, right - left);
  }
  [[nodiscard]] double v(int py) const {
    return static_cast<double>(bottom - py) / std::max(1, bottom - top);
  }
};

struct Swatch {
  Box box;
  double shade = -1;
};

/// The most points whose labels a picture places; a larger field shows none.
inline constexpr std::size_t kLabelledPoints = 60;

/// A point's label: which of the picture's labels names which item. A label that stands away
/// from its point is joined to it by a leader, from (x0, y0) at the point to (x1, y1) at the
/// label; one beside its point is nearer to it than to any other point.
struct PointLabel {
  std::size_t label = 0, item = 0;
  bool leader = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// A short mark across an axis at a value that it captions.
struct Tick {
  bool across = true;  // on the bottom side (else on the left)
  int at = 0;          // its pixel along that side
  bool grid = false;   // a light line across the plot goes with it
};

struct Picture {
  int width = 0, height = 0;
  Frame frame;
  std::vector<DrawnLabel> labels;
  std::vector<Swatch> swatches;  // the legend's colours
  std::vector<PointLabel> pointLabels;
  std::vector<Tick> ticks;  // where a number axis's end values stand
  // A tree: the left edge of each level and the room of a node's bar.
  std::vector<int> levelLeft;
  int barRoom = 0;
  // A table: its lines, the first shown, and the bars of a rule table to the right.
  int rowHeight = 16;
  std::size_t firstRow = 0, shownRows = 0;
  int barsLeft = 0, barSpan = 0;
};

/// The fonts of a picture's texts, by their role.
struct Fonts {
  TextMetrics plain, axis, entity;
};

/// The size of the picture of `scene` in a view of `width` by `height`: the view's own, but for
/// a tree and a classifier's evidence, which grow past it (and scroll) where their captions need
/// more: a tree as wide as its levels' widest captions and as tall as a line for each leaf, the
/// evidence a line for each column's name and for each of its values.
[[nodiscard]] std::pair<int, int> pictureSize(const Scene& scene, int width, int height,
                                              const Fonts& fonts);

/// The largest side of a picture that grows past its window: the window system's coordinates
/// are signed 16-bit numbers.
inline constexpr int kLargestPicture = 32000;

/// The widest caption a tree's level is widened for: a longer one is broken or cut, and shows
/// whole under the pointer.
inline constexpr int kWidestCaption = 48;  // letters

/// Lays out `scene` in a picture of `width` by `height` pixels, a table from row `firstRow`.
[[nodiscard]] Picture layoutPicture(const Scene& scene, int width, int height, const Fonts& fonts,
                                    std::size_t firstRow = 0);
[[nodiscard]] inline Picture layoutPicture(const Scene& scene, int width, int height,
                                           const TextMetrics& metrics, std::size_t firstRow = 0) {
  return layoutPicture(scene, width, height, Fonts{metrics, metrics, metrics}, firstRow);
}

/// How wide the levels of a tree must be, from the first level's left to the last one's
/// right, for the captions of `widest` (the widest of each level's) to stand whole on one line.
[[nodiscard]] int treeSpan(const std::vector<int>& widest);
/// What the captions of a tree framed by `f` in a picture `height` tall need: whether each
/// node's neighbours leave it room for two lines, and per level the widest caption on one line
/// and on two where they may.
struct TreeNeeds {
  std::vector<bool> mayFold;
  std::vector<int> whole, folded;
};
[[nodiscard]] TreeNeeds treeNeeds(const Scene& scene, const Frame& f, int height,
                                  const TextMetrics& captions);
/// Whether every level's captions stand whole in `span`, on two lines where they may, beside
/// the shortest bars.
[[nodiscard]] bool treeFits(const TreeNeeds& needs, int span);
/// The size of a tree's picture in a view of `width` by `height` (pictureSize): a line for each
/// leaf; as wide as the view while the captions stand whole in it, on two lines where they
/// may, else wide enough for each on one line (up to kWidestCaption letters).
[[nodiscard]] std::pair<int, int> treeSize(const Scene& scene, int width, int height,
                                           const Fonts& fonts);
/// Lays out the levels of the tree in `scene` across `p.frame` and places its nodes' captions,
/// measured by `captions`, with those `placer` already holds; hands all of them to `p.labels`,
/// each caption's texts marked with its node.
void placeTree(Picture& p, const Scene& scene, LabelPlacer& placer, const TextMetrics& captions);
/// A tree node's place: the left of its level, at its line.
[[nodiscard]] std::pair<int, int> nodePlace(const Picture& p, const Item& it);
/// A tree node's bar: from its place to the right, as long as its share of the longest.
[[nodiscard]] Box nodeBar(const Picture& p, const Item& it);
/// A bar or cell of a plot.
[[nodiscard]] Box itemBox(const Picture& p, const Item& it);
/// A point's radius.
[[nodiscard]] int pointRadius(const Picture& p, const Item& it);
/// A corner of a map outline in the scene's unit square: the outlines are centred on 0 with
/// their longer side one unit, and one scale for both directions keeps the map's shape.
[[nodiscard]] std::pair<double, double> outlinePoint(const Picture& p, double px, double py);

/// The label drawn at pixel (x, y), if any.
[[nodiscard]] const DrawnLabel* labelAt(const Picture& p, int x, int y);

}  // namespace viewers
