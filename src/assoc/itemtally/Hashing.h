#pragma once
// Hashing pairs of numbers (two items, or a pattern number and an item). `HashModulus` holds the
// parameters of the pair hash h1 for a power-of-two size and the value ranges of the two
// components; it addresses the bucket counters and bit vectors of the hash filters. `PairTable`
// is the open-addressing table of 12-byte slots (first, second, count) in zero-filled anonymous
// memory that counts pairs.
//
// The table addresses its slots with a multiplicative hash of the whole pair rather than h1:
// h1 keeps only the low bits of each component in place, so the candidates of one pattern fill
// runs of neighbouring slots and probes grow long. Five linear probes, then odd steps.
//
// A table holds at most `maxEntries` keys; once they are used up, `increment` refuses new keys
// for the rest of the round but still counts the keys it holds, so a pair is either counted
// completely in a round or not at all.
//
// Beside the slots the table keeps a sketch of the keys it holds: one 64-bit word per eight
// keys or so, with three bits set in one word for every key, small enough to stay in the
// processor's own cache. Once the table is full most occurrences are of keys it does not
// hold, and the sketch turns nearly all of them away without touching a slot. A bit per slot
// marks the slots taken, so that emptying the table visits only those.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "assoc/itemtally/Storage.h"
#include "base/Result.h"

namespace itemtally {

/// The smallest power of two that is at least `n` and at least 4.
[[nodiscard]] std::uint64_t powerOfTwoAtLeast(std::uint64_t n);

struct HashModulus {
  std::uint32_t s = 0, mask = 0;
  std::uint32_t hA = 0, hB = 0, lA = 0, lB = 0, uA = 0, uB = 0;

  /// Parameters for `size` (a power of two) and component ranges a and b.
  [[nodiscard]] static HashModulus make(std::uint64_t size, std::uint64_t a, std::uint64_t b);
  [[nodiscard]] std::uint32_t h1(std::uint32_t x, std::uint32_t y) const {
    return mask & (x ^ (y << lB) ^ ((y >> hB) << uB));
  }
  [[nodiscard]] std::uint32_t h2(std::uint32_t x, std::uint32_t y) const {
    std::uint32_t v = mask & (y ^ (x << lA) ^ ((x >> hA) << uA));
    return (v & 1) ? v : v + 1;
  }
  [[nodiscard]] std::uint64_t size() const { return std::uint64_t{mask} + 1; }
};

/// Asks the memory system for the cache line at `p`. The compiler's own prefetch is dropped by
/// g++ 12 behind an early return, as in `PairTable::prefetch`; the instruction itself stays.
inline void fetchLine(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 0);
#endif
}

class PairTable {
 public:
  /// A table for at most `maxEntries` keys at `loadFactor`: the smallest power of two of slots,
  /// at least 4, that holds maxEntries / loadFactor.
  [[nodiscard]] static base::Result<PairTable> make(std::uint64_t maxEntries, float loadFactor);
  PairTable() = default;
  PairTable(PairTable&&) noexcept = default;
  PairTable& operator=(PairTable&&) noexcept = default;

  /// Counts one occurrence. Returns false, leaving the table as it was, when the pair is new
  /// and no entry is allowed any more. A table with no slot left is an error.
  [[nodiscard]] base::Result<bool> increment(std::uint32_t x, std::uint32_t y) {
    const Count c = add(x, y);
    if (c == Count::noSlot) return noSlot(x, y);
    return c == Count::counted;
  }
  /// `increment` for the counting loops, without building a result: `noSlot` stands for the
  /// error, which `noSlot(x, y)` then gives.
  enum class Count : std::uint8_t { counted, refused, noSlot };
  [[nodiscard]] Count add(std::uint32_t x, std::uint32_t y) {
    if (allowed_ == 0 && !mayHold(sketchKey(x, y))) return Count::refused;
    Slot* s = probe(x, y);
    if (!s) return Count::noSlot;
    if (s->count != 0) {
      ++s->count;
      return Count::counted;
    }
    if (allowed_ == 0) return Count::refused;
    --allowed_;
    *s = Slot{x, y, 1};
    remember(x, y, static_cast<std::uint64_t>(s - slots_.as<Slot>()));
    return Count::counted;
  }
  [[nodiscard]] base::Error noSlot(std::uint32_t x, std::uint32_t y) const {
    return exhausted("hashTable::p_increment(): ", x, y);
  }
  /// Counts one occurrence of a pair the table holds; false when it does not hold it.
  [[nodiscard]] base::Result<bool> countHeld(std::uint32_t x, std::uint32_t y);
  /// Whether a new key would be refused.
  [[nodiscard]] bool full() const { return allowed_ == 0; }

  /// Asks the memory system for the pair's first slot ahead of an operation on it, unless the
  /// table is full and cannot hold the pair.
  void prefetch(std::uint32_t x, std::uint32_t y) const {
    if (allowed_ == 0 && !mayHold(sketchKey(x, y))) return;
    prefetchSlot(x, y);
  }
  void prefetchSlot(std::uint32_t x, std::uint32_t y) const {
    fetchLine(slots_.as<Slot>() + home(mix(x, y)));
  }

