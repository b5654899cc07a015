#pragma once
// The counts file that `itemtally` writes and `rulemaker` reads: a header line with the number
// of transactions and the prevalence, the map from compact item numbers to item ids, then one
// section per pattern size with each prevalent pattern and its count. Items are (level, compact
// number) pairs. docs/formats/counts-file.md has the layout.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace assoc {

struct CountsItem {
  std::int32_t level = 0;
  std::int32_t index = 0;
  friend bool operator==(const CountsItem&, const CountsItem&) = default;
  friend auto operator<=>(const CountsItem&, const CountsItem&) = default;
};

/// The patterns of one size, flat: pattern i is items[i*size .. i*size+size).
struct CountsSection {
  int size = 0;
  std::vector<CountsItem> items;
  std::vector<std::int64_t> counts;
  [[nodiscard]] std::size_t card() const { return counts.size(); }
};

struct CountsFile {
  std::int64_t transactions = 0;
  float prevalence = 0;
  std::vector<std::int32_t> indexToItem;
  /// sections[s] holds the patterns of size s, for s up to the largest size kept.
  std::vector<CountsSection> sections;
};

/// Parses a counts file. Sections larger than `maxSize` are read and dropped. An empty file, a
/// file cut inside a section, a malformed line and an item index outside the map are errors.
[[nodiscard]] base::Result<CountsFile> parseCountsFile(std::string_view text, int maxSize);

}  // namespace assoc
