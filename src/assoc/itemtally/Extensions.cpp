// Counting the candidates pattern by pattern: see Extensions.h.

#include "assoc/itemtally/Extensions.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "assoc/itemtally/Tally.h"
#include "assoc/itemtally/Threads.h"
#include "assoc/itemtally/Walk.h"

namespace itemtally {

namespace {

using Resident = ResidentRelation;
constexpr std::uint32_t kEnd = ResidentRelation::kEnd;

/// The lists of the patterns [from, to): list of a at `at[begin[a - from]]`, `held[a - from]`
/// entries, each the position of a's first later item in a transaction holding it.
struct Lists {
  std::uint32_t from = 0, to = 0;
  std::vector<std::uint64_t> begin;
  std::vector<std::uint32_t> held;
  std::vector<std::uint32_t> at;
};

/// The lists of the patterns [l.from, l.to): for pairs from the transactions themselves (an
/// item's later items begin right after it), else from one reading of the tuple relation of
/// size k-1. A pattern's list has room for its count, which no transaction can exceed.
base::Status fill(const Tally& t, int k, const Resident& r, Lists& l) {
  const CountRelation& below = t.countRelations[static_cast<std::size_t>(k - 1)];
  const std::size_t n = l.to - l.from;
  l.begin.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) l.begin[i + 1] = l.begin[i] + below.count(l.from + i);
  l.held.assign(n, 0);
  l.at.resize(l.begin[n]);
  auto add = [&](std::uint32_t a, std::size_t later) -> base::Status {
    const std::size_t p = a - l.from;
    if (l.held[p] == l.begin[p + 1] - l.begin[p])
      return base::fail("A relation holds a pattern more often than it was counted\n");
    l.at[l.begin[p] + l.held[p]++] = static_cast<std::uint32_t>(later);
    return {};
  };
  if (k == 2) {
    for (std::size_t i = 0; i + 1 < r.items.size(); ++i) {
      const std::uint32_t a = r.items[i];
      if (a >= l.from && a < l.to && r.items[i + 1] != kEnd)
        if (auto s = add(a, i + 1); !s) return s;
    }
    return {};
  }
  const std::uint64_t transactions = r.transactions();
  return forEachRecord(
      t.tupleRelations[static_cast<std::size_t>(k - 1)],
      [&](std::span<const std::uint32_t> record) -> base::Status {
        if (record[0] >= transactions)
          return base::fail("A tuple record names a transaction that is not there\n");
        const std::uint32_t* tx = r.items.data() + r.start[record[0]];
        const std::uint32_t* end = r.items.data() + r.start[record[0] + 1] - 1;
        for (std::size_t i = 1; i < record.size(); ++i) {
          const std::uint32_t a = record[i];
          if (a < l.from || a >= l.to) continue;
          const std::uint32_t* later =
              firstAbove(tx, static_cast<std::size_t>(end - tx), below.lastItem(a));
          if (later == end) continue;
          if (auto s = add(a, static_cast<std::size_t>(later - r.items.data())); !s) return s;
        }
        return {};
      });
}

/// What one share of a range's patterns came to.
struct Share {
  std::uint32_t from = 0, to = 0;
  std::vector<std::array<std::uint32_t, 3>> prevalent;
  CandidateCounts counts;
};

/// A thread's counters: one per item, all zero between patterns, and the items counted.
struct Counter {
  std::vector<std::uint32_t> count;
  std::vector<std::uint32_t> touched;
  explicit Counter(std::size_t items) : count(items, 0), touched(items) {}
};

/// Counts the candidates of the patterns of one share. `bucketOf[z]` is the part of h1(a, z)
/// that depends on z, so that h1(a, z) is (a & mask) ^ bucketOf[z].
void countShare(const Resident& r, const Lists& l, std::span<const std::uint32_t> bucketOf,
                const HashModulus& modulus, std::span<const std::uint32_t> bits,
                std::uint64_t threshold, Counter& c, Share& s) {
  const std::uint32_t* items = r.items.data();
  std::uint32_t* count = c.count.data();
  for (std::uint32_t a = s.from; a < s.to; ++a) {
    const std::size_t p = a - l.from;
    const std::uint32_t* o = l.at.data() + l.begin[p];
    const std::uint32_t* oEnd = o + l.held[p];
    const std::uint32_t own = a & modulus.mask;
    std::size_t touched = 0;
    std::uint64_t occurrences = 0;
    // Without branches on the data: most candidates are new to their pattern, and whether a
    // bucket is marked follows no pattern either.
    for (; o < oEnd; ++o)
      for (const std::uint32_t* z = items + *o; *z != kEnd; ++z) {
        const std::uint32_t b = own ^ bucketOf[*z];
        const std::uint32_t marked = (bits[b >> 5] >> (b & 31)) & 1u;
        const std::uint32_t before = count[*z];
        count[*z] = before + marked;
        c.touched[touched] = *z;
        touched += marked & static_cast<std::uint32_t>(before == 0);
        occurrences += marked;
      }
    s.counts.occurrences += occurrences;
    s.counts.distinct += touched;
    for (std::size_t i = 0; i < touched; ++i) {
      const std::uint32_t z = c.touched[i];
      if (count[z] >= threshold) s.prevalent.push_back({a, z, count[z]});
      count[z] = 0;
    }
  }
}

/// Counts the patterns of `l` on up to `workers` threads, in shares of about equal occurrence;
/// the shares' results are in pattern order.
std::vector<Share> countRange(const Tally& t, const Resident& r, const Lists& l,
                              std::span<const std::uint32_t> bucketOf, const HashModulus& modulus,
                              std::span<const std::uint32_t> bits, unsigned workers) {
  std::uint64_t total = 0;
  for (std::uint32_t h : l.held) total += h;
  const std::size_t wanted = workers == 1 ? 1 : 8 * std::size_t{workers};
  std::vector<Share> shares;
  std::uint64_t sum = 0;
  for (std::uint32_t a = l.from; a < l.to; ++a) {
    if (shares.empty() || (sum * wanted >= total * shares.size() && shares.size() < wanted))
      shares.push_back(Share{a, a, {}, {}});
    sum += l.held[a - l.from];
    shares.back().to = a + 1;
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    Counter counter(bucketOf.size());
    for (std::size_t i; (i = next.fetch_add(1)) < shares.size();)
      countShare(r, l, bucketOf, modulus, bits, t.stats.prevalenceCount, counter, shares[i]);
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned w = 1; w < std::min<std::size_t>(workers, shares.size()); ++w) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no thread to be had: the others count its shares
      }
    }
    work();
  }
  return shares;
}

