// itemtally: item sets and counts against a brute-force count, the counts file layout, the
// building blocks of the counting method, and the failures.

#include <dirent.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "AssocTestSupport.h"
#include "assoc/itemtally/Counting.h"
#include "assoc/itemtally/Extensions.h"
#include "assoc/itemtally/Hashing.h"
#include "assoc/itemtally/Storage.h"
#include "assoc/itemtally/Tally.h"
#include "assoc/itemtally/Walk.h"
#include "base/BigEndian.h"
#include "support/TestSupport.h"

namespace {

using assoc_test::Basket;
using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::slurp;

/// The names in a directory other than the ones a test put there.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

testing_support::ProgramRun tally(const Scratch& s, std::vector<std::string> args) {
  std::vector<std::string> argv = {program("itemtally"), "-ncopy", "-dir", s.path(), "-msg",
                                   s.file("msg")};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv);
}

struct Case {
  const char* name;
  int baskets, items, length, width;
  const char* prevalence;
  std::uint64_t threshold;
  std::vector<std::string> options;
  bool spills;
  std::uint32_t scale = 1;  // ids are multiplied by it, to pass 16 bits
};

class AgreesWithBruteForce : public ::testing::TestWithParam<Case> {};

TEST_P(AgreesWithBruteForce, SameSetsAndCounts) {
  const Case& c = GetParam();
  std::mt19937 rng(7);
  auto baskets = assoc_test::randomBaskets(rng, c.baskets, c.items, c.length);
  for (Basket& b : baskets)
    for (auto& id : b) id *= c.scale;
  Scratch s;
  s.write("tx", assoc_test::transactionFile(baskets, c.width));
  std::vector<std::string> args = {"-tran", s.file("tx"), "-counts", s.file("counts"),
                                   "-prev", c.prevalence, "-iters",  "10"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  auto run = tally(s, args);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto expected = assoc_test::bruteForce(baskets, c.threshold, 11);
  ASSERT_GT(expected.size(), 20u);
  EXPECT_EQ(assoc_test::readCounts(slurp(s.file("counts"))), expected);
  EXPECT_EQ(slurp(s.file("msg")).find("-->>Starting iteration 2") != std::string::npos, c.spills);
  EXPECT_EQ(entries(s.path()), (std::vector<std::string>{"counts", "msg", "tx"}));
}

INSTANTIATE_TEST_SUITE_P(
    Baskets, AgreesWithBruteForce,
    ::testing::Values(
        Case{"sparse", 4000, 1500, 8, 4, "0.5", 20, {}, false},
        Case{"sparse16", 4000, 1500, 8, 2, "0.5", 20, {"-uniq", "1500"}, false},
        Case{"dense", 300, 30, 14, 4, "20", 60, {}, false},
        Case{"denseSort", 300, 30, 14, 2, "20", 60, {"-sort"}, false},
        Case{"denseSample", 300, 30, 14, 4, "20", 60, {"-sample"}, false},
        Case{"spilling", 3000, 700, 16, 4, "0.5", 15, {"-hmem", "1", "-bmem", "1"}, true},
        Case{"smallCache", 2000, 400, 10, 4, "1", 20, {"-cmem", "1", "-cac", "1"}, false},
        // A first relation larger than the hashing budget: counted through tables.
        Case{"overBudget", 40000, 1500, 10, 4, "0.3", 120, {"-hmem", "1"}, true},
        Case{"wideIds", 2000, 400, 10, 4, "1", 20, {}, false, 997},
        Case{"wideIdsSort", 2000, 400, 10, 4, "1", 20, {"-sort"}, false, 997}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Itemtally, ThreadsCountTheSameAsOne) {
  // A small hash budget that still holds a few tables of the cache's size: the pair and triple
  // candidates fill the budget many times over and are counted in parts shared out between
  // threads; one thread and several must write the same counts and the same log, and both the
  // counts of a brute-force count.
  std::mt19937 rng(11);
  auto baskets = assoc_test::randomBaskets(rng, 8000, 3000, 10);
  for (Basket& b : baskets) b.resize(std::min<std::size_t>(b.size(), 24));
  Scratch s;
  s.write("tx", assoc_test::transactionFile(baskets, 2));
  auto run = [&](const char* threads) {
    auto r = runProgram({program("itemtally"), "-ncopy", "-dir", s.path(), "-msg",
                         s.file(std::string("msg") + threads), "-tran", s.file("tx"), "-counts",
                         s.file(std::string("counts") + threads), "-prev", "0.05", "-iters", "10",
                         "-hmem", "4", "-bmem", "1"},
                        {}, {std::string("ITEMTALLY_THREADS=") + threads});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = slurp(s.file(std::string("msg") + threads));
    return std::pair(slurp(s.file(std::string("counts") + threads)), log.substr(log.find('\n')));
  };
  const auto [oneCounts, oneLog] = run("1");
  const auto [manyCounts, manyLog] = run("6");
  EXPECT_NE(oneLog.find("-->>Starting iteration 2"), std::string::npos);
  EXPECT_EQ(oneCounts, manyCounts);
  EXPECT_EQ(oneLog, manyLog);
  EXPECT_EQ(assoc_test::readCounts(manyCounts), assoc_test::bruteForce(baskets, 4, 11));
}

TEST(Itemtally, CountsAncestorsAboveSixteenBits) {
  // Items of a 16-bit file aggregated to level-1 ancestors that need more than 16 bits: two
  // ancestors that share their low 16 bits must stay apart.
  std::mt19937 rng(3);
  auto baskets = assoc_test::randomBaskets(rng, 1500, 200, 8);
  base::BeWriter map;
  auto ancestor = [](std::uint32_t id) { return (id % 2 ? 0x10000u : 0u) + id / 4; };
  for (std::uint32_t id = 0; id < 200; ++id) {
    map.u32(ancestor(id));
    map.u16(static_cast<std::uint16_t>(id / 50));
  }
  Scratch s;
  s.write("tx", assoc_test::transactionFile(baskets, 2));
  s.write("map", std::string(map.view()));
  auto run = tally(s, {"-tran", s.file("tx"), "-counts", s.file("counts"), "-prev", "2", "-iters",
                       "10", "-map", "3", "4", "2", s.file("map"), "-agg", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (Basket& b : baskets)
    for (auto& id : b) id = ancestor(id);
  EXPECT_EQ(assoc_test::readCounts(slurp(s.file("counts"))),
            assoc_test::bruteForce(baskets, 30, 11));
}

TEST(Itemtally, TransactionsLongerThanABlock) {
  // One basket of 1,500 items among short ones, with blocks of 1,024 items.
  std::mt19937 rng(5);
  auto baskets = assoc_test::randomBaskets(rng, 400, 100, 6);
  Basket longOne;
  for (std::uint32_t id = 0; id < 1500; ++id) longOne.push_back(1499 - id);
  baskets.insert(baskets.begin() + 200, longOne);
  Scratch s;
  s.write("tx", assoc_test::transactionFile(baskets));
  auto run = tally(s, {"-tran", s.file("tx"), "-counts", s.file("counts"), "-prev", "1", "-iters",
                       "10", "-bmem", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(assoc_test::readCounts(slurp(s.file("counts"))),
            assoc_test::bruteForce(baskets, 5, 11));
}

TEST(Itemtally, LongBasketsOfPrevalentPairsStayInBoundedMemory) {
  // 2,000 baskets of 199 of 200 items: every basket holds about 20,000 prevalent pairs, a
  // hundred times its own size, so the pair pass must not hold a whole batch of baskets' worth
  // of them (that took over 100 MB).
  std::vector<Basket> baskets(2000);
  for (std::uint32_t i = 0; i < baskets.size(); ++i)
    for (std::uint32_t id = 0; id < 200; ++id)
      if (id != i % 200) baskets[i].push_back(id);
  Scratch s;
  s.write("tx", assoc_test::transactionFile(baskets, 2));
  auto run = tally(s, {"-tran", s.file("tx"), "-counts", s.file("counts"), "-prev", "50"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto counts = assoc_test::readCounts(slurp(s.file("counts")));
  EXPECT_EQ(counts.size(), 200u + 19900u);
  EXPECT_EQ(counts.at({0, 199}), 1980u);
#ifndef __SANITIZE_ADDRESS__  // whose quarantine keeps freed memory resident
  rusage children{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss, 64 * 1024) << "peak resident size in KB";
#endif
}

TEST(Itemtally, SamplesLargeRunsInThePairFilter) {
  // 1,000,000 transactions: five sixths of them are hashed for the pair filter.
  std::vector<Basket> baskets;
  for (std::uint32_t i = 0; i < 1000000; ++i) baskets.push_back({i % 50, 50 + i % 7});
  Scratch s;
  s.write("tx", assoc_test::transactionFile(baskets, 2));
  auto run = tally(s, {"-tran", s.file("tx"), "-counts", s.file("counts"), "-sample"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(slurp(s.file("msg")).find("Sampling fraction = 83%\n"), std::string::npos);
  const auto counts = assoc_test::readCounts(slurp(s.file("counts")));
  EXPECT_EQ(counts.at({0}), 20000u);
  EXPECT_EQ(counts.at({56}), 142857u);
}

TEST(Itemtally, WritesTheCountsFileLayout) {
  Scratch s;
  const std::string tx = assoc_test::transactionFile({{3, 7}, {7, 3, 9, 3}, {3}, {5, 7}});
  // Read through a pipe on the standard input.
  auto run = runProgram({program("itemtally"), "-ncopy", "-prev", "50", "-msg", s.file("msg")}, tx);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "# transactions=4 prevalence=50.0000\n# map_card=2\n0 3\n1 7\n# size=1 card=2\n"
            "0 0 3\n0 1 3\n# size=2 card=1\n0 0 0 1 2\n");
  // A threshold that no item reaches leaves the header alone.
  run = runProgram({program("itemtally"), "-ncopy", "-prev", "200", "-msg", s.file("msg")}, tx);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "# transactions=4 prevalence=200.0000\n");
}

TEST(Itemtally, PrevalenceCountIsTheExactCeiling) {
  struct {
    const char* percent;
    std::uint64_t transactions, count;
  } cases[] = {{"30", 100, 30},   {"0.1", 100000, 100}, {"25", 10, 3},  {"0.01", 1, 1},
               {"1", 88162, 882}, {"0.1", 88162, 89},   {"200", 5, 10}, {"1e-1", 1000, 1},
               {"0", 50, 1},      {"0.5", 4000, 20}};
  for (const auto& c : cases)
    EXPECT_EQ(itemtally::prevalenceCount(c.percent, c.transactions), c.count) << c.percent;
}

TEST(Itemtally, FailsCleanlyOnBadInput) {
  Scratch s;
  const std::string good = assoc_test::transactionFile({{1, 2}, {1, 2}, {2, 3}});
  std::string badWidth = good;
  badWidth[15] = 3;
  std::string badMagic = good;
  badMagic[0] = 'X';
  struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"cut", good.substr(0, good.size() - 3), "ends inside a record"},
      {"short", good.substr(0, 40), "Incomplete header"},
      {"magic", badMagic, "Corrupted header"},
      {"width", badWidth, "not one of [2, 4]"},
      {"huge id", assoc_test::transactionFile({{1, 4000000000u}, {1, 2}, {2, 3}}),
       "Item id 4000000000 not below 99999999"},
  };
  for (const auto& c : cases) {
    Scratch dir;
    dir.write("tx", c.bytes);
    auto run = tally(dir, {"-tran", dir.file("tx"), "-counts", dir.file("counts")});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"msg", "tx"})) << c.name;
  }
  auto run = tally(s, {"-tran", s.file("missing")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing: No such file"), std::string::npos) << run.err;
  // A full disk while writing the counts file.
  s.write("tx", good);
  run = tally(s, {"-tran", s.file("tx"), "-counts", "/dev/full"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No space"), std::string::npos) << run.err;
  // An item outside the "-uniq" range.
  run = tally(s, {"-tran", s.file("tx"), "-uniq", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("-uniq"), std::string::npos) << run.err;
}

TEST(Itemtally, RejectsBadOptions) {
  Scratch s;
  struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {{{"-hmem", "0"}, "Memory for hash not in [1, 1000] MBytes"},
               {{"-iters", "11"}, "Maximum iterations expected in [1, 10]%"},
               {{"-map", "11", "1", "f"}, "cannot be greater than 10"},
               {{"-agg", "1"}, "needs a hierarchy"},
               {{"-cac"}, "needs a value"},
               {{"-help"}, "Command Options:"}};
  for (const auto& c : cases) {
    auto run = tally(s, c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(ItemtallyParts, ByteCountersCarryIntoFullCounters) {
  std::vector<std::uint32_t> counters(5000, 0);
  auto cache = itemtally::ByteCounterCache::open(counters.data(), counters.size(), 1 << 16, 64, 1);
  ASSERT_TRUE(cache.ok());
  for (int i = 0; i < 300; ++i) {
    cache->push(4999);
    cache->push(static_cast<std::uint32_t>(i));
    if (i % 16 == 0) cache->checkpoint();
  }
  cache->close();
  EXPECT_EQ(counters[4999], 300u);
  EXPECT_EQ(counters[0], 1u);
  EXPECT_EQ(counters[300], 0u);
}

TEST(ItemtallyParts, PairTableRefusesNewKeysOnlyWhenFull) {
  auto t = itemtally::PairTable::make(1, 0.5f);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->slotCount(), 4u);
  EXPECT_TRUE(*t->increment(1, 2));
  EXPECT_TRUE(*t->increment(1, 2));   // a stored pair still counts
  EXPECT_FALSE(*t->increment(2, 3));  // a new one is refused
  EXPECT_TRUE(*t->countHeld(1, 2));   // as the rest of a full round counts
  EXPECT_FALSE(*t->countHeld(2, 3));
  std::vector<std::uint32_t> drained;
  t->drain([&](std::uint32_t x, std::uint32_t y, std::uint32_t c) { drained = {x, y, c}; });
  EXPECT_EQ(drained, (std::vector<std::uint32_t>{1, 2, 3}));
  t->resetAllowance();
  EXPECT_TRUE(*t->increment(2, 3));   // the next round holds another key ...
  EXPECT_FALSE(*t->increment(1, 2));  // ... and nothing of the last one
  EXPECT_FALSE(*t->countHeld(1, 2));
  auto big = itemtally::PairTable::make(100, 0.05f);
  EXPECT_EQ(big->slotCount(), 2048u);
  const auto m = itemtally::HashModulus::make(1024, 1000, 1000);
  EXPECT_EQ(m.h1(3, 100), (3u ^ (100u << 5) ^ (100u >> 5)) & 1023u);
  EXPECT_EQ(m.h2(3, 100) % 2, 1u);
}

TEST(ItemtallyParts, PairTableSizeComesFromItsBudgetAlone) {
  // The table's size once followed a stray environment variable that halved it, leaving a
  // table of a power-of-two budget without an empty slot to end a probe.
  ::setenv("HALF", "1", 1);
  auto t = itemtally::PairTable::make(1024, 0.5f);
  ::unsetenv("HALF");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->slotCount(), 2048u);
}

TEST(ItemtallyParts, TemporaryFilesVanishAndAreCounted) {
  Scratch s;
  itemtally::TempFiles temps(s.file("A_"));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(temps.open().ok()) << i;
  EXPECT_TRUE(entries(s.path()).empty());  // unlinked at once
  auto last = temps.open();
  ASSERT_FALSE(last.ok());
  EXPECT_NE(last.message().find("Too many temporary files"), std::string::npos);
}

TEST(ItemtallyParts, RemainingPatternsAreCountedWhateverTheBudget) {
  // 2000 pairs twice and one pair five times in the pattern file, and two keys counted by the
  // creation pass. A budget of two keys makes parts of a few occurrences of several keys each,
  // counted in rounds of their own; the counts, the distinct keys and the iterations logged
  // are those of one table of two keys.
  std::mt19937 rng(5);
  std::set<std::pair<std::uint32_t, std::uint32_t>> keys;
  while (keys.size() < 2000) {
    const auto x = static_cast<std::uint32_t>(rng() % 999);
    keys.insert({x, x + 1 + static_cast<std::uint32_t>(rng() % (999 - x))});
  }
  keys.erase({7, 500});
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> expected{{{1, 1000}, 2},
                                                                            {{7, 500}, 5}};
  for (const auto& key : keys) expected[key] = 2;
  Scratch s;
  for (std::uint64_t budget : {2, 100000}) {
    itemtally::Tally t;
    t.temps.emplace(s.file("A_"));
    ASSERT_TRUE(t.log.open(s.file("msg" + std::to_string(budget))).ok());
    t.stats.prevalenceCount = 2;
    t.settings.countThreads = 3;
    std::vector<std::uint32_t> ones(1001, 1);
    const auto items = itemtally::CountRelation::fromItemCounts(ones.data(), ones.size(), 1);
    t.countRelations.resize(3);
    t.countRelations[2] = itemtally::CountRelation(2);
    auto table = itemtally::PairTable::make(2, 0.5f);
    ASSERT_TRUE(table.ok());
    for (auto [x, y] : {std::pair{0u, 1000u}, {1u, 1000u}, {1u, 1000u}})
      ASSERT_TRUE(*table->increment(x, y));
    auto writer = itemtally::PatternWriter::open(*t.temps, false, 64);
    ASSERT_TRUE(writer.ok());
    std::uint64_t written = 0;
    auto put = [&](std::uint32_t x, std::uint32_t y) {
      writer->put(x, y);
      ++written;
      if (writer->pending() == writer->capacity()) {
        ASSERT_TRUE(writer->writeBlock().ok());
      }
    };
    for (int twice = 0; twice < 2; ++twice)
      for (const auto& [x, y] : keys) put(x, y);
    for (int i = 0; i < 5; ++i) put(7, 500);
    auto file = writer->close();
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(itemtally::countRemaining(t, 2, written + 3, *file, *table, budget).ok());
    auto& pairs = t.countRelations[2];
    pairs.sort(items);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> counts;
    for (std::uint64_t i = 0; i < pairs.card(); ++i)
      counts[{pairs.items(i)[0], pairs.items(i)[1]}] = pairs.count(i);
    EXPECT_EQ(counts, expected) << budget;
    EXPECT_EQ(t.stats.distinctPatterns[2], 2 + keys.size() + 1);
    EXPECT_EQ(t.stats.maxTuples[2], 2 + 5 + 2 * keys.size());
    t.log.flush();
    const std::string log = slurp(s.file("msg" + std::to_string(budget)));
    // One table of two keys takes the creation pass's two, then two more in every round; one
    // of the larger budget would have taken them all in the creation pass.
    const std::size_t rounds = budget == 2 ? (keys.size() + 2) / 2 : 0;
    std::string lines;
    for (std::size_t r = 1; r <= rounds; ++r)
      lines += fmt::format("-->>Starting iteration {}\n", r);
    EXPECT_NE(log.find(lines + "Total number of patterns"), std::string::npos) << log;
    EXPECT_EQ(log.find("iteration") != std::string::npos, rounds > 0);
  }
}

TEST(ItemtallyParts, PatternByPatternCountsWhateverTheBudgetAndThreads) {
  // Triple candidates counted from the lists of where every prevalent pair's later items begin,
  // against a count of the same candidates through a filter that marks about half the buckets:
  // with a budget that takes all pairs in one range, one that takes them in three, on one thread
  // and on several; a budget that would need some twenty ranges, or cannot hold the
  // transactions, leaves the counting to tables.
  std::mt19937 rng(3);
  auto baskets = assoc_test::randomBaskets(rng, 3000, 60, 12);
  for (Basket& b : baskets) {
    std::sort(b.begin(), b.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
  }
  constexpr std::uint32_t kItems = 60, kThreshold = 12;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> pairCounts;
  std::vector<std::uint32_t> itemCounts(kItems, 0);
  for (const Basket& b : baskets) {
    for (std::size_t i = 0; i < b.size(); ++i) {
      ++itemCounts[b[i]];
      for (std::size_t j = i + 1; j < b.size(); ++j) ++pairCounts[{b[i], b[j]}];
    }
  }
  Scratch s;
  int run = 0;
  for (auto [budgetKb, threads] :
       {std::pair{100000, 1u}, {100000, 3u}, {450, 1u}, {450, 4u}, {160, 1u}, {1, 1u}}) {
    SCOPED_TRACE(fmt::format("{} KB on {} threads", budgetKb, threads));
    itemtally::Tally t;
    t.temps.emplace(s.file("A_"));
    ASSERT_TRUE(t.log.open(s.file("msg" + std::to_string(run++))).ok());
    t.settings.availMem = budgetKb;
    t.settings.countThreads = threads;
    t.stats.prevalenceCount = kThreshold;
    t.stats.uniqueItems = kItems;
    t.countRelations.resize(4);
    t.countRelations[1] = itemtally::CountRelation::fromItemCounts(itemCounts.data(), kItems, 0);
    t.countRelations[2] = itemtally::CountRelation(2);
    t.countRelations[3] = itemtally::CountRelation(3);
    for (const auto& [pair, count] : pairCounts)
      if (count >= kThreshold) t.countRelations[2].insert(pair.first, pair.second, count);
    ASSERT_TRUE(t.countRelations[2].index(t.countRelations[1]).ok());
    auto writer = itemtally::RelationWriter::open(*t.temps, 4);
    ASSERT_TRUE(writer.ok());
    for (const Basket& b : baskets)
      if (b.size() >= 2) writer->append(b.data(), static_cast<std::uint32_t>(b.size()));
    auto first = writer->close(t.log, "Trans");
    ASSERT_TRUE(first.ok());
    t.first = std::move(first.value());
    t.tupleRelations.resize(3);
    ASSERT_TRUE(itemtally::buildTuples(t, 2).ok());

    const auto& pairs = t.countRelations[2];
    const auto modulus = itemtally::HashModulus::make(256, pairs.card(), kItems);
    std::vector<std::uint32_t> bits(256 / 32 + 1);
    std::mt19937 marks(9);
    for (auto& w : bits) w = static_cast<std::uint32_t>(marks());
    auto marked = [&](std::uint32_t b) { return (bits[b >> 5] >> (b & 31)) & 1u; };
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> candidates;
    std::uint64_t occurrences = 0;
    ASSERT_TRUE(itemtally::forEachRecord(t.first, [&](std::span<const std::uint32_t> tx) {
                  for (std::size_t i = 0; i < tx.size(); ++i)
                    for (std::size_t j = i + 1; j < tx.size(); ++j) {
                      const auto [from, to] = pairs.withPrefix(tx[i]);
                      const std::uint32_t* last = pairs.lastItems();
                      const std::uint32_t* at =
                          itemtally::firstNotBelow(last + from, to - from, tx[j]);
                      if (at == last + to || *at != tx[j]) continue;
                      const auto p = static_cast<std::uint32_t>(at - last);
                      for (std::size_t z = j + 1; z < tx.size(); ++z)
                        if (marked(modulus.h1(p, tx[z]))) {
                          ++candidates[{p, tx[z]}];
                          ++occurrences;
                        }
                    }
                  return base::Status{};
                }).ok());

    auto counted = itemtally::countByPattern(t, 3, modulus, bits);
    ASSERT_TRUE(counted.ok()) << counted.message();
    if (budgetKb <= 160) {
      EXPECT_FALSE(counted->has_value());
      EXPECT_EQ(t.countRelations[3].card(), 0u);
      continue;
    }
    ASSERT_TRUE(counted->has_value());
    EXPECT_EQ((*counted)->occurrences, occurrences);
    EXPECT_EQ((*counted)->distinct, candidates.size());
    std::map<std::vector<std::uint32_t>, std::uint32_t> expected, found;
    std::uint64_t total = 0;
    for (const auto& [key, count] : candidates) {
      if (count < kThreshold) continue;
      expected[{pairs.items(key.first)[0], pairs.items(key.first)[1], key.second}] = count;
      total += count;
    }
    ASSERT_FALSE(expected.empty());
    auto& triples = t.countRelations[3];
    triples.sort(pairs);
    for (std::uint64_t i = 0; i < triples.card(); ++i)
      found[{triples.items(i), triples.items(i) + 3}] = triples.count(i);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(t.stats.maxTuples[3], total);
  }
}

TEST(ItemtallyParts, PartsTakeTheirSizesExactly) {
  std::vector<std::uint32_t> partOf(5);
  const std::vector<std::uint64_t> buckets{3, 0, 9, 2, 2};
  // A bucket larger than a part is a part of its own; neighbours share a part while they fit.
  EXPECT_EQ(itemtally::groupParts(std::span<const std::uint64_t>(buckets), 4, partOf),
            (std::vector<std::uint64_t>{0, 3, 12, 16}));
  EXPECT_EQ(partOf, (std::vector<std::uint32_t>{0, 0, 1, 2, 2}));
  Scratch s;
  itemtally::TempFiles temps(s.file("A_"));
  for (bool narrow : {true, false}) {
    auto w = itemtally::PartWriter::open(temps, narrow, {0, 2, 5}, 16);
    ASSERT_TRUE(w.ok());
    for (std::uint32_t v : {10u, 20u, 11u, 21u, 22u})
      ASSERT_TRUE(w->put(v / 10 - 1, itemtally::packPattern(v, 1, narrow)).ok());
    auto parts = w->close();
    ASSERT_TRUE(parts.ok());
    itemtally::PatternReader reader(parts->file, 16);
    auto block = reader.nextBlock();
    ASSERT_TRUE(block.ok());
    std::vector<std::uint32_t> firsts;
    for (std::uint64_t p : *block) firsts.push_back(itemtally::patternFirst(p, narrow));
    EXPECT_EQ(firsts, (std::vector<std::uint32_t>{10, 11, 20, 21, 22}));
  }
  // A part that is given more or fewer patterns than its size is an error, not a shifted file.
  auto over = itemtally::PartWriter::open(temps, false, {0, 1, 2}, 16);
  ASSERT_TRUE(over.ok());
  EXPECT_FALSE(over->put(0, 1).ok() && over->put(0, 2).ok() && over->close().ok());
  auto under = itemtally::PartWriter::open(temps, false, {0, 1, 2}, 16);
  ASSERT_TRUE(under.ok());
  ASSERT_TRUE(under->put(0, 1).ok());
  EXPECT_FALSE(under->close().ok());
}

TEST(ItemtallyParts, LengthCode) {
  std::vector<std::uint8_t> out;
  itemtally::putLength(out, 300);
  itemtally::putLength(out, 254);
  itemtally::putLength(out, 510);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{255, 45, 254, 255, 255, 0}));
}

}  // namespace
