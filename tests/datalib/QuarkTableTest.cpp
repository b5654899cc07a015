#include <gtest/gtest.h>

#include <string>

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
