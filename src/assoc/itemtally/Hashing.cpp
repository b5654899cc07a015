// Pair hashing, the pair table and the byte-counter cache: see Hashing.h.

#include "assoc/itemtally/Hashing.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>

#include "assoc/formats/Cli.h"

namespace itemtally {

// An input of 0 also gives 4, and 5 gives 8. `n` must not exceed 2^63, the largest power of two
// the type can hold.
std::uint64_t powerOfTwoAtLeast(std::uint64_t n) {
  return std::max<std::uint64_t>(4, std::bit_ceil(n));
}

namespace {
std::uint32_t bitsFor(std::uint64_t v) {
  // 1 for v <= 2, 2 for v <= 4, 3 for v <= 8, ...
  if (v <= 2) return 1;
  // The base-2 logarithm rounded up: for v = 5, v - 1 = 4 has three bits.
  return static_cast<std::uint32_t>(std::bit_width(v - 1));
}
}  // namespace

// Splits each component into two halves of hA or hB bits and works out where the hashes place
// them. With size 2^16 and b = 1000, the component has 10 bits, so hB = 5, lB = 11 and uB = 6.
// `h1` then moves the low half of y to bits 11-15 and its high half to bits 6-10, above the low
// bits of x.
HashModulus HashModulus::make(std::uint64_t size, std::uint64_t a, std::uint64_t b) {
  HashModulus m;
  m.s = static_cast<std::uint32_t>(std::countr_zero(size));
  m.mask = static_cast<std::uint32_t>(size - 1);
  m.hA = (bitsFor(a) + 1) / 2;
  m.hB = (bitsFor(b) + 1) / 2;
  m.lA = m.s > m.hA ? m.s - m.hA : 0;
  m.lB = m.s > m.hB ? m.s - m.hB : 0;
  // Only when both components are narrower than the index is there room for the high halves above
  // bit 0. The test also keeps the unsigned subtractions from wrapping; otherwise the offsets stay
  // 0.
  if (2 * std::max(m.hA, m.hB) < m.s) {
    m.uA = m.s - 2 * m.hA;
    m.uB = m.s - 2 * m.hB;
  }
  // Shifts of 32 or more would be undefined; they mean the component lands outside the mask.
  m.lA = std::min<std::uint32_t>(m.lA, 31);
  m.lB = std::min<std::uint32_t>(m.lB, 31);
  return m;
}

base::Result<PairTable> PairTable::make(std::uint64_t maxEntries, float loadFactor) {
  PairTable t;
  auto requested = static_cast<std::uint64_t>(static_cast<float>(maxEntries) / loadFactor);
  // For 1000 entries at load 0.5 this gives 2048 slots and a shift of 53, so the top 11 bits of a
  // key select its home slot.
  t.n_ = powerOfTwoAtLeast(std::max<std::uint64_t>(requested, 3));
  t.shift_ = static_cast<std::uint32_t>(64 - std::countr_zero(t.n_));
  t.load_ = loadFactor;
  t.maxEntries_ = t.allowed_ = maxEntries;
  // At least two words, because a single one would need a shift by 64, which is undefined.
  const std::uint64_t words = std::max<std::uint64_t>(2, std::bit_floor(maxEntries / 8 + 1));
  t.sketch_.assign(words, 0);
  t.sketchShift_ = static_cast<std::uint32_t>(64 - std::countr_zero(words));
  t.taken_.assign(t.n_ / 64 + 1, 0);
  // A count of 0 marks a slot as empty, so zeroed memory is already an empty table.
  auto m = Mapped::zeroed(t.n_ * sizeof(Slot));
  if (!m) return m.error();
  t.slots_ = std::move(m.value());
  return t;
}

// Stopping at the first empty slot is valid because keys are never removed singly; `drain` empties
// the whole table at once.
PairTable::Slot* PairTable::probe(std::uint32_t x, std::uint32_t y) const {
  Slot* slots = slots_.as<Slot>();
  const std::uint64_t mask = n_ - 1;
  const std::uint64_t key = mix(x, y);
  const std::uint64_t i = home(key);
  for (int k = 0; k < 5; ++k) {
    Slot& s = slots[(i + static_cast<std::uint64_t>(k)) & mask];
    if (s.count == 0 || (s.x == x && s.y == y)) return &s;
  }
  // With 4 slots, the five wrapping probes have already seen the entire table.
  if (n_ < 6) return nullptr;
  // The step is odd and the table size a power of two, so these probes do not visit any slot twice
  // among themselves.
  const std::uint64_t d = step(key);
  std::uint64_t j = (i + 5) & mask;
  for (std::uint64_t k = 0; k < n_ - 5; ++k, j = (j + d) & mask) {
    Slot& s = slots[j];
    if (s.count == 0 || (s.x == x && s.y == y)) return &s;
  }
  return nullptr;
}

base::Error PairTable::exhausted(const char* prefix, std::uint32_t x, std::uint32_t y) const {
  return base::fail(fmt::format(
      "{}algorithmic error -- no empty slots found.\nindex1 = {} \nindex2 = {} \nnumSlots = {} "
      "\nmaxEntries = {} \nnumEntries = {} \nload factor = {:.2f} \n",
      prefix, home(mix(x, y)), step(mix(x, y)), n_, maxEntries_, held(), load_));
}

// Unlike `add`, this never claims an empty slot or uses up the allowance.
base::Result<bool> PairTable::countHeld(std::uint32_t x, std::uint32_t y) {
  Slot* s = probe(x, y);
  if (!s) return exhausted("hashTable::p_increment(): ", x, y);
  if (s->count == 0) return false;
  ++s->count;
  return true;
}

// ---- Byte-counter cache

base::Result<ByteCounterCache> ByteCounterCache::open(std::uint32_t* counters, std::uint64_t n,
                                                      std::int64_t budgetWords,
                                                      std::int64_t reserve,
                                                      std::uint64_t regionKb) {
  ByteCounterCache c;
  c.counters_ = counters;
  c.n_ = n;
  c.bytes_.assign(n, 0);
  c.reserve_ = reserve;
  std::int64_t left = budgetWords - static_cast<std::int64_t>(n / 4);
  // A power of two lets `push` find the region with a shift. For n = 1000000 and a setting of 256,
  // a region covers 65536 counters, the shift is 16 and there are 16 regions.
  const std::uint64_t e = std::max<std::uint64_t>(
      2, std::bit_ceil(std::max<std::uint64_t>(1, std::min(regionKb * 256, n))));
  c.shift_ = static_cast<std::uint32_t>(std::countr_zero(e));
  const std::uint64_t regions = std::max<std::uint64_t>(1, (n + e - 1) / e);
  std::int64_t per = 0;
  const auto r = static_cast<std::int64_t>(regions);
  // `left` can be negative when the counters alone use up the budget; the lower limits then decide
  // the buffer size. A buffer no smaller than the reserve is what lets `checkpoint` keep its
  // promise.
  if (reserve > 0)
    per = std::max({left / r, std::int64_t{256}, reserve});
  else
    per = std::max(
        static_cast<std::int64_t>(0.05 * static_cast<double>(left) / static_cast<double>(r)),
        std::int64_t{256});
  auto m = Mapped::zeroed(regions * static_cast<std::uint64_t>(per) * 4);
  if (!m) return m.error();
  c.buffers_ = std::move(m.value());
  std::uint32_t* base = c.buffers_.as<std::uint32_t>();
  c.regions_.resize(regions);
  for (std::uint64_t i = 0; i < regions; ++i) {
    std::uint32_t* start = base + i * static_cast<std::uint64_t>(per);
    c.regions_[i] = {start, start + per, start};
  }
  return c;
}

void ByteCounterCache::apply(Region& r) {
  std::uint8_t* bytes = bytes_.data();
  std::uint32_t* counters = counters_;
  for (const std::uint32_t* p = r.start; p < r.at; ++p) {
    const std::uint32_t i = *p;
    // A byte that wraps from 255 to 0 stands for 256 increments. After 600 increments of one id,
    // the counter holds 512 and the byte 88.
    if (++bytes[i] == 0) counters[i] += 256;
  }
  r.at = r.start;
}

void ByteCounterCache::checkpoint() {
  for (Region& r : regions_)
    if (r.end - r.at < reserve_) apply(r);
}

// Adds the remainders still held in the bytes. No `push` may follow, since the buffers are given
// up while `regions_` keeps its pointers.
void ByteCounterCache::close() {
  for (Region& r : regions_) apply(r);
  for (std::uint64_t i = 0; i < n_; ++i) counters_[i] += bytes_[i];
  bytes_.assign(n_, 0);
  buffers_ = Mapped();
}

}  // namespace itemtally