/// The sizing of a count by pattern: the threads, and the room that the lists of patterns have
/// in the budget once the first relation and the threads' arrays are in it.
struct Plan {
  unsigned workers = 1;
  std::uint64_t room = 0;
  std::uint64_t lists = 0;  // bytes of the lists of all patterns
};

/// The arrays over items need a place for every prevalent item: the first relation holds their
/// numbers 0, 1, 2, ..., whatever the ids were.
std::uint64_t prevalentItems(const Tally& t) { return t.countRelations[1].card(); }

/// Every list needs its start and fill besides its entries.
constexpr std::uint64_t kPerPattern = 12;

/// The most ranges a count by pattern is split into.
constexpr std::uint64_t kMostRanges = 4;

std::optional<Plan> plan(const Tally& t, int k, std::uint64_t residentBytes,
                         std::uint64_t alsoBytes) {
  const CountRelation& below = t.countRelations[static_cast<std::size_t>(k - 1)];
  const std::uint64_t items = prevalentItems(t);
  const std::uint64_t patterns = below.card();
  const std::uint64_t budget = static_cast<std::uint64_t>(t.settings.availMem) * 1024;
  // Positions are 32-bit, and every item number must lie below kEnd.
  if (t.first.entryCount + t.first.records >= kEnd || items >= kEnd || patterns == 0) return {};
  std::uint64_t occurrences = 0, most = 0;
  for (std::uint64_t a = 0; a < patterns; ++a) {
    occurrences += below.count(a);
    most = std::max<std::uint64_t>(most, below.count(a));
  }
  Plan p;
  // A thread is worth a few tables' worth of occurrences; each has two arrays over the items.
  p.workers = static_cast<unsigned>(std::clamp<std::uint64_t>(
      occurrences / (std::uint64_t{1} << 16), 1, std::max(t.settings.countThreads, 1u)));
  const std::uint64_t fixed = residentBytes + items * 4 + p.workers * items * 8 + alsoBytes;
  if (fixed + most * 4 + kPerPattern > budget) return {};
  p.room = budget - fixed;
  p.lists = occurrences * 4 + patterns * kPerPattern;
  // Each range reads the relation below again; past a few, the table's rounds cost less.
  if (p.lists > kMostRanges * p.room) return {};
  return p;
}

