#pragma once
// The statistics window without its widgets: which summary row each view shows, how the views
// are laid out, which buckets a text column shows in which order, and what each view draws.
//
// A TallyModel holds the rows of one summary table. Bucket orders are computed once per row and
// sort kind and kept as long as the model. Nothing here touches a file or a display.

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

class TallyModel {
 public:
  explicit TallyModel(std::vector<jobs::SummaryRow> rows,
                      std::uint32_t value_limit = kTallyValueLimit,
                      std::size_t bucket_limit = kTallyBucketLimit);

  [[nodiscard]] const std::vector<jobs::SummaryRow>& rows() const { return rows_; }
  /// The summary row at each display position: numeric columns first, each group in table
  /// order.
  [[nodiscard]] const std::vector<std::size_t>& displayRows() const { return display_; }

  [[nodiscard]] BucketSort sort() const { return sort_; }
  void setSort(BucketSort sort) { sort_ = sort; }

  /// What the view at display position `position` draws, buckets in the current sort.
  [[nodiscard]] ColumnStatistics statistics(std::size_t position);
  /// Whether the view at `position` shows buckets, so that a change of sort redraws it.
  [[nodiscard]] bool hasBuckets(std::size_t position) const;

 private:
  const std::vector<std::size_t>& order(std::size_t row);

  std::vector<jobs::SummaryRow> rows_;
  std::vector<std::size_t> display_;
  std::uint32_t value_limit_;
  std::size_t bucket_limit_;
  BucketSort sort_ = BucketSort::byCount;
  std::vector<std::optional<std::vector<std::size_t>>> by_count_, by_name_;
};

}  // namespace destinations
