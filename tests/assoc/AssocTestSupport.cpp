// Shared association-rule test code: see AssocTestSupport.h.

#include "AssocTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "assoc/formats/CountsFile.h"
#include "assoc/formats/TransactionFile.h"
#include "base/BigEndian.h"

namespace assoc_test {

// Each basket becomes its size followed by its ids, big-endian, in 16-bit words for width 2 and
// 32-bit words otherwise. At width 2 the basket {3, 7} gives the words 2, 3, 7, and values above
// 65535 lose their high bits.
std::string transactionFile(const std::vector<Basket>& baskets, int width) {
  base::BeWriter w;
  w.text(assoc::makeTxHeader(width));
  for (const Basket& b : baskets) {
    if (width == 2) {
      w.u16(static_cast<std::uint16_t>(b.size()));
      for (auto id : b) w.u16(static_cast<std::uint16_t>(id));
    } else {
      w.u32(static_cast<std::uint32_t>(b.size()));
      for (auto id : b) w.u32(id);
    }
  }
  return std::string(w.view());
}

SetCounts bruteForce(std::vector<Basket> baskets, std::uint64_t threshold, int maxSize) {
  for (Basket& b : baskets) {
    // Sorted and free of duplicates, a basket yields each subset once and in one order, so it adds
    // at most 1 to a set's count.
    std::sort(b.begin(), b.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
  }
  SetCounts result;
  std::vector<SetCounts> levels(static_cast<std::size_t>(maxSize) + 1);
  for (int k = 1; k <= maxSize; ++k) {
    SetCounts counts;
    std::vector<std::uint32_t> set;
    // Depth-first over the k-subsets of a basket whose every prefix is prevalent.
    std::function<void(const Basket&, std::size_t)> walk = [&](const Basket& b, std::size_t from) {
      if (static_cast<int>(set.size()) == k) {
        ++counts[set];
        return;
      }
      for (std::size_t i = from; i < b.size(); ++i) {
        set.push_back(b[i]);
        const std::size_t depth = set.size();
        // Shorter prefixes are looked up in levels finished in earlier rounds, so `k` must rise
        // one by one.
        if (static_cast<int>(depth) == k || levels[depth].count(set)) walk(b, i + 1);
        set.pop_back();
      }
    };
    for (const Basket& b : baskets) walk(b, 0);
    for (auto& [s, c] : counts)
      if (c >= threshold) levels[static_cast<std::size_t>(k)][s] = c;
    // A larger set occurs in no more baskets than its subsets do, so an empty level ends the
    // search.
    if (levels[static_cast<std::size_t>(k)].empty()) break;
    result.insert(levels[static_cast<std::size_t>(k)].begin(),
                  levels[static_cast<std::size_t>(k)].end());
  }
  return result;
}

SetCounts readCounts(const std::string& text) {
  auto file = assoc::parseCountsFile(text, 11);
  EXPECT_TRUE(file.ok()) << (file ? "" : file.message());
  SetCounts out;
  // EXPECT_TRUE records the failure without leaving the test, so unreadable text yields an empty
  // map.
  if (!file) return out;
  for (const auto& section : file->sections) {
    for (std::size_t p = 0; p < section.card(); ++p) {
      std::vector<std::uint32_t> ids;
      // The items of a section lie in one flat array, `size` to a set: among pairs, set 2 takes
      // places 4 and 5.
      for (int i = 0; i < section.size; ++i)
        ids.push_back(static_cast<std::uint32_t>(file->indexToItem[static_cast<std::size_t>(
            section.items[p * static_cast<std::size_t>(section.size) + static_cast<std::size_t>(i)]
                .index)]));
      out[ids] = static_cast<std::uint64_t>(section.counts[p]);
    }
  }
  return out;
}

std::vector<Basket> randomBaskets(std::mt19937& rng, int n, int items, int length) {
  std::vector<Basket> out;
  std::geometric_distribution<int> len(1.0 / length);
  std::uniform_real_distribution<double> u(0, 1);
  for (int t = 0; t < n; ++t) {
    Basket b;
    // Adding 1 keeps baskets from being empty and brings the mean to `length`: for 4, the
    // distribution averages 3. Ids may repeat within a basket.
    const int m = 1 + len(rng);
    for (int i = 0; i < m; ++i)
      b.push_back(static_cast<std::uint32_t>(items * u(rng) * u(rng)));  // skewed to low ids
    out.push_back(b);
  }
  return out;
}

}  // namespace assoc_test
