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

#include "assoc/itemtally/Hashing.h"
#include "assoc/itemtally/Storage.h"
#include "base/Result.h"

namespace itemtally {

struct Tally;

/// Moves the table's counts and then the file's, round by round, into countRelations[k].
[[nodiscard]] base::Status countRemaining(Tally& t, int k, std::uint64_t occurrences,
                                          const PatternFile& file, PairTable& table);
/// Sorts the pattern file in place through a mapping and counts runs of equal pairs.
[[nodiscard]] base::Status countBySorting(Tally& t, int k, const PatternFile& file);

}  // namespace itemtally
