#pragma once
// The state of one `itemtally` run: the settings from the command line and the memory sizing,
// the run-time statistics indexed by pattern size, the message file, the temporary files, the
// first relation and the count and tuple relations of every size.
//
// Sizes are in kilobytes where the name says memory. Counts that can pass 2^31 (item pairs,
// occurrences, memory in bytes) are 64-bit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assoc/formats/HierarchyMap.h"
#include "assoc/itemtally/CountRelation.h"
#include "assoc/itemtally/MessageLog.h"
#include "assoc/itemtally/Storage.h"

namespace itemtally {

inline constexpr int kMaxIterations = 10;

struct Settings {
  std::string tranFile;     // empty: the standard input
  std::string countsFile;   // empty: the standard output
  float prevalence = 1.0f;  // percent, as given
  std::string prevalenceText = "1";
  int maxIterations = 1;
  std::uint64_t uniqueItems = 0;  // "-uniq" n gives n + 1
  int itemDetail = 0;
  int numItemLevels = 0;
  std::vector<int> hierSizes;
  std::string mapFile;
  bool sampling = false;
  bool sortCounting = false;
  std::string tmpDir = "./";
  std::string tmpPrefix = "A_";
  std::string msgFile;
  std::int64_t availMem = 8192;
  std::int64_t sortMem = -1;
  std::int64_t blockMem = 64;
  std::int64_t cacheMem = -1;
  std::int64_t cacMem = -1;
  int allocMultiplier = 16384;
  bool quiet = false;
  /// Threads that count the parts of a pattern file side by side (`countingThreads`).
  unsigned countThreads = 1;
};

/// The statistics of the run, indexed by pattern size (sizes 0 to 11 plus one).
struct Stats {
  static constexpr std::size_t kSizes = kMaxIterations + 3;
  std::array<std::uint64_t, kSizes> maxTuples{};
  std::array<std::uint64_t, kSizes> maxPatterns{};
  std::array<std::uint64_t, kSizes> maxTxPats{};
  std::array<std::uint64_t, kSizes> distinctPatterns{};
  std::uint64_t numTransactions = 0;
  std::uint64_t numTransItems = 0;
  std::uint64_t maxTxLen = 0;
  std::uint64_t uniqueItems = 0;
  std::uint64_t prevalenceCount = 1;
};

struct Tally {
  Settings settings;
  Stats stats;
  MessageLog log;
  std::optional<TempFiles> temps;
  std::optional<assoc::HierarchyMap> hierarchy;
  Relation first;
  /// countRelations[k] and tupleRelations[k] for k = 1 ... ; index 0 unused.
  std::vector<CountRelation> countRelations;
  std::vector<Relation> tupleRelations;

  /// Items per transaction block: `blockMem` x 256, or 1024 when that is 768 or less.
  [[nodiscard]] std::uint64_t transactionBlock() const {
    const std::uint64_t b = static_cast<std::uint64_t>(settings.blockMem) * 256;
    return b <= 768 ? 1024 : b;
  }
  /// Patterns per pattern buffer.
  [[nodiscard]] std::uint64_t patternBlock() const {
    const std::uint64_t b = static_cast<std::uint64_t>(settings.blockMem) * 1024;
    return b < 8192 ? 1024 : b / 8;
  }
};

/// Logs how many transactions and items a creation pass kept of those it started with.
void logReduction(Tally& t, std::uint64_t transactions, std::uint64_t keptItems);

/// The exact prevalence count for `percent` (a decimal text) of `transactions`: the ceiling of
/// percent / 100 x transactions, at least 1.
[[nodiscard]] std::uint64_t prevalenceCount(const std::string& percent, std::uint64_t transactions);

/// The first pass: reads the transaction file, counts items, builds the size-1 relation and
/// leaves the filtered first relation.
[[nodiscard]] base::Status firstPass(Tally& t, int fd, const std::string& name);

/// The filter, creation and counting passes of one size k >= 2; fills countRelations[k].
[[nodiscard]] base::Status countPatterns(Tally& t, int k);

/// Builds tupleRelations[k] from the indexed countRelations[k]; returns its number of entries.
[[nodiscard]] base::Result<std::uint64_t> buildTuples(Tally& t, int k);

}  // namespace itemtally
