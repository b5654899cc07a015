// Rule generation, filtering, sorting and printing: see Rules.h.

#include "assoc/rulemaker/Rules.h"

#include <algorithm>
#include <numeric>

#include "assoc/formats/RulesFile.h"

namespace rulemaker {

// Turns the item sets of a counts file into rules, one set size at a time. `generate` splits each
// set by bit mask, looks both sides up with `find`, tests the confidence, lets `covered` drop
// rules that a shorter one makes needless, and sorts what is left. Rules are stored as positions
// in the counts sections, so `print` goes back there for items and counts, and the CountsFile,
// held by reference, must outlive the maker. With the filter on, sizes must be generated in
// ascending order, since `covered` sees only what is already stored.
RuleMaker::RuleMaker(const assoc::CountsFile& counts, RuleSettings settings)
    : counts_(counts), settings_(std::move(settings)), rules_(kMaxSize + 1) {}

bool RuleMaker::hasSize(int k) const {
  return k < static_cast<int>(counts_.sections.size()) &&
         counts_.sections[static_cast<std::size_t>(k)].card() > 0;
}

// The sets of one size lie end to end, so set 4 of size 3 begins at item 12. The index is not
// checked here.
const assoc::CountsItem* RuleMaker::setItems(int size, std::uint32_t index) const {
  const auto& s = counts_.sections[static_cast<std::size_t>(size)];
  return s.items.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(size);
}

// A binary search, so the sets of a size must be in ascending lexicographic order and `items` must
// be in the same item order as they are.
std::int64_t RuleMaker::find(const Items& items) const {
  const int size = static_cast<int>(items.size());
  if (!hasSize(size)) return -1;
  const auto& s = counts_.sections[static_cast<std::size_t>(size)];
  // Signed, because a search for something below the first set takes `high` to -1, which an
  // unsigned type would wrap.
  std::int64_t low = 0, high = static_cast<std::int64_t>(s.card()) - 1;
  while (low <= high) {
    const std::int64_t mid = (low + high) / 2;
    const assoc::CountsItem* p = setItems(size, static_cast<std::uint32_t>(mid));
    auto c = std::lexicographical_compare_three_way(p, p + size, items.begin(), items.end());
    if (c == 0) return mid;
    if (c < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

namespace {
/// True when list a is a proper subset of list b, both in the same order.
bool isSubset(const assoc::CountsItem* a, int na, const assoc::CountsItem* b, int nb) {
  if (na >= nb) return false;
  // `j` only moves forward, so one walk over b is enough: {2,5} in {1,2,5} matches at 1 and then
  // at 2. Lists in different orders would miss matches.
  int j = 0;
  for (int i = 0; i < na; ++i) {
    while (j < nb && !(b[j] == a[i])) ++j;
    if (j == nb) return false;
    ++j;
  }
  return true;
}

// Cuts toward zero, so 0.5 gives 500000. As integers, confidences can be compared for equality in
// the filter and the sort.
std::uint32_t millionths(float v) { return static_cast<std::uint32_t>(v * 1000000.0f); }
}  // namespace

// Searching kept rules only is enough: a rule dropped earlier was itself covered by a kept one
// with a still smaller LHS and no less confidence, and that one covers this rule too.
bool RuleMaker::covered(int k, int lhsSize, const Items& lhs, std::uint32_t rhsIndex,
                        std::uint32_t confidence) const {
  const int rhsSize = k - lhsSize;
  for (int i = 2; i < k; ++i) {
    const RuleSet& smaller = rules_[static_cast<std::size_t>(i)];
    for (std::size_t r = 0; r < smaller.size(); ++r) {
      // The same RHS set: the same size and the same position among the sets of that size.
      if (smaller.rhsIndex[r] != rhsIndex || i - static_cast<int>(smaller.lhsSize[r]) != rhsSize)
        continue;
      const int n = static_cast<int>(smaller.lhsSize[r]);
      if (!isSubset(setItems(n, smaller.lhsIndex[r]), n, lhs.data(), lhsSize)) continue;
      // A tie counts as covered, so of two equally confident rules the one with the smaller LHS
      // stays.
      if (smaller.confidence[r] >= confidence) return true;
    }
  }
  return false;
}

// The caller must make sure that section k exists, as with `hasSize`. The result refers to the
// maker's own slot for k, and another call for the same k overwrites it.
const RuleSet& RuleMaker::generate(int k) {
  RuleSet& rules = rules_[static_cast<std::size_t>(k)];
  rules = RuleSet{};
  rules.k = k;
  const auto& section = counts_.sections[static_cast<std::size_t>(k)];
  const auto n = static_cast<float>(counts_.transactions);
  Items lhs, rhs;
  // For k = 3 this is 7, and the masks below it, 1 to 6, leave at least one item on each side.
  const std::uint32_t full = (1u << k) - 1;
  for (std::size_t p = 0; p < section.card(); ++p) {
    const assoc::CountsItem* items = setItems(k, static_cast<std::uint32_t>(p));
    const auto c = static_cast<float>(section.counts[p]);
    // With a single RHS item only masks of one bit matter, so doubling visits 10 splits of a
    // 10-item set instead of 1022.
    for (std::uint32_t j = 1; j < full; j = settings_.maxRhs == 1 ? j * 2 : j + 1) {
      lhs.clear();
      rhs.clear();
      // Bit t sends item t to the RHS: k = 3 and j = 5 put items 0 and 2 there and item 1 on the
      // LHS. Both sides keep the set's order, which `find` needs.
      for (int t = 0; t < k; ++t) ((j >> t) & 1u ? rhs : lhs).push_back(items[t]);
      if (static_cast<int>(lhs.size()) > settings_.maxLhs ||
          static_cast<int>(rhs.size()) > settings_.maxRhs)
        continue;
      const std::int64_t li = find(lhs), ri = find(rhs);
      if (li < 0 || ri < 0) continue;  // a subset missing from the file gives no rule
      const auto lhsCount =
          static_cast<float>(counts_.sections[lhs.size()].counts[static_cast<std::size_t>(li)]);
      const auto rhsCount =
          static_cast<float>(counts_.sections[rhs.size()].counts[static_cast<std::size_t>(ri)]);
      const float confidence = c / lhsCount;
      // With 100 transactions, 20 holding the set and 40 the LHS, confidence is 0.5; an RHS found
      // in 60 has a share of 0.6 and the rule goes. Equality passes both tests, and the negated
      // form also refuses a NaN from 0 / 0.
      if (!(confidence >= settings_.confidence && confidence >= rhsCount / n)) continue;
      // Counted before the filter, so `offered` less the final size is the number that the filter
      // dropped.
      ++rules.offered;
      const std::uint32_t conf = millionths(confidence);
      const int ls = static_cast<int>(lhs.size());
      if (settings_.filter && covered(k, ls, lhs, static_cast<std::uint32_t>(ri), conf)) continue;
      rules.itemSet.push_back(static_cast<std::uint32_t>(p));
      rules.lhsSize.push_back(static_cast<std::uint32_t>(ls));
      rules.lhsIndex.push_back(static_cast<std::uint32_t>(li));
      rules.rhsIndex.push_back(static_cast<std::uint32_t>(ri));
      rules.prevalence.push_back(millionths(c / n));
      rules.confidence.push_back(conf);
    }
  }
  sort(rules);
  return rules;
}

void RuleMaker::sort(RuleSet& rules) const {
  const std::size_t n = rules.size();
  // The first key that differs decides. Shell sort is not stable, but with all five keys in the
  // order two rules tie only if both their sides are the same.
  auto less = [&](std::size_t a, std::size_t b) {
    for (SortKey key : settings_.order) {
      switch (key) {
        case SortKey::Nlhs:
          if (rules.lhsSize[a] != rules.lhsSize[b]) return rules.lhsSize[a] < rules.lhsSize[b];
          break;
        case SortKey::Rhs:
          if (rules.rhsIndex[a] != rules.rhsIndex[b]) return rules.rhsIndex[a] < rules.rhsIndex[b];
          break;
        case SortKey::Conf:
          if (rules.confidence[a] != rules.confidence[b])
            return rules.confidence[a] > rules.confidence[b];
          break;
        case SortKey::Prev:
          if (rules.prevalence[a] != rules.prevalence[b])
            return rules.prevalence[a] > rules.prevalence[b];
          break;
        case SortKey::Lhs:
          if (rules.lhsIndex[a] != rules.lhsIndex[b]) return rules.lhsIndex[a] < rules.lhsIndex[b];
          break;
      }
    }
    return false;
  };
  // A Shell sort of the positions with gaps 1, 4, 13, 40, ...
  std::vector<std::size_t> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  std::size_t gap = 1;
  while (gap <= n / 9) gap = 3 * gap + 1;
  // For n = 100 the gaps run 13, 4, 1. The last pass is a plain insertion sort, so the order is
  // complete whatever the wider gaps achieved.
  for (; gap > 0; gap /= 3)
    for (std::size_t i = gap; i < n; ++i) {
      const std::size_t v = perm[i];
      std::size_t j = i;
      for (; j >= gap && less(v, perm[j - gap]); j -= gap) perm[j] = perm[j - gap];
      perm[j] = v;
    }
  // Every column goes through the same `perm`, or the entries at one position would no longer
  // belong to one rule.
  auto apply = [&](std::vector<std::uint32_t>& a) {
    std::vector<std::uint32_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = a[perm[i]];
    a = std::move(out);
  };
  for (auto* a : {&rules.itemSet, &rules.lhsSize, &rules.lhsIndex, &rules.rhsIndex,
                  &rules.prevalence, &rules.confidence})
    apply(*a);
}

void RuleMaker::printList(fmt::memory_buffer& buf, const assoc::CountsItem* items, int n) const {
  auto out = std::back_inserter(buf);
  auto id = [&](const assoc::CountsItem& item) {
    return counts_.indexToItem[static_cast<std::size_t>(item.index)];
  };
  if (settings_.noLevels) {
    for (int i = 0; i < n; ++i)
      fmt::format_to(out, "{}<{}>", i ? settings_.separator : "", id(items[i]));
  } else if (settings_.translate) {
    for (int i = 0; i < n; ++i) {
      std::string digits = std::to_string(id(items[i]));
      // 407 prints as EAH; a minus sign is left alone.
      for (char& d : digits)
        if (d >= '0' && d <= '9') d = static_cast<char>('A' + (d - '0'));
      fmt::format_to(out, "{}<{}>", i ? settings_.separator : "", digits);
    }
  } else {
    buf.push_back('{');
    for (int i = 0; i < n; ++i)
      fmt::format_to(out, "{}{} {}", i ? " " : "", items[i].level, id(items[i]));
    buf.push_back('}');
  }
}

void RuleMaker::print(const RuleSet& rules, base::FileWriter& out) const {
  const int k = rules.k;
  const auto& section = counts_.sections[static_cast<std::size_t>(k)];
  const double n = static_cast<double>(counts_.transactions);
  fmt::memory_buffer buf;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const int ls = static_cast<int>(rules.lhsSize[r]);
    if (ls < 1) continue;
    const int rs = k - ls;
    // Worked out again from the counts in double, so the printed figures do not carry the cut of
    // the stored millionths.
    const double c = static_cast<double>(section.counts[rules.itemSet[r]]);
    const double cl = static_cast<double>(
        counts_.sections[static_cast<std::size_t>(ls)].counts[rules.lhsIndex[r]]);
    const double cr = static_cast<double>(
        counts_.sections[static_cast<std::size_t>(rs)].counts[rules.rhsIndex[r]]);
    // With 200 transactions, c = 30, cl = 40 and cr = 100, the line starts from 15, 75 and 50
    // percent.
    const std::string start = assoc::ruleLineStart(ls, rs, 100 * c / n, 100 * c / cl, 100 * cr / n);
    buf.append(start.data(), start.data() + start.size());
    printList(buf, setItems(ls, rules.lhsIndex[r]), ls);
    buf.push_back('\t');
    printList(buf, setItems(rs, rules.rhsIndex[r]), rs);
    buf.push_back('\n');
    // Writing out at 64 KiB keeps the buffer small however many rules there are; the write after
    // the loop takes the rest.
    if (buf.size() >= (1 << 16)) {
      out.write(std::string_view(buf.data(), buf.size()));
      buf.clear();
    }
  }
  out.write(std::string_view(buf.data(), buf.size()));
}

}  // namespace rulemaker
