/*
 * Checks the text forms that tool options travel in: key and value items, mapping slots, quoted
 * comma lists and numbers. AssocOptions serves as a small concrete record for reading and writing
 * back, and the ToolOptions base shows what a tool without options answers.
 */
#include <gtest/gtest.h>

#include "tooloptions/AssocOptions.h"
#include "tooloptions/OptionTable.h"

namespace {

using namespace tooloptions;

constexpr char kEsc = 27;

// Lets the cases be written with a visible bar while the functions under test get the real
// separator character.
std::string esc(std::string text) {
  for (char& c : text)
    if (c == '|') c = kEsc;
  return text;
}

TEST(OptionString, ItemsAreCutAtTheFirstColonAndTheSeparator) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> items;
  };
  // The key runs to the next colon even across a separator, so "junk|b:2|" is one item whose key
  // contains the separator. The value runs to the next separator or the end and may hold further
  // colons.
  const Case cases[] = {
      {"a:|b:2|", {{"a", ""}, {"b", "2"}}},
      {"path:c:/x:y|", {{"path", "c:/x:y"}}},
      {"a:1|b:2", {{"a", "1"}, {"b", "2"}}},
      {"a:1||", {{"a", "1"}}},  // the lone separator holds no colon and ends the reading
      {"junk|b:2|", {{esc("junk|b"), "2"}}},
      {"no colon", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    forEachOption(esc(c.text), kEsc,
                  [&](std::string_view k, std::string_view v) { got.emplace_back(k, v); });
    EXPECT_EQ(got, c.items) << c.text;
  }
}

TEST(OptionString, AssocDefaultsAndPartialReading) {
  AssocOptions a;
  a.Init();
  EXPECT_EQ(a.GetOptions('|'),
            "bin_file_name:|prevelance:1|predictability:50|output_file_name:rules|"
            "RHS_sort_order:1|Pred_sort_order:2|Prev_sort_order:3|LHS_sort_order:4|");
  // A key that is absent keeps its value, and the last item needs no closing separator. Numbers
  // are written with six significant digits, so 12.345678 returns as 12.3457.
  a.SetOptions("prevelance:12.345678", '|');
  EXPECT_EQ(a.GetOptions('|'),
            "bin_file_name:|prevelance:12.3457|predictability:50|output_file_name:rules|"
            "RHS_sort_order:1|Pred_sort_order:2|Prev_sort_order:3|LHS_sort_order:4|");
  EXPECT_STREQ(a.GetToolName(), "assoc");
}

TEST(Mappings, SlotsPadToTheCountAndKeepEveryPiece) {
  AssocOptions a;
  a.Init();
  ASSERT_EQ(a.mappings.size(), 1U);
  a.mappings[0] = "x";
  a.prevelance = 3;
  a.Init();  // Reset keeps the mapping, restores the values, adds no slot
  EXPECT_EQ(a.mappings, (std::vector<std::optional<std::string>>{"x"}));
  EXPECT_EQ(a.prevelance, 1.0F);

  // The count is a minimum: no string or a short one is padded with empty slots up to three, while
  // five pieces give five slots.
  a.mapping_count = 3;
  a.SetMappings(std::nullopt, '|');
  EXPECT_EQ(a.mappings.size(), 3U);
  a.SetMappings("x|", '|');
  EXPECT_EQ(a.mappings, (std::vector<std::optional<std::string>>{"x", std::nullopt, std::nullopt}));
  a.SetMappings("a|b|c|d|e", '|');
  EXPECT_EQ(a.mappings.size(), 5U);
  // An unset slot is written as an empty piece, and an empty piece is read back as unset, so the
  // round trip keeps "y" in the third slot.
  a.mappings = {"x", std::nullopt, "y"};
  EXPECT_EQ(a.GetMappings('|'), "x||y");
  a.SetMappings(a.GetMappings('|'), '|');
  EXPECT_EQ(a.mappings, (std::vector<std::optional<std::string>>{"x", std::nullopt, "y"}));
}

TEST(SessionList, ItemsAreQuotedSoTheyReadBack) {
  // Quotes and backslashes gain a backslash, a line break becomes \n and a tab becomes the octal
  // \011.
  EXPECT_EQ(convert_option_string_to_comma_list(esc("a:x\"y\\z|b:l1\nl2\t|"), kEsc),
            "\"a:x\\\"y\\\\z\", \"b:l1\\nl2\\011\"");
  // A piece without a colon is dropped from an option list, whereas a mapping list keeps empty
  // pieces, including the one after a closing separator, because position there means the slot.
  EXPECT_EQ(convert_option_string_to_comma_list(esc("a:1|junk"), kEsc), "\"a:1\"");
  EXPECT_EQ(convert_mapping_string_to_comma_list(esc("x||y \"q\"|"), kEsc),
            "\"x\", \"\", \"y \\\"q\\\"\", \"\"");
  EXPECT_EQ(convert_mapping_string_to_comma_list(std::nullopt, kEsc), "");
  EXPECT_EQ(convert_mapping_string_to_vector(esc("x||y"), kEsc),
            (std::vector<std::string>{"x", "", "y"}));
  EXPECT_EQ(convert_list_to_options_string({"a:1", "b:2"}, kEsc), esc("a:1|b:2"));
}

TEST(ToolOptionsBase, AcceptsEverythingAndSaysNothing) {
  ToolOptions base;
  base.Init();
  EXPECT_EQ(base.GetOptions(kEsc), "");
  EXPECT_STREQ(base.GetToolName(), "");
  // A null result means the column is accepted; otherwise the result is the message to show.
  EXPECT_EQ(base.CheckMapping(0, client::VdTable_column{}), nullptr);
  EXPECT_TRUE(acceptsColumn(dt_number, {0, 8}));
  EXPECT_FALSE(acceptsColumn(dt_number, {0, 3}));
  EXPECT_FALSE(acceptsColumn(dt_anything_but_date, {0, 14}));
}

TEST(Numbers, StreamDefaultForm) {
  EXPECT_EQ(formatNumber(0.6666667), "0.666667");
  EXPECT_EQ(formatNumber(5.0), "5");
  EXPECT_EQ(formatNumber(1234567), "1.23457e+06");
  // Leading blanks are skipped and reading stops at the first character that is not a digit; text
  // without a number gives 0.
  EXPECT_EQ(readInteger("  42abc"), 42);
  EXPECT_EQ(readInteger("x"), 0);
}

}  // namespace
