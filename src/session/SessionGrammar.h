#pragma once
// The session grammar as a recursive-descent parser over the configuration lexer's tokens. It
// accepts the language that docs/session-files.md gives and stops at the first error, lexical or
// syntactic. Private to the session library: `HistoryParse::yyparse` runs one per parse.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/HistoryParse.h"

namespace session {

class SessionGrammar {
 public:
  SessionGrammar(HistoryParse& parser, config::CfLex& lex) : p_(parser), lex_(lex) {}
  /// True when the whole input is one session text.
  bool parse();
  /// An error the lexer reported during the parse.
  void lexError(std::string_view message);

 private:
  enum class Kind { End, Keyword, Word, Quoted, Int, Real, Other };
  struct Token {
    Kind kind = Kind::End;
    std::string text;  // keyword, word or quoted text
    std::int32_t integer = 0;
    double real = 0;
    int other = 0;  // a single character or an operator token
  };

  // Tokens.
  void advance();
  bool fail(std::string_view message = "syntax error");
  [[nodiscard]] bool isKw(std::string_view keyword) const {
    return tok_.kind == Kind::Keyword && tok_.text == keyword;
  }
  [[nodiscard]] bool isPunct(char c) const { return tok_.kind == Kind::Other && tok_.other == c; }
  bool kw(std::string_view keyword);
  bool punct(char c);
  bool quoted(std::string& out);
  bool integer(std::int32_t& out);
  bool real(double& out);
  bool signedInt(std::int32_t& out);
  /// One or more quoted texts separated by commas; with `allowEmpty` also none.
  bool quotedList(std::vector<std::string>& out, bool allowEmpty = false);
  bool intList(std::vector<std::int32_t>& out);
  bool typeSpec(client::ColumnType& out);
  [[nodiscard]] double version() const;

  // The frame (SessionGrammar.cpp).
  bool preferences();
  bool session();
  bool serverSpec();
  bool dataSource();

  // Transformations (SessionTransforms.cpp).
  bool transformations();
  bool transform();
  bool binDescript(history::BinningDescript& out);
  bool aggregate();
  bool changeTypes();

  // The destination (SessionDestination.cpp).
  [[nodiscard]] bool atDestination() const;
  bool destination();
  bool vizTool();
  bool optionsString(std::string& out);
  bool toolClause(std::string_view clause, std::string_view tool, bool required);
  bool assoc();
  bool classify();
  template <class T>
  T& makeRecord();

  HistoryParse& p_;
  config::CfLex& lex_;
  Token tok_;
  bool failed_ = false;
  bool historyForm_ = false;
  bool negating_ = false;         // an integer after "-" is being read
  bool overflowPending_ = false;  // the lexer found it too large; decided by `signedInt`
};

}  // namespace session
