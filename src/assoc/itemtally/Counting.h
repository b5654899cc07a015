#pragma once
// Turning a creation pass's candidates into exact counts: rounds of the pattern file through pair
// tables (a candidate that enters a table in a round has all its remaining occurrences of that
// round counted there), or sorting the mapped pattern file and counting runs.
//
// A large file is first divided by a hash of the pairs into parts that a small table counts in
// one round, and `Settings::countThreads` threads count the parts, each with a table of its own
// out of the hashing budget. A round fills the table in file order; once it is full, the rest
// of the round only counts the keys held and looks for the first occurrence refused. Counts and
// log do not depend on the number of threads.

#include <cstdint>
#include <span>
#include <vector>

#include "assoc/itemtally/Hashing.h"
#include "assoc/itemtally/Storage.h"
#include "base/Result.h"

namespace itemtally {

struct Tally;

/// The most keys a counting table holds: few enough that it stays in the processor's cache. A
/// larger hashing budget buys more tables that count side by side, not larger ones.
inline constexpr std::uint64_t kCacheTableKeys = 1 << 15;

/// A pattern file grouped into parts, every pair's occurrences in one part; `bounds` holds each
/// part's first position and then the end. A part holds no more distinct pairs than
/// occurrences, so a table of a part's size counts it in one round.
struct Parts {
  PatternFile file;
  std::vector<std::uint64_t> bounds;
};

/// Parts of consecutive buckets (of occurrences `buckets[b]`) that hold at most `perPart`
/// occurrences each, unless one bucket alone holds more; sets partOf[b] and returns the bounds.
template <class Count>
[[nodiscard]] std::vector<std::uint64_t> groupParts(std::span<const Count> buckets,
                                                    std::uint64_t perPart,
                                                    std::vector<std::uint32_t>& partOf) {
  std::vector<std::uint64_t> bounds{0};
  std::uint64_t at = 0, filled = 0;
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    if (filled > 0 && filled + buckets[b] > perPart) {
      bounds.push_back(at);
      filled = 0;
    }
    partOf[b] = static_cast<std::uint32_t>(bounds.size() - 1);
    filled += buckets[b];
    at += buckets[b];
  }
  bounds.push_back(at);
  return bounds;
}

/// Writes a parts file whose part sizes are known in advance; every part has a buffer of its
/// own, out of `bufferBytes` in all.
class PartWriter {
 public:
  [[nodiscard]] static base::Result<PartWriter> open(TempFiles& temps, bool narrow,
                                                     std::vector<std::uint64_t> bounds,
                                                     std::uint64_t bufferBytes);
  [[nodiscard]] base::Status put(std::size_t part, std::uint64_t packed) {
    buffers_[part * each_ + held_[part]] = packed;
    if (++held_[part] == each_) return flush(part);
    return {};
  }
  /// Writes what is left; a part that did not receive its size is an error.
  [[nodiscard]] base::Result<Parts> close();

 private:
  PartWriter() = default;
  [[nodiscard]] base::Status flush(std::size_t part);
  Parts parts_;
  std::size_t each_ = 0;
  std::vector<std::uint64_t> buffers_;
  std::vector<std::size_t> held_;
  std::vector<std::uint64_t> written_;
  std::vector<std::uint32_t> packed_;
};

/// Moves the table's counts and then the file's into countRelations[k]; `budgetKeys` is the
/// number of keys the hashing budget holds.
[[nodiscard]] base::Status countRemaining(Tally& t, int k, std::uint64_t occurrences,
                                          const PatternFile& file, PairTable& table,
                                          std::uint64_t budgetKeys);
/// Counts a creation pass's candidates that went straight into parts, with no table of its own.
[[nodiscard]] base::Status countInParts(Tally& t, int k, const Parts& parts,
                                        std::uint64_t budgetKeys);
/// The message-file summary of size k counted by tables: the iterations that one table of
/// `budgetKeys` would have taken, then the totals; sets distinctPatterns[k].
void logCounts(Tally& t, std::size_t k, std::uint64_t occurrences, std::uint64_t distinct,
               std::uint64_t budgetKeys);
/// Sorts the pattern file in place through a mapping and counts runs of equal pairs.
[[nodiscard]] base::Status countBySorting(Tally& t, int k, const PatternFile& file);

}  // namespace itemtally
