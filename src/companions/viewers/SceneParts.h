#pragma once
// The pieces the scene builders share: the placing of a column's values along an axis, the
// captions and legends they give, the sliders and key columns of a scene, the table that
// stands in for a picture, and the layout of a tree. Internal to the viewers' model.

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "companions/viewers/Scene.h"

namespace viewers::parts {

/// Where `v` lies from `lo` (0) to `hi` (1), `hi` > `lo`: worked in halves, so that a span wider
/// than the largest number (-1e308 to 1e308) places its values as any other does.
[[nodiscard]] inline double share(double v, double lo, double hi) {
  return (v / 2 - lo / 2) / (hi / 2 - lo / 2);
}

/// The values of one column placed along an axis: numbers over 0.05..0.95 by value, categories
/// (bins in their order, other texts sorted) each in the middle of its slot.
struct Scale {
  std::vector<float> at;  // per row; NaN for none; empty when no column is mapped
  [[nodiscard]] float operator()(std::size_t row) const {
    return at.empty() ? std::numeric_limits<float>::quiet_NaN() : at[row];
  }
  std::vector<std::string> categories;
  double low = 0, high = 0;
  double lowAt = 0.05, highAt = 0.95;  // where `low` and `high` are drawn (0.5: one value)
  /// Where along the axis a number `v` is drawn.
  [[nodiscard]] double place(double v) const {
    return high > low ? lowAt + (highAt - lowAt) * share(v, low, high) : lowAt;
  }
};
/// With `fromZero` a number axis runs from 0 (or to it) whatever its values. With `noMissing` a
/// missing text, date or bin takes no slot and has no place, as a missing number has none.
[[nodiscard]] Scale scaleOf(const ViewData& d, int c, const std::vector<std::string>& indexes,
                            const std::vector<int>& sliders, bool fromZero = false,
                            bool noMissing = false);
/// A figure as a caption or legend says it: in six significant digits, and from a million up to
/// the unit (a count, a sum: 5502863, not 5.50286e+06).
[[nodiscard]] std::string figure(double v);
/// The number that the whole of `text` spells, when finite; else `otherwise`.
[[nodiscard]] double number(const std::string& text, double otherwise);
/// The look that the view block asks for: the axes' colours and texts, the colour list, the
/// labels' colour, the summary's colour, the grid, the shape, the message. `axisBase` is the
/// axis label size that means the window's own font.
[[nodiscard]] Style styleOf(const Block* b, double axisBase);
/// Ties the colours of a number column to the values that the colour statement names: with
/// ", scale v1 ... vn" the shades run from v1 to vn, with ", buckets b1 ... bn" each value takes
/// the shade of its bucket. The legend says so.
void mapColours(Scene& scene, Scale& k, const ViewData& d, int c, std::size_t element,
                const Statement* colour);
/// The captions of an axis: its range, or its categories along the bottom when `across`.
void describeAxis(Scene& scene, const Scale& s, bool across);
void describeColours(Scene& scene, const Scale& s);
/// The column named by the first statement `head` of `b`, or -1.
[[nodiscard]] int columnOf(const ViewData& d, const Block* b, std::string_view head);
/// The names that the slider statements of `b` give, in their order.
[[nodiscard]] std::vector<std::string> sliderNames(const Block* b);
/// The sliders: the enumerations the file names in slider statements, else those of the
/// arrays among `columns`.
void addSliders(Scene& scene, const ViewData& d, const Block* b, const std::vector<int>& columns);
[[nodiscard]] std::vector<std::string> indexesOf(const Scene& s);
/// Keys the scene by the texts, bins and arrays among `mapped`; by all of them when none is.
void keyBy(Scene& scene, const ViewData& d, const std::vector<int>& mapped);
/// Every row as a table, keyed by the columns that are not arrays.
void tableScene(Scene& s, const ViewData& d);
/// Lays out a tree of items (parents before children) by depth across and leaves downwards,
/// children in their order or, with `byLabel`, in the order of their labels.
/// With `order` (one number a node), siblings go by it, lowest first, before their labels.
void layoutTree(std::vector<Item>& items, bool byLabel, const std::vector<double>& order = {});

// The builders, one a tool.
void pointScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders);
void densityScene(Scene& s, const ViewData& d, const Block* b, const std::vector<int>& sliders);
void mapScene(Scene& s, const Inputs& in, const ViewData& d, const Block* b,
              const std::vector<int>& sliders);
void hierarchyScene(Scene& s, const ViewData& d, const OptionsFile& f);
void classifierTreeScene(Scene& s, const ViewData& d);
void rulesScene(Scene& s, const Inputs& in);
void evidenceScene(Scene& s, const ViewData& d, const std::vector<int>& sliders);

}  // namespace viewers::parts
