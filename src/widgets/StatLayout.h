#pragma once
// The geometry of the statistics summary view, as plain code: where the quartile boundaries,
// their labels, the range levels and the category bars go. No widgets and no OpenGL here.

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The statistics of one column that the view shows; unset values degrade the drawing.
struct ColumnStatistics {
  std::optional<std::array<double, 5>> quartiles;  // min, 25%, median, 75%, max
  std::optional<double> minimum, maximum, mean, deviation, distinct, known, nulls;
  std::vector<std::pair<std::string, double>> buckets;  // category name and count

  /// The range; with quartiles set, it widens to take them in and the outer boundaries take
  /// its ends.
  void setMinMax(double min, double max);
  /// The five boundaries; an unset end of the range takes the outer boundary, a set one
  /// widens to take it in and the outer boundary takes the range's end.
  void setQuartileBoundaries(const std::array<double, 5>& boundaries);
  /// Brings the range and the quartile boundaries into agreement as the two setters do: an
  /// unset end of the range takes the outer boundary, and the outer boundaries take the wider
  /// range.
  void reconcileRange();
};

namespace statlayout {

constexpr float kTopMargin = 40;
constexpr float kBottomMargin = 30;
constexpr float kBoxWidth = 14;
constexpr float kLabelGap = 9;
constexpr float kRowHeight = 14;
/// No text comes nearer the view's left edge than this.
constexpr float kEdge = 2;

/// What the view needs of a raster font: the advance of each character code, and the height of
/// a line from the lowest descent to the highest ascent.
struct FontMetrics {
  std::array<float, 256> advance{};
  float ascent = 0, descent = 0;
  /// A font of one width, as the X fonts the view asks for are.
  [[nodiscard]] static FontMetrics fixed(float width, float ascent, float descent);
  [[nodiscard]] float width(std::string_view text) const;
  [[nodiscard]] float height() const { return ascent + descent; }
};

/// A text where the view draws it: its baseline starts at (x, y).
struct Placed {
  std::string text;
  float x = 0, y = 0;
};

struct Frame {
  float width = 0, height = 0;
  [[nodiscard]] float plotBottom() const { return kBottomMargin; }
  [[nodiscard]] float plotTop() const { return height - kTopMargin; }
  [[nodiscard]] float plotHeight() const { return plotTop() - plotBottom(); }
  [[nodiscard]] float centre() const { return width / 2; }
  [[nodiscard]] float boxLeft() const { return centre() - kBoxWidth / 2; }
  [[nodiscard]] float boxRight() const { return centre() + kBoxWidth / 2; }
};

/// The y of each boundary, accumulated from the one below.
std::array<float, 5> boundaryY(const Frame& f, const std::array<double, 5>& q, double minimum,
                               double maximum);
/// Label positions that start at the boundaries and are pushed upward until they are at least
/// kLabelGap apart.
std::array<float, 5> labelY(std::array<float, 5> y);
/// Label positions (bottom to top) moved off a line drawn across their texts at `lineY`, as the
/// mean's runs right of the box. A text is drawn with its baseline `drop` below its position. One
/// that the line would cross or touch goes just under the line when that is nearer and keeps it
/// at or above `floor` and kLabelGap above the label below; else just over the line, and those
/// above it are pushed up to stay kLabelGap apart.
void avoidLine(std::span<float> at, float drop, float lineY, float floor, const FontMetrics& font);
/// Which boundaries get a value label: the first, and each that differs from the one below.
std::array<bool, 5> valueLabels(const std::array<double, 5>& q);
/// The five values of the range box without quartiles: min to max in quarters, or min - 2 to
/// min + 2 in steps of 1 when the range is 0.
std::array<double, 5> rangeLevels(double minimum, double maximum);
/// The y of a value, or of the middle when the range is 0.
float valueY(const Frame& f, double v, double minimum, double maximum);

/// The right end of the category bars and each bar's length.
float barLimit(const Frame& f, const std::vector<std::pair<std::string, double>>& buckets);
float barLength(const Frame& f, double count, double largest, float limit);
/// The name as it fits `pixels` in `font`: whole, or cut from its end and ended in "..." (the
/// view shows it whole under the pointer); empty when not even the dots fit.
std::string fitName(std::string name, float pixels, const FontMetrics& font);
/// The category row at height `y` (upwards, as the view draws), if any of `buckets` is there.
std::optional<std::size_t> bucketAt(const Frame& f, std::size_t buckets, float y);
/// `text` broken into lines of at most `pixels` (one character a line at the least), for a name
/// shown whole over a view narrower than it.
std::vector<std::string> wholeLines(const std::string& text, float pixels, const FontMetrics& font);
/// The room of a category's name, which ends 2 pixels left of the box and starts no nearer
/// the view's edge than kEdge.
[[nodiscard]] inline float nameRoom(const Frame& f) { return f.boxLeft() - 2 - kEdge; }

/// `text` (UTF-8) as the view's fonts draw it, one byte a character: the characters up to
/// U+00FF as themselves, any other character, and a byte that starts none, as "?".
std::string drawnText(std::string_view text);

/// Where a text drawn at (x, y) goes: right of the box's left edge it starts 2 pixels after x;
/// at or left of it, it ends 2 pixels before x, but never starts nearer the view's left edge than
/// kEdge.
Placed placeText(const Frame& f, std::string text, float x, float y, const FontMetrics& font);
/// Whether two placed texts share a pixel.
bool overlap(const Placed& a, const Placed& b, const FontMetrics& font);
/// Whether the line from (x0, y) to (x1, y) crosses `text` or passes within a pixel of it.
bool crosses(const Placed& text, float x0, float x1, float y, const FontMetrics& font);
/// The baseline nearest to `text.y` at which `text` overlaps none of `taken`, between the lowest
/// label's baseline and a line under the caption; its own when it overlaps none, and also when
/// no such baseline is free.
float clearOf(const Frame& f, const Placed& text, const std::vector<Placed>& taken,
              const FontMetrics& font);

/// A number as the view prints it: no decimals when it is integral or at least 10000 in
/// magnitude, else one to four decimals as it grows smaller (1000, 100, 10), trailing zeros
/// dropped. So 1234.56 prints as 1234.6 and 3.0 as 3.
std::string numberText(double v);

/// The height that shows `buckets` category rows below the title and above the counts.
float bucketsHeight(std::size_t buckets);

}  // namespace statlayout
