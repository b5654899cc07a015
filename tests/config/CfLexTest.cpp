#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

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

/// Opens and closes the other end of a FIFO now and then, so that a reader that waits for a
/// writer, as an open of a FIFO does, is let go and the test fails instead of hanging.
struct FifoRelease {
  std::atomic<bool> stop{false};
  std::thread opener;
  explicit FifoRelease(std::string path)
      : opener([this, path] {
          while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
          }
        }) {}
  ~FifoRelease() {
    stop = true;
    opener.join();
  }
};

TEST(CfLex, OnlyRegularFilesAreReadByNameAndNeverWaitedFor) {
  testing_support::Scratch dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoRelease release(fifo);
  struct Case {
    std::string directive, refused;
  };
  const Case cases[] = {
      {"include \"/dev/zero\"", "/dev/zero"},  // would never end
      {"include \"fifo\"", fifo},              // found beside the including file
      {"sinclude \"" + fifo + "\"", fifo},     // refused, not skipped as a missing file
      {"include \"/dev/null\"", "/dev/null"},
  };
  for (const Case& c : cases) {
    Lexed r;
    ASSERT_TRUE(r.lex.pushFile(dir.write("outer", "a\n" + c.directive + "\nb\n"), true));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(r.all(), "word a\nerror " + c.refused + ": it is not a regular file\n")
        << c.directive;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.directive;
    EXPECT_TRUE(r.lex.halted());
    EXPECT_EQ(r.lex._yylex(), 0);  // and nothing after it
  }
  // Named on its own, too; the standard input ("-") stays whatever it is.
  Lexed top;
  EXPECT_FALSE(top.lex.pushFile(fifo, false));
  EXPECT_EQ(top.log, "error " + fifo + ": it is not a regular file\n");
  // A new text starts afresh.
  EXPECT_TRUE(top.lex.pushFile(dir.write("plain", "c\n"), true));
  EXPECT_FALSE(top.lex.halted());
  top.log.clear();
  EXPECT_EQ(top.all(), "word c\n");
}

TEST(CfLex, WhatOneTextBringsInIsBounded) {
  testing_support::Scratch dir;
  // A regular file of 64 MB with no line end, such as a hole left by truncate.
  const std::string hole = dir.file("hole");
  {
    int fd = ::open(hole.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 20), 0);
    ::close(fd);
  }
  Lexed r;
  ASSERT_TRUE(r.lex.pushFile(dir.write("outer", "a\ninclude \"hole\"\nb\n"), true));
  EXPECT_EQ(r.all(), "word a\nerror " + hole + ": line 1 is longer than 16 MB\n");
  EXPECT_TRUE(r.lex.halted());

  // The whole is counted over every file of the text, includes within includes too, and the
  // message names the file in which the limit was reached.
  dir.write("inner", "c d\ne f\n");
  dir.write("middle", "b\ninclude \"inner\"\n");
  const std::string outer = dir.write("outer", "a\ninclude \"middle\"\ng\n");
  Lexed small;
  small.lex.setReadLimits({.line = 100, .total = 22});
  ASSERT_TRUE(small.lex.pushFile(outer, true));
  // outer's first two lines are 20 bytes and middle's first 2: the limit falls in middle's
  // second line.
  EXPECT_EQ(small.all(), "word a\nword b\nerror " + dir.file("middle") +
                             ": more than 22 bytes read, the most one text may bring in\n");
  Lexed enough;
  enough.lex.setReadLimits({.line = 100, .total = 64});
  ASSERT_TRUE(enough.lex.pushFile(outer, true));
  EXPECT_EQ(enough.all(), "word a\nword b\nword c\nword d\nword e\nword f\nword g\n");
  EXPECT_FALSE(enough.lex.halted());
}

TEST(CfLex, AnIncludeLoopOrAChainTooDeepIsRefused) {
  testing_support::Scratch dir;
  struct Case {
    const char* what;
    std::string start, said;
  };
  dir.write("b", "x\ninclude \"a\"\n");
  // A chain one file too long: chain0 includes chain1, ... up to the limit.
  for (std::size_t i = 0; i <= CfLex::kIncludeDepth; ++i)
    dir.write("chain" + std::to_string(i), "include \"chain" + std::to_string(i + 1) + "\"\n");
  dir.write("chain" + std::to_string(CfLex::kIncludeDepth + 1), "y\n");
  const Case cases[] = {
      {"itself", dir.write("self", "include \"self\"\n"),
       "error " + dir.file("self") + ": included again while it is being read (an include loop)\n"},
      {"through another", dir.write("a", "w\ninclude \"b\"\n"),
       "word w\nword x\nerror " + dir.file("a") +
           ": included again while it is being read (an include loop)\n"},
      {"too deep", dir.file("chain0"),
       fmt::format("error {}: includes are nested more than {} deep\n",
                   dir.file("chain" + std::to_string(CfLex::kIncludeDepth)), CfLex::kIncludeDepth)},
  };
  for (const Case& c : cases) {
    Lexed r;
    ASSERT_TRUE(r.lex.pushFile(c.start, true)) << c.what;
    EXPECT_EQ(r.all(), c.said) << c.what;
    EXPECT_TRUE(r.lex.halted()) << c.what;
  }
  // The same file included twice one after the other is no loop.
  dir.write("twice", "include \"leaf\"\ninclude \"leaf\"\n");
  dir.write("leaf", "z\n");
  Lexed twice;
  ASSERT_TRUE(twice.lex.pushFile(dir.file("twice"), true));
  EXPECT_EQ(twice.all(), "word z\nword z\n");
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
