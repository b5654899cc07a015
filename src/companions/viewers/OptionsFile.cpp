/*
 * Turns the text of an options file into tokens, and the tokens into blocks of statements that can
 * be asked for their words, names and clauses. readOptionsFile reads the text and passes it to
 * parseOptions, which gives up if tokenize finds an unfinished quote and otherwise groups the
 * tokens by braces and semicolons. Quotes and escapes are gone after tokenize, so a token's kind
 * tells a quoted word from a bare one. The queries on a statement take a comma as the start of a
 * clause; those on a block or file return pointers into it, which hold while its vectors stay
 * unchanged.
 */
#include "companions/viewers/OptionsFile.h"

#include <cctype>

#include "base/Files.h"

namespace viewers {

namespace {

// Decodes the escapes of a quoted name or text starting after its opening `quote`; `i` ends
// after the closing quote. False when the text does not end on its line.
bool quoted(std::string_view s, std::size_t& i, char quote, std::string& out) {
  while (i < s.size()) {
    char c = s[i++];
    if (c == quote) return true;
    if (c == '\n') return false;
    // A backslash that ends the input has nothing to escape and is kept as it is.
    if (c != '\\' || i >= s.size()) {
      out += c;
      continue;
    }
    char e = s[i++];
    if (e == 'n') {
      out += '\n';
    } else if (e == 'r') {
      out += '\r';
    } else if (e == 't') {
      out += '\t';
    } else if (e >= '0' && e <= '7') {
      // Up to three octal digits make one byte: \101 goes 1, 8, 65 and gives "A". A value past 255
      // keeps its low eight bits.
      int value = e - '0';
      for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k)
        value = value * 8 + (s[i++] - '0');
      out += static_cast<char>(value);
    } else {
      // Any other escaped character stands for itself, which is how a quote or a backslash gets
      // into the text.
      out += e;
    }
  }
  return false;
}

// Bytes from 128 up count as word bytes, so UTF-8 letters do not break a word. The cast is needed
// because isalnum is undefined for negative values.
bool wordByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '.' || c == '-' || c == '+' || c == '#' || c == '%' ||
         c == '/' || u >= 128;
}

}  // namespace

// Joins the leading bare words: "line width 2, dashed" gives "line width 2", since numbers are
// words too. It is empty when the statement opens with a quoted name or text.
std::string Statement::head() const {
  std::string out;
  for (const Token& t : tokens) {
    if (t.kind != Token::Word) break;
    if (!out.empty()) out += ' ';
    out += t.text;
  }
  return out;
}

std::optional<std::string> Statement::name() const {
  for (const Token& t : tokens)
    if (t.kind == Token::Name) return t.text;
  return std::nullopt;
}

std::optional<std::string> Statement::clause(std::string_view word) const {
  // A clause starts after a comma: its words, then its value.
  std::vector<std::string_view> words;
  std::size_t n = 0;
  for (std::size_t start = 0; start <= word.size();) {
    std::size_t end = word.find(' ', start);
    if (end == std::string_view::npos) end = word.size();
    words.push_back(word.substr(start, end - start));
    start = end + 1;
    ++n;
  }
  // The bound leaves one token after the words for the value. In "plot a, line width 2" the words
  // match at token 3 and the value is token 5. The start of the statement counts as a clause start
  // here as well.
  for (std::size_t i = 0; i + n < tokens.size(); ++i) {
    if (i > 0 && tokens[i - 1].kind != Token::Comma) continue;
    bool match = true;
    for (std::size_t k = 0; k < n && match; ++k)
      match = tokens[i + k].kind == Token::Word && tokens[i + k].text == words[k];
    // Words followed at once by a comma have no value, so the search goes on to later clauses.
    if (match && tokens[i + n].kind != Token::Comma) return tokens[i + n].text;
  }
  return std::nullopt;
}

bool Statement::has(std::string_view word) const {
  for (std::size_t i = 1; i < tokens.size(); ++i)
    if (tokens[i - 1].kind == Token::Comma && tokens[i].kind == Token::Word) {
      // Words are joined until they are as long as the one wanted, so what follows in the clause
      // does not matter: both "no" and "no legend" are found in ", no legend".
      std::string joined = tokens[i].text;
      for (std::size_t k = i + 1;
           joined.size() < word.size() && k < tokens.size() && tokens[k].kind == Token::Word; ++k)
        joined += ' ' + tokens[k].text;
      if (joined == word) return true;
    }
  return false;
}

