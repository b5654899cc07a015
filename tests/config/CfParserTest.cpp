/*
 * Runs a small grammar, SetGrammar, through config::CfParser to check how a parse starts, reports
 * and cleans up. parseString and parseFile lead to yyparse, which pulls tokens from the lexer and
 * returns 0 for success. Errors from the grammar, and from the data library while a parse runs,
 * end in reportParserError, which adds the place and stores the text in errors. The tests then
 * check that nothing of a parse, be it input, active lexer or error routing, outlives it.
 */
#include <gtest/gtest.h>

#include "config/CfParser.h"
#include "datalib/core/DvError.h"
#include "support/TestSupport.h"

namespace {

constexpr config::LexStdTokens kTokens{257, 258, 261, 259, 260, 263, 262, 264, 265, 266, 267};
constexpr config::LexKeyword kKeywords[] = {{"set", 300}};

/// A small grammar: statements "set WORD INT ;" until the end of the input.
class SetGrammar : public config::CfParser {
 public:
  SetGrammar() { Init(); }
  std::vector<std::string> errors;
  int total = 0;

 protected:
  const config::LexStdTokens* getStandardTokens() const override { return &kTokens; }
  std::span<const config::LexKeyword> getBaseKeywords() const override { return kKeywords; }
  void reportParserError(std::string_view m) override {
    errors.push_back(activeLexer()->expandError(m));
  }
  int yyparse() override {
    for (int t; (t = lexer()->_yylex()) != 0;) {
      if (t != 300 || lexer()->_yylex() != 257 || lexer()->_yylex() != 259) return fail();
      total += lexer()->value().integer;
      // Reporting does not end the parse: yyparse goes on and can return 0, so a total over 100
      // gives an error text and still a true result.
      if (total > 100) dvReportError("too large");  // as the data library reports
      if (lexer()->_yylex() != ';') return fail();
    }
    return 0;
  }

 private:
  int fail() {
    lexer()->_yyerror("syntax error");
    return 1;
  }
};

TEST(CfParser, ParsesAndRoutesErrorsToTheGrammarForTheParseOnly) {
  SetGrammar g;
  EXPECT_TRUE(g.parseString("set a 1; set b 0x10;"));
  // 1 + 0x10 is 1 + 16 = 17.
  EXPECT_EQ(g.total, 17);
  EXPECT_FALSE(g.parseString("set a 1; set 2;"));
  ASSERT_EQ(g.errors.size(), 1u);
  EXPECT_EQ(g.errors[0], "In string, (near ^):\n\n    set a 1; set ^2;\n\nsyntax error");
  EXPECT_FALSE(g.parseString("set a 1"));
  EXPECT_EQ(g.errors.back(), "End of input: syntax error");
  EXPECT_EQ(config::CfParser::activeLexer(), nullptr);
}

TEST(CfParser, AFailedIncludeLeavesNoInputBehind) {
  testing_support::Scratch dir;
  dir.write("inner", "set x 1;\nset ;\nset y 2;\n");
  std::string outer = dir.write("outer", "include \"inner\"\nset z 3;\n");
  SetGrammar g;
  EXPECT_FALSE(g.parseFile(outer));
  ASSERT_EQ(g.errors.size(), 1u);
  EXPECT_EQ(g.errors[0].substr(0, dir.file("inner").size() + 8), dir.file("inner") + ": line 2");
  // The grammar never resets total, and the failed file already added x's 1. A left-over line of
  // outer would add z's 3 to the 4 below.
  g.total = 0;
  EXPECT_TRUE(g.parseString("set w 4;"));
  EXPECT_EQ(g.total, 4);

  EXPECT_FALSE(g.parseFile(dir.file("missing")));
  EXPECT_NE(g.errors.back().find("missing: No such file or directory"), std::string::npos);
}

TEST(CfParser, DataLibraryErrorsReachTheGrammarOnlyDuringTheParse) {
  std::vector<std::string> outside;
  DvErrorHandlerScope mine([&](const char* text) { outside.emplace_back(text); });
  SetGrammar g;
  EXPECT_TRUE(g.parseString("set a 200;"));
  ASSERT_EQ(g.errors.size(), 1u);
  EXPECT_EQ(g.errors[0], "In string, (near ^):\n\n    set a ^200;\n\ntoo large");
  dvReportError("after");
  EXPECT_EQ(outside, std::vector<std::string>{"after"});
}

TEST(CfParser, ABareParserHasNoLexerAndFails) {
  struct Bare : config::CfParser {
    Bare() { Init(); }
  } bare;
  EXPECT_FALSE(bare.parseString("anything"));
}

}  // namespace
