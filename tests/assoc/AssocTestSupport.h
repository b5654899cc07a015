#pragma once
// Shared by the association-rule tests: transaction files built in memory, an independent
// brute-force count of prevalent item sets, and a counts file read back as sets of item ids.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace assoc_test {

using Basket = std::vector<std::uint32_t>;
using SetCounts = std::map<std::vector<std::uint32_t>, std::uint64_t>;

/// A transaction file of `baskets` (ids as given, unsorted allowed) in item width 2 or 4.
std::string transactionFile(const std::vector<Basket>& baskets, int width = 4);

/// Every item set of at most `maxSize` items contained in at least `threshold` baskets, with
/// its count; baskets are sorted and deduplicated first.
SetCounts bruteForce(std::vector<Basket> baskets, std::uint64_t threshold, int maxSize);

/// The sets of a counts file, translated to item ids through its map.
SetCounts readCounts(const std::string& text);

/// Random baskets: `n` baskets of about `length` items drawn from `items` ids, skewed so that
/// low ids are common.
std::vector<Basket> randomBaskets(std::mt19937& rng, int n, int items, int length);

}  // namespace assoc_test