  /// The pair's place in the sketch; with it `mayHold` is false when the table certainly does
  /// not hold the pair.
  [[nodiscard]] static std::uint64_t sketchKey(std::uint32_t x, std::uint32_t y) {
    const std::uint64_t key = mix(x, y);
    return ((key << 32) | (key >> 32)) * 0xD6E8FEB86659FD93ull;
  }
  [[nodiscard]] bool mayHold(std::uint64_t sketchKey) const {
    const std::uint64_t b = sketchBits(sketchKey);
    return (sketch_[sketchWord(sketchKey)] & b) == b;
  }
  void prefetchSketch(std::uint64_t sketchKey) const {
    fetchLine(sketch_.data() + sketchWord(sketchKey));
  }

  /// Calls f(first, second, count) for every stored key in slot order and empties the table.
  /// Only the slots marked taken are visited.
  template <class F>
  void drain(F&& f) {
    Slot* slots = slots_.as<Slot>();
    for (std::size_t w = 0; w < taken_.size(); ++w) {
      for (std::uint64_t m = taken_[w]; m != 0; m &= m - 1) {
        Slot& s = slots[w * 64 + static_cast<std::size_t>(std::countr_zero(m))];
        f(s.x, s.y, s.count);
        s = Slot{};
      }
      taken_[w] = 0;
    }
    std::fill(sketch_.begin(), sketch_.end(), 0);
  }
  void resetAllowance() { allowed_ = maxEntries_; }
  [[nodiscard]] std::uint64_t held() const { return maxEntries_ - allowed_; }
  [[nodiscard]] std::uint64_t slotCount() const { return n_; }
  [[nodiscard]] std::uint64_t maxEntries() const { return maxEntries_; }

 private:
  [[nodiscard]] static std::uint64_t mix(std::uint32_t x, std::uint32_t y) {
    return (std::uint64_t{x} << 32 | y) * 0x9E3779B97F4A7C15ull;
  }
  [[nodiscard]] std::uint64_t home(std::uint64_t key) const { return key >> shift_; }
  /// A sketch key's word (its high bits) and its three bits in the word (from lower bits).
  [[nodiscard]] std::uint64_t sketchWord(std::uint64_t f) const { return f >> sketchShift_; }
  [[nodiscard]] static std::uint64_t sketchBits(std::uint64_t f) {
    return (std::uint64_t{1} << ((f >> 20) & 63)) | (std::uint64_t{1} << ((f >> 26) & 63)) |
           (std::uint64_t{1} << ((f >> 32) & 63));
  }
  /// Notes a new key in the sketch and its slot among the taken ones.
  void remember(std::uint32_t x, std::uint32_t y, std::uint64_t slot) {
    const std::uint64_t f = sketchKey(x, y);
    sketch_[sketchWord(f)] |= sketchBits(f);
    taken_[slot >> 6] |= std::uint64_t{1} << (slot & 63);
  }
  struct Slot {
    std::uint32_t x = 0, y = 0, count = 0;
  };
  /// The slot of the pair or the empty slot where it belongs; null when every probe is taken.
  [[nodiscard]] Slot* probe(std::uint32_t x, std::uint32_t y) const;
  [[nodiscard]] base::Error exhausted(const char* prefix, std::uint32_t x, std::uint32_t y) const;
  [[nodiscard]] std::uint64_t step(std::uint64_t key) const { return ((key >> 16) & (n_ - 1)) | 1; }

  Mapped slots_;
  std::vector<std::uint64_t> sketch_;
  std::uint32_t sketchShift_ = 63;
  std::vector<std::uint64_t> taken_;  // one bit per slot
  std::uint64_t n_ = 0;
  std::uint32_t shift_ = 62;
  float load_ = 0.5f;
  std::uint64_t maxEntries_ = 0, allowed_ = 0;
};

/// The byte-counter cache: increments of a large array of 32-bit counters are sorted into
/// per-region buffers and applied region by region to 8-bit counters whose wraps carry into the
/// 32-bit ones, so each batch of updates stays within one cache-sized region.
class ByteCounterCache {
 public:
  /// Over `counters` (n, borrowed, zero at the start); `budgetWords` of memory, `reserve` the
  /// free entries every region keeps after a checkpoint; `regionKb` is the region setting.
  [[nodiscard]] static base::Result<ByteCounterCache> open(std::uint32_t* counters, std::uint64_t n,
                                                           std::int64_t budgetWords,
                                                           std::int64_t reserve,
                                                           std::uint64_t regionKb);
  ByteCounterCache(ByteCounterCache&&) noexcept = default;

  void push(std::uint32_t i) { *regions_[i >> shift_].at++ = i; }
  /// Applies the regions that have fewer than `reserve` free entries.
  void checkpoint();
  /// Applies everything; the 32-bit counters then hold the exact counts.
  void close();
  [[nodiscard]] std::int64_t reserve() const { return reserve_; }

 private:
  ByteCounterCache() = default;
  struct Region {
    std::uint32_t* start;
    std::uint32_t* end;
    std::uint32_t* at;
  };
  void apply(Region& r);

  std::uint32_t* counters_ = nullptr;
  std::uint64_t n_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::vector<Region> regions_;
  std::uint32_t shift_ = 1;
  std::int64_t reserve_ = 0;
  Mapped buffers_;
};

}  // namespace itemtally
