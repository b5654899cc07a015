#pragma once
// Walking the relations record by record: the records of a relation one block at a time, and
// the first relation in step with a tuple relation (whose records name transactions by their
// ordinal in the first relation).

#include <cstdint>
#include <span>
#include <vector>

#include "assoc/itemtally/Storage.h"

namespace itemtally {

/// The first of the `n` ascending numbers from `first` on that is not below `z` (or the end):
/// a binary search whose steps are conditional moves, not branches, since on short
/// transactions and pattern ranges the branches of a search are guesses.
[[nodiscard]] inline const std::uint32_t* firstNotBelow(const std::uint32_t* first, std::size_t n,
                                                        std::uint32_t z) {
  if (n == 0) return first;
  while (n > 1) {
    const std::size_t half = n / 2;
    first = first[half] < z ? first + half : first;
    n -= half;
  }
  return first + (*first < z);
}
/// The first of the `n` ascending numbers from `first` on that is above `y` (or the end).
[[nodiscard]] inline const std::uint32_t* firstAbove(const std::uint32_t* first, std::size_t n,
                                                     std::uint32_t y) {
  return y == ~std::uint32_t{0} ? first + n : firstNotBelow(first, n, y + 1);
}

/// Calls f(record) for every record of `relation`, in order.
template <class F>
[[nodiscard]] base::Status forEachRecord(const Relation& relation, F&& f) {
  RelationReader reader(relation);
  for (;;) {
    auto more = reader.nextBlock();
    if (!more) return more.error();
    if (!*more) return {};
    const std::uint32_t* e = reader.entries().data();
    for (std::uint32_t len : reader.lengths()) {
      if (auto s = f(std::span<const std::uint32_t>(e, len)); !s) return s;
      e += len;
    }
  }
}

/// The first relation in memory: each transaction's items and then `kEnd`; `start` holds where
/// every transaction begins, and then the end. Takes (entries + 2 x records + 1) x 4 bytes.
struct ResidentRelation {
  static constexpr std::uint32_t kEnd = ~std::uint32_t{0};  // no item number is this large
  std::vector<std::uint32_t> items;
  std::vector<std::uint32_t> start;
  [[nodiscard]] std::uint64_t transactions() const { return start.size() - 1; }
  [[nodiscard]] static std::uint64_t bytes(const Relation& first) {
    return (first.entryCount + 2 * first.records + 1) * 4;
  }
  [[nodiscard]] base::Status load(const Relation& first) {
    items.clear();
    start.clear();
    items.reserve(first.entryCount + first.records);
    start.reserve(first.records + 1);
    auto status = forEachRecord(first, [&](std::span<const std::uint32_t> tx) -> base::Status {
      start.push_back(static_cast<std::uint32_t>(items.size()));
      items.insert(items.end(), tx.begin(), tx.end());
      items.push_back(kEnd);
      return {};
    });
    start.push_back(static_cast<std::uint32_t>(items.size()));
    return status;
  }
};

/// The transactions of the first relation, reached by ascending ordinal.
class TransactionCursor {
 public:
  explicit TransactionCursor(const Relation& first) : reader_(first) {}
  /// The transaction with ordinal `t` (at or after the last one asked for).
  [[nodiscard]] base::Result<std::span<const std::uint32_t>> seek(std::uint64_t t) {
    for (;;) {
      if (loaded_ && index_ < reader_.lengths().size()) {
        if (ordinal_ == t)
          return std::span<const std::uint32_t>(reader_.entries().data() + at_,
                                                reader_.lengths()[index_]);
        if (ordinal_ < t) {
          at_ += reader_.lengths()[index_++];
          ++ordinal_;
          continue;
        }
      }
      if (loaded_ && ordinal_ > t) break;
      auto more = reader_.nextBlock();
      if (!more) return more.error();
      if (!*more) break;
      loaded_ = true;
      index_ = 0;
      at_ = 0;
    }
    return base::fail("A tuple record names a transaction that is not there\n");
  }

 private:
  RelationReader reader_;
  bool loaded_ = false;
  std::size_t index_ = 0;
  std::size_t at_ = 0;
  std::uint64_t ordinal_ = 0;
};

}  // namespace itemtally
