// The numbering of group keys ahead of an aggregate: keys are numbered in the order they are
// first met, across blocks, a null being a value of its own; a key new to the numbering comes
// with its first row and the bytes its group is found by; and a text is told by its bytes, not
// by its address, once its block is gone, even when a later block has another text there.

#include <gtest/gtest.h>
#include <malloc.h>

#include <map>
#include <set>

#include "companions/ferrant/GroupKeys.h"
#include "companions/ferrant/Statements.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace {

using ferrant::KeyNumbers;
using ferrant::RowSet;

/// A block of a text column of an interned type of its own, as blocks have, whose values are
/// the given addresses, and an int column.
RowSet block(const std::vector<const char*>& texts, const std::vector<std::int32_t>& ints,
             DvPtr<DvDataType> text = dvMake<DvUniqueStringType>()) {
  RowSet b;
  auto n = static_cast<std::uint32_t>(texts.size());
  DvPtr<DvDataType> number = ferrant::typeOfWord("int");
  for (auto [name, type] : {std::pair{"region", text}, std::pair{"units", number}}) {
    b.columns.push_back(
        {DvName(std::string_view(name)), type, dvMake<DvDataColumnStorage>(type.get(), n + 1), {}});
    b.columns.back().values->setCount(n);
  }
  for (std::uint32_t r = 0; r < n; ++r) {
    DvStringType::setText(b.columns[0].at(r), texts[r]);
    *static_cast<std::int32_t*>(b.columns[1].at(r)) = ints[r];
  }
  b.rows = n;
  return b;
}

// By the text and the number, and by the text alone (whose codes are the numbers).
TEST(GroupKeys, KeysAreNumberedAsFirstMetAndTextsByTheirBytesWhateverTheirAddress) {
  const std::int32_t null = DvIntType::kNull;
  std::string east = "east", west = "west", north = "north", otherEast = "east", unknown = "?";
  struct Step {
    std::vector<const char*> texts;
    std::vector<std::int32_t> ints;
    // By both columns, then by the text alone.
    std::vector<std::uint32_t> ids, freshRows, textIds, textFreshRows;
  };
  std::vector<Step> steps = {
      {{east.data(), west.data(), east.data(), unknown.data(), west.data()},
       {1, 1, 1, 1, 2},
       {0, 1, 0, 2, 3},
       {0, 1, 3, 4},
       {0, 1, 0, 2, 1},
       {0, 1, 3}},
      // Where "east" was, "west" now; "east" at another address; a null number.
      {{nullptr, otherEast.data(), north.data(), otherEast.data()},
       {1, 1, 1, null},
       {1, 0, 4, 5},
       {2, 3},
       {1, 0, 3, 0},
       {2}},
  };
  RowSet header = block({}, {});
  // The number column twice makes codes of more than one word, which number as the pair does.
  KeyNumbers both(header, {0, 1}, {true, false}), text(header, {0}, {true}),
      wide(header, {0, 1, 1}, {true, false, false});
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (s == 1) {
      east.replace(0, 4, "west");
      steps[1].texts[0] = east.data();
    }
    const Step& step = steps[s];
    RowSet b = block(step.texts, step.ints);
    for (KeyNumbers* numbers : {&both, &text, &wide}) {
      std::vector<std::uint32_t> ids;
      std::vector<KeyNumbers::Fresh> fresh;
      std::string bytes;
      numbers->number(b, ids, fresh, bytes);
      const auto& wantIds = numbers == &text ? step.textIds : step.ids;
      const auto& wantRows = numbers == &text ? step.textFreshRows : step.freshRows;
      EXPECT_EQ(ids, wantIds) << "block " << s;
      ASSERT_EQ(fresh.size(), wantRows.size()) << "block " << s;
      for (std::size_t f = 0; f < fresh.size(); ++f) {
        EXPECT_EQ(fresh[f].row, wantRows[f]);
        std::string key;
        numbers->keyOf(b, fresh[f].row, key);
        std::string_view told = std::string_view(bytes).substr(fresh[f].offset, fresh[f].length);
        EXPECT_EQ(told, key);
        EXPECT_EQ(fresh[f].hash, ferrant::GroupIndex::hashOf(key));
      }
    }
  }
}

