#pragma once
// The prevalent patterns of one size k with their counts. A k-pattern is the pair (number of its
// (k-1)-item prefix pattern, last item); for k = 2 the prefix number is the first item's compact
// number. The size-1 relation also maps item ids to compact numbers (ascending with the ids).
// After `index` the patterns are in lexicographic order of their item lists, and those of one
// prefix are found side by side in the order of their last items.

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
  /// `sort`, then where the patterns of every prefix begin; the prefixes are the patterns of
  /// `below` (for k = 2 its items).
  [[nodiscard]] base::Status index(const CountRelation& below);

  [[nodiscard]] int size() const { return k_; }
  [[nodiscard]] std::uint64_t card() const { return counts_.size(); }
  [[nodiscard]] std::uint32_t count(std::uint64_t i) const { return counts_[i]; }
  [[nodiscard]] const std::uint32_t* items(std::uint64_t i) const {
    return items_.data() + i * static_cast<std::uint64_t>(k_);
  }
  [[nodiscard]] std::uint32_t lastItem(std::uint64_t i) const { return last_[i]; }
  /// The last items of all patterns side by side, for searches.
  [[nodiscard]] const std::uint32_t* lastItems() const { return last_.data(); }

  /// Size 1: the compact number of an id, or -1.
  [[nodiscard]] const std::vector<std::int32_t>& itemMap() const { return itemMap_; }
  /// After `index`: the patterns [first, second) with the prefix `prefix`, whose last items
  /// ascend.
  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> withPrefix(std::uint32_t prefix) const {
    return {byPrefix_[prefix], byPrefix_[prefix + 1]};
  }
  void dropIndex() { byPrefix_ = {}; }

  /// Writes this relation's sections of the counts file at aggregation `level`.
  void output(base::FileWriter& out, int level) const;

 private:
  int k_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> patterns_;
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint32_t> items_;
  std::vector<std::uint32_t> last_;
  std::vector<std::int32_t> itemMap_;
  std::uint64_t enlargements_ = 0;
  std::vector<std::uint32_t> byPrefix_;
};

}  // namespace itemtally
