// Tuple relations: for every transaction that can still hold a prevalent (k+1)-pattern, the
// numbers of the prevalent k-patterns it contains. Building the size-2 relation also drops the
// items that take part in fewer than two prevalent pairs.

#include <algorithm>
#include <vector>

#include "assoc/itemtally/Tally.h"
#include "assoc/itemtally/Threads.h"
#include "assoc/itemtally/Walk.h"

namespace itemtally {

namespace {

/// Calls f(j, p) for every position j of `later` (ascending items, no repeats) whose item is the
/// last item of a pattern p of [from, to) of `patterns` (whose last items ascend), in the order
/// of j. The shorter side is walked and the other searched, so a frequent prefix with many
/// patterns costs a few searches per item of a short transaction, and a rare one a few per
/// pattern.
template <class F>
void forEachMatch(const CountRelation& patterns, std::uint32_t from, std::uint32_t to,
                  std::span<const std::uint32_t> later, F&& f) {
  const std::uint32_t* last = patterns.lastItems();
  if (to - from <= later.size()) {
    const std::uint32_t* at = later.data();
    const std::uint32_t* end = later.data() + later.size();
    for (std::uint32_t p = from; p < to; ++p) {
      at = firstNotBelow(at, static_cast<std::size_t>(end - at), last[p]);
      if (at == end) return;
      if (*at == last[p]) f(static_cast<std::size_t>(at - later.data()), p);
    }
    return;
  }
  const std::uint32_t* lo = last + from;
  const std::uint32_t* end = last + to;
  for (std::size_t j = 0; j < later.size(); ++j) {
    lo = firstNotBelow(lo, static_cast<std::size_t>(end - lo), later[j]);
    if (lo == end) return;
    if (*lo == later[j]) f(j, static_cast<std::uint32_t>(lo - last));
  }
}

/// The old records (and new ones) are read (and written) in batches that the counting threads
/// share out in stretches; the results are written in the order of the records, so the files
/// are the same on any number of threads. A batch is full when its old records, or the most
/// that its new records can hold, reach kEntries: on long transactions whose pairs are all
/// prevalent the new records are many times the old.
struct Batch {
  static constexpr std::size_t kEntries = std::size_t{1} << 18;  // of old records, or so
  std::vector<std::uint32_t> entries, lengths;
  std::uint64_t most = 0;  // entries that the new records of the batch can hold at most

