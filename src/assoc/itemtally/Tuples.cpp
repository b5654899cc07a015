// Tuple relations: for every transaction that can still hold a prevalent (k+1)-pattern, the
// numbers of the prevalent k-patterns it contains. Building the size-2 relation also drops the
// items that take part in fewer than two prevalent pairs.

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "assoc/itemtally/Tally.h"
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
  std::vector<std::uint32_t> part, kept, record;
  std::uint64_t transactions = 0, keptItems = 0, total = 0, tuplePatterns = 0;
  auto status = forEachRecord(t.first, [&](std::span<const std::uint32_t> tx) -> base::Status {
    const std::size_t m = tx.size();
    part.assign(m, 0);
    record.assign(1, static_cast<std::uint32_t>(transactions));
    for (std::size_t i = 0; i + 1 < m; ++i) {
      const auto [from, to] = pairs.withPrefix(tx[i]);
      forEachMatch(pairs, from, to, tx.subspan(i + 1), [&](std::size_t j, std::uint32_t p) {
        record.push_back(p);
        ++part[i];
        ++part[i + 1 + j];
      });
    }
    kept.clear();
    for (std::size_t i = 0; i < m; ++i)
      if (part[i] >= 2) kept.push_back(tx[i]);
    if (kept.size() < 3) return {};
    if (writer->pending() > 0 && writer->pending() + kept.size() > block)
      if (auto s = writer->writeBlock(); !s) return s;
    writer->append(kept.data(), static_cast<std::uint32_t>(kept.size()));
    ++transactions;
    keptItems += kept.size();
    if (tuples->pending() > 0 && tuples->pending() + record.size() > tupleBlock)
      if (auto s = tuples->writeBlock(); !s) return s;
    tuples->append(record.data(), static_cast<std::uint32_t>(record.size()));
    total += record.size();
    tuplePatterns += record.size() - 1;
    st.maxTxPats[2] = std::max<std::uint64_t>(st.maxTxPats[2], record.size());
    return {};
  });
  if (!status) return status.error();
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
  std::span<const std::uint32_t> entries;  // the old records
  std::span<const std::uint32_t> lengths;
  const std::uint32_t* items = nullptr;   // the transaction of each old record, one after
  const std::uint32_t* starts = nullptr;  // the other, starting at starts[r] (and then the end)
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> outLengths;
};

void extendStretch(const CountRelation& below, const CountRelation& patterns, Stretch& s) {
  const std::uint32_t* old = s.entries.data();
  for (std::size_t r = 0; r < s.lengths.size(); ++r) {
    const std::uint32_t len = s.lengths[r];
    const std::span<const std::uint32_t> tx(s.items + s.starts[r], s.starts[r + 1] - s.starts[r]);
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

/// The old records are read in batches, each with a copy of its transactions; the records of a
/// batch are shared out between the counting threads in stretches, and the new records written
/// in their order, so the file is the same on any number of threads.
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
  constexpr std::size_t kBatch = std::size_t{1} << 18;  // entries of old records
  std::vector<std::uint32_t> entries, lengths, items, starts{0};
  std::uint64_t total = 0, tuplePatterns = 0;

  auto extendBatch = [&]() -> base::Status {
    std::vector<Stretch> stretches;
    const std::size_t each = entries.size() / workers + 1;
    std::size_t e = 0, r = 0;
    while (r < lengths.size()) {
      const std::size_t e0 = e, r0 = r;
      while (r < lengths.size() && e - e0 < each) e += lengths[r++];
      stretches.push_back(Stretch{std::span(entries).subspan(e0, e - e0),
                                  std::span(lengths).subspan(r0, r - r0),
                                  items.data(),
                                  starts.data() + r0,
                                  {},
                                  {}});
    }
    {
      std::vector<std::jthread> threads;
      for (std::size_t i = 1; i < stretches.size(); ++i) {
        try {
          threads.emplace_back([&, i] { extendStretch(below, patterns, stretches[i]); });
        } catch (const std::system_error&) {
          extendStretch(below, patterns, stretches[i]);  // no thread to be had
        }
      }
      if (!stretches.empty()) extendStretch(below, patterns, stretches[0]);
    }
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
    entries.clear();
    lengths.clear();
    items.clear();
    starts.assign(1, 0);
    return {};
  };

  RelationReader reader(t.tupleRelations[kk - 1]);
  TransactionCursor cursor(t.first);
  for (;;) {
    auto more = reader.nextBlock();
    if (!more) return more.error();
    if (!*more) break;
    entries.insert(entries.end(), reader.entries().begin(), reader.entries().end());
    lengths.insert(lengths.end(), reader.lengths().begin(), reader.lengths().end());
    for (const std::uint32_t* e = reader.entries().data(); std::uint32_t len : reader.lengths()) {
      auto tx = cursor.seek(*e);
      if (!tx) return tx.error();
      items.insert(items.end(), tx->begin(), tx->end());
      starts.push_back(static_cast<std::uint32_t>(items.size()));
      e += len;
    }
    if (entries.size() >= kBatch)
      if (auto s = extendBatch(); !s) return s.error();
  }
  if (auto s = extendBatch(); !s) return s.error();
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
