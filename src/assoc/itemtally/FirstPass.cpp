// The first pass: transaction input, item counts, the size-1 relation and the filtered first
// relation.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <span>

#include "assoc/formats/TransactionFile.h"
#include "assoc/itemtally/Tally.h"

namespace itemtally {

namespace {

using u128 = unsigned __int128;

// Exclusive bound: 99999998 is the largest id accepted. The check runs after mapping, so ancestor
// ids fall under it as well.
constexpr std::uint32_t kMaxItemId = 99999999;

/// One CAC checkpoint allowance, kept by the caller: at most reserve/2 pushes per record.
class Allowance {
 public:
  explicit Allowance(ByteCounterCache& cache) : cache_(cache), left_(cache.reserve() / 2) {}
  // `push` does no bounds check, so the pushes between two checkpoints must not exceed the reserve
  // even when they all land in one region. A chunk is at most half the reserve and starts only
  // while `left_` is not negative, which gives that bound. With a reserve of 1000, two chunks of
  // 500 take `left_` from 500 to 0 to -500, and the checkpoint comes after exactly 1000 pushes.
  void pushAll(std::span<const std::uint32_t> ids) {
    const auto chunk = static_cast<std::size_t>(std::max<std::int64_t>(1, cache_.reserve() / 2));
    for (std::size_t at = 0; at < ids.size(); at += chunk) {
      const std::size_t end = std::min(ids.size(), at + chunk);
      for (std::size_t i = at; i < end; ++i) cache_.push(ids[i]);
      left_ -= static_cast<std::int64_t>(end - at);
      if (left_ < 0) {
        cache_.checkpoint();
        left_ = cache_.reserve() / 2;
      }
    }
  }

 private:
  ByteCounterCache& cache_;
  std::int64_t left_;
};

}  // namespace

// Gives the smallest transaction count that reaches the percentage, never below 1. "1.5" becomes
// mantissa 15 and exponent -1, then -3 once the percentage is taken into account. For 200
// transactions that is 3000/1000 = 3, and for 201 it is 3015/1000, rounded up to 4.
std::uint64_t prevalenceCount(const std::string& percent, std::uint64_t transactions) {
  // The decimal text as mantissa x 10^exponent, so that the ceiling is exact.
  const char* p = percent.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  u128 mantissa = 0;
  int exponent = 0, digits = 0;
  bool any = false;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, any = true)
    if (digits < 30) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      // Leading zeros keep the mantissa at 0 and are not counted, so "0.0001" uses up just one of
      // the 30 digits.
      if (mantissa) ++digits;
    } else {
      // An integer digit past the thirtieth loses its value but still scales the number by ten.
      // Fraction digits past that point are simply dropped.
      ++exponent;
    }
  if (*p == '.')
    for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p, any = true)
      if (digits < 30) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        if (mantissa) ++digits;
        --exponent;
      }
  if (any && (*p == 'e' || *p == 'E')) exponent += std::atoi(p + 1);
  // Text without digits, a negative number and zero all give the lowest threshold, 1.
  if (!any || negative || mantissa == 0) return 1;
  exponent -= 2;  // a percentage
  u128 num = mantissa * transactions, den = 1;
  for (; exponent > 0; --exponent) {
    // Checked before the multiplication, because a wrapped product would look like a small
    // threshold. The result saturates instead, so that no item can reach it.
    if (num > (~u128{0}) / 10) return ~std::uint64_t{0};
    num *= 10;
  }
  for (; exponent < 0; ++exponent) {
    // Keeps `den` from overflowing on a very small exponent and settles for the minimum threshold.
    if (den > u128{1} << 100) return 1;
    den *= 10;
  }
  u128 c = (num + den - 1) / den;
  if (c > ~std::uint64_t{0}) return ~std::uint64_t{0};
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(c));
}