  /// A stretch of the batch's records, and where its first record lies in the batch.
  struct Slice {
    std::span<const std::uint32_t> entries, lengths;
    std::size_t first = 0;
  };
  /// The records cut into `workers` stretches of about equal entries; S holds a Slice.
  template <class S>
  [[nodiscard]] std::vector<S> stretches(unsigned workers) const {
    std::vector<S> out;
    const std::size_t each = entries.size() / workers + 1;
    std::size_t e = 0, r = 0;
    while (r < lengths.size()) {
      const std::size_t e0 = e, r0 = r;
      while (r < lengths.size() && e - e0 < each) e += lengths[r++];
      out.emplace_back().slice =
          Slice{std::span(entries).subspan(e0, e - e0), std::span(lengths).subspan(r0, r - r0), r0};
    }
    return out;
  }
};

/// Reads `relation` into batches: calls took(block entries, block lengths) after each block
/// joins the batch, which adds to `most`, and full() when the batch is full and at the end,
/// which empties it.
template <class Took, class Full>
[[nodiscard]] base::Status inBatches(const Relation& relation, Batch& batch, Took took, Full full) {
  RelationReader reader(relation);
  for (;;) {
    auto more = reader.nextBlock();
    if (!more) return more.error();
    if (!*more) break;
    batch.entries.insert(batch.entries.end(), reader.entries().begin(), reader.entries().end());
    batch.lengths.insert(batch.lengths.end(), reader.lengths().begin(), reader.lengths().end());
    if (auto s = took(reader.entries(), reader.lengths()); !s) return s;
    if (batch.entries.size() >= Batch::kEntries || batch.most >= Batch::kEntries)
      if (auto s = full(); !s) return s;
  }
  return full();
}

/// What a stretch of transactions comes to: the kept ones, each with its prevalent pairs.
struct PairStretch {
  Batch::Slice slice;
  std::vector<std::uint32_t> kept, keptLengths;    // the rewritten transactions
  std::vector<std::uint32_t> found, foundLengths;  // their pattern numbers
};

void pairStretch(const CountRelation& pairs, PairStretch& s) {
  std::vector<std::uint32_t> part;
  const std::uint32_t* e = s.slice.entries.data();
  for (std::uint32_t m : s.slice.lengths) {
    const std::span<const std::uint32_t> tx(e, m);
    e += m;
    part.assign(m, 0);
    const std::size_t at = s.found.size();
    for (std::size_t i = 0; i + 1 < m; ++i) {
      const auto [from, to] = pairs.withPrefix(tx[i]);
      forEachMatch(pairs, from, to, tx.subspan(i + 1), [&](std::size_t j, std::uint32_t p) {
        s.found.push_back(p);
        ++part[i];
        ++part[i + 1 + j];
      });
    }
    const std::size_t keptAt = s.kept.size();
    for (std::size_t i = 0; i < m; ++i)
      if (part[i] >= 2) s.kept.push_back(tx[i]);
    if (s.kept.size() - keptAt < 3) {
      s.kept.resize(keptAt);
      s.found.resize(at);
      continue;
    }
    s.keptLengths.push_back(static_cast<std::uint32_t>(s.kept.size() - keptAt));
    s.foundLengths.push_back(static_cast<std::uint32_t>(s.found.size() - at));
  }
}

base::Result<std::uint64_t> twoTuples(Tally& t) {
  Stats& st = t.stats;
  const CountRelation& pairs = t.countRelations[2];
  t.log.line("-->>Starting creation of pairs file");
  auto tuples = RelationWriter::open(*t.temps, 4);
  if (!tuples) return tuples.error();
  auto writer = RelationWriter::open(*t.temps, t.first.width);
  if (!writer) return writer.error();
  st.maxTxPats[2] = 0;
  const std::uint64_t block = t.transactionBlock();
  const std::uint64_t tupleBlock = static_cast<std::uint64_t>(t.settings.blockMem) * 256;
  const unsigned workers = std::max(t.settings.countThreads, 1u);
  Batch batch;
  std::vector<std::uint32_t> record;
  std::uint64_t transactions = 0, keptItems = 0, total = 0, tuplePatterns = 0;

  auto full = [&]() -> base::Status {
    auto stretches = batch.stretches<PairStretch>(workers);
    onThreads(stretches, [&](PairStretch& s) { pairStretch(pairs, s); });
    for (const PairStretch& s : stretches) {
      const std::uint32_t* kept = s.kept.data();
      const std::uint32_t* found = s.found.data();
      for (std::size_t i = 0; i < s.keptLengths.size(); ++i) {
        const std::uint32_t n = s.keptLengths[i];
        if (writer->pending() > 0 && writer->pending() + n > block)
          if (auto w = writer->writeBlock(); !w) return w;
        writer->append(kept, n);
        kept += n;
        record.assign(1, static_cast<std::uint32_t>(transactions));
        record.insert(record.end(), found, found + s.foundLengths[i]);
        found += s.foundLengths[i];
        ++transactions;
        keptItems += n;
        if (tuples->pending() > 0 && tuples->pending() + record.size() > tupleBlock)
          if (auto w = tuples->writeBlock(); !w) return w;
        tuples->append(record.data(), static_cast<std::uint32_t>(record.size()));
        total += record.size();
        tuplePatterns += record.size() - 1;
        st.maxTxPats[2] = std::max<std::uint64_t>(st.maxTxPats[2], record.size());
      }
    }
    batch.entries.clear();
    batch.lengths.clear();
    batch.most = 0;
    return {};
  };
  // A transaction's item i has at most as many later partners as it has later items, and as
  // its prefix has pairs.
  auto took = [&](std::span<const std::uint32_t> entries,
                  std::span<const std::uint32_t> lengths) -> base::Status {
    for (const std::uint32_t* e = entries.data(); std::uint32_t m : lengths) {
      batch.most += 1;
      for (std::uint32_t i = 0; i + 1 < m; ++i) {
        const auto [from, to] = pairs.withPrefix(e[i]);
        batch.most += std::min(m - 1 - i, to - from);
      }
      e += m;
    }
    return base::Status{};
  };
  if (auto s = inBatches(t.first, batch, took, full); !s) return s.error();
  auto first = writer->close(t.log, "Trans");
  if (!first) return first.error();
  t.first = std::move(first.value());
  auto relation = tuples->close(t.log, "Tuples");
  if (!relation) return relation.error();
  t.tupleRelations[2] = std::move(relation.value());
  t.log.line("Finished creation of pairs file");
  t.log.print("Number of tuple patterns = %d\n", static_cast<long long>(tuplePatterns));
  t.log.flush();
  logReduction(t, transactions, keptItems);
  st.maxTuples[1] = keptItems;
  return total;
}

/// The new records of a stretch of old ones: for each old record, its ordinal and the prevalent
/// k-patterns that extend its (k-1)-patterns in its transaction, kept when it has any.
struct Stretch {
  Batch::Slice slice;  // of the old records
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> outLengths;
};

/// `items` holds the transaction of every old record of the batch, one after the other, the one
/// of record r from starts[r] on (and then the end).
void extendStretch(const CountRelation& below, const CountRelation& patterns,
                   const std::uint32_t* items, const std::uint32_t* starts, Stretch& s) {
  const std::uint32_t* old = s.slice.entries.data();
  starts += s.slice.first;
  for (std::size_t r = 0; r < s.slice.lengths.size(); ++r) {
    const std::uint32_t len = s.slice.lengths[r];
    const std::span<const std::uint32_t> tx(items + starts[r], starts[r + 1] - starts[r]);
    const std::size_t at = s.out.size();
    s.out.push_back(old[0]);
    for (std::uint32_t i = 1; i < len; ++i) {
      const std::uint32_t a = old[i];
      const auto [from, to] = patterns.withPrefix(a);
      if (from == to) continue;
      const std::uint32_t* later = firstAbove(tx.data(), tx.size(), below.lastItem(a));
      forEachMatch(patterns, from, to, tx.subspan(static_cast<std::size_t>(later - tx.data())),
                   [&](std::size_t, std::uint32_t p) { s.out.push_back(p); });
    }
    if (s.out.size() - at >= 2)
      s.outLengths.push_back(static_cast<std::uint32_t>(s.out.size() - at));
    else
      s.out.pop_back();
    old += len;
  }
}

/// Every batch of old records carries a copy of its transactions.
base::Result<std::uint64_t> kTuples(Tally& t, int k) {
  Stats& st = t.stats;
  const auto kk = static_cast<std::size_t>(k);
  const CountRelation& below = t.countRelations[kk - 1];
  const CountRelation& patterns = t.countRelations[kk];
  t.log.line("-->>Starting creation of tuples file");
  auto tuples = RelationWriter::open(*t.temps, 4);
  if (!tuples) return tuples.error();
  st.maxTxPats[kk] = 0;
  const std::uint64_t tupleBlock = static_cast<std::uint64_t>(t.settings.blockMem) * 256;
  const unsigned workers = std::max(t.settings.countThreads, 1u);
  Batch batch;
  std::vector<std::uint32_t> items, starts{0};
  std::uint64_t total = 0, tuplePatterns = 0;

  auto full = [&]() -> base::Status {
    auto stretches = batch.stretches<Stretch>(workers);
    onThreads(stretches,
              [&](Stretch& s) { extendStretch(below, patterns, items.data(), starts.data(), s); });
    for (const Stretch& s : stretches) {
      const std::uint32_t* record = s.out.data();
      for (std::uint32_t len : s.outLengths) {
        if (tuples->pending() > 0 && tuples->pending() + len > tupleBlock)
          if (auto w = tuples->writeBlock(); !w) return w;
        tuples->append(record, len);
        total += len;
        tuplePatterns += len - 1;
        st.maxTxPats[kk] = std::max<std::uint64_t>(st.maxTxPats[kk], len);
        record += len;
      }
    }
    batch.entries.clear();
    batch.lengths.clear();
    batch.most = 0;
    items.clear();
    starts.assign(1, 0);
    return {};
  };

  TransactionCursor cursor(t.first);
  auto took = [&](std::span<const std::uint32_t> entries,
                  std::span<const std::uint32_t> lengths) -> base::Status {
    for (const std::uint32_t* e = entries.data(); std::uint32_t len : lengths) {
      auto tx = cursor.seek(*e);
      if (!tx) return tx.error();
      items.insert(items.end(), tx->begin(), tx->end());
      starts.push_back(static_cast<std::uint32_t>(items.size()));
      // Each old pattern has at most as many extensions as the transaction has items, and as
      // it has patterns of this size.
      batch.most += 1;
      for (std::uint32_t i = 1; i < len; ++i) {
        const auto [from, to] = patterns.withPrefix(e[i]);
        batch.most += std::min<std::uint64_t>(tx->size(), to - from);
      }
      e += len;
    }
    return {};
  };
  if (auto s = inBatches(t.tupleRelations[kk - 1], batch, took, full); !s) return s.error();
  auto relation = tuples->close(t.log, "Tuples");
  if (!relation) return relation.error();
  t.tupleRelations[kk] = std::move(relation.value());
  t.log.line("Finished creation of tuples file");
  t.log.print("Number of tuple patterns = %d\n", static_cast<long long>(tuplePatterns));
  t.log.flush();
  return total;
}

}  // namespace

base::Result<std::uint64_t> buildTuples(Tally& t, int k) {
  const auto kk = static_cast<std::size_t>(k);
  if (t.tupleRelations.size() <= kk) t.tupleRelations.resize(kk + 1);
  // The previous size's tuple relation has had its last reader.
  if (k >= 3) {
    auto result = kTuples(t, k);
    t.tupleRelations[kk - 1] = Relation();
    return result;
  }
  return twoTuples(t);
}

}  // namespace itemtally
