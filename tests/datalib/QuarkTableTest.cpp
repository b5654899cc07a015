#include <gtest/gtest.h>
#include <malloc.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "datalib/core/DvError.h"
#include "datalib/core/DvName.h"
#include "datalib/core/DvQuarkTable.h"

TEST(QuarkTable, HashMatchesTheFileFormat) {
  EXPECT_EQ(DvQuarkTable::hash("?"), 0x3Fu);
  EXPECT_EQ(DvQuarkTable::hash("abc"), 0x864663u);
  EXPECT_EQ(DvQuarkTable::hash("abcd"), 0x61626364u);
  EXPECT_EQ(DvQuarkTable::hash("abcdefgh"), 0x778405C2u);
  EXPECT_EQ(DvQuarkTable::hash("abcdefghi"), 0x778405ABu);
}

TEST(QuarkTable, LayoutOfANewTable) {
  DvQuarkTable t;
  EXPECT_EQ(t.numEntries(), 1);
  EXPECT_EQ(t.string2quark(t.add("?")), 8u);
  const char* empty = t.add("");
  EXPECT_EQ(t.string2quark(empty), 3u);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(t.numEntries(), 1);
  EXPECT_EQ(t.quark2string(0), nullptr);
  EXPECT_STREQ(t.quark2string(8), "?");
  const char* a = t.add("alpha");
  EXPECT_EQ(t.add(std::string("alpha")), a);
  EXPECT_TRUE(t.isValidString(a));
  std::string outside = "alpha";
  EXPECT_FALSE(t.isValidString(outside.c_str()));
  EXPECT_EQ(t.string2quark(outside.c_str()), 0u);
}

TEST(QuarkTable, GrowsBucketsAndPools) {
  DvQuarkTable t;
  for (int i = 0; i < 4; ++i) t.add("t" + std::to_string(i));
  EXPECT_EQ(t.bucketCount(), 5);
  t.add("t4");  // the sixth entry
  EXPECT_EQ(t.bucketCount(), 13);
  std::vector<const char*> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(t.add("text number " + std::to_string(i)));
  std::string big(100000, 'x');
  const char* b = t.add(big);
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(t.quark2string(t.string2quark(texts[static_cast<std::size_t>(i)])),
              texts[static_cast<std::size_t>(i)]);
    ASSERT_STREQ(texts[static_cast<std::size_t>(i)], ("text number " + std::to_string(i)).c_str());
  }
  EXPECT_EQ(t.quark2string(t.string2quark(b)), b);
  EXPECT_EQ(t.numEntries(), 1 + 5 + 3000 + 1);
}

TEST(QuarkTable, SaveAndLoadKeepQuarkNumbers) {
  for (auto format : {DvQuarkTable::HashChains, DvQuarkTable::RawPools, DvQuarkTable::TextsOnly}) {
    for (bool withHash : {false, true}) {
      DvQuarkTable t;
      std::vector<std::uint32_t> quarks;
      for (int i = 0; i < 300; ++i)
        quarks.push_back(t.string2quark(t.add("v" + std::to_string(i * 7))));
      std::string section;
      std::uint32_t length = t.save(section, format);
      ASSERT_EQ(length, section.size());
      DvQuarkTable loaded;
      std::uint32_t stored = 0;
      ASSERT_EQ(loaded.load({reinterpret_cast<const std::uint8_t*>(section.data()), section.size()},
                            withHash, &stored),
                0);
      EXPECT_EQ(stored, length);
      EXPECT_EQ(loaded.numEntries(), t.numEntries());
      for (int i = 0; i < 300; ++i) {
        std::string text = "v" + std::to_string(i * 7);
        const char* got = loaded.quark2string(quarks[static_cast<std::size_t>(i)]);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got, text);
        EXPECT_TRUE(loaded.isTextQuark(quarks[static_cast<std::size_t>(i)]));
        EXPECT_EQ(loaded.add(text), got);  // an add after loading finds the loaded text
      }
      EXPECT_FALSE(loaded.isTextQuark(quarks[0] + 1));
    }
  }
}

TEST(QuarkTable, LoadRefusesBadSections) {
  DvQuarkTable t;
  t.add("abc");
  std::string section;
  t.save(section, DvQuarkTable::RawPools);
  auto bytes = [&](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };

  DvQuarkTable full;
  full.add("x");
  auto good = bytes(section);
  EXPECT_EQ(full.load(good, true), DV_TOO_MUCH_DATA);

  for (std::size_t cut : {section.size() - 1, std::size_t{10}, std::size_t{0}}) {
    DvQuarkTable fresh;
    auto shortSection = bytes(section.substr(0, cut));
    EXPECT_EQ(fresh.load(shortSection, true), DV_CORRUPT_BINARY) << cut;
  }
  // An entry count that does not match the texts.
  auto wrongCount = good;
  wrongCount[15] = 9;
  DvQuarkTable fresh;
  EXPECT_EQ(fresh.load(wrongCount, false), DV_CORRUPT_BINARY);
  // A text without its terminator at the end of the space.
  auto unterminated = good;
  unterminated.back() = 'z';
  unterminated[unterminated.size() - 2] = 'z';
  unterminated[unterminated.size() - 3] = 'z';
  unterminated[unterminated.size() - 4] = 'z';
  DvQuarkTable fresh2;
  EXPECT_EQ(fresh2.load(unterminated, false), DV_CORRUPT_BINARY);
}