std::vector<std::string> Statement::values(std::string_view word) const {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < tokens.size(); ++i)
    if (tokens[i - 1].kind == Token::Comma && tokens[i].kind == Token::Word &&
        tokens[i].text == word) {
      // The values run to the next comma, and just the first clause of that word is used. A clause
      // without values gives the same empty list as no clause.
      for (std::size_t k = i + 1; k < tokens.size() && tokens[k].kind != Token::Comma; ++k)
        out.push_back(tokens[k].text);
      break;
    }
  return out;
}

std::vector<std::string> Statement::after(std::size_t n) const {
  std::vector<std::string> out;
  for (std::size_t k = n; k < tokens.size() && tokens[k].kind != Token::Comma; ++k)
    out.push_back(tokens[k].text);
  return out;
}

std::optional<std::string> Statement::rest(std::string_view words) const {
  std::vector<std::string_view> want;
  for (std::size_t start = 0; start < words.size();) {
    std::size_t end = std::min(words.find(' ', start), words.size());
    want.push_back(words.substr(start, end - start));
    start = end + 1;
  }
  // Unlike clause, this skips the start of the statement and allows the words to be its last
  // tokens; the answer is then an empty string, not nullopt.
  for (std::size_t i = 1; i + want.size() <= tokens.size(); ++i) {
    if (tokens[i - 1].kind != Token::Comma) continue;
    std::size_t k = 0;
    while (k < want.size() && tokens[i + k].kind == Token::Word && tokens[i + k].text == want[k])
      ++k;
    if (k < want.size()) continue;
    // What follows is taken to the end of the statement, later commas included.
    return spelled(i + k);
  }
  return std::nullopt;
}

std::string Statement::spelled(std::size_t from) const {
  // A single quoted text is given bare; among other tokens it gets its quotes back, to keep it
  // apart from words. Escapes stay decoded in both cases.
  if (from + 1 == tokens.size() && tokens[from].kind == Token::Text) return tokens[from].text;
  std::string out;
  for (std::size_t t = from; t < tokens.size(); ++t) {
    // Spaces return just where the source had some, so "y>3" and "y > 3" each come back as
    // written, while a longer gap shrinks to one space.
    if (t > from && tokens[t].spaced) out += ' ';
    const char* quote = tokens[t].kind == Token::Text   ? "\""
                        : tokens[t].kind == Token::Name ? "`"
                                                        : "";
    out += quote + tokens[t].text + quote;
  }
  return out;
}

const Statement* Block::starting(std::string_view words) const {
  for (const Statement& s : statements) {
    const std::string h = s.head();
    // The match must end at a word's end: "axis" finds "axis x" but not "axisline".
    if (h == words || (h.size() > words.size() && h.starts_with(words) && h[words.size()] == ' '))
      return &s;
  }
  return nullptr;
}

const Statement* Block::find(std::string_view wanted) const {
  for (const Statement& s : statements)
    if (s.head() == wanted) return &s;
  return nullptr;
}

std::vector<const Statement*> Block::all(std::string_view wanted) const {
  std::vector<const Statement*> out;
  for (const Statement& s : statements)
    if (s.head() == wanted) out.push_back(&s);
  return out;
}

const Block* OptionsFile::block(std::string_view word) const {
  for (const Block& b : blocks)
    if (b.head == word || b.head.starts_with(std::string(word) + ' ')) return &b;
  return nullptr;
}

