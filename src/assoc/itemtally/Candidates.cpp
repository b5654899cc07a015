// Candidate passes of one size: the hash filter (optionally on a sample for pairs) and the
// creation pass that counts the candidates in marked buckets, in the pair table as far as it
// holds them and in a pattern file for the rest, or with "-sort" only in the pattern file.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "assoc/itemtally/Counting.h"
#include "assoc/itemtally/Extensions.h"
#include "assoc/itemtally/Tally.h"
#include "assoc/itemtally/Walk.h"

namespace itemtally {

namespace {

/// The bucket count of the filter of size k.
std::uint64_t filterSize(const Tally& t, int k) {
  const Settings& s = t.settings;
  const Stats& st = t.stats;
  const auto kk = static_cast<std::size_t>(k);
  std::uint64_t n =
      std::min(static_cast<std::uint64_t>(0.25 * static_cast<double>(s.cacheMem) * 8192),
               static_cast<std::uint64_t>(s.blockMem) * 8192);
  const std::uint64_t events = k == 2 ? st.maxTuples[2] : st.maxTuples[kk - 1];
  n = std::min(n, static_cast<std::uint64_t>(0.02f * static_cast<float>(events)));
  n = std::min<std::uint64_t>(n, 1u << 20);
  const std::uint64_t range = st.distinctPatterns[kk - 1];
  if (range != 0 && st.uniqueItems <= ~std::uint64_t{0} / range)
    n = std::min(n, range * st.uniqueItems);
  if (n < 31) n = 30;
  return powerOfTwoAtLeast(n);
}

/// Park-Miller minimal standard generator.
std::uint32_t lrand(std::uint64_t& seed) {
  seed = (16807 * seed) % 2147483647;
  return static_cast<std::uint32_t>(seed);
}

struct Filter {
  HashModulus modulus;
  std::vector<std::uint32_t> bits;
  /// Without sampling the marked buckets' counts are exactly the creation pass's candidates,
  /// and runs of buckets make the parts: their bounds (empty with sampling), each part's first
  /// bucket (and the bucket count), and for every stretch of 2^stretch buckets the part of its
  /// first, so that finding a bucket's part reads a few small arrays and not one entry a bucket.
  std::vector<std::uint64_t> bounds;
  std::vector<std::uint32_t> firstBucket;
  std::vector<std::uint32_t> stretchPart;
  unsigned stretch = 0;
  [[nodiscard]] bool marked(std::uint32_t b) const { return (bits[b >> 5] >> (b & 31)) & 1u; }
  /// The part of bucket b.
  [[nodiscard]] std::uint32_t part(std::uint32_t b) const {
    std::uint32_t p = stretchPart[b >> stretch];
    while (b >= firstBucket[p + 1]) ++p;
    return p;
  }
  void makeParts(std::span<const std::uint32_t> buckets, std::uint64_t perPart) {
    std::vector<std::uint32_t> partOf(buckets.size());
    bounds = groupParts(buckets, perPart, partOf);
    const std::size_t parts = bounds.size() - 1;
    firstBucket.assign(parts + 1, static_cast<std::uint32_t>(buckets.size()));
    for (std::size_t b = buckets.size(); b-- > 0;)
      firstBucket[partOf[b]] = static_cast<std::uint32_t>(b);
    // Stretches no wider than the narrowest part keep the walk to a step or two.
    stretch = 0;
    std::uint64_t narrowest = buckets.size();
    for (std::size_t p = 0; p < parts; ++p)
      narrowest = std::min<std::uint64_t>(narrowest, firstBucket[p + 1] - firstBucket[p]);
    while ((std::uint64_t{2} << stretch) <= std::max<std::uint64_t>(narrowest, 1) &&
           (buckets.size() >> stretch) > 4096)
      ++stretch;
    stretchPart.resize((buckets.size() >> stretch) + 1);
    for (std::size_t c = 0; c < stretchPart.size(); ++c)
      stretchPart[c] = partOf[std::min(buckets.size() - 1, c << stretch)];
  }
};

/// The candidates of one pass over the tuple relation of size k-1: calls f(a, span of later
/// items) for every prevalent (k-1)-pattern a contained in a transaction, with the items of the
/// transaction that are greater than a's last item.
template <class F>
base::Status forEachExtension(Tally& t, int k, F&& f) {
  const CountRelation& below = t.countRelations[static_cast<std::size_t>(k - 1)];
  TransactionCursor cursor(t.first);
  return forEachRecord(t.tupleRelations[static_cast<std::size_t>(k - 1)],
                       [&](std::span<const std::uint32_t> record) -> base::Status {
                         auto tx = cursor.seek(record[0]);
                         if (!tx) return tx.error();
                         for (std::size_t r = 1; r < record.size(); ++r) {
                           const std::uint32_t a = record[r];
                           const std::uint32_t y = below.lastItem(a);
                           const std::uint32_t* from = firstAbove(tx->data(), tx->size(), y);
                           const std::span<const std::uint32_t> later(
                               from, static_cast<std::size_t>(tx->data() + tx->size() - from));
                           if (auto s = f(a, later); !s) return s;
                         }
                         return {};
                       });
}

/// The keys the counting table of size k may hold (the hashing budget).
std::uint64_t hashKeys(const Tally& t, int k) {
  const Stats& st = t.stats;
  const auto kk = static_cast<std::size_t>(k);
  const std::uint64_t a = k == 2 ? st.uniqueItems : st.distinctPatterns[kk - 1];
  const auto o = static_cast<std::uint64_t>(
      static_cast<float>(static_cast<std::uint64_t>(t.settings.availMem) * 1024 / 12) * 0.5f);
  std::uint64_t m = o;
  if (k == 2) {
    if (a < (1ull << 32)) m = std::min(o, a * a);
  } else if (st.distinctPatterns[kk - 2] < a) {
    m = std::min(o, a * st.uniqueItems);
  } else {
    m = std::min(o, a);
  }
  return std::max<std::uint64_t>(m, 1);
}

base::Result<Filter> filterPass(Tally& t, int k) {
  Stats& st = t.stats;
  const Settings& s = t.settings;
  const auto kk = static_cast<std::size_t>(k);
  const std::uint64_t n = filterSize(t, k);
  Filter filter;
  filter.modulus = HashModulus::make(n, st.distinctPatterns[kk - 1], st.uniqueItems);
  auto counters = Mapped::zeroed(n * 4);
  if (!counters) return counters.error();
  std::uint32_t* bucket = counters->as<std::uint32_t>();
  // The allowance is charged after every row of pairs and every extended pattern, which push
  // at most the longest transaction each; so the reserve, and with it the buffers, stay small
  // however long a transaction is.
  const auto reserve = static_cast<std::int64_t>(std::max<std::uint64_t>(2 * st.maxTxLen, 2));
  auto cache = ByteCounterCache::open(bucket, n, s.availMem * 256 - static_cast<std::int64_t>(n),
                                      reserve, static_cast<std::uint64_t>(s.cacMem));
  if (!cache) return cache.error();
  std::int64_t allowance = reserve / 2;
  auto afterRecord = [&](std::uint64_t pushed) {
    allowance -= static_cast<std::int64_t>(pushed);
    if (allowance < 0) {
      cache->checkpoint();
      allowance = reserve / 2;
    }
  };
  double fraction = 1.0;
  if (k == 2) {
    if (s.sampling) {
      fraction = 1.0 - 0.5 * std::min(static_cast<double>(t.first.records) / 3000000.0, 1.0);
      if (fraction > 0.9) fraction = 1.0;
      t.log.print("Sampling fraction = %d%%\n", static_cast<int>(std::floor(100 * fraction)));
      t.log.flush();
    }
    const auto threshold = static_cast<std::uint64_t>(static_cast<float>(fraction) * 2147483648.0f);
    std::uint64_t seed = 1;
    const HashModulus& mod = filter.modulus;
    auto status = forEachRecord(t.first, [&](std::span<const std::uint32_t> tx) -> base::Status {
      if (fraction < 1.0 && lrand(seed) >= threshold) return {};
      const std::size_t m = tx.size();
      for (std::size_t i = 0; i + 1 < m; ++i) {
        const std::uint32_t x = tx[i];
        for (std::size_t j = i + 1; j < m; ++j) cache->push(mod.h1(x, tx[j]));
        afterRecord(m - i - 1);
      }
      return {};
    });
    if (!status) return status.error();
  } else {
    const HashModulus& mod = filter.modulus;
    auto status = forEachExtension(
        t, k, [&](std::uint32_t a, std::span<const std::uint32_t> later) -> base::Status {
          for (std::uint32_t z : later) cache->push(mod.h1(a, z));
          afterRecord(later.size());
          return {};
        });
    if (!status) return status.error();
  }
  cache->close();
  const auto mark = static_cast<std::uint64_t>(
      std::floor(static_cast<float>(fraction) * static_cast<float>(st.prevalenceCount)));
  filter.bits.assign(n / 32 + 1, 0);
  for (std::uint64_t b = 0; b < n; ++b)
    if (bucket[b] >= mark) filter.bits[b >> 5] |= 1u << (b & 31);
  if (fraction == 1.0 && !s.sortCounting) {
    // The unmarked buckets' counters are not needed any more: they count no candidate. When
    // the candidates fit the creation pass's table, it counts them all and no part is needed.
    std::uint64_t candidates = 0;
    for (std::uint64_t b = 0; b < n; ++b) {
      if (bucket[b] < mark) bucket[b] = 0;
      candidates += bucket[b];
    }
    const std::uint64_t perPart = std::min(hashKeys(t, k), kCacheTableKeys);
    if (candidates > perPart) filter.makeParts(std::span<const std::uint32_t>(bucket, n), perPart);
  }
  return filter;
}

/// The candidates' counting. Without sampling every candidate goes straight into its part of a
/// parts file, whose sizes the filter's buckets gave. Otherwise: the table (hash counting) and
/// the pattern file for the rest, or with "-sort" only the pattern file. Candidates wait in a
/// small batch so that the table's slots can be fetched ahead; they are counted, or written to
/// the file, in the order they came. Once the table is full (it stays so for the pass), a
/// candidate its sketch rules out is known to go to the file.
struct Sink {
  static constexpr std::size_t kBatch = 64;
  struct Waiting {
    std::uint32_t x, y;
    bool refused;
  };
  bool narrow = false;
  std::optional<PartWriter> parts;
  const Filter* filter = nullptr;
  std::optional<PairTable> table;
  /// The keys the hashing budget holds; the table holds at most kCacheTableKeys of them.
  std::uint64_t budgetKeys = 0;
  std::optional<PatternWriter> patterns;
  /// The candidates are counted elsewhere: only their occurrences are counted here.
  bool elsewhere = false;
  std::uint64_t occurrences = 0;
  std::array<Waiting, kBatch> batch{};
  std::size_t waiting = 0;