/// The bucket h1(a, z) is (a & mask) ^ bucketOf[z].
std::vector<std::uint32_t> bucketsOfItems(const HashModulus& modulus, std::uint64_t items) {
  std::vector<std::uint32_t> bucketOf(items);
  for (std::uint64_t z = 0; z < items; ++z)
    bucketOf[z] = modulus.h1(0, static_cast<std::uint32_t>(z));
  return bucketOf;
}

/// Counts the patterns of the lists and adds what they came to.
void countLists(Tally& t, int k, const Resident& r, const Lists& l,
                std::span<const std::uint32_t> bucketOf, const HashModulus& modulus,
                std::span<const std::uint32_t> bits, unsigned workers, CandidateCounts& counts) {
  const auto kk = static_cast<std::size_t>(k);
  for (const Share& share : countRange(t, r, l, bucketOf, modulus, bits, workers)) {
    counts.occurrences += share.counts.occurrences;
    counts.distinct += share.counts.distinct;
    for (const auto& [a, z, count] : share.prevalent) {
      t.countRelations[kk].insert(a, z, count);
      t.stats.maxTuples[kk] += count;
    }
  }
}

/// Counts the patterns in ranges whose lists fit the room the plan leaves.
base::Result<CandidateCounts> countInRanges(Tally& t, int k, const Resident& resident,
                                            const Plan& p, const HashModulus& modulus,
                                            std::span<const std::uint32_t> bits) {
  const CountRelation& below = t.countRelations[static_cast<std::size_t>(k - 1)];
  const auto bucketOf = bucketsOfItems(modulus, prevalentItems(t));
  CandidateCounts counts;
  t.stats.maxTuples[static_cast<std::size_t>(k)] = 0;
  Lists lists;
  for (std::uint64_t from = 0; from < below.card();) {
    std::uint64_t to = from, used = 0;
    while (to < below.card() && used + below.count(to) * 4 + kPerPattern <= p.room)
      used += below.count(to++) * 4 + kPerPattern;
    lists.from = static_cast<std::uint32_t>(from);
    lists.to = static_cast<std::uint32_t>(to);
    if (auto s = fill(t, k, resident, lists); !s) return s.error();
    countLists(t, k, resident, lists, bucketOf, modulus, bits, p.workers, counts);
    from = to;
  }
  return counts;
}

}  // namespace

base::Result<std::optional<CandidateCounts>> countByPattern(Tally& t, int k,
                                                            const HashModulus& modulus,
                                                            std::span<const std::uint32_t> bits) {
  const auto p = plan(t, k, ResidentRelation::bytes(t.first), 0);
  if (!p) return std::optional<CandidateCounts>();
  Resident resident;
  if (auto s = resident.load(t.first); !s) return s.error();
  auto counts = countInRanges(t, k, resident, *p, modulus, bits);
  if (!counts) return counts.error();
  return std::optional<CandidateCounts>(*counts);
}

