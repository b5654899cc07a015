#pragma once
// CfLex: the one lexer of the configuration language. Every schema, session, job and options
// file, every column expression and every bin threshold list is split into tokens here.
//
// A grammar gives the lexer the numbers its token list assigns to the eleven standard token
// kinds and its keyword table, pushes one input (a file or a string) and pulls tokens with
// `_yylex` until it gets 0. The lexer handles comments ('#' to the end of the line), the
// `include` and `sinclude` directives (in files only: a text that arrives as a string can never
// open a local file), the optional version line "Veldrun 2.0", keywords, quoted strings and
// characters with escapes, back-quoted words (never keywords), numbers (a leading 0 is octal,
// 0x hexadecimal) and the two-character operators.
//
// Errors go to the installed reporter as raw messages; `expandError` decorates one with the
// input name, the line number, the line and a caret under the offending token. Lexing goes on
// after an error and the token in question is still returned.
//
// Only regular files are read by name, the standard input aside: a FIFO or a device, which
// could hold the reader for good or never end, is refused without being waited for, and so
// is every line longer than `ReadLimits::line` and all text past `ReadLimits::total`. Such a
// refusal halts the lexer: `_yylex` gives 0 from then on and `halted()` tells the parse that
// it failed, whatever the grammar made of the text before it.
//
// One lexer object per grammar; it is not shared between threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace config {

/// The grammar's numbers for the standard token kinds.
struct LexStdTokens {
  int word, quotedString, character, integer, real, andAnd, orOr, equal, notEqual, lessEqual,
      greaterEqual;
};

/// One keyword of a grammar's table.
struct LexKeyword {
  std::string_view text;
  int token;
};

/// The value of the token `_yylex` returned last (keywords and operators leave it as it was).
struct LexValue {
  std::string text;          // word, back-quoted word, quoted string
  std::int32_t integer = 0;  // integer
  /// The integer as written, before it saturates to 32 bits, so that a grammar can take the
  /// negation of 2147483648.
  long long wide = 0;
  double real = 0;     // float
  char character = 0;  // character constant
};

class CfLex {
 public:
  /// Largest decoded quoted string, back-quoted word or word.
  static constexpr std::size_t kTokenLimit = 40960;
  static constexpr std::size_t kKeywordDepth = 25;
  /// The most files one text may have open at once: itself and its nested includes.
  static constexpr std::size_t kIncludeDepth = 32;
  static constexpr double kVersion = 2.0;

  /// How much one text may bring in, counted over its file inputs (includes too) from the
  /// first push onto an empty input stack.
  struct ReadLimits {
    std::size_t line = std::size_t{16} << 20;
    std::size_t total = std::size_t{1} << 30;
  };

  CfLex(const LexStdTokens& tokens, std::span<const LexKeyword> keywords);
  ~CfLex();
  CfLex(const CfLex&) = delete;
  CfLex& operator=(const CfLex&) = delete;

  /// Puts a keyword table on top of the stack (searched first); returns its stack index, or -1
  /// when the stack is full.
  int pushKeywords(std::span<const LexKeyword> table);
  void popKeywords();

  /// Opens a file and makes it the current input; "-" is the standard input. A relative name is
  /// first looked for in the current input's directory. When it cannot be opened and `report`
  /// is set, "NAME: REASON" is reported. A name that leads to something other than a regular
  /// file or a directory is refused with "NAME: it is not a regular file", whatever `report`
  /// says, and halts the lexer; with `anyKind` such a file is opened as it stands instead (a
  /// pipe or a FIFO that a program writes to; one that none writes to is refused with "NAME: it
  /// is a FIFO that no program writes to"), which a caller asks for only for the text it was
  /// given to read, never for an include. The open never waits. True when the file was pushed.
  bool pushFile(const std::string& name, bool report, bool anyKind = false);
  /// Makes a copy of `text` the current input. An error in it names its place as "NAME: line
  /// N" when `name` (where the text came from) is given, else as a place in a string.
  void pushString(std::string_view text, std::string_view name = {});
  /// Drops every input and clears a halt.
  void closeAll();
  void popInput();
  [[nodiscard]] bool hasInput() const { return !inputs_.empty(); }
  /// The directory (ending in "/") in which the current input looks for files it names.
  [[nodiscard]] std::optional<std::string> getSearchDir() const;

  /// Where the last token began: the current input, its line number and the token's offset in
  /// that line.
  struct TokenPlace {
    std::size_t depth = 0;
    int line = 0;
    std::size_t column = 0;
    bool operator==(const TokenPlace&) const = default;
  };
  [[nodiscard]] TokenPlace tokenPlace() const;
  /// The text of the current line from `column` to its end; empty when `place` is not on the
  /// current line.
  [[nodiscard]] std::string_view lineFrom(const TokenPlace& place) const;

  /// The next token number; 0 at the end of all input.
  int _yylex();
  [[nodiscard]] const LexValue& value() const { return value_; }
  /// True after a refused input: the text was not read to its end.
  [[nodiscard]] bool halted() const { return halted_; }
  void setReadLimits(ReadLimits limits) { limits_ = limits; }
  /// The version number of the last version line, 0 when there was none.
  [[nodiscard]] double version() const { return version_; }

  /// Keeps a raw copy of the text read from here on (comments left out).
  void startCopy();
  [[nodiscard]] std::string endCopy();
  void cancelCopy();

  /// `message` with the current location, line excerpt and caret in front.
  [[nodiscard]] std::string expandError(std::string_view message) const;
  /// Reports a raw message through the reporter; nothing once the lexer has halted.
  void _yyerror(std::string_view message);
  /// Where raw messages go; unset, they are expanded and written to the error stream.
  void setReporter(std::function<void(std::string_view)> reporter) {
    reporter_ = std::move(reporter);
  }

 private:
  struct Input;
  struct KeywordTable {
    std::unordered_map<std::string_view, int> tokens;
  };

  bool readMore();
  /// Reads the next line of a file input into its text; false at its end or on a refusal.
  bool readLine(Input& in);
  /// Makes the line that could not be read the place an error names.
  void refuseLine(Input& in);
  void halt(std::string_view message);
  void pushOpened(std::FILE* file, bool close, const std::string& name);
  /// Pushes an opened file, unless it is one already being read or one include too deep: then
  /// it is closed, refused and the lexer halted.
  bool pushChecked(std::FILE* file, const std::string& name);
  char stringChar();
  int lexNumber();
  int lexDelimited(char close, const char* unterminated, int token);
  void handleDirective(bool report);
  void handleVersionLine();
  [[nodiscard]] Input& current() { return *inputs_.back(); }
  [[nodiscard]] char peek(std::size_t ahead = 0) const;

  LexStdTokens tokens_;
  std::vector<KeywordTable> keywords_;
  std::vector<std::unique_ptr<Input>> inputs_;  // innermost last
  bool hadInput_ = false;
  /// A named text read to its end: its name and last line, for an error at its end.
  std::string endedName_;
  int endedLine_ = 0;
  bool tooLong_ = false;
  bool halted_ = false;
  ReadLimits limits_;
  std::size_t read_ = 0;  // bytes of files read since the stack was last empty
  std::optional<std::size_t> copyStart_;
  std::string kept_;
  double version_ = 0;
  LexValue value_;
  std::function<void(std::string_view)> reporter_;
};

}  // namespace config
