// Numeric binning: see Binning.h.

#include "assoc/txbasket/Binning.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "assoc/txbasket/Fields.h"

namespace txbasket {

namespace {

// Turns numeric columns into items in two stages: makeBins reads the source once and keeps a
// bounded sample of texts per numeric column, then thresholdsOf sorts each sample and picks cut
// points from it. Each bin is registered in the item table, and its id is stored at the same index
// as its threshold, which idOf relies on when it maps a value. The sample depends on how many
// numbers have been drawn from the generator, so adding, dropping or reordering a draw() call
// changes the bins.
class Generator {
 public:
  std::uint32_t draw() {
    // Wrapping of the 32-bit product is harmless because 2^30 divides 2^32. From the start value 1
    // the first draw is 4057 + 8117 = 12174.
    x_ = (4057u * x_ + 8117u) % (1u << 30);
    return x_;
  }

 private:
  std::uint32_t x_ = 1;
};

int clampInt(std::uint64_t v) {
  return static_cast<int>(std::min<std::uint64_t>(v, std::numeric_limits<int>::max()));
}

// For name "age" and labels 10, 20, 30 the bins read "    age<10", "10<=age<20" and "20<=age  ".
// The padding stands in for the absent bound, so names line up when labels have equal length. The
// last of several bins uses its own label only for its width.
std::string displayName(const std::string& name, const std::string* previous, bool last,
                        const std::string& label) {
  if (!previous && last) return name + "<" + label;
  if (!previous) return std::string(label.size() + 2, ' ') + name + "<" + label;
  if (!last) return *previous + "<=" + name + "<" + label;
  return *previous + "<=" + name + std::string(label.size(), ' ');
}

}  // namespace

double numericValue(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::uint32_t Bins::idOf(double value) const {
  // The last threshold is left out of the search, so a value above all of them still gets the last
  // index. With thresholds 10, 20, 30, value 10 gives index 1 because a bin excludes its upper
  // bound, and 99 gives index 2. At least one threshold must exist.
  auto end = thresholds.end() - 1;
  auto at = std::upper_bound(thresholds.begin(), end, value);
  return ids[static_cast<std::size_t>(at - thresholds.begin())];
}

Bins thresholdsOf(std::vector<std::string> samples, int maxBins, int precision) {
  const std::size_t n = samples.size();
  std::vector<std::pair<double, std::size_t>> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = {numericValue(samples[i]), i};
  // A stable sort leaves numerically equal samples in slot order, so the sorted texts, and the
  // cuts found in them, do not depend on the sort implementation.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = std::move(samples[order[i].second]);
  bool allEqual = n <= 1 || order.front().first == order.back().first;
  const int bins = allEqual ? 1 : maxBins;
  Bins out;
  for (int I = 0; I < bins; ++I) {
    // The cut index is the fraction (I+1)/bins of n, truncated: 10 samples in 4 bins give 2 for
    // the first bin. The last bin gives 10, one past the end, hence the clamp to 9.
    auto L = static_cast<long long>(static_cast<float>(I + 1) / static_cast<float>(bins) *
                                    static_cast<float>(n));
    if (L >= static_cast<long long>(n)) L = static_cast<long long>(n) - 1;
    // Move L off a run of equal values: L, L+1, L-1, L+2, L-2, ...
    long long p = L;
    // Looks for the nearest index whose text differs from the one before it. For sorted texts
    // 1,1,1,1,2,2 and two bins, the first cut starts at 3, moves to 4 and yields threshold 2. If
    // the walk leaves 1..n-1 first, L stays where it was.
    for (long long step = 1;; ++step) {
      if (p < 1 || p >= static_cast<long long>(n)) break;
      if (sorted[static_cast<std::size_t>(p)] != sorted[static_cast<std::size_t>(p - 1)]) {
        L = p;
        break;
      }
      p += (step % 2 == 1) ? step : -step;
    }
    const double threshold = order[static_cast<std::size_t>(L)].first;
    out.thresholds.push_back(threshold);
    out.labels.push_back(fmt::sprintf("%.*g", precision, threshold));
  }
  return out;
}

base::Result<std::vector<Bins>> makeBins(const Format2& format, RecordSource& source,
                                         ItemTable& items, const BinSettings& settings) {
  const auto S = static_cast<std::uint64_t>(settings.samples);
  struct Column {
    std::vector<std::string> slots;
    std::uint64_t count = 0;
    std::string pattern;
  };
  std::vector<Column> columns(format.items.size());
  for (std::size_t c = 0; c < columns.size(); ++c)
    columns[c].pattern = missingPattern(format.items[c].field, false);
  Generator gen;
  std::uint64_t withData = 0;
  std::string raw, trimmed;
  for (;;) {
    auto record = source.next();
    if (!record) return record.error();
    if (!*record) break;
    // The first operand short-circuits, so no number is drawn here until S records have been
    // stored.
    if (withData + 1 > S && gen.draw() % (withData + 1) >= S) continue;
    bool stored = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const ColumnItem& item = format.items[c];
      if (item.maxBins <= 0) continue;
      Column& col = columns[c];
      // Taken before the missing-value test, so a full column uses up a draw even when its field
      // turns out to be missing.
      const std::uint64_t slot = col.count < S ? col.count : gen.draw() % S;
      fieldText(*record, item.field, false, trimmed);
      if (isMissing(trimmed, col.pattern)) continue;
      rawText(*record, item.field, raw);
      if (slot >= col.slots.size())
        col.slots.push_back(raw);
      else
        col.slots[slot] = raw;
      ++col.count;
      stored = true;
    }
    if (stored) ++withData;
  }
  std::uint64_t fewest = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (format.items[c].maxBins > 0) fewest = std::min(fewest, columns[c].count);
  if (fewest < 3)
    return base::fail(
        fmt::sprintf("Number of records without null values (currently %d): "
                     "Must be > 2\n",
                     clampInt(fewest)));
  // Compares the largest bin count of the format with the smallest column count, and equality
  // fails too: 5 bins need at least 6 values in each numeric column.
  if (static_cast<std::uint64_t>(format.maxBins) >= fewest)
    return base::fail(fmt::sprintf("Max bins (currently %d)", format.maxBins),
                      fmt::sprintf(" must be < Number of records without null values "
                                   "(currently %d)\n",
                                   clampInt(fewest)));
  // The sampling pass has read the source to its end, and the caller converts the same records
  // from the start.
  if (auto s = source.rewind(); !s) return s.error();
  std::vector<Bins> out(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnItem& item = format.items[c];
    if (item.maxBins <= 0) continue;
    out[c] = thresholdsOf(std::move(columns[c].slots), item.maxBins, settings.precision);
    Bins& bins = out[c];
    // Each bin is its own item, even when two labels print alike.
    for (std::size_t I = 0; I < bins.labels.size(); ++I) {
      const std::string* previous = I == 0 ? nullptr : &bins.labels[I - 1];
      auto id = items.addUnkeyed(
          displayName(item.name, previous, I + 1 == bins.labels.size(), bins.labels[I]));
      if (!id) return id.error();
      bins.ids.push_back(*id);
    }
  }
  return out;
}

}  // namespace txbasket