base::Result<std::vector<Token>> tokenize(std::string_view s) {
  std::vector<Token> out;
  int line = 1;
  bool spaced = false;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    // Lets the end of the loop see whether this pass added a token.
    const std::size_t count = out.size();
    if (c == '\n') {
      ++line;
      ++i;
      spaced = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      spaced = true;
    } else if (c == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '`' || c == '"') {
      std::string text;
      ++i;
      if (!quoted(s, i, c, text))
        return base::fail("line ", std::to_string(line), ": the ", c == '`' ? "name" : "text",
                          " does not end on its line");
      out.push_back({c == '`' ? Token::Name : Token::Text, std::move(text)});
    } else if (c == ',') {
      out.push_back({Token::Comma, ","});
      ++i;
    } else if (wordByte(c)) {
      // A "#" starts a comment where a token could begin, but inside a word it is part of it:
      // "a#1" is one word.
      std::size_t start = i;
      while (i < s.size() && wordByte(s[i])) ++i;
      out.push_back({Token::Word, std::string(s.substr(start, i - start))});
    } else {
      // Any other byte is a token by itself, so braces and semicolons stand alone and ">=" comes
      // out as two tokens.
      out.push_back({Token::Other, std::string(1, c)});
      ++i;
    }
    // Blanks and comments add no token, so the flag waits for the next one and is then cleared.
    if (out.size() > count) {
      out.back().spaced = spaced;
      spaced = false;
    }
  }
  return out;
}

// With "/a/b.opt" as the file, "c.opt" becomes "/a/c.opt"; a name from the root, or an empty one,
// is returned unchanged.
std::string besideFile(const std::string& beside, const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  auto slash = beside.rfind('/');
  return slash == std::string::npos ? name : beside.substr(0, slash + 1) + name;
}

base::Result<OptionsFile> parseOptions(std::string_view text, std::string path) {
  // The version line is a comment to this reader, unless it is the first word.
  if (text.starts_with("Veldrun ")) text.remove_prefix(std::min(text.find('\n'), text.size()));
  // The newline after a skipped version line is still in the text, so the line numbers in messages
  // match the file.
  auto tokens = tokenize(text);
  if (!tokens) return base::fail(path, ", ", tokens.message());
  OptionsFile file;
  file.path = std::move(path);
  const std::vector<Token>& t = *tokens;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i].kind == Token::Word && t[i].text == "include" && i + 1 < t.size() &&
        t[i + 1].kind == Token::Text) {
      // The include is noted, not read, and a later one replaces it.
      file.include = besideFile(file.path, t[i + 1].text);
      i += 2;
      continue;
    }
    // A block: words up to "{", statements up to the matching "}".
    Block block;
    // Looks ahead with j while i stays put, so a statement that turns out to be stray can be
    // collected from its first word.
    std::size_t j = i;
    while (j < t.size() && t[j].kind == Token::Word) {
      block.head += (block.head.empty() ? "" : " ") + t[j].text;
      ++j;
    }
    if (j >= t.size() || t[j].text != "{") {
      // A stray statement outside a block ("items on;" of some writers) joins the last block.
      Statement stray;
      while (i < t.size() && t[i].text != ";" && t[i].text != "}") stray.tokens.push_back(t[i++]);
      // Stepping over the ";" or "}" also keeps the loop moving when one stands alone.
      if (i < t.size()) ++i;
      if (!file.blocks.empty() && !stray.tokens.empty())
        file.blocks.back().statements.push_back(std::move(stray));
      continue;
    }
    i = j + 1;
    // Counts the braces open inside this block; a "}" at depth 0 is the block's own.
    int depth = 0;
    Statement current;
    while (i < t.size()) {
      const Token& k = t[i++];
      if (k.kind == Token::Other && k.text == "{") {
        ++depth;
        current.tokens.push_back(k);
        continue;
      }
      if (k.kind == Token::Other && k.text == "}") {
        if (depth == 0) break;
        --depth;
        current.tokens.push_back(k);
        if (depth == 0) {  // a nested block ("aggregate { ... }") ends a statement
          block.statements.push_back(std::move(current));
          current = {};
        }
        continue;
      }
      // A semicolon inside nested braces is an ordinary token: "aggregate { a; b }" becomes one
      // statement of six tokens.
      if (k.kind == Token::Other && k.text == ";" && depth == 0) {
        if (!current.tokens.empty()) block.statements.push_back(std::move(current));
        current = {};
        continue;
      }
      current.tokens.push_back(k);
    }
    // The last statement of a block may lack its semicolon.
    if (!current.tokens.empty()) block.statements.push_back(std::move(current));
    file.blocks.push_back(std::move(block));
  }
  return file;
}

base::Result<OptionsFile> readOptionsFile(const std::string& path) {
  auto text = base::readRegularFile(path);
  if (!text) return base::fail("Cannot read ", path, ": ", text.message());
  return parseOptions(*text, path);
}

}  // namespace viewers
