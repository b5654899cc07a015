#pragma once
// The prevalent patterns of one size k with their counts. A k-pattern is the pair (number of its
// (k-1)-item prefix pattern, last item); for k = 2 the prefix number is the first item's compact
// number. The size-1 relation also maps item ids to compact numbers (ascending with the ids).
// After `sortHash` the patterns are in lexicographic order of their item lists and can be found
// by pair, through a lookup table guarded by a bit vector over the next pass's hash.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assoc/itemtally/Hashing.h"
#include "base/Files.h"

namespace itemtally {

class CountRelation {
 public:
  CountRelation() = default;
  explicit CountRelation(int k) : k_(k) {}
  CountRelation(CountRelation&&) noexcept = default;
  CountRelation& operator=(CountRelation&&) noexcept = default;

  /// The size-1 relation from per-id counts: ids counted at least `threshold` times.
  [[nodiscard]] static CountRelation fromItemCounts(const std::uint32_t* counts, std::uint64_t n,
                                                    std::uint64_t threshold);

  void insert(std::uint32_t prefix, std::uint32_t last, std::uint32_t count);
  /// Sorts by (prefix, last) and builds the item lists from `below` (the size k-1 relation).
  void sort(const CountRelation& below);
  /// `sort`, then the lookup table and the bit vector for a pass over ranges a and b, whose
  /// size is bounded by the memory settings (kilobytes).
  [[nodiscard]] base::Status sortHash(const CountRelation& below, std::uint64_t a, std::uint64_t b,
                                      std::int64_t availMem, std::int64_t blockMem);

  [[nodiscard]] int size() const { return k_; }
  [[nodiscard]] std::uint64_t card() const { return counts_.size(); }
  [[nodiscard]] std::uint32_t count(std::uint64_t i) const { return counts_[i]; }
  [[nodiscard]] const std::uint32_t* items(std::uint64_t i) const {
    return items_.data() + i * static_cast<std::uint64_t>(k_);
  }
  [[nodiscard]] std::uint32_t lastItem(std::uint64_t i) const {
    return items_[i * static_cast<std::uint64_t>(k_) + static_cast<std::uint64_t>(k_) - 1];
  }

  /// Size 1: the compact number of an id, or -1.
  [[nodiscard]] const std::vector<std::int32_t>& itemMap() const { return itemMap_; }
  /// After `sortHash`: the pattern number of (prefix, last), or -1 when it is not prevalent.
  [[nodiscard]] std::int64_t find(std::uint32_t prefix, std::uint32_t last) const {
    if (!testBit(modulus_.h1(prefix, last))) return -1;
    return static_cast<std::int64_t>(lookup_.lookup(prefix, last)) - 1;
  }
  [[nodiscard]] bool testBit(std::uint32_t b) const { return (bits_[b >> 5] >> (b & 31)) & 1u; }
  [[nodiscard]] const HashModulus& modulus() const { return modulus_; }
  void dropIndex() {
    lookup_ = PairTable();
    bits_ = {};
  }

  /// Writes this relation's sections of the counts file at aggregation `level`.
  void output(base::FileWriter& out, int level) const;

 private:
  int k_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> patterns_;
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint32_t> items_;
  std::vector<std::int32_t> itemMap_;
  std::uint64_t enlargements_ = 0;
  PairTable lookup_;
  HashModulus modulus_;
  std::vector<std::uint32_t> bits_;
};

}  // namespace itemtally
