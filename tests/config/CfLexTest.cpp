#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "config/CfLex.h"
#include "fmt/format.h"
#include "support/TestSupport.h"

namespace {

using config::CfLex;

// The numbering every grammar of the suite uses.
constexpr config::LexStdTokens kTokens{257, 258, 261, 259, 260, 263, 262, 264, 265, 266, 267};
constexpr config::LexKeyword kKeywords[] = {{"count", 300}, {"int", 301}};

/// Lexes an input and describes every token and error, one per line.
struct Lexed {
  CfLex lex{kTokens, kKeywords};
  std::string log;
  Lexed() {
    lex.setReporter([this](std::string_view m) { log += fmt::format("error {}\n", m); });
  }
  std::string all() {
    for (int t; (t = lex._yylex()) != 0;) {
      const auto& v = lex.value();
      switch (t) {
        case 257:
          log += "word " + v.text + "\n";
          break;
        case 258:
          log += "string " + v.text + "\n";
          break;
        case 259:
          log += fmt::format("int {}\n", v.integer);
          break;
        case 260:
          log += fmt::format("float {}\n", v.real);
          break;
        case 261:
          log += fmt::format("char {}\n", v.character);
          break;
        default:
          log += fmt::format("token {}\n", t);
          break;
      }
    }
    return log;
  }
};

std::string lexString(const std::string& text) {
  Lexed r;
  r.lex.pushString(text);
  return r.all();
}

TEST(CfLex, TokensOfStrings) {
  struct Case {
    const char* input;
    const char* tokens;
  };
  const Case cases[] = {
      {"0x1F 0X1F 010", "int 31\nint 31\nint 8\n"},
      {"08", "error bad integer\nint 0\nint 8\n"},
      {"12abc", "error bad integer\nint 12\nword abc\n"},
      {"1.2.3", "error bad float\nfloat 1.2\nfloat 0.3\n"},
      {".5 . 1e+3 2E-1", "float 0.5\ntoken 46\nfloat 1000\nfloat 0.2\n"},
      {"2147483648", "error integer overflow\nint 2147483647\n"},
      {"4294967296", "error integer overflow\nint 2147483647\n"},
      {"1e999", "error floating point overflow\nfloat inf\n"},
      {"count `count` int", "token 300\nword count\ntoken 301\n"},
      {"a#b c\nd", "word a\nword d\n"},
      {"== != <= >= && || < !",
       "token 264\ntoken 265\ntoken 266\ntoken 267\ntoken 263\n"
       "token 262\ntoken 60\ntoken 33\n"},
      {R"("\101\x41\q\n" 'z' '\'')", "string AAq\n\nchar z\nchar '\n"},
      {"\"open", "error unterminated string\nstring open\n"},
      {"'ab", "error unterminated character\nchar a\nword b\n"},
      {"`tick", "error unterminated token\nword tick\n"},
      {"\"a\\", "error unterminated string\nstring a\n"},
      {"", ""},
      {"Veldrun 2.0", ""},
      {"Veldrun 2.00\nx", "word x\n"},
      {"Veldrun 3",
       "error Configuration file version 3.0 incompatible with current version of "
       "Veldrun (2.0)\n"},
      {"Veldrun abc", "error Veldrun version syntax error\n"},
      {"x Veldrun", "word x\nword Veldrun\n"},
      // A string can never open a file: include is an ordinary word there.
      {"include \"/etc/passwd\"", "word include\nstring /etc/passwd\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexString(c.input), c.tokens) << c.input;
}

TEST(CfLex, AStringAtTheTokenLimitEndsTheInput) {
  // A quoted text may hold 40960 characters, escapes counted as the bytes they stand for.
  for (const std::string& unit : {std::string("a"), std::string("\\n")}) {
    std::string most, over;
    for (int i = 0; i < 40960; ++i) most += unit;
    over = most + unit;
    const std::string decoded(40960, unit == "a" ? 'a' : '\n');
    EXPECT_EQ(lexString("\"" + most + "\" x"), "string " + decoded + "\nword x\n");
    EXPECT_EQ(lexString("\"" + over + "\" x"), "error string too long for parser\n");
  }
}

TEST(CfLex, VersionLineOnlyOnTheFirstLineOfAFile) {
  testing_support::Scratch dir;
  Lexed r;
  ASSERT_TRUE(r.lex.pushFile(dir.write("f", "Veldrun 2.0\nVeldrun 3\n"), true));
  EXPECT_EQ(r.all(), "word Veldrun\nint 3\n");
  EXPECT_EQ(r.lex.version(), 2.0);
}

TEST(CfLex, IncludeDirectivesInFiles) {
  testing_support::Scratch dir;
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/inner", "b\n");
  dir.write("sub/outer",
            "a\n  include \"inner\" rest ignored\nc include \"inner\"\n"
            "sinclude \"missing\"\ninclude \"missing\"\ninclude inner\nd\n");
  Lexed r;
  ASSERT_TRUE(r.lex.pushFile(dir.file("sub/outer"), true));
  EXPECT_EQ(r.all(), fmt::format("word a\nword b\nword c\nword include\nstring inner\n"
                                 "error missing: No such file or directory\n"
                                 "error include syntax error\nword inner\nword d\n"));
}

TEST(CfLex, ALinkedFileFindsItsIncludesBesideItsTarget) {
  testing_support::Scratch dir;
  std::filesystem::create_directories(dir.file("real/lib"));
  std::filesystem::create_directory(dir.file("links"));
  dir.write("real/lib/part", "found\n");
  dir.write("real/lib/main", "include \"part\"\n");
  // A relative target, read against the link's own directory.
  std::filesystem::create_symlink("../real/lib/main", dir.file("links/main"));
  Lexed r;
  ASSERT_TRUE(r.lex.pushFile(dir.file("links/main"), true));
  EXPECT_EQ(r.lex.getSearchDir(), dir.file("links/../real/lib/"));
  EXPECT_EQ(r.all(), "word found\n");
}

TEST(CfLex, ErrorsShowNameLineAndCaret) {
  testing_support::Scratch dir;
  CfLex lex(kTokens, kKeywords);
  ASSERT_TRUE(lex.pushFile(dir.write("a.schema", "int x;\nint x y;\n"), true));
  for (int i = 0; i < 6; ++i) (void)lex._yylex();
  EXPECT_EQ(lex.expandError("syntax error"),
            dir.file("a.schema") + ": line 2 (near ^):\n\n    int x ^y;\n\nsyntax error");

  CfLex str(kTokens, kKeywords);
  str.pushString(std::string(100, 'a') + " b" + std::string(100, ' ') + "c");
  (void)str._yylex();
  (void)str._yylex();
  std::string shown = str.expandError("m");
  EXPECT_EQ(shown.substr(0, 25), "In string, (near ^):\n\n   ");
  std::string excerpt = shown.substr(std::string("In string, (near ^):\n\n    ").size());
  EXPECT_EQ(excerpt.substr(0, 3), "...");
  EXPECT_EQ(excerpt.find('^'), 43u);  // 40 characters of context before the token
  EXPECT_EQ(excerpt.substr(81, 3), "...");
  while (str._yylex() != 0) {
  }
  EXPECT_EQ(str.expandError("syntax error"), "End of input: syntax error");
  EXPECT_EQ(CfLex(kTokens, kKeywords).expandError("m"), "m");
}

TEST(CfLex, CopyCaptureKeepsTextButNotComments) {
  CfLex lex(kTokens, kKeywords);
  lex.pushString("a b # note\nc d\ne");
  (void)lex._yylex();
  lex.startCopy();
  for (int i = 0; i < 3; ++i) (void)lex._yylex();
  EXPECT_EQ(lex.endCopy(), " b \nc d\n");
}

}  // namespace
