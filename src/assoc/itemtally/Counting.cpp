// Counting the candidates: see Counting.h.

#include "assoc/itemtally/Counting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

constexpr std::uint64_t kNone = ~std::uint64_t{0};

/// One done bit per occurrence of the pattern file.
struct DoneBits {
  std::vector<std::uint64_t> words;
  explicit DoneBits(std::uint64_t n) : words(n / 64 + 1, 0) {}
  [[nodiscard]] bool test(std::uint64_t i) const { return (words[i >> 6] >> (i & 63)) & 1u; }
  void set(std::uint64_t i) { words[i >> 6] |= std::uint64_t{1} << (i & 63); }
  /// The bits of the `count` (1 to 64) occurrences from i on, the bit of i lowest. Reads no word
  /// beyond the last of them, which another thread may be writing.
  [[nodiscard]] std::uint64_t from(std::uint64_t i, std::uint64_t count) const {
    const std::uint64_t w = i >> 6, r = i & 63;
    std::uint64_t bits = words[w] >> r;
    if (r != 0 && r + count > 64) bits |= words[w + 1] << (64 - r);
    return count == 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
  }
};

/// The start of a round: counts the occurrences not yet done from `from` on, in order, until
/// the table is full. Returns the position after the last one counted (the end of the file
/// when the table never fills); none is refused before that.
base::Result<std::uint64_t> fillTable(const PatternFile& file, std::size_t capacity,
                                      PairTable& table, DoneBits& done, std::uint64_t from) {
  PatternReader reader(file, capacity);
  reader.seek(from);
  std::uint64_t index = from;
  constexpr std::size_t kStretch = 4096, kAhead = 64;
  std::array<std::uint32_t, kStretch> live;
  for (;;) {
    auto block = reader.nextBlock();
    if (!block) return block.error();
    if (block->empty()) return index;
    // The occurrences still to count, found 64 done bits at a time (late rounds find most of
    // them done), a stretch of the block at a time; their slots are fetched a few ahead.
    const std::size_t n = block->size();
    const std::uint64_t* p = block->data();
    for (std::size_t c = 0; c < n; c += kStretch) {
      const std::size_t cEnd = std::min(n, c + kStretch);
      std::size_t m = 0;
      for (std::size_t g = c; g < cEnd; g += 64) {
        const std::uint64_t span = std::min<std::uint64_t>(64, cEnd - g);
        const std::uint64_t all = span == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1;
        for (std::uint64_t w = ~done.from(index + g, span) & all; w != 0; w &= w - 1)
          live[m++] =
              static_cast<std::uint32_t>(g) + static_cast<std::uint32_t>(std::countr_zero(w));
      }
      auto ahead = [&](std::size_t j) {
        if (j < m)
          table.prefetch(patternFirst(p[live[j]], file.narrow),
                         patternSecond(p[live[j]], file.narrow));
      };
      for (std::size_t j = 0; j < kAhead; ++j) ahead(j);
      for (std::size_t j = 0; j < m; ++j) {
        ahead(j + kAhead);
        const std::size_t b = live[j];
        const std::uint64_t i = index + b;
        const std::uint32_t x = patternFirst(p[b], file.narrow);
        const std::uint32_t y = patternSecond(p[b], file.narrow);
        if (table.add(x, y) == PairTable::Count::noSlot) return table.noSlot(x, y);
        done.set(i);  // the table is not full yet, so it counted the occurrence
        if (table.full()) return i + 1;
      }
    }
    index += n;
  }
}

