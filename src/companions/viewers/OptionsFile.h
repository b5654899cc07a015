#pragma once
// The options file of a visual tool, read tolerantly: the version line and comments are
// skipped, `include "NAME"` gives the schema (resolved beside the file unless absolute), and
// every block (`view {`, `view map {`, `hierarchy {`, ...) becomes a list of statements. A
// statement is its tokens up to ";": words, numbers, back-quoted names and double-quoted texts
// with their escapes decoded, and commas. Values may be empty or unquoted; nothing is checked
// against a grammar, so a file of another writer still reads. The viewer never runs an
// `execute` text: it is kept as a statement like any other and nothing reads it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace viewers {

struct Token {
  enum Kind { Word, Name, Text, Comma, Other };
  Kind kind;
  std::string text;
  bool spaced = false;  // white space stands before it in the file
};

struct Statement {
  std::vector<Token> tokens;
  /// The statement's words up to its first name or text, joined by blanks ("entity label").
  [[nodiscard]] std::string head() const;
  /// The first name (back-quoted) of the statement, if any.
  [[nodiscard]] std::optional<std::string> name() const;
  /// The token after the clause word `word` (", label color X" gives X for "label color").
  [[nodiscard]] std::optional<std::string> clause(std::string_view word) const;
  /// Whether the clause `word` is present.
  [[nodiscard]] bool has(std::string_view word) const;
  /// Every token of the clause `word` up to the next comma (", colors \"red\" \"blue\"").
  [[nodiscard]] std::vector<std::string> values(std::string_view word) const;
  /// The tokens after the statement's first `n` words ("options grid size 5 5 6" from 3).
  [[nodiscard]] std::vector<std::string> after(std::size_t n) const;
  /// The tokens from the `from`th to the end of the statement, commas included, as the file
  /// spells them: one quoted text alone is its text, anything else is put back together with a
  /// blank where the file had white space and texts in their quotes. For a text of the user's
  /// that a writer puts last as it stands, unquoted ("message Sales, by region").
  [[nodiscard]] std::string spelled(std::size_t from) const;
  /// What follows the clause words `words` to the end of the statement, spelled as above; none
  /// without the clause.
  [[nodiscard]] std::optional<std::string> rest(std::string_view words) const;
};

struct Block {
  std::string head;  // the words before "{": "view", "view map", "hierarchy"
  std::vector<Statement> statements;
  /// The first statement whose head is `head`.
  [[nodiscard]] const Statement* find(std::string_view head) const;
  [[nodiscard]] std::vector<const Statement*> all(std::string_view head) const;
  /// The first statement whose words begin with `words` ("options grid size").
  [[nodiscard]] const Statement* starting(std::string_view words) const;
};

struct OptionsFile {
  std::string path;
  std::optional<std::string> include;  // resolved path of the included schema
  std::vector<Block> blocks;
  /// The block whose head begins with `word`.
  [[nodiscard]] const Block* block(std::string_view word) const;
};

/// Splits `text` into tokens; an unterminated name or text is an error naming its line.
[[nodiscard]] base::Result<std::vector<Token>> tokenize(std::string_view text);
/// Reads a file already in memory; `path` resolves a relative include.
[[nodiscard]] base::Result<OptionsFile> parseOptions(std::string_view text, std::string path);
[[nodiscard]] base::Result<OptionsFile> readOptionsFile(const std::string& path);

/// `name` relative to the directory of `beside`, unless absolute.
[[nodiscard]] std::string besideFile(const std::string& beside, const std::string& name);

}  // namespace viewers
