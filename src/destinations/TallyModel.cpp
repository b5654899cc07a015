/*
 * Turns summary rows into what each view of the statistics window draws, and works out the grid
 * those views sit in. Building a TallyModel fixes the display order and, for each text column,
 * runs bucketOrder and then tallyBuckets once per sort. After that statistics() only picks one of
 * the two stored lists, so a change of sort needs no summary row again. The grid functions and
 * datasetName keep no state and do not depend on a model.
 */
#include "destinations/TallyModel.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace destinations {

// Seven views give 9 / 3 = 3 per column and 3 columns; four give 2 and 2. No views leaves both at
// 0, which callers must not divide by.
TallyGrid tallyGrid(std::size_t views) {
  TallyGrid g;
  if (views > 0) {
    g.per_column = static_cast<int>((views + 2) / 3);
    g.columns = static_cast<int>((views + g.per_column - 1) / g.per_column);
  }
  // The lower bound of 1 gives an empty grid the area of one cell. Three columns by two rows make
  // 894 by 632.
  const int shownColumns = std::clamp(g.columns, 1, 3);
  const int shownRows = std::clamp(g.per_column, 1, 2);
  g.width = (kTallyCellWidth + 2) * shownColumns + 36;
  g.height = (kTallyCellHeight + 2) * shownRows + 12;
  return g;
}

TallyCellSize tallyCellSize(const TallyGrid& grid, int width, int height) {
  TallyCellSize size;
  const int columns = std::max(grid.columns, 1), rows = std::max(grid.per_column, 1);
  const int pitch = kTallyCellHeight + kTallyGridSpacing;
  const int room = height - kTallyGridMargin;
  // At least 1, even when the area is shorter than a cell, because the share below divides by it.
  // With 3 rows and a height of 632, room is 629 and whole is 2; the share is 315, so the third
  // row starts at 3 + 2 * 315 = 633, just out of sight.
  const int whole = std::clamp(room / pitch, 1, rows);
  // Rounded up when rows are left below, so that the first of them starts past the part shown.
  const int share = whole == rows ? room / rows : (room + whole - 1) / whole;
  size.width = std::max(kTallyCellWidth, (width - kTallyGridMargin) / columns - kTallyGridSpacing);
  size.height = std::max(kTallyCellHeight, share - kTallyGridSpacing);
  return size;
}

std::vector<std::size_t> bucketOrder(const jobs::SummaryRow& row, BucketSort sort,
                                     std::size_t limit) {
  // Values and counts are read in pairs, so entries past the shorter list are ignored.
  const std::size_t k = std::min(row.values.size(), row.counts.size());
  std::vector<std::size_t> order(k);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const std::size_t m = std::min(limit, k);
  auto first = [&](std::size_t a, std::size_t b) {
    if (sort == BucketSort::byCount) return row.counts[a] > row.counts[b];
    return std::strcoll(row.values[a].c_str(), row.values[b].c_str()) < 0;
  };
  // The m first entries, ties in listed order.
  std::partial_sort(
      order.begin(), order.begin() + static_cast<std::ptrdiff_t>(m), order.end(),
      [&](std::size_t a, std::size_t b) { return first(a, b) || (!first(b, a) && a < b); });
  order.resize(m);
  return order;
}

// The indices in `order` are used unchecked, so it must come from bucketOrder for this same row.
std::vector<std::pair<std::string, double>> tallyBuckets(const jobs::SummaryRow& row,
                                                         const std::vector<std::size_t>& order,
                                                         std::size_t limit) {
  std::vector<std::pair<std::string, double>> buckets;
  const auto distinct = static_cast<std::size_t>(std::max(row.num_distinct.value_or(0), 0));
  if (row.numeric() || distinct < 1) return buckets;
  const std::size_t shown = std::min({distinct, limit, order.size()});
  double inBuckets = 0;
  for (std::size_t i = 0; i < shown; ++i) {
    buckets.emplace_back(row.values[order[i]], row.counts[order[i]]);
    inBuckets += row.counts[order[i]];
  }
  if (distinct > limit) {
    // Every row is a known value or a null; what the shown buckets leave is the rest.
    double rows = 0;
    const std::size_t k = std::min(row.values.size(), row.counts.size());
    if (row.value_count) {
      // The known values leave out the nulls, whose rows are added from the first listed entry.
      // With 1000 known, 50 there and 900 in shown buckets, the rest is 150.
      rows = *row.value_count + (k >= 1 && row.firstValue() == 1 ? row.counts[0] : 0);
    } else {
      for (std::size_t i = 0; i < k; ++i) rows += row.counts[i];
    }
    buckets.emplace_back(kOthersBucket, std::max(rows - inBuckets, 0.0));
  }
  return buckets;
}

std::string datasetName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  constexpr std::string_view kSuffix = ".tallyview";
  if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
    name.resize(name.size() - kSuffix.size());
  return name;
}

TallyModel::TallyModel(const std::vector<jobs::SummaryRow>& rows, std::uint32_t value_limit,
                       std::size_t bucket_limit) {
  // Numeric rows in the first pass, the others in the second; display_ and columns_ then share one
  // position index.
  for (int numeric = 1; numeric >= 0; --numeric)
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rows[r].numeric() == (numeric == 1)) display_.push_back(r);
  columns_.reserve(rows.size());
  for (std::size_t r : display_) {
    const jobs::SummaryRow& row = rows[r];
    const jobs::SummaryStats figures = jobs::summaryStats(row, value_limit);
    TallyColumn& c = columns_.emplace_back();
    c.name = row.column_name;
    ColumnStatistics& s = c.figures;
    if (row.numeric() && row.min_value && row.max_value)
      s.setMinMax(*row.min_value, *row.max_value);
    s.mean = figures.mean;
    s.deviation = figures.std_dev;
    if (row.value_count) {
      s.known = *row.value_count;
      s.nulls = figures.nulls;
    }
    if (figures.distinct) s.distinct = *figures.distinct;
    if (figures.quartiles[1]) {
      // A boundary that the counts never reached takes the one below it.
      std::array<double, 5> q{};
      // Boundaries of none, 10, none, 30, none become 10, 10, 10, 30, 30.
      q[0] = figures.quartiles[0].value_or(*figures.quartiles[1]);
      for (int i = 1; i < 4; ++i) q[i] = figures.quartiles[i].value_or(q[i - 1]);
      q[4] = figures.quartiles[4].value_or(q[3]);
      s.setQuartileBoundaries(q);
    }
    c.has_buckets = !row.numeric() && row.num_distinct.value_or(0) >= 1;
    if (c.has_buckets) {
      c.by_count =
          tallyBuckets(row, bucketOrder(row, BucketSort::byCount, bucket_limit), bucket_limit);
      c.by_name =
          tallyBuckets(row, bucketOrder(row, BucketSort::byName, bucket_limit), bucket_limit);
    }
  }
}

// `position` is a display position, not a table row, and is not checked against size().
ColumnStatistics TallyModel::statistics(std::size_t position) const {
  const TallyColumn& c = columns_[position];
  ColumnStatistics s = c.figures;
  s.buckets = sort_ == BucketSort::byCount ? c.by_count : c.by_name;
  return s;
}

}  // namespace destinations