namespace {

/// Reads the transaction file into the first relation, counting items when "-uniq" reserved
/// counters. Returns the counters (empty without "-uniq").
base::Result<std::vector<std::uint32_t>> readInput(Tally& t, int fd, const std::string& name) {
  Stats& st = t.stats;
  const Settings& set = t.settings;
  assoc::TxReader reader(fd, name);
  if (auto s = reader.readHeader(); !s) return s.error();
  const std::vector<std::uint32_t>* level = nullptr;
  // Level 0 means the ids are used as they stand in the file, so level 1 is the first entry of
  // `levels`.
  if (set.itemDetail > 0)
    level = &t.hierarchy->levels[static_cast<std::size_t>(set.itemDetail - 1)];
  // Ancestor ids can pass 16 bits whatever the file's width, so mapped items are kept in 32.
  const int width = reader.width() == 2 && !level ? 2 : 4;
  auto writer = RelationWriter::open(*t.temps, width);
  if (!writer) return writer.error();
  const std::uint64_t block = t.transactionBlock();
  std::vector<std::uint32_t> counters;
  std::optional<ByteCounterCache> cache;
  if (set.uniqueItems > 0) {
    // One counter per possible id has to exist before the first push, which is why counting during
    // the read depends on "-uniq" being given.
    counters.assign(set.uniqueItems, 0);
    // The budget is in 32-bit words: 1 KB is 256 of them, and the counters themselves already take
    // one word per id.
    auto c = ByteCounterCache::open(counters.data(), counters.size(),
                                    set.availMem * 256 - static_cast<std::int64_t>(set.uniqueItems),
                                    static_cast<std::int64_t>(block),
                                    static_cast<std::uint64_t>(set.cacMem));
    if (!c) return c.error();
    cache.emplace(std::move(c.value()));
  }
  std::optional<Allowance> allowance;
  if (cache) allowance.emplace(*cache);
  std::vector<std::uint32_t> tx;
  std::uint64_t end = 0;
  for (;;) {
    std::span<const std::uint32_t> items;
    auto more = reader.next(items);
    if (!more) return more.error();
    if (!*more) break;
    ++st.numTransactions;
    tx.assign(items.begin(), items.end());
    if (level) {
      for (std::uint32_t& id : tx) {
        if (id >= level->size())
          return base::fail(fmt::format(
              ">>! Item {} has no record in the hierarchy map ({} records)\n", id, level->size()));
        id = (*level)[id];
      }
    }
    // Mapping can give several items of a transaction the same ancestor, and a transaction must
    // count an item once. Ids mapped to 3, 3 and 1 become 1, 3. The sorting also puts the largest
    // id at the back, where the range checks and `end` pick it up.
    std::sort(tx.begin(), tx.end());
    tx.erase(std::unique(tx.begin(), tx.end()), tx.end());
    const std::uint64_t h = tx.size();
    // Counters are allocated per id, so an id from outside is bounded as "-uniq" is.
    if (tx.back() >= kMaxItemId)
      return base::fail(fmt::format(">>! Item id {} not below {}\n", tx.back(), kMaxItemId));
    if (cache && tx.back() >= set.uniqueItems)
      return base::fail(fmt::format(">>! Item id {} is not below the -uniq count {}\n", tx.back(),
                                    set.uniqueItems));
    st.numTransItems += h;
    // One past the largest id seen, not the number of different ids: a file with only items 2 and
    // 7 gives 8. The later counter arrays are indexed by id and need this range.
    end = std::max<std::uint64_t>(end, std::uint64_t{tx.back()} + 1);
    st.maxTxLen = std::max(st.maxTxLen, h);
    // A transaction of h items holds h(h-1)/2 pairs, so 4 items add 6.
    st.maxPatterns[2] += h * (h - 1) / 2;
    // Writes out the pending block first if this transaction would push it past the limit, so a
    // transaction is not split. One longer than a whole block goes into an empty block by itself.
    if (writer->pending() > 0 && writer->pending() + h > block)
      if (auto s = writer->writeBlock(); !s) return s.error();
    writer->append(tx.data(), static_cast<std::uint32_t>(h));
    if (allowance) allowance->pushAll(tx);
  }
  auto relation = writer->close(t.log, "Trans");
  if (!relation) return relation.error();
  t.first = std::move(relation.value());
  st.maxTuples[0] = end;
  st.maxTuples[1] = st.numTransItems;
  st.maxTxPats[1] = st.maxTxLen + 1;
  st.uniqueItems = end;
  st.distinctPatterns[1] = end;
  t.log.print("Unique items = %d\n", static_cast<long long>(end));
  t.log.flush();
  if (cache) {
    // The counters are exact only after `close`, which also has to run while the array is still in
    // place. Every id was checked against the "-uniq" count, so the resize only cuts off unused
    // counters at the top.
    cache->close();
    counters.resize(end);
  }
  return counters;
}

// Counts items by rereading the stored relation, for runs where the id range was not known until
// the input had ended. The reserve is at least twice the largest block.
base::Result<std::vector<std::uint32_t>> countItems(Tally& t) {
  std::vector<std::uint32_t> counters(t.stats.uniqueItems, 0);
  auto cache = ByteCounterCache::open(
      counters.data(), counters.size(),
      t.settings.availMem * 256 - static_cast<std::int64_t>(counters.size()),
      std::max<std::int64_t>(t.settings.blockMem * 256,
                             static_cast<std::int64_t>(t.first.largestBlock) * 2),
      static_cast<std::uint64_t>(t.settings.cacMem));
  if (!cache) return cache.error();
  Allowance allowance(*cache);
  RelationReader reader(t.first);
  for (;;) {
    auto more = reader.nextBlock();
    if (!more) return more.error();
    if (!*more) break;
    allowance.pushAll(reader.entries());
  }
  cache->close();
  return counters;
}

// Rewrites the first relation with items renumbered through the item map, leaving out those whose
// entry is negative. The order within a transaction stays as stored.
base::Status filterFirst(Tally& t) {
  Stats& st = t.stats;
  const CountRelation& items = t.countRelations[1];
  const std::vector<std::int32_t>& map = items.itemMap();
  // The width follows the number of prevalent items, so a relation read with 4-byte ids can shrink
  // to 2 bytes here.
  auto writer = RelationWriter::open(*t.temps, items.card() <= 65536 ? 2 : 4);
  if (!writer) return writer.error();
  const std::uint64_t block = t.transactionBlock();
  RelationReader reader(t.first);
  std::vector<std::uint32_t> kept;
  std::uint64_t transactions = 0, keptItems = 0, longest = 0;
  st.maxTuples[2] = 0;
  for (;;) {
    auto more = reader.nextBlock();
    if (!more) return more.error();
    if (!*more) break;
    const std::uint32_t* e = reader.entries().data();
    for (std::uint32_t len : reader.lengths()) {
      kept.clear();
      for (std::uint32_t i = 0; i < len; ++i)
        if (map[e[i]] >= 0) kept.push_back(static_cast<std::uint32_t>(map[e[i]]));
      e += len;
      const std::uint64_t h = kept.size();
      // A transaction left with fewer than two items holds no pair, so dropping it loses nothing
      // for the later counting.
      if (h < 2) continue;
      if (writer->pending() > 0 && writer->pending() + h > block)
        if (auto s = writer->writeBlock(); !s) return s;
      writer->append(kept.data(), static_cast<std::uint32_t>(h));
      st.maxTuples[2] += h * (h - 1) / 2;
      ++transactions;
      keptItems += h;
      longest = std::max(longest, h);
    }
  }
  auto relation = writer->close(t.log, "Trans");
  if (!relation) return relation.error();
  // The old relation has to stay in place up to this point because `reader` takes its blocks from
  // it.
  t.first = std::move(relation.value());
  auto pct = [](std::uint64_t a, std::uint64_t b) { return b ? 100.0 * a / b : 0.0; };
  t.log.print("Number of transactions: (old) %d, (new) %d (%.2f%%)\n",
              static_cast<long long>(st.numTransactions), static_cast<long long>(transactions),
              pct(transactions, st.numTransactions));
  t.log.print("Number of items: (old) %d, (new) %d (%.2f%%)\n",
              static_cast<long long>(st.maxTuples[1]), static_cast<long long>(keptItems),
              pct(keptItems, st.numTransItems));
  t.log.print("Max tx length: (old) %d, (new) %d\n", static_cast<long long>(st.maxTxLen),
              static_cast<long long>(longest));
  t.log.print("Number of distinct items: (old) %d, (new) %d\n",
              static_cast<long long>(st.uniqueItems), static_cast<long long>(st.maxTuples[0]));
  t.log.flush();
  // The totals are replaced only now, since the log lines above print the old values from the same
  // fields.
  st.maxTuples[1] = keptItems;
  st.maxTxLen = longest;
  st.maxTxPats[1] = longest + 1;
  return {};
}

}  // namespace

