#pragma once
// Numeric binning: a sampling pass keeps a bounded random sample of each numeric column, bin
// thresholds come from the sample's quantiles, and each bin becomes one item. The fixed
// generator x -> (4057 x + 8117) mod 2^30 makes the sample the same on every run.

#include <cstdint>
#include <string>
#include <vector>

#include "assoc/txbasket/FormatFile.h"
#include "assoc/txbasket/ItemTable.h"
#include "assoc/txbasket/Records.h"
#include "base/Result.h"

namespace txbasket {

struct BinSettings {
  int samples = 10000;
  int precision = 9;
};

/// The bins of one numeric column: thresholds ascending, and the item id of every bin.
struct Bins {
  std::vector<double> thresholds;
  std::vector<std::string> labels;
  std::vector<std::uint32_t> ids;
  /// The bin of `value`: the first whose threshold is above it, the last bin otherwise.
  [[nodiscard]] std::uint32_t idOf(double value) const;
};

/// The numeric value of a field text: leading blanks skipped, the longest numeric prefix, 0
/// when there is none.
[[nodiscard]] double numericValue(const std::string& text);

/// Runs the sampling pass over `source`, rewinds it and creates the bin items of every numeric
/// column of `format` in `items`. The result has one entry per column (empty for categorical).
[[nodiscard]] base::Result<std::vector<Bins>> makeBins(const Format2& format, RecordSource& source,
                                                       ItemTable& items,
                                                       const BinSettings& settings);

/// The thresholds of one column from its sample texts (as the bins' labels), for tests.
[[nodiscard]] Bins thresholdsOf(std::vector<std::string> samples, int maxBins, int precision);

}  // namespace txbasket
