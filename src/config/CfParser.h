#pragma once
// CfParser: the base of every grammar of the configuration language.
//
// A grammar derives from CfParser, supplies its token numbers and keyword table, calls `Init()`
// from its constructor and implements `yyparse` over the lexer's tokens. `parseFile` and
// `parseString` run one parse: for exactly its duration every error, lexical or syntactic,
// reaches the grammar's `reportParserError` with the input name, line and caret in front, and
// the lexer holds no input afterwards, whatever the outcome. One parse runs at a time.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "config/CfLex.h"

namespace config {

class CfParser {
 public:
  virtual ~CfParser();
  CfParser(const CfParser&) = delete;
  CfParser& operator=(const CfParser&) = delete;

  /// Parses a file ("-" the standard input); true when the grammar accepted it and the lexer
  /// read it to its end (a file it refused fails the parse).
  [[nodiscard]] bool parseFile(const std::string& path);
  /// Lets `parseFile` read a path that leads to a FIFO or a device, waiting for a FIFO's writer:
  /// for a program whose input comes through a pipe on purpose. Files it includes stay regular
  /// files only.
  void readAnyKindOfFile() { anyKind_ = true; }
  /// Parses a copy of `text`; with `name`, the file it was read from, errors name that file and
  /// the line in it.
  [[nodiscard]] bool parseString(std::string_view text, std::string_view name = {});

  /// The lexer of the parse in progress, or null.
  [[nodiscard]] static CfLex* activeLexer() { return active_; }
  /// Writes the message, expanded by the active lexer, and a line end to the error stream.
  static void defaultReportParserError(std::string_view message);

 protected:
  CfParser() = default;
  /// Creates the lexer from the grammar's tables; call from the grammar's constructor.
  void Init();

  [[nodiscard]] virtual const LexStdTokens* getStandardTokens() const { return nullptr; }
  [[nodiscard]] virtual std::span<const LexKeyword> getBaseKeywords() const { return {}; }
  /// Runs the grammar; 0 when the input was accepted, 1 when the parse failed.
  virtual int yyparse() { return 1; }
  /// Delivers one raw error message of the parse; the default expands and prints it.
  virtual void reportParserError(std::string_view message) { defaultReportParserError(message); }

  [[nodiscard]] CfLex* lexer() { return lexer_.get(); }

 private:
  bool parseIt(std::string_view source, bool isFile, std::string_view name = {});

  std::unique_ptr<CfLex> lexer_;
  bool anyKind_ = false;
  static inline CfLex* active_ = nullptr;
};

}  // namespace config