// Thousands of keys, so the table of keys grows in the middle of a block, by codes of one word
// (a text and a number, a number alone) and of two (a number, a text and the number again):
// each numbering gives every row the number of its key in the order first met, across blocks.
TEST(GroupKeys, ManyKeysAreNumberedAsFirstMetWhileTheTableGrows) {
  std::vector<std::string> words;
  for (int i = 0; i < 700; ++i) words.push_back("w" + std::to_string(i));
  RowSet header = block({}, {});
  KeyNumbers pair(header, {0, 1}, {true, false}), number(header, {1}, {false}),
      wide(header, {1, 0, 1}, {false, true, false});
  std::map<std::pair<std::string, std::int32_t>, std::uint32_t> pairs;
  std::map<std::int32_t, std::uint32_t> numbers;
  for (int b = 0; b < 3; ++b) {
    std::vector<const char*> texts;
    std::vector<std::int32_t> ints;
    for (int r = 0; r < 3000; ++r) {
      int k = (r * 7919 + b * 1301) % 2600;
      texts.push_back(words[static_cast<std::size_t>(k % 700)].c_str());
      ints.push_back(k / 700 + (b == 2 ? r % 5 : 0) - (k % 3 == 0 ? 1000 * k : 0));
    }
    // The numbers first met, and the rows where each is met first.
    std::vector<std::uint32_t> pairIds, pairFresh, numberIds, numberFresh;
    for (std::uint32_t r = 0; r < texts.size(); ++r) {
      auto [p, newPair] = pairs.emplace(std::pair{std::string(texts[r]), ints[r]}, pairs.size());
      pairIds.push_back(p->second);
      if (newPair) pairFresh.push_back(r);
      auto [n, newNumber] = numbers.emplace(ints[r], numbers.size());
      numberIds.push_back(n->second);
      if (newNumber) numberFresh.push_back(r);
    }
    RowSet rows = block(texts, ints);
    for (KeyNumbers* numbering : {&pair, &number, &wide}) {
      std::vector<std::uint32_t> ids, fresh;
      std::vector<KeyNumbers::Fresh> met;
      std::string bytes;
      numbering->number(rows, ids, met, bytes);
      for (const KeyNumbers::Fresh& f : met) fresh.push_back(f.row);
      EXPECT_EQ(ids, numbering == &number ? numberIds : pairIds) << "block " << b;
      EXPECT_EQ(fresh, numbering == &number ? numberFresh : pairFresh) << "block " << b;
    }
  }
  EXPECT_GT(pairs.size(), 2000u);
  EXPECT_GT(numbers.size(), 1000u);
}

