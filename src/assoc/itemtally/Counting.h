#pragma once
// Turning a creation pass's candidates into exact counts: further rounds of the pattern file
// through the pair table (a candidate that enters the table in a round has all its remaining
// occurrences of that round counted there), or sorting the mapped pattern file and counting runs.
//
// A round fills the table in file order; once it is full, the rest of the round only counts the
// keys held and looks for the first occurrence refused, which `Settings::countThreads` threads
// share out by stretches of the file. Rounds, counts and log are those of one thread.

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
