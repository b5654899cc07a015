// itemtally: counts the prevalent item sets of a transaction file.

#include <unistd.h>

#include <cstdio>

#include "assoc/formats/Cli.h"
#include "assoc/itemtally/Options.h"
#include "assoc/itemtally/Tally.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "base/UniqueFd.h"
#include "base/Version.h"

namespace {

using itemtally::Tally;

// Drives one counting run, with everything it learns held in a single Tally. `run` checks the file
// names, opens the counts output, reads the hierarchy map if one is named, opens the log, and only
// then sizes memory and reads the transactions. After the first pass each round k counts the
// k-patterns and builds the tuples that the next round needs, until a round yields none or the
// limit is passed. The counts are written only at the end, after the log has been checked.
base::Status writeCounts(Tally& t, int largest, assoc::OutputFile& out) {
  out.write(fmt::sprintf("# transactions=%d prevalence=%.4f\n",
                         static_cast<long long>(t.stats.numTransactions),
                         static_cast<double>(t.settings.prevalence)));
  // The second test keeps `j` inside `countRelations`; `largest` may also name an empty relation,
  // because `run` sets it before it knows whether the round found anything.
  for (int j = 1; j <= largest && j < static_cast<int>(t.countRelations.size()); ++j) {
    const auto& r = t.countRelations[static_cast<std::size_t>(j)];
    if (r.card() > 0) r.output(out.out(), t.settings.itemDetail);
  }
  return out.commit();
}

base::Status run(Tally& t, int argc, char** argv) {
  itemtally::Settings& s = t.settings;
  // The names are compared before anything is opened, so a clash ends the run while the files are
  // still untouched by it.
  if (auto distinct = base::outputsAreDistinct(s.countsFile, s.msgFile); !distinct)
    return base::fail(distinct.message(), "\n");
  for (const std::string& output : {s.countsFile, s.msgFile}) {
    if (auto distinct = base::outputIsNotAnInput(output, {s.tranFile, s.mapFile}); !distinct)
      return base::fail(distinct.message(), "\n");
    if (s.tranFile.empty())
      if (auto distinct = base::outputIsNotTheStandardInput(output); !distinct)
        return base::fail(distinct.message(), "\n");
  }
  base::UniqueFd tran;
  if (!s.tranFile.empty()) {
    auto opened = assoc::openInput(s.tranFile);
    if (!opened) return base::fail(opened.message(), "\n");
    tran = std::move(*opened);
  }
  auto counts = assoc::OutputFile::open(s.countsFile);
  if (!counts) return base::fail(counts.message(), "\n");
  if (!s.quiet) std::fprintf(stderr, "%s\n\n", getVersionAndCopyright());

  // Levels count from 0, so with 3 levels a detail of 5 becomes 2; with no level count given the
  // detail stays as it is.
  if (s.numItemLevels > 0 && s.itemDetail >= s.numItemLevels) s.itemDetail = s.numItemLevels - 1;
  if (!s.mapFile.empty()) {
    auto map = assoc::openInput(s.mapFile);
    if (!map) return base::fail(map.message(), "\n");
    auto h = assoc::readHierarchyMap(map->get(), s.mapFile, s.hierSizes);
    if (!h) return h.error();
    t.hierarchy = std::move(h.value());
  }
  if (s.msgFile.empty()) s.msgFile = s.tmpDir + "itemtally.msg";
  if (auto st = t.log.open(s.msgFile); !st) return st;
  t.log.print("#");
  for (int i = 0; i < argc; ++i) t.log.print(" %s", argv[i]);
  t.log.print("\n#\n");
  t.log.flush();
  itemtally::sizeMemory(s, itemtally::machineMemory(), t.log);
  s.countThreads = itemtally::countingThreads();
  t.temps.emplace(s.tmpDir + s.tmpPrefix);

  // An empty `tran` means that no transaction file was named, so the pass reads the standard
  // input.
  const int fd = tran ? tran.get() : STDIN_FILENO;
  if (auto st = itemtally::firstPass(t, fd, s.tranFile.empty() ? "standard input" : s.tranFile);
      !st)
    return st;
  tran.reset();
  int largest = 1;
  // Without transactions or prevalent single items no larger set can be prevalent, so the loop is
  // skipped and `largest` stays 1.
  if (t.first.records > 0 && t.countRelations[1].card() > 0) {
    for (int k = 2;; ++k) {
      t.log.print("-->>Processing %d-patterns\n", k);
      t.log.flush();
      if (auto st = itemtally::countPatterns(t, k); !st) return st;
      largest = k;
      // Stays 0 when the relation is empty, which ends the loop below without building tuples.
      std::uint64_t entries = 0;
      auto& relation = t.countRelations[static_cast<std::size_t>(k)];
      if (relation.card() > 0) {
        // The index ties the k-patterns to the relation of size k - 1; it has to be in place
        // before `buildTuples` and is dropped as soon as that returns.
        if (auto st = relation.index(t.countRelations[static_cast<std::size_t>(k - 1)]); !st)
          return st;
        auto built = itemtally::buildTuples(t, k);
        if (!built) return built.error();
        entries = *built;
        relation.dropIndex();
      }
      if (k > s.maxIterations || entries == 0) break;
    }
  }
  t.log.print("# Number of transactions = %d\n", static_cast<long long>(t.stats.numTransactions));
  t.log.print("# Processing transactions at Level %d\n", s.itemDetail);
  t.log.print("# Minimum prevalence = %.4f%% (%d)\n", static_cast<double>(s.prevalence),
              static_cast<long long>(t.stats.prevalenceCount));
  t.log.print("%s\n", std::string(53, '='));
  t.log.flush();
  if (auto st = t.log.check(); !st) return st;
  return writeCounts(t, largest, *counts);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to precede every open: a file opened while descriptor 0, 1 or 2 is closed would take that
  // number and be mistaken for a standard stream.
  if (!base::openClosedStandardStreams()) return 1;
  assoc::reportWriteSignalsAsErrors();
  base::cleanUpOnSignals();
  base::setProgramVersion(base::VersionWords::Harbrook);
  Tally tally;
  if (auto status = itemtally::readCommandLine(argc, argv, tally.settings)) return *status;
  if (auto st = run(tally, argc, argv); !st) return assoc::failWith(st.error().message);
  return 0;
}
