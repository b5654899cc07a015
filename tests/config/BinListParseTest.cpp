/*
 * Feeds short strings to BinListParse::parseString and checks the canonical text, the threshold
 * vectors and the messages that reach the frontend. A Shown is installed before each parse to
 * capture those messages, and its destructor puts the earlier frontend back.
 */
#include <gtest/gtest.h>

#include "base/Messages.h"
#include "config/BinListParse.h"

namespace {

using config::BinListParse;

/// Keeps the error messages shown while it is installed.
struct Shown : ConsoleFrontend {
  // Holds one element per showError call, so a size of 1 proves that the problems of a parse came
  // in a single message.
  std::vector<std::string> errors;
  Frontend* previous;
  // setFrontend hands back the frontend it replaces, so instances may nest as long as they are
  // destroyed in reverse order.
  Shown() : previous(setFrontend(this)) {}
  ~Shown() override { setFrontend(previous); }
  void showError(const std::string& text) override { errors.push_back(text); }
};

TEST(BinListParse, NumberListsGiveThresholdsAndCanonicalText) {
  struct Case {
    const char* input;
    const char* text;
    std::vector<double> numbers;
    // Whole values only: "1 2.5 10" leaves {1, 10}, and a list of fractions leaves it empty.
    std::vector<std::int32_t> integers;
  };
  const Case cases[] = {
      {"1 2.5 10", "1, 2.5, 10", {1, 2.5, 10}, {1, 10}},
      {"1,2 ,3", "1, 2, 3", {1, 2, 3}, {1, 2, 3}},
      {"5", "5", {5}, {5}},
      {"-3 -1.5 0x10", "-3, -1.5, 16", {-3, -1.5, 16}, {-3, 16}},
      {"1000000.5 1000001.5", "1000000.5, 1000001.5", {1000000.5, 1000001.5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Shown shown;
    BinListParse p;
    EXPECT_TRUE(p.parseString(c.input));
    EXPECT_EQ(p.numberText, c.text);
    EXPECT_EQ(p.numThresholds, c.numbers);
    EXPECT_EQ(p.intThresholds, c.integers);
    EXPECT_TRUE(shown.errors.empty());
  }
}

TEST(BinListParse, DateLists) {
  Shown shown;
  BinListParse p;
  EXPECT_TRUE(p.parseString("1/2/2000 \"3/4/2001\""));
  // The unquoted date gains quotes too.
  EXPECT_EQ(p.dateText, "\"1/2/2000\", \"3/4/2001\"");
  EXPECT_TRUE(p.numThresholds.empty());
  EXPECT_TRUE(shown.errors.empty()) << shown.errors[0];
}

TEST(BinListParse, ProblemsAreShownTogetherAfterTheHeader) {
  struct Case {
    const char* input;
    const char* shown;
  };
  // The caret precedes the token read last, not always the culprit: in "2 1 3" the 1 breaks the
  // order, yet the caret stands before 3.
  const Case cases[] = {
      {"", "End of input: syntax error\n"},
      {"5,", "End of input: syntax error\n"},
      {"1 2, 3", "In string, (near ^):\n\n    1 2^, 3\n\nsyntax error\n"},
      {"1 1/1/2000", "End of input: syntax error\n"},
      {"-\"1/1/2000\"", "In string, (near ^):\n\n    -^\"1/1/2000\"\n\nsyntax error\n"},
      {"2 1 3",
       "In string, (near ^):\n\n    2 1 ^3\n\n"
       "Values in threshold list must be in ascending order.\n"},
      {"\"nonsense\"",
       "In string, (near ^):\n\n    ^\"nonsense\"\n\nError converting date \"nonsense\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Shown shown;
    BinListParse p;
    EXPECT_FALSE(p.parseString(c.input));
    ASSERT_EQ(shown.errors.size(), 1u);
    EXPECT_EQ(shown.errors[0], std::string("Error parsing binning threshold list:\n\n") + c.shown);
  }
}

TEST(BinListParse, AtMostFifteenHundredBins) {
  // Ascending from 0, so list(3) is "0 1 2 " and no order error can interfere.
  auto list = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(i) + " ";
    return s;
  };
  Shown shown;
  EXPECT_TRUE(BinListParse().parseString(list(1500)));
  BinListParse p;
  EXPECT_FALSE(p.parseString(list(1502)));
  ASSERT_EQ(shown.errors.size(), 1u);
  std::string message = "Sorry, you may not create more than 1500 bins.";
  std::size_t first = shown.errors[0].find(message);
  ASSERT_NE(first, std::string::npos);
  // Searching from first + 1 skips the match already found, so the one message must repeat the
  // sentence.
  EXPECT_NE(shown.errors[0].find(message, first + 1), std::string::npos);
}

TEST(BinListParse, RealsKeepPercentGOnlyWhenItReadsBackEqual) {
  EXPECT_EQ(BinListParse::formatReal(2.5), "2.5");
  EXPECT_EQ(BinListParse::formatReal(1000000), "1e+06");
  // %g gives 1e+06 here, which reads back as 1000000, so the longer form is needed.
  EXPECT_EQ(BinListParse::formatReal(1000000.5), "1000000.5");
  EXPECT_EQ(BinListParse::formatReal(0.1), "0.1");
  EXPECT_EQ(std::strtod(BinListParse::formatReal(1.0 / 3).c_str(), nullptr), 1.0 / 3);
}

}  // namespace
