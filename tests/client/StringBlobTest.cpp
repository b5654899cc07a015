/*
 * Checks the packed string list: a count, one offset per text, then the zero-terminated texts,
 * with numbers in big-endian order. Lists built with addString are serialized and read back
 * through the static readers, which also get damaged blocks and must answer with no text or a
 * count of 0.
 */
#include <gtest/gtest.h>

#include "client/VdStringBlob.h"

namespace {

using client::StringBlob;

TEST(StringBlob, PacksCountOffsetsAndTerminatedTexts) {
  EXPECT_EQ(StringBlob().serialize(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  StringBlob list;
  list.addString({});
  list.addString("a");
  // The offsets count from the start of the text area, here byte 12. The empty text still takes
  // its terminator, so "a" has offset 1.
  const std::vector<std::uint8_t> expected = {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 'a', 0};
  auto block = list.serialize();
  EXPECT_EQ(block, expected);
  EXPECT_EQ(StringBlob::getNumStrings(block), 2);
  EXPECT_EQ(StringBlob::getString(block, 0), "");
  EXPECT_EQ(StringBlob::getString(block, 1), "a");
  EXPECT_EQ(StringBlob::getString(block, -1), std::nullopt);
  EXPECT_EQ(StringBlob::getString(block, 2), std::nullopt);
}

TEST(StringBlob, SortMovesOffsetsAndDownCaseKeepsTerminators) {
  StringBlob list;
  for (const char* s : {"b", "A", "c"}) list.addString(s);
  list.downCase();
  list.sortStrings();
  auto block = list.serialize();
  EXPECT_EQ(StringBlob::strings(block), (std::vector<std::string>{"a", "b", "c"}));
  // The text area stays in insertion order.
  EXPECT_EQ(std::string(block.begin() + 16, block.end()), std::string("b\0a\0c\0", 6));
}

TEST(StringBlob, ABlockFromOutsideIsNeverReadPastItsEnd) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
    std::int32_t count;
    std::optional<std::string_view> first;
  };
  // A count whose offsets do not fit (9 need 36 bytes, 4 are there) reads as 0. A bad offset or a
  // missing terminator spoils just that text, and the count stands.
  const Case cases[] = {
      {"empty", {}, 0, std::nullopt},
      {"count larger than the offsets present", {0, 0, 0, 9, 0, 0, 0, 0}, 0, std::nullopt},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, 0, std::nullopt},
      {"offset past the text area", {0, 0, 0, 1, 0, 0, 0, 7, 'a', 0}, 1, std::nullopt},
      {"text without terminator", {0, 0, 0, 1, 0, 0, 0, 0, 'a', 'b'}, 1, std::nullopt},
      {"sound", {0, 0, 0, 1, 0, 0, 0, 0, 'a', 0}, 1, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StringBlob::getNumStrings(c.block), c.count);
    EXPECT_EQ(StringBlob::getString(c.block, 0), c.first);
  }
}

}  // namespace
