#pragma once
// The command line of `itemtally` and the sizing of its memory budgets from the machine: main
// memory and the level-2 cache from sysconf (sysfs, then 1024 KB, when it gives nothing) and the
// resident-set limit in place of a hardware inventory.

#include <cstdint>
#include <optional>
#include <string>

#include "assoc/itemtally/Tally.h"

namespace itemtally {

/// Reads the options into `settings`. Returns an exit status when the program must end (the
/// usage text and the message are already printed), nothing when the run goes on.
[[nodiscard]] std::optional<int> readCommandLine(int argc, char** argv, Settings& settings);

struct MachineMemory {
  std::int64_t mainKb = 0;
  std::int64_t cacheKb = 0;
  /// The resident-set limit in KB, none when unlimited.
  std::optional<std::int64_t> rssLimitKb;
};
[[nodiscard]] MachineMemory machineMemory();

/// The threads that count the parts of a pattern file: ITEMTALLY_THREADS when it is a number
/// from 1 to 64, else the machine's processors, at most 8.
[[nodiscard]] unsigned countingThreads();

/// Fills the memory settings not given on the command line, applies the resident-set limit and
/// writes the memory report to the log.
void sizeMemory(Settings& settings, const MachineMemory& machine, MessageLog& log);

}  // namespace itemtally
