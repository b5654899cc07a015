#pragma once
// The statistics window without its widgets: which summary row each view shows, how the views
// are laid out, which buckets a text column shows in which order, and what each view draws.
//
// A TallyModel keeps what the views show of one summary table, not the table: a summary lists up
// to 50000 values of every column, and a view needs its figures and at most 101 buckets in each
// sort. Both bucket orders are computed once, when the model is made, and the listed values are
// let go. Nothing here touches a file or a display.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/SummaryTable.h"
#include "widgets/StatLayout.h"

namespace destinations {

/// Most distinct values for which a column shows its distinct count and quartiles.
inline constexpr std::uint32_t kTallyValueLimit = 50000;
/// Most value buckets that a text column shows besides "[others]".
inline constexpr std::size_t kTallyBucketLimit = 100;
/// The bucket that counts every row whose value has no bucket of its own.
inline constexpr const char* kOthersBucket = "[others]";

/// The cell that holds one view: room for a view of its default size (260 by 300) and, when
/// its buckets make it taller, the scroll bar beside it.
inline constexpr int kTallyCellWidth = 284;
inline constexpr int kTallyCellHeight = 308;

/// Most views that a window shows: a view is a window of its own on the X server, and the grid
/// of them must stay within the largest size a window can have (32767 pixels), which 100 rows
/// of cells do. A summary of more columns is refused.
inline constexpr std::size_t kTallyViewLimit = 300;

/// The grid of views: `per_column` views stacked in each of `columns` columns, and the size of
/// the area that shows at most three columns and two rows before it scrolls (two pixels between
/// cells, and room for the area's scroll bars), so that the window fits a 1024 by 768 screen.
struct TallyGrid {
  int per_column = 0;
  int columns = 0;
  int width = 0;
  int height = 0;
};
[[nodiscard]] TallyGrid tallyGrid(std::size_t views);

/// The grid's margin around its cells and the space between two of them.
inline constexpr int kTallyGridMargin = 3;
inline constexpr int kTallyGridSpacing = 3;
/// What a cell holds besides its view: its frame, and room for a scroll bar beside a view
/// taller than the cell.
inline constexpr int kTallyCellFrame = 8;
inline constexpr int kTallyCellScrollRoom = 16;

/// The size of the cells when the part of the area that shows is `width` by `height`: the
/// columns share the width; the rows share the height when all fit at the cells' own height,
/// else the rows that fit whole share it and the next starts just below the part shown, so
/// that no row is cut without the area's scroll bar reaching the rest. Never smaller than a
/// cell's own size.
struct TallyCellSize {
  int width = kTallyCellWidth;
  int height = kTallyCellHeight;
  bool operator==(const TallyCellSize&) const = default;
};
[[nodiscard]] TallyCellSize tallyCellSize(const TallyGrid& grid, int width, int height);

enum class BucketSort { byCount, byName };

/// At most `limit` indices into the row's listed values: largest count first, or by the
/// locale's collation of the value texts; ties keep the listed order.
[[nodiscard]] std::vector<std::size_t> bucketOrder(const jobs::SummaryRow& row, BucketSort sort,
                                                   std::size_t limit);

/// The buckets that a text column shows for `order`: the first min(distinct, limit) listed
/// values in that order, then, when the column has more distinct values than the limit,
/// "[others]" with the rows that no shown bucket counts (never negative).
[[nodiscard]] std::vector<std::pair<std::string, double>> tallyBuckets(
    const jobs::SummaryRow& row, const std::vector<std::size_t>& order, std::size_t limit);

/// The name under which a summary file is shown and saved: its last path component without a
/// final ".tallyview" (kept when the name is only that suffix).
[[nodiscard]] std::string datasetName(const std::string& path);

/// What a view shows of one summary row: its figures, and its buckets in either sort.
struct TallyColumn {
  std::string name;
  ColumnStatistics figures;  // without buckets
  bool has_buckets = false;  // a text column with at least one distinct value
  std::vector<std::pair<std::string, double>> by_count, by_name;
};

class TallyModel {
 public:
  explicit TallyModel(const std::vector<jobs::SummaryRow>& rows,
                      std::uint32_t value_limit = kTallyValueLimit,
                      std::size_t bucket_limit = kTallyBucketLimit);

  /// The views, one per summary row: numeric columns first, each group in table order.
  [[nodiscard]] std::size_t size() const { return columns_.size(); }
  [[nodiscard]] const std::string& title(std::size_t position) const {
    return columns_[position].name;
  }
  /// The summary row at each display position.
  [[nodiscard]] const std::vector<std::size_t>& displayRows() const { return display_; }

  [[nodiscard]] BucketSort sort() const { return sort_; }
  void setSort(BucketSort sort) { sort_ = sort; }

  /// What the view at display position `position` draws, buckets in the current sort.
  [[nodiscard]] ColumnStatistics statistics(std::size_t position) const;
  /// Whether the view at `position` shows buckets, so that a change of sort redraws it.
  [[nodiscard]] bool hasBuckets(std::size_t position) const {
    return columns_[position].has_buckets;
  }

 private:
  std::vector<TallyColumn> columns_;  // in display order
  std::vector<std::size_t> display_;
  BucketSort sort_ = BucketSort::byCount;
};

}  // namespace destinations
