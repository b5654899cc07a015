// Counting the candidates: see Counting.h.

#include "assoc/itemtally/Counting.h"

#include <algorithm>
#include <array>
#include <atomic>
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

/// One done bit per occurrence of a stretch of the pattern file, from `base` on.
class DoneBits {
 public:
  DoneBits(std::uint64_t base, std::uint64_t n) : base_(base), words_(n / 64 + 1, 0) {}
  void set(std::uint64_t i) {
    i -= base_;
    words_[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
  /// The bits of the `count` (1 to 64) occurrences from i on, the bit of i lowest.
  [[nodiscard]] std::uint64_t from(std::uint64_t i, std::uint64_t count) const {
    i -= base_;
    const std::uint64_t w = i >> 6, r = i & 63;
    std::uint64_t bits = words_[w] >> r;
    if (r != 0 && r + count > 64) bits |= words_[w + 1] << (64 - r);
    return count == 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
  }

 private:
  std::uint64_t base_;
  std::vector<std::uint64_t> words_;
};

/// The start of a round: counts the occurrences of [from, to) not yet done, in order, until the
/// table is full. Returns the position after the last one counted (`to` when the table never
/// fills); none is refused before that.
base::Result<std::uint64_t> fillTable(const PatternFile& file, std::size_t capacity,
                                      PairTable& table, DoneBits& done, std::uint64_t from,
                                      std::uint64_t to) {
  PatternReader reader(file, capacity);
  reader.seek(from, to);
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
base::Result<std::uint64_t> countInFullTable(const PatternFile& file, std::size_t capacity,
                                             PairTable& table, DoneBits& done, std::uint64_t from,
                                             std::uint64_t to) {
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
      auto counted = table.countHeld(batch.pair[j].first, batch.pair[j].second);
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

/// Counts the occurrences of [from, to) in rounds through `table`: each round fills the table
/// from the first occurrence not yet done and then counts the keys it holds in the rest of the
/// stretch. Calls keep(x, y, count) for every key once its count is complete; returns the
/// number of distinct keys.
template <class Keep>
base::Result<std::uint64_t> countInRounds(const PatternFile& file, std::size_t capacity,
                                          PairTable& table, std::uint64_t from, std::uint64_t to,
                                          Keep&& keep) {
  DoneBits done(from, to - from);
  std::uint64_t distinct = 0;
  for (std::uint64_t start = from;;) {
    table.resetAllowance();
    auto filled = fillTable(file, capacity, table, done, start, to);
    if (!filled) return filled.error();
    std::uint64_t refused = kNone;
    if (*filled < to) {
      auto first = countInFullTable(file, capacity, table, done, *filled, to);
      if (!first) return first.error();
      refused = *first;
    }
    distinct += table.held();
    table.drain(keep);
    if (refused == kNone) return distinct;
    start = refused;
  }
}

/// The hash that places a packed pair in a part, apart from the table's own so that the keys of
/// one part spread over the whole of a table.
std::uint64_t spread(std::uint64_t packed) { return packed * 0xC2B2AE3D27D4EB4Full; }

/// The pattern file regrouped into parts of at most `perPart` occurrences each, as far as the
/// hash allows: the occurrences are tallied in fine buckets of the hash (one reading of the
/// file) and neighbouring buckets make up a part; a second reading writes every part.
base::Result<Parts> divide(Tally& t, const PatternFile& file, std::size_t capacity,
                           std::uint64_t perPart) {
  const auto fineBits = static_cast<unsigned>(std::clamp<int>(
      std::bit_width(file.count / std::max<std::uint64_t>(1, perPart / 32)), 6, 18));
  const unsigned shift = 64 - fineBits;
  std::vector<std::uint64_t> fine(std::size_t{1} << fineBits, 0);
  {
    PatternReader reader(file, capacity);
    for (;;) {
      auto block = reader.nextBlock();
      if (!block) return block.error();
      if (block->empty()) break;
      for (std::uint64_t p : *block) ++fine[spread(p) >> shift];
    }
  }
  std::vector<std::uint32_t> partOf(fine.size());
  const std::vector<std::uint64_t> bounds =
      groupParts(std::span<const std::uint64_t>(fine), perPart, partOf);
  auto writer = PartWriter::open(*t.temps, file.narrow, bounds, t.settings.availMem * 1024);
  if (!writer) return writer.error();
  PatternReader reader(file, capacity);
  for (;;) {
    auto block = reader.nextBlock();
    if (!block) return block.error();
    if (block->empty()) break;
    for (std::uint64_t p : *block)
      if (auto s = writer->put(partOf[spread(p) >> shift], p); !s) return s.error();
  }
  return writer->close();
}

/// What counting one part found: its prevalent keys with their counts, and its distinct keys.
struct PartCount {
  std::vector<std::array<std::uint32_t, 3>> prevalent;
  std::uint64_t distinct = 0;
};

/// Counts the parts side by side, each in a table of at most kCacheTableKeys keys, as many
/// tables at once as `budgetKeys` holds and there are threads; moves the prevalent counts into
/// countRelations[k] in the order of the parts and returns the number of distinct keys.
base::Result<std::uint64_t> countParts(Tally& t, std::size_t kk, const Parts& parts,
                                       std::uint64_t budgetKeys) {
  Stats& st = t.stats;
  const std::size_t n = parts.bounds.size() - 1;
  // A table need not hold more keys than the largest part has occurrences, and a thread of its
  // own is worth a few parts' occurrences.
  std::uint64_t largest = 1;
  for (std::size_t part = 0; part < n; ++part)
    largest = std::max(largest, parts.bounds[part + 1] - parts.bounds[part]);
  const std::uint64_t perTable = std::min({budgetKeys, kCacheTableKeys, largest});
  constexpr std::uint64_t kLeast = 2 * kCacheTableKeys;
  const auto workers = static_cast<unsigned>(
      std::clamp<std::uint64_t>(std::min({budgetKeys / perTable, n, parts.file.count / kLeast}), 1,
                                std::max(t.settings.countThreads, 1u)));
  const std::size_t share =
      std::max<std::size_t>(1024, static_cast<std::size_t>(t.patternBlock()) / workers);
  std::vector<PartCount> counted(n);
  std::vector<std::optional<base::Error>> failed(workers);
  std::atomic<std::size_t> next{0};
  auto work = [&](unsigned w) {
    auto made = PairTable::make(perTable, 0.5f);
    if (!made) {
      failed[w] = made.error();
      return;
    }
    PairTable own = std::move(made.value());
    for (std::size_t part; (part = next.fetch_add(1)) < n;) {
      PartCount& c = counted[part];
      auto d = countInRounds(parts.file, share, own, parts.bounds[part], parts.bounds[part + 1],
                             [&](std::uint32_t x, std::uint32_t y, std::uint32_t count) {
                               if (count >= st.prevalenceCount)
                                 c.prevalent.push_back({x, y, count});
                             });
      if (!d) {
        failed[w] = d.error();
        next = n;
        return;
      }
      c.distinct = *d;
    }
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned w = 1; w < workers; ++w) {
      try {
        threads.emplace_back(work, w);
      } catch (const std::system_error&) {
        break;  // no thread to be had: the others count its parts
      }
    }
    work(0);
  }
  for (auto& f : failed)
    if (f) return *f;
  std::uint64_t distinct = 0;
  for (const PartCount& c : counted) {
    distinct += c.distinct;
    for (const auto& [x, y, count] : c.prevalent) {
      t.countRelations[kk].insert(x, y, count);
      st.maxTuples[kk] += count;
    }
  }
  return distinct;
}

}  // namespace

base::Result<PartWriter> PartWriter::open(TempFiles& temps, bool narrow,
                                          std::vector<std::uint64_t> bounds,
                                          std::uint64_t bufferBytes) {
  PartWriter w;
  auto fd = temps.open();
  if (!fd) return fd.error();
  const std::size_t n = bounds.size() - 1;
  w.parts_.file = PatternFile{std::move(fd.value()), narrow, bounds.back()};
  w.written_.assign(bounds.begin(), bounds.end() - 1);
  w.parts_.bounds = std::move(bounds);
  std::uint64_t largest = 1;
  for (std::size_t part = 0; part < n; ++part)
    largest = std::max(largest, w.parts_.bounds[part + 1] - w.parts_.bounds[part]);
  w.each_ =
      static_cast<std::size_t>(std::min(largest, std::max<std::uint64_t>(16, bufferBytes / 8 / n)));
  w.buffers_.resize(w.each_ * n);
  w.held_.assign(n, 0);
  if (narrow) w.packed_.resize(w.each_);
  return w;
}

base::Status PartWriter::flush(std::size_t part) {
  const std::uint64_t* from = buffers_.data() + part * each_;
  const std::size_t n = held_[part];
  if (written_[part] + n > parts_.bounds[part + 1])
    return base::fail("A part of the pattern file received more patterns than it was given\n");
  const void* bytes = from;
  const std::size_t width = parts_.file.narrow ? 4 : 8;
  if (parts_.file.narrow) {
    std::transform(from, from + n, packed_.begin(),
                   [](std::uint64_t v) { return static_cast<std::uint32_t>(v); });
    bytes = packed_.data();
  }
  if (auto s = writeAt(parts_.file.fd.get(), bytes, n * width, written_[part] * width); !s)
    return s;
  written_[part] += n;
  held_[part] = 0;
  return {};
}

base::Result<Parts> PartWriter::close() {
  for (std::size_t part = 0; part < held_.size(); ++part) {
    if (auto s = flush(part); !s) return s.error();
    if (written_[part] != parts_.bounds[part + 1])
      return base::fail("A part of the pattern file received fewer patterns than it was given\n");
  }
  return std::move(parts_);
}

// The file is not counted by rounds of the whole file through one table, which read it once per
// tableful of distinct keys; it is divided by a hash of the pairs into parts that each fit a
// small table, and the parts are counted side by side. Every key is counted in one part, so the
// counts are those of the rounds.
base::Status countRemaining(Tally& t, int k, std::uint64_t occurrences, const PatternFile& file,
                            PairTable& table, std::uint64_t budgetKeys) {
  const auto kk = static_cast<std::size_t>(k);
  Stats& st = t.stats;
  st.maxTuples[kk] = 0;
  std::uint64_t distinct = table.held();
  moveCounts(table, t.countRelations[kk], st.prevalenceCount, st.maxTuples[kk]);
  table = PairTable();
  if (file.count > 0) {
    auto parts = divide(t, file, static_cast<std::size_t>(t.patternBlock()),
                        std::min(budgetKeys, kCacheTableKeys));
    if (!parts) return parts.error();
    auto inFile = countParts(t, kk, *parts, budgetKeys);
    if (!inFile) return inFile.error();
    distinct += *inFile;
  }
  logCounts(t, kk, occurrences, distinct, budgetKeys);
  return {};
}

base::Status countInParts(Tally& t, int k, const Parts& parts, std::uint64_t budgetKeys) {
  const auto kk = static_cast<std::size_t>(k);
  t.stats.maxTuples[kk] = 0;
  auto distinct = countParts(t, kk, parts, budgetKeys);
  if (!distinct) return distinct.error();
  logCounts(t, kk, parts.file.count, *distinct, budgetKeys);
  return {};
}

/// The message-file summary of a size counted by tables. The log marks as an iteration every
/// tableful of distinct keys that one table of `budgetKeys` would have counted after the
/// creation pass: that table would have taken the first budgetKeys keys there, and budgetKeys
/// more in every round.
void logCounts(Tally& t, std::size_t kk, std::uint64_t occurrences, std::uint64_t distinct,
               std::uint64_t budgetKeys) {
  Stats& st = t.stats;
  const CountRelation& relation = t.countRelations[kk];
  const std::uint64_t later = distinct - std::min(distinct, budgetKeys);
  for (std::uint64_t round = 1; (round - 1) * budgetKeys < later; ++round)
    t.log.print("-->>Starting iteration %d\n", static_cast<long long>(round));
  st.distinctPatterns[kk] = distinct;
  t.log.print("Total number of patterns = %d\n", static_cast<long long>(occurrences));
  t.log.print("Total number of distinct patterns = %d\n", static_cast<long long>(distinct));
  t.log.print("Number of prevalent patterns = %d", static_cast<long long>(relation.card()));
  if (distinct > 0) t.log.print(" (%.2f%%)", 100.0 * relation.card() / distinct);
  t.log.print("\nOccurrence of prevalent patterns = %d", static_cast<long long>(st.maxTuples[kk]));
  if (occurrences > 0) t.log.print(" (%.2f%%)", 100.0 * st.maxTuples[kk] / occurrences);
  t.log.print("\n");
  t.log.flush();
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