TEST(Names, CompareByHandle) {
  DvName a("column"), b(std::string("column").c_str()), c("other");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.text(), b.text());
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(DvName().isNull());
  EXPECT_EQ(DvName::getUniqueString(nullptr), nullptr);
}

TEST(QuarkTable, LookupsStopAtTheEndOfAStoredText) {
  // A loaded pool ends right after its last text: comparing a longer text in the same chain must
  // not read past it (the sanitizer build sees such a read).
  DvQuarkTable t;
  t.add("ab");
  std::string section;
  t.save(section, DvQuarkTable::RawPools);
  DvQuarkTable loaded;
  ASSERT_EQ(
      loaded.load({reinterpret_cast<const std::uint8_t*>(section.data()), section.size()}, true),
      0);
  auto bucket = [&](std::string_view s) {
    return DvQuarkTable::hash(s) % static_cast<std::uint32_t>(loaded.bucketCount());
  };
  std::string longer;
  for (int i = 0; longer.empty(); ++i) {
    std::string candidate = "ab" + std::string(60, 'x') + std::to_string(i);
    if (bucket(candidate) == bucket("ab")) longer = candidate;
  }
  const char* stored = loaded.add(longer);
  EXPECT_EQ(std::string_view(stored), longer);
  EXPECT_EQ(std::string_view(loaded.add("ab")), "ab");
}

TEST(QuarkTable, ATextEndsAtItsFirstNul) {
  // Stored texts are read back up to their NUL, so a text with a NUL inside is stored up to it:
  // otherwise the entry's size and its text disagree and the walk over the entries goes astray.
  DvQuarkTable t;
  const char* cut = t.add(std::string_view("a\0bcdefghij", 11));
  EXPECT_STREQ(cut, "a");
  EXPECT_EQ(t.add("a"), cut);
  for (int i = 0; i < 20; ++i) t.add("text" + std::to_string(i));  // rebuilds the chains
  std::string section;
  t.save(section, DvQuarkTable::RawPools);
  DvQuarkTable loaded;
  EXPECT_EQ(
      loaded.load({reinterpret_cast<const std::uint8_t*>(section.data()), section.size()}, true),
      0);
  EXPECT_EQ(loaded.numEntries(), t.numEntries());
}

TEST(QuarkTable, ShortTextsMetAgainAreTheStoredOnesAndALoadForgetsThem) {
  // Every text of one to seven bytes over four bytes (so that many share their first and last
  // bytes), in a scrambled order and twice over: equal texts give one address, others their own.
  const char alphabet[] = {'a', 'b', '\x80', '\xff'};
  std::vector<std::string> texts;
  for (std::size_t n = 1; n <= 7; ++n) {
    for (std::uint32_t code = 0; code < (1u << (2 * n)); ++code) {
      std::string text;
      for (std::size_t i = 0; i < n; ++i) text += alphabet[(code >> (2 * i)) & 3];
      texts.push_back(text);
    }
  }
  DvQuarkTable t;
  std::map<std::string, const char*> stored;
  std::set<const char*> addresses;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string& text = texts[(i * 7919) % texts.size()];
      const char* got = t.add(text);
      auto [at, fresh] = stored.emplace(text, got);
      ASSERT_EQ(at->second, got) << text;
      ASSERT_EQ(std::string_view(got), text);
      if (fresh) {
        ASSERT_TRUE(addresses.insert(got).second) << text;
      }
    }
  }
  EXPECT_EQ(t.numEntries(), static_cast<int>(texts.size()) + 1);

  // A table loaded after it met texts gives the loaded copies, whose quark numbers it knows.
  DvQuarkTable source;
  source.add("x");
  std::string section;
  source.save(section, DvQuarkTable::RawPools);
  DvQuarkTable loaded;
  for (int i = 0; i < 200; ++i) loaded.add("?");
  ASSERT_EQ(
      loaded.load({reinterpret_cast<const std::uint8_t*>(section.data()), section.size()}, true),
      0);
  EXPECT_EQ(loaded.string2quark(loaded.add("?")), 8u);
  EXPECT_NE(loaded.string2quark(loaded.add("x")), 0u);
}

// The recent short texts take room as the table's texts grow: the table of a column of a few
// texts repeated (a block's, say, of which a job keeps many) stays small however many rows it
// served, and a table of many texts still finds them all as stored.
TEST(QuarkTable, TheRecentShortTextsOfAFewTextsTakeLittleRoom) {
  constexpr std::size_t kTables = 64;
  std::vector<std::unique_ptr<DvQuarkTable>> tables;
  tables.reserve(kTables);
  const std::size_t before = ::mallinfo2().uordblks;
  for (std::size_t t = 0; t < kTables; ++t) {
    auto& table = tables.emplace_back(std::make_unique<DvQuarkTable>());
    for (int row = 0; row < 4096; ++row) (void)table->add(row % 3 == 0 ? "yes" : "no");
  }
  const std::size_t after = ::mallinfo2().uordblks;
  EXPECT_LT(after > before ? (after - before) / kTables : 0, 4096u);
  for (const auto& table : tables) EXPECT_EQ(table->numEntries(), 3);
}