base::Status firstPass(Tally& t, int fd, const std::string& name) {
  t.log.line("-->>Starting creation of transaction file");
  auto counts = readInput(t, fd, name);
  if (!counts) return counts.error();
  t.log.line("-->>Finished creation of transaction file");
  // The threshold depends on the total number of transactions, which is known only after the whole
  // input has been read.
  t.stats.prevalenceCount = prevalenceCount(t.settings.prevalenceText, t.stats.numTransactions);
  t.log.print("Prevalence count = %d\n", static_cast<long long>(t.stats.prevalenceCount));
  t.log.flush();
  t.countRelations.clear();
  t.countRelations.resize(2);
  t.countRelations[1] = CountRelation(1);
  if (t.stats.uniqueItems == 0) return {};  // no item at all: the counts file holds the header
  t.log.line("-->>Starting creation of count relation");
  // Without "-uniq" the vector from `readInput` is empty, and a second pass over the relation
  // fills it.
  if (t.settings.uniqueItems == 0) {
    counts = countItems(t);
    if (!counts) return counts.error();
  }
  t.countRelations[1] =
      CountRelation::fromItemCounts(counts->data(), counts->size(), t.stats.prevalenceCount);
  t.log.line("-->>Finished creation of count relation");
  // Changes from the id range to the number of prevalent items. It must be set before
  // `filterFirst`, which logs it as the new item count.
  t.stats.maxTuples[0] = t.countRelations[1].card();
  t.log.print("Number of prevalent items = %d\n", static_cast<long long>(t.stats.maxTuples[0]));
  t.log.flush();
  t.log.line("-->>Starting filtering transactions");
  if (auto s = filterFirst(t); !s) return s;
  t.log.line("-->>Finished filtering transactions");
  return {};
}

}  // namespace itemtally