/// The rest of a round, once the table is full: counts the occurrences in [from, to) that are
/// not done and whose keys the table holds, and returns the first of the others (none: kNone).
/// Only lookups and counts: threads may share the table when each takes its own range, and
/// ranges meet at multiples of 64 so that no two share a word of done bits.
base::Result<std::uint64_t> countInFullTable(const PatternFile& file, std::size_t capacity,
                                             PairTable& table, DoneBits& done, std::uint64_t from,
                                             std::uint64_t to, bool shared) {
  PatternReader reader(file, capacity);
  reader.seek(from, to);
  std::uint64_t refused = kNone;
  // The sketch turns most occurrences away; the others are gathered in batches, and a batch
  // is counted while the slots of the next one are fetched.
  constexpr std::size_t kBatch = 32;
  struct Batch {
    std::array<std::uint64_t, kBatch> index;
    std::array<std::pair<std::uint32_t, std::uint32_t>, kBatch> pair;
    std::size_t size = 0;
  };
  std::array<Batch, 2> batches{};
  Batch* gathering = &batches[0];
  Batch* fetched = &batches[1];
  auto count = [&](Batch& batch) -> base::Status {
    for (std::size_t j = 0; j < batch.size; ++j) {
      auto counted = table.countHeld(batch.pair[j].first, batch.pair[j].second, shared);
      if (!counted) return counted.error();
      if (*counted)
        done.set(batch.index[j]);
      else
        refused = std::min(refused, batch.index[j]);
    }
    batch.size = 0;
    return {};
  };
  std::vector<std::uint64_t> wanted(capacity / 64 + 1);
  std::uint64_t index = from;
  for (;;) {
    auto block = reader.nextBlock();
    if (!block) return block.error();
    if (block->empty()) break;
    const std::size_t n = block->size();
    const std::uint64_t* p = block->data();
    // First the sketch's answers for the whole block, 64 occurrences to a word of bits, so that
    // its words are read side by side and no branch depends on them; then the occurrences it
    // may hold are gathered.
    for (std::size_t g = 0; g < n; g += 64) {
      const std::size_t end = std::min(n, g + 64);
      // Late rounds find most occurrences done: a group of done ones costs no sketch lookup.
      const std::uint64_t span = end - g;
      const std::uint64_t all = span == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1;
      const std::uint64_t live = ~done.from(index + g, span) & all;
      wanted[g / 64] = 0;
      if (live == 0) continue;
      std::uint64_t may = 0;
      std::array<std::uint64_t, 64> keys;
      for (std::size_t b = g; b < end; ++b) {
        keys[b - g] =
            PairTable::sketchKey(patternFirst(p[b], file.narrow), patternSecond(p[b], file.narrow));
        table.prefetchSketch(keys[b - g]);
      }
      for (std::size_t b = g; b < end; ++b)
        may |= std::uint64_t{table.mayHold(keys[b - g])} << (b - g);
      const std::uint64_t want = live & may, refuse = live & ~may;
      if (refuse != 0)
        refused = std::min<std::uint64_t>(refused, index + g + std::countr_zero(refuse));
      wanted[g / 64] = want;
    }
    for (std::size_t g = 0; g < n; g += 64) {
      for (std::uint64_t m = wanted[g / 64]; m != 0; m &= m - 1) {
        const std::size_t b = g + static_cast<std::size_t>(std::countr_zero(m));
        Batch& batch = *gathering;
        batch.index[batch.size] = index + b;
        batch.pair[batch.size] = {patternFirst(p[b], file.narrow),
                                  patternSecond(p[b], file.narrow)};
        if (++batch.size == kBatch) {
          for (const auto& [px, py] : batch.pair) table.prefetchSlot(px, py);
          if (auto s = count(*fetched); !s) return s.error();
          std::swap(gathering, fetched);
        }
      }
    }
    index += n;
  }
  if (auto s = count(*fetched); !s) return s.error();
  if (auto s = count(*gathering); !s) return s.error();
  return refused;
}

/// countInFullTable over [from, to) on up to `threads` threads, each with its own range and
/// its share of the reading buffer; the first refused occurrence of them all.
base::Result<std::uint64_t> countInFullTable(const PatternFile& file, std::size_t capacity,
                                             PairTable& table, DoneBits& done, std::uint64_t from,
                                             std::uint64_t to, unsigned threads) {
  constexpr std::uint64_t kLeast = 1 << 14;  // occurrences worth a thread of their own
  const auto parts = static_cast<unsigned>(
      std::clamp<std::uint64_t>((to - from) / kLeast, 1, std::max(threads, 1u)));
  if (parts == 1) return countInFullTable(file, capacity, table, done, from, to, false);
  std::vector<std::uint64_t> bounds{from};
  for (unsigned j = 1; j < parts; ++j) {
    const std::uint64_t at = from + (to - from) / parts * j;
    bounds.push_back(std::min(to, (at + 63) / 64 * 64));
  }
  bounds.push_back(to);
  const std::size_t share = std::max<std::size_t>(1024, capacity / parts);
  std::vector<std::optional<base::Result<std::uint64_t>>> results(parts);
  {
    // This thread counts the first part while the others count theirs.
    std::vector<std::jthread> workers;
    auto part = [&](unsigned j) {
      results[j].emplace(
          countInFullTable(file, share, table, done, bounds[j], bounds[j + 1], true));
    };
    for (unsigned j = 1; j < parts; ++j) {
      try {
        workers.emplace_back(part, j);
      } catch (const std::system_error&) {
        part(j);  // no thread to be had: this one counts the part
      }
    }
    part(0);
  }
  std::uint64_t refused = kNone;
  for (auto& r : results) {
    if (!*r) return r->error();
    refused = std::min(refused, r->value());
  }
  return refused;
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
    DoneBits done(file.count);
    const auto capacity = static_cast<std::size_t>(t.patternBlock());
    std::uint64_t start = 0;
    for (int round = 1;; ++round) {
      t.log.print("-->>Starting iteration %d\n", round);
      t.log.flush();
      auto filled = fillTable(file, capacity, table, done, start);
      if (!filled) return filled.error();
      std::uint64_t refused = kNone;
      if (*filled < file.count) {
        auto first = countInFullTable(file, capacity, table, done, *filled, file.count,
                                      t.settings.countThreads);
        if (!first) return first.error();
        refused = *first;
      }
      distinct += table.held();
      moveCounts(table, relation, st.prevalenceCount, st.maxTuples[kk]);
      if (refused == kNone) break;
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
