// Count relations: see CountRelation.h.

#include "assoc/itemtally/CountRelation.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace itemtally {

// Builds and prints the pattern table of one size, kept as parallel arrays in which position i is
// one pattern. insert only appends a (prefix, last) pair and its count; the item lists and last
// items exist after sort, which expands each pair through the relation one size smaller. A prefix
// is a position in that smaller relation, so its order must be final and its item lists built
// first. The size-1 relation made from raw counts needs no sort, since its ids are visited in
// ascending order.
CountRelation CountRelation::fromItemCounts(const std::uint32_t* counts, std::uint64_t n,
                                            std::uint64_t threshold) {
  CountRelation r(1);
  r.itemMap_.assign(n, -1);
  for (std::uint64_t i = 0; i < n; ++i) {
    if (counts[i] < threshold) continue;
    // The card before the insert is the next free number: counts {5, 1, 7} with threshold 3 give
    // the map {0, -1, 1}.
    const auto compact = static_cast<std::uint32_t>(r.card());
    r.itemMap_[i] = static_cast<std::int32_t>(compact);
    r.insert(0, compact, counts[i]);
  }
  r.items_.resize(r.card());
  std::iota(r.items_.begin(), r.items_.end(), 0u);
  r.last_ = r.items_;
  return r;
}

void CountRelation::insert(std::uint32_t prefix, std::uint32_t last, std::uint32_t count) {
  if (counts_.size() == counts_.capacity()) {
    // Grows by 1024 more at each enlargement: 1024, 2048, 4096, 7168, ...
    ++enlargements_;
    const std::size_t capacity =
        counts_.capacity() == 0 ? 1024 : counts_.capacity() + 1024 * enlargements_;
    counts_.reserve(capacity);
    patterns_.reserve(capacity);
  }
  patterns_.emplace_back(prefix, last);
  counts_.push_back(count);
}

void CountRelation::sort(const CountRelation& below) {
  const std::size_t n = counts_.size();
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  // Sorting positions instead of pairs lets one permutation reorder patterns and counts alike.
  // Equal pairs stay separate entries.
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return patterns_[a] < patterns_[b]; });
  std::vector<std::pair<std::uint32_t, std::uint32_t>> patterns(n);
  std::vector<std::uint32_t> counts(n);
  for (std::size_t i = 0; i < n; ++i) {
    patterns[i] = patterns_[order[i]];
    counts[i] = counts_[order[i]];
  }
  patterns_ = std::move(patterns);
  counts_ = std::move(counts);
  const std::size_t k = static_cast<std::size_t>(k_);
  items_.resize(n * k);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t* prefix = below.items(patterns_[i].first);
    // For k = 3, the pair (4, 9) over a pattern 4 with items {2, 5} becomes {2, 5, 9}.
    std::copy(prefix, prefix + k - 1, items_.begin() + static_cast<std::ptrdiff_t>(i * k));
    items_[i * k + k - 1] = patterns_[i].second;
  }
  last_.resize(n);
  for (std::size_t i = 0; i < n; ++i) last_[i] = patterns_[i].second;
}

base::Status CountRelation::index(const CountRelation& below) {
  sort(below);
  const std::uint64_t prefixes = below.card();
  byPrefix_.assign(prefixes + 1, 0);
  for (const auto& [prefix, last] : patterns_) {
    if (prefix >= prefixes)
      return base::fail(fmt::format("A pattern of size {} has the prefix {}, beyond the {} below\n",
                                    k_, prefix, prefixes));
    // Tallied one slot up so that the running sum yields starts: 2, 0 and 1 patterns give {0, 2,
    // 0, 1}, then {0, 2, 2, 3}, and prefix 1 gets the empty range [2, 2).
    ++byPrefix_[prefix + 1];
  }
  std::partial_sum(byPrefix_.begin(), byPrefix_.end(), byPrefix_.begin());
  return {};
}

void CountRelation::output(base::FileWriter& out, int level) const {
  fmt::memory_buffer buf;
  auto spill = [&] {
    // Checked after whole lines, so the buffer passes 64 KiB by less than one line; the last write
    // takes the remainder.
    if (buf.size() >= (1 << 16)) {
      out.write(std::string_view(buf.data(), buf.size()));
      buf.clear();
    }
  };
  if (k_ == 1) {
    fmt::format_to(std::back_inserter(buf), "# map_card={}\n", card());
    for (std::size_t id = 0; id < itemMap_.size(); ++id) {
      if (itemMap_[id] < 0) continue;
      fmt::format_to(std::back_inserter(buf), "{} {}\n", itemMap_[id], id);
      spill();
    }
  }
  fmt::format_to(std::back_inserter(buf), "# size={} card={}\n", k_, card());
  const std::size_t k = static_cast<std::size_t>(k_);
  for (std::size_t i = 0; i < card(); ++i) {
    for (std::size_t j = 0; j < k; ++j)
      fmt::format_to(std::back_inserter(buf), "{} {} ", level, items_[i * k + j]);
    fmt::format_to(std::back_inserter(buf), "{}\n", counts_[i]);
    spill();
  }
  out.write(std::string_view(buf.data(), buf.size()));
}

}  // namespace itemtally
