// itemtally command line and memory sizing: see Options.h.

#include "assoc/itemtally/Options.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "assoc/formats/Cli.h"
#include "base/Version.h"

namespace itemtally {

namespace {

// Returns 1 so that callers can pass it straight on as the exit status; "-help" ends with the same
// status.
int usage() {
  std::fputs(
      "Command Options:\n"
      " [option_format] (default_values)  <description>\n"
      " [-help]                           <Prints this message>\n"
      " [-version]                        <Prints version>\n"
      " [-tran %s]      (stdin)           <Transaction data file>\n"
      " [-prev %f]      (1.0000)          <Prevalence threshold -- as percentage>\n"
      " [-uniq %d]                        <Number of unique items>\n"
      " [-agg %d]                         <Aggregation level\n"
      "                                    -- default is no hierarchy\n"
      "                                    -- 0 is the lowest level>\n"
      " [-map %d [%d]+ %s]                <Total number of levels of hierarchy, \n"
      "                                    size in bytes of each level entry and\n"
      "                                    mapping file between hierarchy levels>\n"
      " [-dir %s]       (./)       <Directory to be used for temporary files>\n"
      " [-tprefix %s]   (A_)              <Prefix to be used for temporary files>\n"
      " [-msg %s]       (itemtally.msg)       <Message file>\n",
      stderr);
  return 1;
}

int complain(const char* message) {
  std::fputs(message, stderr);
  return usage();
}

/// A whole number option in [low, high]; nothing when it is out of range.
std::optional<std::int64_t> ranged(const char* text, std::int64_t low, std::int64_t high) {
  const std::int64_t v = assoc::leadingInt(text);
  if (v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace

// An empty result means the settings are complete and the run can go on; a value is the exit
// status to stop with. Arguments are taken from left to right, so a repeated option overrides the
// earlier one.
std::optional<int> readCommandLine(int argc, char** argv, Settings& s) {
  using assoc::sameWord;
  for (int i = 1; i < argc;) {
    const std::string_view opt = argv[i++];
    // `i` already points past the option name here, so this counts the arguments that are left for
    // its values.
    auto have = [&](int n) { return argc - i >= n; };
    auto needs = [&](int n) -> bool {
      if (have(n)) return true;
      std::fprintf(stderr, ">>! Option %s needs a value\n", std::string(opt).c_str());
      return false;
    };
    if (sameWord(opt, "-help")) return usage();
    if (sameWord(opt, "-version")) {
      // Parsing goes on after the version is printed, unlike after "-help".
      std::fprintf(stderr, "%s\n", getVersionString());
    } else if (sameWord(opt, "-ncopy")) {
      s.quiet = true;
    } else if (sameWord(opt, "-sample")) {
      s.sampling = true;
    } else if (sameWord(opt, "-sort")) {
      s.sortCounting = true;
    } else if (!needs(1)) {
      // The options without a value are all matched above this test. Each branch below may
      // therefore take one argument without checking; only "-map" needs more and checks again.
      return usage();
    } else if (sameWord(opt, "-tran")) {
      s.tranFile = argv[i++];
    } else if (sameWord(opt, "-counts")) {
      s.countsFile = argv[i++];
    } else if (sameWord(opt, "-prev")) {
      // The text is kept because `prevalenceCount` works from the exact decimals. The float serves
      // for the range test and the log.
      s.prevalenceText = argv[i++];
      s.prevalence = static_cast<float>(assoc::leadingDouble(s.prevalenceText.c_str()));
      // 0.01 as a float lies slightly below 0.01, so the limit is set a little lower to let it
      // pass. A value out of range gives only a warning, and parsing continues.
      if (s.prevalence < 0.0099f || s.prevalence > 100.0f)
        std::fputs("Prevalence threshold not in [0.01, 100]%\n", stderr);
    } else if (sameWord(opt, "-iters")) {
      auto v = ranged(argv[i++], 1, kMaxIterations);
      if (!v) return complain(">>>! Maximum iterations expected in [1, 10]%\n");
      s.maxIterations = static_cast<int>(*v);
    } else if (sameWord(opt, "-uniq")) {
      auto v = ranged(argv[i++], 0, 99999998);
      if (!v) return complain(">>! # unique items not in [1, 99999999]\n");
      // The value is taken as the largest id, so "-uniq 100" reserves 101 counters for ids 0 to
      // 100. Adding one also makes "-uniq 0" differ from the option not being given, which is what
      // 0 stands for in the first pass.
      s.uniqueItems = static_cast<std::uint64_t>(*v) + 1;
    } else if (sameWord(opt, "-agg")) {
      // A negative level is taken as 0, which leaves the item ids unmapped.
      s.itemDetail = std::max(0, assoc::leadingInt(argv[i++]));
    } else if (sameWord(opt, "-map")) {
      const int levels = assoc::leadingInt(argv[i++]);
      if (levels > 10) return complain(">>! # aggregation levels cannot be greater than 10\n");
      if (levels < 2) return complain(">>! A hierarchy needs at least 2 levels\n");
      // The level count is followed by one size fewer than there are levels, then the file, which
      // makes `levels` more arguments. "-map 3 4 2 file" gives three levels with sizes 4 and 2.
      if (!needs(levels)) return usage();
      // Drops the sizes of an earlier "-map", which would otherwise stay in front of the new ones.
      s.hierSizes.clear();
      for (int j = 0; j < levels - 1; ++j) {
        const int size = assoc::leadingInt(argv[i++]);
        if (size < 1 || size > 4) return complain(">>! Hierarchy field sizes must be in [1, 4]\n");
        s.hierSizes.push_back(size);
      }
      s.numItemLevels = levels;
      s.mapFile = argv[i++];
    } else if (sameWord(opt, "-dir")) {
      s.tmpDir = std::string(argv[i++]) + "/";
    } else if (sameWord(opt, "-tprefix")) {
      s.tmpPrefix = argv[i++];
    } else if (sameWord(opt, "-msg")) {
      s.msgFile = argv[i++];
    } else if (sameWord(opt, "-hmem")) {
      auto v = ranged(argv[i++], 1, 1000);
      if (!v) return complain(">>! Memory for hash not in [1, 1000] MBytes\n");
      // The option is in megabytes and the setting in kilobytes, so 64 becomes 65536.
      s.availMem = *v * 1024;
    } else if (sameWord(opt, "-smem")) {
      auto v = ranged(argv[i++], 1, 1000);
      if (!v) return complain(">>! Memory for sort not in [1, 1000] MBytes\n");
      s.sortMem = *v * 1024;
    } else if (sameWord(opt, "-bmem")) {
      auto v = ranged(argv[i++], 1, 100000);
      if (!v) return complain(">>>! Memory for blocking not in [1, 10^5]\n");
      s.blockMem = *v;
    } else if (sameWord(opt, "-cmem")) {
      auto v = ranged(argv[i++], 1, 10000);
      if (!v) return complain(">>>! Memory for cache not in [1, 10^4]\n");
      s.cacheMem = *v;
    } else if (sameWord(opt, "-cac")) {
      auto v = ranged(argv[i++], 1, 4096);
      if (!v) return complain(">>>! Memory for cache not in [1, 4096]\n");
      s.cacMem = *v;
    } else if (sameWord(opt, "-alloc")) {
      auto v = ranged(argv[i++], 1000, 100000);
      if (!v) return complain(">>! Alloc multiplier not in [10^3, 10^5]%\n");
      s.allocMultiplier = static_cast<int>(*v);
    } else {
      return usage();
    }
  }
  // Tested after the loop so that "-agg" and "-map" can come in either order.
  if (s.itemDetail > 0 && s.numItemLevels == 0) {
    std::fputs(">>! Aggregation level above 0 needs a hierarchy (-map)\n", stderr);
    return 1;
  }
  return std::nullopt;
}

// The environment variable counts only if the whole text is a number from 1 to 64; "8x", "0" or
// "65" fall through to the hardware value.
unsigned countingThreads() {
  if (const char* v = std::getenv("ITEMTALLY_THREADS"); v && *v) {
    unsigned n = 0;
    const char* end = v + std::strlen(v);
    if (auto [p, ec] = std::from_chars(v, end, n);
        ec == std::errc() && p == end && n >= 1 && n <= 64)
      return n;
  }
  // `hardware_concurrency` may return 0 when the number is unknown, and the lower limit turns that
  // into one thread. The upper limit of 8 does not apply to the environment variable.
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

MachineMemory machineMemory() {
  MachineMemory m;
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  // `sysconf` returns -1 for a value it cannot give; `mainKb` then keeps its initial value.
  if (pages > 0 && page > 0) m.mainKb = static_cast<std::int64_t>(pages) * page / 1024;
  long cache = ::sysconf(_SC_LEVEL2_CACHE_SIZE);
  if (cache > 0) m.cacheKb = cache / 1024;
  // Falls back on the kernel's own description when `sysconf` gave no usable size. The text
  // carries a unit: "512K" yields 512 and "2M" yields 2048.
  if (m.cacheKb <= 0) {
    std::ifstream sysfs("/sys/devices/system/cpu/cpu0/cache/index2/size");
    std::string text;
    if (sysfs >> text) {
      std::int64_t v = assoc::leadingInt(text.c_str());
      if (text.back() == 'M') v *= 1024;
      m.cacheKb = v;
    }
  }
  // With neither source available, 1024 KB is assumed, so the sizes derived from it never start
  // from zero.
  if (m.cacheKb <= 0) m.cacheKb = 1024;
  struct rlimit limit {};
  // An unlimited resident set leaves `rssLimitKb` unset, and `sizeMemory` then skips its
  // reductions.
  if (::getrlimit(RLIMIT_RSS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    m.rssLimitKb = static_cast<std::int64_t>(limit.rlim_cur / 1024);
  return m;
}

// A negative setting means the user gave none and a value is derived from the machine. The cache
// size must be settled before the CAC size, which defaults to a quarter of it. Call this once per
// run, because the last step takes its deduction from `availMem` again each time.
void sizeMemory(Settings& s, const MachineMemory& machine, MessageLog& log) {
  if (s.sortMem < 0) s.sortMem = machine.mainKb / 2;
  if (s.cacheMem < 0) s.cacheMem = machine.cacheKb;
  if (s.cacMem < 0) s.cacMem = s.cacheMem / 4;
  // Rounds the CAC size down to a power of two, with 1 as the minimum. A cache of 1000 KB gives
  // 250, which becomes 128.
  std::int64_t power = 1;
  while (power * 2 <= s.cacMem) power *= 2;
  s.cacMem = power;
  if (machine.rssLimitKb) {
    // Compared as unsigned, so a limit below 4096 KB leaves the budgets alone.
    const auto limit = static_cast<std::uint64_t>(*machine.rssLimitKb - 4096);
    if (limit < static_cast<std::uint64_t>(s.availMem)) {
      log.print("Resetting memory for hashing from %d to %d Kbytes\n", s.availMem,
                static_cast<std::int64_t>(limit));
      s.availMem = static_cast<std::int64_t>(limit);
    }
    if (limit < static_cast<std::uint64_t>(s.sortMem)) {
      log.print("Resetting memory for sorting from %d to %d Kbytes\n", s.sortMem,
                static_cast<std::int64_t>(limit));
      s.sortMem = static_cast<std::int64_t>(limit);
    }
  }
  log.print("%s\n", std::string(53, '='));
  log.print("# Minimum prevalence = %.4f%%\n", static_cast<double>(s.prevalence));
  log.print("# Main Memory = %.1f Mbytes\n", static_cast<double>(machine.mainKb) / 1024);
  log.print("# Cache Memory = %d Kbytes\n", s.cacheMem);
  log.print("# Avail Memory = %.1f Mbytes\n", static_cast<double>(s.availMem) / 1024);
  log.print("# Sort Memory = %.1f Mbytes\n", static_cast<double>(s.sortMem) / 1024);
  log.print("# Block Memory = %d Kbytes\n", s.blockMem);
  log.print("# CAC Memory   = %d Kbytes\n", s.cacMem);
  log.flush();
  // Sets aside 1024 KB and four blocks, so 65536 KB with 64 KB blocks leaves 64256. Large blocks
  // can make the difference negative, hence the minimum of 1024. The log above shows the amount
  // before this deduction.
  s.availMem = std::max<std::int64_t>(1024, s.availMem - 1024 - 4 * s.blockMem);
}

}  // namespace itemtally
