// Counting the candidates: see Counting.h.

#include "assoc/itemtally/Counting.h"

#include <algorithm>

#include "assoc/itemtally/Tally.h"

namespace itemtally {

namespace {

void moveCounts(PairTable& table, CountRelation& relation, std::uint64_t threshold,
                std::uint64_t& total) {
  table.drain([&](std::uint32_t x, std::uint32_t y, std::uint32_t count) {
    if (count < threshold) return;
    relation.insert(x, y, count);
    total += count;
  });
}

}  // namespace

base::Status countRemaining(Tally& t, int k, std::uint64_t occurrences, const PatternFile& file,
                            PairTable& table) {
  const auto kk = static_cast<std::size_t>(k);
  Stats& st = t.stats;
  CountRelation& relation = t.countRelations[kk];
  st.maxTuples[kk] = 0;
  std::uint64_t distinct = table.held();
  moveCounts(table, relation, st.prevalenceCount, st.maxTuples[kk]);
  if (file.count > 0) {
    table.resetAllowance();
    std::vector<std::uint64_t> done(file.count / 64 + 1, 0);
    PatternReader reader(file, static_cast<std::size_t>(t.patternBlock()));
    std::uint64_t start = 0;
    for (int round = 1;; ++round) {
      t.log.print("-->>Starting iteration %d\n", round);
      t.log.flush();
      reader.seek(start);
      std::uint64_t refused = ~std::uint64_t{0};
      std::uint64_t index = start;
      for (;;) {
        auto block = reader.nextBlock();
        if (!block) return block.error();
        if (block->empty()) break;
        // Slots are fetched a few occurrences ahead, for the occurrences still to count.
        constexpr std::size_t kAhead = 48;
        const std::size_t n = block->size();
        const std::uint64_t* p = block->data();
        auto isDone = [&](std::uint64_t i) { return (done[i >> 6] >> (i & 63)) & 1u; };
        auto ahead = [&](std::size_t b) {
          if (b < n && !isDone(index + b))
            table.prefetch(patternFirst(p[b], file.narrow), patternSecond(p[b], file.narrow));
        };
        for (std::size_t a = 0; a < kAhead; ++a) ahead(a);
        for (std::size_t b = 0; b < n; ++b) {
          ahead(b + kAhead);
          const std::uint64_t i = index + b;
          if (isDone(i)) continue;
          auto counted =
              table.increment(patternFirst(p[b], file.narrow), patternSecond(p[b], file.narrow));
          if (!counted) return counted.error();
          if (*counted)
            done[i >> 6] |= std::uint64_t{1} << (i & 63);
          else if (refused == ~std::uint64_t{0})
            refused = i;
        }
        index += n;
      }
      distinct += table.held();
      moveCounts(table, relation, st.prevalenceCount, st.maxTuples[kk]);
      if (refused == ~std::uint64_t{0}) break;
      table.resetAllowance();
      start = refused;
    }
  }
  table = PairTable();
  st.distinctPatterns[kk] = distinct;
  t.log.print("Total number of patterns = %d\n", static_cast<long long>(occurrences));
  t.log.print("Total number of distinct patterns = %d\n", static_cast<long long>(distinct));
  t.log.print("Number of prevalent patterns = %d", static_cast<long long>(relation.card()));
  if (distinct > 0) t.log.print(" (%.2f%%)", 100.0 * relation.card() / distinct);
  t.log.print("\nOccurrence of prevalent patterns = %d", static_cast<long long>(st.maxTuples[kk]));
  if (occurrences > 0) t.log.print(" (%.2f%%)", 100.0 * st.maxTuples[kk] / occurrences);
  t.log.print("\n");
  t.log.flush();
  return {};
}

namespace {

template <class P>
void countRuns(P* begin, P* end, bool narrow, CountRelation& relation, std::uint64_t threshold,
               std::uint64_t& total, std::uint64_t& distinct) {
  std::sort(begin, end);
  for (P* p = begin; p < end;) {
    P* q = p + 1;
    while (q < end && *q == *p) ++q;
    ++distinct;
    const auto c = static_cast<std::uint64_t>(q - p);
    if (c >= threshold) {
      relation.insert(patternFirst(*p, narrow), patternSecond(*p, narrow),
                      static_cast<std::uint32_t>(c));
      total += c;
    }
    p = q;
  }
}

}  // namespace

base::Status countBySorting(Tally& t, int k, const PatternFile& file) {
  const auto kk = static_cast<std::size_t>(k);
  Stats& st = t.stats;
  st.maxTuples[kk] = 0;
  const std::size_t bytes = static_cast<std::size_t>(file.count * (file.narrow ? 4 : 8));
  auto mapped = Mapped::file(file.fd.get(), bytes);
  if (!mapped) return mapped.error();
  std::uint64_t distinct = 0;
  t.log.line("-->>Starting sort of patterns");
  if (file.narrow) {
    std::uint32_t* p = mapped->as<std::uint32_t>();
    countRuns(p, p + file.count, true, t.countRelations[kk], st.prevalenceCount, st.maxTuples[kk],
              distinct);
  } else {
    std::uint64_t* p = mapped->as<std::uint64_t>();
    countRuns(p, p + file.count, false, t.countRelations[kk], st.prevalenceCount, st.maxTuples[kk],
              distinct);
  }
  t.log.line("-->>Finished sort of patterns");
  st.distinctPatterns[kk] = distinct;
  t.log.print("Number of prevalent patterns = %d\n",
              static_cast<long long>(t.countRelations[kk].card()));
  t.log.print("Total number of distinct patterns = %d\n", static_cast<long long>(distinct));
  t.log.flush();
  return {};
}

}  // namespace itemtally