  /// Takes the candidate (x, y) of the marked bucket b.
  base::Status put(std::uint32_t x, std::uint32_t y, std::uint32_t b) {
    ++occurrences;
    if (elsewhere) return {};
    if (parts) [[likely]]
      return parts->put(filter->part(b), packPattern(x, y, narrow));
    return putInTable(x, y);
  }
  [[gnu::noinline]] base::Status putInTable(std::uint32_t x, std::uint32_t y) {
    if (!table) {
      patterns->put(x, y);
      return {};
    }
    const bool refused = table->full() && !table->mayHold(PairTable::sketchKey(x, y));
    if (refused && waiting == 0) {
      patterns->put(x, y);
      return {};
    }
    if (!refused) table->prefetchSlot(x, y);
    batch[waiting++] = {x, y, refused};
    if (waiting == kBatch) return drain();
    return {};
  }
  base::Status drain() {
    for (std::size_t i = 0; i < waiting; ++i) {
      const auto [x, y, refused] = batch[i];
      if (refused) {
        patterns->put(x, y);
        continue;
      }
      const PairTable::Count c = table->add(x, y);
      if (c == PairTable::Count::noSlot) return table->noSlot(x, y);
      if (c == PairTable::Count::refused) patterns->put(x, y);
    }
    waiting = 0;
    return {};
  }
  base::Status spill() {
    if (patterns && patterns->pending() + kBatch >= patterns->capacity())
      return patterns->writeBlock();
    return {};
  }
  base::Status finish() {
    if (table)
      if (auto s = drain(); !s) return s;
    return {};
  }
};

base::Result<Sink> openSink(Tally& t, int k, const Filter& filter) {
  const Stats& st = t.stats;
  const auto kk = static_cast<std::size_t>(k);
  const std::uint64_t a = k == 2 ? st.uniqueItems : st.distinctPatterns[kk - 1];
  Sink sink;
  sink.narrow = a <= 65536 && st.uniqueItems <= 65536;
  sink.budgetKeys = hashKeys(t, k);
  if (!filter.bounds.empty()) {
    auto parts = PartWriter::open(*t.temps, sink.narrow, filter.bounds,
                                  static_cast<std::uint64_t>(t.settings.availMem) * 1024);
    if (!parts) return parts.error();
    sink.parts.emplace(std::move(parts.value()));
    sink.filter = &filter;
    return sink;
  }
  auto patterns =
      PatternWriter::open(*t.temps, sink.narrow, static_cast<std::size_t>(t.patternBlock()));
  if (!patterns) return patterns.error();
  sink.patterns.emplace(std::move(patterns.value()));
  if (!t.settings.sortCounting) {
    auto table = PairTable::make(std::min(sink.budgetKeys, kCacheTableKeys), 0.5f);
    if (!table) return table.error();
    sink.table.emplace(std::move(table.value()));
  }
  return sink;
}

base::Status creationPass(Tally& t, int k, const Filter& filter, Sink& sink) {
  Stats& st = t.stats;
  const auto kk = static_cast<std::size_t>(k);
  if (k >= 3) {
    auto status = forEachExtension(
        t, k, [&](std::uint32_t a, std::span<const std::uint32_t> later) -> base::Status {
          for (std::uint32_t z : later)
            if (const std::uint32_t b = filter.modulus.h1(a, z); filter.marked(b))
              if (auto s = sink.put(a, z, b); !s) return s;
          return sink.spill();
        });
    if (!status) return status;
    st.maxTuples[kk] = sink.occurrences;
    return {};
  }
  // Pairs: also rewrite the first relation with the items that take part in a marked pair.
  auto writer = RelationWriter::open(*t.temps, t.first.width);
  if (!writer) return writer.error();
  const std::uint64_t block = t.transactionBlock();
  std::vector<std::uint32_t> part, kept;
  std::uint64_t transactions = 0, keptItems = 0;
  auto status = forEachRecord(t.first, [&](std::span<const std::uint32_t> tx) -> base::Status {
    const std::size_t m = tx.size();
    part.assign(m, 0);
    for (std::size_t i = 0; i + 1 < m; ++i) {
      const std::uint32_t x = tx[i];
      for (std::size_t j = i + 1; j < m; ++j) {
        const std::uint32_t b = filter.modulus.h1(x, tx[j]);
        if (!filter.marked(b)) continue;
        ++part[i];
        ++part[j];
        if (auto s = sink.put(x, tx[j], b); !s) return s;
      }
      if (auto s = sink.spill(); !s) return s;
    }
    kept.clear();
    for (std::size_t i = 0; i < m; ++i)
      if (part[i] > 0) kept.push_back(tx[i]);
    if (kept.size() < 2) return {};
    if (writer->pending() > 0 && writer->pending() + kept.size() > block)
      if (auto s = writer->writeBlock(); !s) return s;
    writer->append(kept.data(), static_cast<std::uint32_t>(kept.size()));
    ++transactions;
    keptItems += kept.size();
    return {};
  });
  if (!status) return status;
  auto relation = writer->close(t.log, "Trans");
  if (!relation) return relation.error();
  t.first = std::move(relation.value());
  if (sink.occurrences > st.maxPatterns[2])
    return base::fail(fmt::sprintf(
        "!! Error in obtain_Two_Patterns: tot_pat_cnt = %d, "
        "max_patterns[2] = %d\n",
        static_cast<long long>(sink.occurrences), static_cast<long long>(st.maxPatterns[2])));
  logReduction(t, transactions, keptItems);
  st.maxTuples[1] = keptItems;
  st.maxTuples[2] = sink.occurrences;
  return {};
}

}  // namespace

void logReduction(Tally& t, std::uint64_t transactions, std::uint64_t keptItems) {
  const Stats& st = t.stats;
  auto pct = [](std::uint64_t a, std::uint64_t b) { return b ? 100.0 * a / b : 0.0; };
  t.log.print("Number of transactions: (old) %d, (new) %d (%.2f%%)\n",
              static_cast<long long>(st.numTransactions), static_cast<long long>(transactions),
              pct(transactions, st.numTransactions));
  t.log.print("Number of items: (old) %d, (new) %d (%.2f%%)\n",
              static_cast<long long>(st.maxTuples[1]), static_cast<long long>(keptItems),
              pct(keptItems, st.numTransItems));
  t.log.flush();
}

base::Status countPatterns(Tally& t, int k) {
  const auto kk = static_cast<std::size_t>(k);
  if (t.countRelations.size() <= kk) t.countRelations.resize(kk + 1);
  t.countRelations[kk] = CountRelation(k);
  t.log.line("-->>Starting hash filtering");
  if (k >= 3 && !t.settings.sortCounting) {
    const std::uint64_t n = filterSize(t, k);
    auto counted = filterAndCountByPattern(
        t, k, HashModulus::make(n, t.stats.distinctPatterns[kk - 1], t.stats.uniqueItems));
    if (!counted) return counted.error();
    if (*counted) {
      t.log.line("-->>Finished creation of patterns file");
      logCounts(t, kk, (*counted)->occurrences, (*counted)->distinct, hashKeys(t, k));
      return {};
    }
  }
  auto filter = filterPass(t, k);
  if (!filter) return filter.error();
  t.log.line("-->>Finished hash filtering");
  t.log.line("-->>Starting creation of patterns file");
  if (k == 2 && !t.settings.sortCounting) {
    PairsByItem byItem;
    auto held = byItem.hold(t);
    if (!held) return held.error();
    if (*held) {
      Sink sink;
      sink.elsewhere = true;
      if (auto s = creationPass(t, k, *filter, sink); !s) return s;
      auto counted = byItem.count(t, filter->modulus, filter->bits);
      if (!counted) return counted.error();
      t.log.line("-->>Finished creation of patterns file");
      logCounts(t, kk, counted->occurrences, counted->distinct, hashKeys(t, k));
      return {};
    }
  }
  if (k >= 3 && !t.settings.sortCounting) {
    auto counted = countByPattern(t, k, filter->modulus, filter->bits);
    if (!counted) return counted.error();
    if (*counted) {
      t.log.line("-->>Finished creation of patterns file");
      logCounts(t, kk, (*counted)->occurrences, (*counted)->distinct, hashKeys(t, k));
      return {};
    }
  }
  auto sink = openSink(t, k, *filter);
  if (!sink) return sink.error();
  if (auto s = creationPass(t, k, *filter, *sink); !s) return s;
  if (auto s = sink->finish(); !s) return s;
  filter = Filter{};
  if (sink->parts) {
    auto parts = sink->parts->close();
    if (!parts) return parts.error();
    sink->parts.reset();  // and its buffers with it
    t.log.line("-->>Finished creation of patterns file");
    return countInParts(t, k, *parts, sink->budgetKeys);
  }
  auto file = sink->patterns->close();
  if (!file) return file.error();
  t.log.line("-->>Finished creation of patterns file");
  if (sink->table)
    return countRemaining(t, k, sink->occurrences, *file, *sink->table, sink->budgetKeys);
  if (file->count == 0) {
    t.stats.distinctPatterns[kk] = 0;
    return {};
  }
  const std::uint64_t bytes = file->count * (file->narrow ? 4 : 8);
  const std::uint64_t avail = static_cast<std::uint64_t>(t.settings.availMem) * 1024;
  if (bytes > avail)
    return base::fail(
        fmt::sprintf("Cannot mmap patterns file for sorting\nSort file = %d "
                     "bytes, Avail mem = %d bytes\n",
                     static_cast<long long>(bytes), static_cast<long long>(avail)));
  t.log.line("-->>Starting sort-based counting");
  if (auto s = countBySorting(t, k, *file); !s) return s;
  t.log.line("-->>Finished sort-based counting");
  return {};
}

}  // namespace itemtally
