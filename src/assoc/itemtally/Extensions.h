#pragma once
// Counting the candidates of a size k >= 3 pattern by pattern. A candidate is a prevalent
// (k-1)-pattern a extended by a later item z of a transaction that holds a. With the first
// relation in memory and, for every pattern, where its later items begin in each transaction
// that holds it, all the candidates of one pattern are counted in a plain array indexed by item,
// which stays in the processor's cache: no pattern file is written, and no table is probed.
//
// The lists take 4 bytes per occurrence of a pattern; the patterns are taken in ranges whose
// lists fit the hashing budget, each range one reading of the tuple relation, and the patterns
// of a range are shared out between `Settings::countThreads` threads. Counts and log are those
// of counting through tables, whatever the budget and the number of threads.

#include <cstdint>
#include <optional>
#include <span>

#include "assoc/itemtally/Hashing.h"
#include "assoc/itemtally/Walk.h"
#include "base/Result.h"

namespace itemtally {

struct Tally;

/// What a size's candidates came to: their occurrences and the distinct ones.
struct CandidateCounts {
  std::uint64_t occurrences = 0;
  std::uint64_t distinct = 0;
};

/// Counts the candidates of size k whose bucket h1(a, z) is set in `bits`, puts the prevalent
/// ones into countRelations[k] and their summed counts into maxTuples[k]. Nothing, and no
/// change, when the first relation and the list of the most frequent pattern do not fit the
/// hashing budget together.
[[nodiscard]] base::Result<std::optional<CandidateCounts>> countByPattern(
    Tally& t, int k, const HashModulus& modulus, std::span<const std::uint32_t> bits);

/// `countByPattern` with a filter of its own, made from the lists: the bucket of every
/// candidate counted and the buckets marked that reach the prevalence count, as the filter pass
/// does, but without a second reading of the tuple relation. Writes the log lines that end the
/// filter and begin the creation pass. Nothing, and no change, unless the lists of all patterns
/// and the filter fit the budget at once.
[[nodiscard]] base::Result<std::optional<CandidateCounts>> filterAndCountByPattern(
    Tally& t, int k, const HashModulus& modulus);

/// Pairs counted item by item, the same way: an item is a pattern whose later items begin right
/// after it in every transaction. The pair creation pass rewrites the first relation, so a copy
/// of it is taken first.
class PairsByItem {
 public:
  /// Takes the copy of the first relation; false, and no copy, when the budget does not allow
  /// the copy and the list of the most frequent item together.
  [[nodiscard]] base::Result<bool> hold(const Tally& t);
  /// Counts the pairs of the copy whose bucket is set in `bits` into countRelations[2] and
  /// maxTuples[2].
  [[nodiscard]] base::Result<CandidateCounts> count(Tally& t, const HashModulus& modulus,
                                                    std::span<const std::uint32_t> bits);

 private:
  ResidentRelation first_;
  std::uint64_t residentBytes_ = 0;
};

}  // namespace itemtally