base::Result<bool> PairsByItem::hold(const Tally& t) {
  const std::uint64_t bytes = ResidentRelation::bytes(t.first);
  if (!plan(t, 2, bytes, 0)) return false;
  if (auto s = first_.load(t.first); !s) return s.error();
  residentBytes_ = bytes;
  return true;
}

base::Result<CandidateCounts> PairsByItem::count(Tally& t, const HashModulus& modulus,
                                                 std::span<const std::uint32_t> bits) {
  const auto p = plan(t, 2, residentBytes_, 0);
  if (!p) return base::fail("The pairs' counting lost its budget\n");
  return countInRanges(t, 2, first_, *p, modulus, bits);
}

base::Result<std::optional<CandidateCounts>> filterAndCountByPattern(Tally& t, int k,
                                                                     const HashModulus& modulus) {
  const std::uint64_t n = modulus.size();
  const auto p = plan(t, k, ResidentRelation::bytes(t.first), n * 4 + (n / 32 + 1) * 4);
  if (!p || p->lists > p->room) return std::optional<CandidateCounts>();
  const CountRelation& below = t.countRelations[static_cast<std::size_t>(k - 1)];
  Resident resident;
  if (auto s = resident.load(t.first); !s) return s.error();
  Lists lists;
  lists.from = 0;
  lists.to = static_cast<std::uint32_t>(below.card());
  if (auto s = fill(t, k, resident, lists); !s) return s.error();
  const auto bucketOf = bucketsOfItems(modulus, prevalentItems(t));
  // The filter: every candidate's bucket counted, and the buckets marked that reach the
  // prevalence count.
  std::vector<std::uint32_t> bits(n / 32 + 1, 0);
  {
    // Each thread counts a share of the patterns into buckets of its own, as many sets of
    // buckets as the budget holds beside the lists; the shares are added.
    struct Buckets {
      std::uint32_t from, to;
      std::vector<std::uint32_t> count;
    };
    const auto sets = static_cast<unsigned>(
        std::min<std::uint64_t>(p->workers, 1 + (p->room - p->lists) / (n * 4)));
    std::vector<Buckets> shares;
    const std::uint64_t each = lists.at.size() / sets + 1;
    for (std::uint32_t a = lists.from; a < lists.to;) {
      std::uint32_t to = a;
      for (std::uint64_t held = 0; to < lists.to && held < each;) held += lists.held[to++];
      shares.push_back(Buckets{a, to, {}});
      a = to;
    }
    const std::uint32_t* items = resident.items.data();
    onThreads(shares, [&](Buckets& share) {
      share.count.assign(n, 0);
      std::uint32_t* buckets = share.count.data();
      for (std::uint32_t a = share.from; a < share.to; ++a) {
        const std::uint32_t own = a & modulus.mask;
        const std::uint32_t* o = lists.at.data() + lists.begin[a];
        for (const std::uint32_t* end = o + lists.held[a]; o < end; ++o)
          for (const std::uint32_t* z = items + *o; *z != kEnd; ++z) ++buckets[own ^ bucketOf[*z]];
      }
    });
    std::vector<std::uint32_t>& buckets = shares.front().count;
    for (std::size_t i = 1; i < shares.size(); ++i)
      for (std::uint64_t b = 0; b < n; ++b) buckets[b] += shares[i].count[b];
    for (std::uint64_t b = 0; b < n; ++b)
      if (buckets[b] >= t.stats.prevalenceCount) bits[b >> 5] |= 1u << (b & 31);
  }
  t.log.line("-->>Finished hash filtering");
  t.log.line("-->>Starting creation of patterns file");
  CandidateCounts counts;
  t.stats.maxTuples[static_cast<std::size_t>(k)] = 0;
  countLists(t, k, resident, lists, bucketOf, modulus, bits, p->workers, counts);
  return std::optional<CandidateCounts>(counts);
}

}  // namespace itemtally