// Each worker numbers the keys it meets in a table of its own, so a job of many groups holds
// them once for each worker: past a few thousand, a key takes at most 32 bytes of slots (at
// most a half of them used, at least a quarter) and 16 of codes (a vector at most twice full).
TEST(GroupKeys, ManyKeysTakeAtMostFortyEightBytesEach) {
  auto inUse = [] {
    struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  RowSet header = block({}, {});
  std::vector<const char*> texts(4096, "x");
  std::vector<std::int32_t> ints(texts.size());
  for (std::uint32_t keys : {100'000u, 300'000u}) {
    std::vector<std::uint32_t> ids;
    std::vector<KeyNumbers::Fresh> fresh;
    std::string bytes;
    fresh.reserve(texts.size());
    bytes.reserve(texts.size() * 8);
    const std::size_t before = inUse();
    KeyNumbers numbers(header, {1}, {false});
    for (std::uint32_t first = 0; first < keys; first += 4096) {
      for (std::uint32_t r = 0; r < ints.size(); ++r)
        ints[r] = static_cast<std::int32_t>((first + r) % keys);
      fresh.clear();
      bytes.clear();
      numbers.number(block(texts, ints), ids, fresh, bytes);
    }
    EXPECT_LE(inUse() - before, std::size_t{keys} * 48) << keys << " keys";
  }
}

// Blocks that share a type, as a worker's blocks do by turns: a text of the type's table is
// known by its address from block to block, any other text only within its block.
TEST(GroupKeys, ATextOutsideItsTypesTableIsToldByItsBytesInEachBlock) {
  DvPtr<DvDataType> type = dvMake<DvUniqueStringType>();
  DvQuarkTable& table = static_cast<DvUniqueStringType&>(*type).table();
  const char* north = table.add("north");
  std::string outside = "east";
  RowSet header = block({}, {});
  KeyNumbers text(header, {0}, {true});
  std::vector<std::uint32_t> ids;
  std::vector<KeyNumbers::Fresh> fresh;
  std::string bytes;
  text.number(block({north, outside.data()}, {0, 0}, type), ids, fresh, bytes);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1}));
  outside.replace(0, 4, "west");
  fresh.clear();
  text.number(block({outside.data(), north, outside.data()}, {0, 0, 0}, type), ids, fresh, bytes);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 0, 2}));
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].row, 0u);
}

// A thread's interned text types go from block to block: never to a block while another still
// holds the type, to the next block once none does (with the texts it has), and no more once
// they have grown past the bound.
TEST(TextTypes, ATypeGoesOnOnlyWhenNoBlockHoldsItAndOnlyWhileItIsSmall) {
  RowSet header = block({}, {});
  ferrant::TextTypes texts;
  RowSet a = ferrant::emptyBlock(header, 4, &texts);
  auto table = [](const RowSet& b) -> DvQuarkTable& {
    return static_cast<DvUniqueStringType&>(*b.columns[0].type).table();
  };
  EXPECT_NE(a.columns[0].type.get(), header.columns[0].type.get());
  EXPECT_EQ(a.columns[1].type.get(), header.columns[1].type.get());  // not a text: shared
  const char* east = table(a).add("east");
  RowSet b = ferrant::emptyBlock(header, 4, &texts);
  EXPECT_EQ(table(b).find("east"), nullptr);  // a still holds its type

  a = RowSet();
  RowSet c = ferrant::emptyBlock(header, 4, &texts);
  EXPECT_EQ(table(c).find("east"), east);

  std::string text(1000, 'x');
  for (int i = 0; table(c).spaceLength() <= ferrant::TextTypes::kReusedTextBytes; ++i)
    table(c).add(text + std::to_string(i));
  c = RowSet();
  RowSet d = ferrant::emptyBlock(header, 4, &texts);
  EXPECT_EQ(table(d).find("east"), nullptr);
}

// A worker has several blocks on their way at once: each gets a type of its own, and once they
// are gone the blocks after them get those types again, not fresh ones.
TEST(TextTypes, AsManyTypesAsBlocksOnTheirWayAreKept) {
  RowSet header = block({}, {});
  ferrant::TextTypes texts;
  auto table = [](const RowSet& b) -> DvQuarkTable& {
    return static_cast<DvUniqueStringType&>(*b.columns[0].type).table();
  };
  const std::size_t count = 4;  // about as many as the parallel stages let a worker have
  std::vector<RowSet> held;
  for (std::size_t i = 0; i < count; ++i) {
    held.push_back(ferrant::emptyBlock(header, 4, &texts));
    table(held.back()).add("block " + std::to_string(i));
  }
  held.clear();
  std::set<std::string> found;
  for (std::size_t i = 0; i < count; ++i) {
    held.push_back(ferrant::emptyBlock(header, 4, &texts));
    for (std::size_t j = 0; j < count; ++j)
      if (std::string text = "block " + std::to_string(j); table(held.back()).find(text))
        found.insert(text);
  }
  EXPECT_EQ(found.size(), count);
}

}  // namespace
