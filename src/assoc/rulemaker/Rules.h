#pragma once
// Rule generation from the item sets of a counts file: every split of an item set of size k
// into LHS -> RHS within the size limits, kept when it reaches the confidence threshold and
// beats the RHS's own prevalence; with the filter on, a rule is dropped when a stored rule with
// the same RHS set and a smaller LHS that is a subset of its LHS is at least as confident.

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assoc/formats/CountsFile.h"
#include "base/Files.h"

namespace rulemaker {

inline constexpr int kMaxSize = 10;

/// The sort keys: LHS size, RHS index (ascending), confidence, prevalence (descending), LHS
/// index (ascending).
enum class SortKey { Nlhs = 0, Rhs = 1, Conf = 2, Prev = 3, Lhs = 4 };

struct RuleSettings {
  bool filter = true;
  bool noLevels = false;
  bool translate = false;
  std::string separator = "+";
  float confidence = 0.5f;  // a fraction
  int maxLhs = 5;
  int maxRhs = 1;
  std::array<SortKey, 5> order{SortKey::Nlhs, SortKey::Rhs, SortKey::Conf, SortKey::Prev,
                               SortKey::Lhs};
};

/// The rules of one item-set size k.
struct RuleSet {
  int k = 0;
  std::uint64_t offered = 0;
  std::vector<std::uint32_t> itemSet, lhsSize, lhsIndex, rhsIndex, prevalence, confidence;
  [[nodiscard]] std::size_t size() const { return itemSet.size(); }
};

class RuleMaker {
 public:
  RuleMaker(const assoc::CountsFile& counts, RuleSettings settings);
  /// Generates, filters and sorts the rules of size k (after the smaller sizes).
  const RuleSet& generate(int k);
  /// Prints the rules of size k, one line each.
  void print(const RuleSet& rules, base::FileWriter& out) const;
  [[nodiscard]] bool hasSize(int k) const;

 private:
  using Items = std::vector<assoc::CountsItem>;
  /// The position of an item set among those of its size, or -1.
  [[nodiscard]] std::int64_t find(const Items& items) const;
  [[nodiscard]] const assoc::CountsItem* setItems(int size, std::uint32_t index) const;
  [[nodiscard]] bool covered(int k, int lhsSize, const Items& lhs, std::uint32_t rhsIndex,
                             std::uint32_t confidence) const;
  void sort(RuleSet& rules) const;
  void printList(fmt::memory_buffer& buf, const assoc::CountsItem* items, int n) const;

  const assoc::CountsFile& counts_;
  RuleSettings settings_;
  std::vector<RuleSet> rules_;
};

}  // namespace rulemaker
