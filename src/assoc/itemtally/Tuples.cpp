// Tuple relations: for every transaction that can still hold a prevalent (k+1)-pattern, the
// numbers of the prevalent k-patterns it contains. Building the size-2 relation also drops the
// items that take part in fewer than two prevalent pairs.

#include <algorithm>

#include "assoc/itemtally/Tally.h"
#include "assoc/itemtally/Walk.h"

namespace itemtally {

namespace {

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
    for (std::size_t i = 0; i + 1 < m; ++i)
      for (std::size_t j = i + 1; j < m; ++j) {
        const std::int64_t p = pairs.find(tx[i], tx[j]);
        if (p < 0) continue;
        record.push_back(static_cast<std::uint32_t>(p));
        ++part[i];
        ++part[j];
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
  std::vector<std::uint32_t> record;
  std::uint64_t total = 0, tuplePatterns = 0;
  TransactionCursor cursor(t.first);
  auto status = forEachRecord(
      t.tupleRelations[kk - 1], [&](std::span<const std::uint32_t> old) -> base::Status {
        auto tx = cursor.seek(old[0]);
        if (!tx) return tx.error();
        record.assign(1, old[0]);
        for (std::size_t r = 1; r < old.size(); ++r) {
          const std::uint32_t a = old[r];
          const std::uint32_t y = below.lastItem(a);
          for (auto z = std::upper_bound(tx->begin(), tx->end(), y); z != tx->end(); ++z) {
            const std::int64_t p = patterns.find(a, *z);
            if (p >= 0) record.push_back(static_cast<std::uint32_t>(p));
          }
        }
        if (record.size() < 2) return {};
        if (tuples->pending() > 0 && tuples->pending() + record.size() > tupleBlock)
          if (auto s = tuples->writeBlock(); !s) return s;
        tuples->append(record.data(), static_cast<std::uint32_t>(record.size()));
        total += record.size();
        tuplePatterns += record.size() - 1;
        st.maxTxPats[kk] = std::max<std::uint64_t>(st.maxTxPats[kk], record.size());
        return {};
      });
  if (!status) return status.error();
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
