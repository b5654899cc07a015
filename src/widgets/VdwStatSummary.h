#pragma once
// VdwStatSummary: the summary statistics of one column drawn with OpenGL. A numeric column
// shows a box of the four quarters between its quartile boundaries, each boundary labelled,
// and the mean with one standard deviation; a discrete column shows one bar per category.
// Under either, the number of distinct, known and null values.
//
// The owner fills it with `setStatistics` or the single setters and shows it; no setter draws,
// it draws whenever it is exposed (or on `redraw`). One OpenGL context and two raster fonts are
// shared by the views alive: the first view drawn makes them, the last view to go frees them.

#include <X11/Intrinsic.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qwframe/Component.h"
#include "widgets/BuilderInterface.h"
#include "widgets/StatLayout.h"

class VdwStatSummary : public QwComponent {
 public:
  VdwStatSummary(const char* name, Widget parent);
  ~VdwStatSummary() override;
  static std::unique_ptr<VdwStatSummary> CreateVdwStatSummary(const char* name, Widget parent);
  static VdwBuilderInterface RegisterVdwStatSummaryInterface();
  const char* className() const override { return "VdwStatSummary"; }

  void setTitle(const std::string& title);
  void setStatistics(const ColumnStatistics& statistics);
  /// The single values; ColumnStatistics says how the range and the boundaries meet.
  void setMinMax(double min, double max) { stats_.setMinMax(min, max); }
  void setQuartileBoundaries(const std::array<double, 5>& b) { stats_.setQuartileBoundaries(b); }
  void setMean(double mean) { stats_.mean = mean; }
  void setStdDev(double deviation) { stats_.deviation = deviation; }
  void setNumDistinctValues(double distinct) { stats_.distinct = distinct; }
  void setNumTotalValues(double known, double nulls) {
    stats_.known = known;
    stats_.nulls = nulls;
  }
  void addCategoricalBucket(const std::string& name, double count);
  /// Drops the categories; bars stay scaled by the largest count ever added.
  void resetCategoricalBuckets();
  [[nodiscard]] const ColumnStatistics& statistics() const { return stats_; }
  /// Draws now when the area is initialised.
  void redraw();
  /// The texts left of the box as last drawn: value labels, the mean's text, category names.
  [[nodiscard]] const std::vector<statlayout::Placed>& leftTexts() const { return left_; }
  /// The names right of a numeric column's box as last drawn: the boundaries', "min" and "max"
  /// of the range, and "mean".
  [[nodiscard]] const std::vector<statlayout::Placed>& rightTexts() const { return right_; }
  /// The pointer at (x, y) in the view's window (y downwards): over a category whose name is
  /// cut, the view shows that name whole; elsewhere it shows none. Redraws when that changes.
  void pointerAt(int x, int y);
  /// The name shown whole under the pointer, or empty.
  [[nodiscard]] const std::string& wholeName() const { return whole_; }
  /// Views alive now, and whether their shared context is held.
  [[nodiscard]] static int liveViews();
  [[nodiscard]] static bool holdsContext();
  /// The font of the labels, known once a view has been initialised.
  [[nodiscard]] static const statlayout::FontMetrics& labelFont();

 private:
  void init();
  /// Before the view is first drawn, its height follows the categories so that every row
  /// shows.
  void fitToBuckets();
  void draw();
  void drawQuartileBox(const statlayout::Frame& f);
  void drawRangeBox(const statlayout::Frame& f);
  void drawBuckets(const statlayout::Frame& f);
  void drawMean(const statlayout::Frame& f);

  ColumnStatistics stats_;
  std::string title_;
  bool hasTitle_ = false;
  double largest_ = 0;
  bool initialised_ = false;
  std::vector<statlayout::Placed> left_, right_;
  std::optional<std::size_t> pointed_;  // the category under the pointer, when its name is cut
  std::string whole_;
};
