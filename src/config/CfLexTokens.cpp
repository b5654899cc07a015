// CfLex: turning characters into tokens.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "config/CfLex.h"
#include "config/CfLexInput.h"
#include "fmt/format.h"

namespace config {

namespace {
bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
}  // namespace

// A zero result has two meanings, the end of the text or an escape that decodes to zero, so
// lexDelimited tests for the end with peek() before it calls.
char CfLex::stringChar() {
  Input& in = current();
  char c = peek();
  if (c == '\0') return '\0';
  ++in.cursor;
  if (c != '\\') return c;
  c = peek();
  if (c == '\0') {
    _yyerror("unterminated string");
    return '\0';
  }
  ++in.cursor;
  switch (c) {
    case 'b':
      return 8;
    case 'f':
      return 12;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    case 'v':
      return 11;
    // Takes at most two hex digits: \x41 gives 4 * 16 + 1 = 65, and \x with no digit after it
    // gives 0.
    case 'x': {
      int value = 0;
      for (int i = 0; i < 2 && isHex(peek()); ++i, ++in.cursor) {
        char h = peek();
        value = value * 16 + (isDigit(h) ? h - '0' : std::tolower(h) - 'a' + 10);
      }
      return static_cast<char>(value);
    }
    default:
      if (c >= '0' && c <= '7') {
        int value = c - '0';
        for (int i = 1; i < 3 && isDigit(peek()); ++i, ++in.cursor)
          value = value * 8 + (peek() - '0');
        return static_cast<char>(value & 0xFF);
      }
      // Any other escaped character stands for itself, which lets a text contain its own closing
      // delimiter.
      return c;
  }
}

// Expects the cursor just behind the opening delimiter. If the close is missing, the error is
// reported but the token is still returned with the text gathered so far.
int CfLex::lexDelimited(char close, const char* unterminated, int token) {
  Input& in = current();
  std::string text;
  for (;;) {
    char c = peek();
    if (c == close) {
      ++in.cursor;
      break;
    }
    if (c == '\0') {
      _yyerror(unterminated);
      break;
    }
    // Tested before a character is added, so the text cannot outgrow kTokenLimit. The grammar
    // takes the 0 as the end of input, and tooLong_ makes the next _yylex call return 0 as well.
    if (text.size() >= kTokenLimit) {
      _yyerror("string too long for parser");
      tooLong_ = true;
      return 0;
    }
    // Must be worked out before stringChar moves the cursor. Without the early exit the next pass
    // would report the same text a second time.
    bool escapeAtEnd = c == '\\' && peek(1) == '\0';
    text.push_back(stringChar());
    if (escapeAtEnd) break;  // already reported
  }
  // The value is a C text: a decoded zero byte ends it.
  value_.text = text.substr(0, text.find('\0'));
  return token;
}

// Scans generously, then lets the C library decide how much is a number. For 12ab the scan takes
// four characters, the conversion uses two, "bad integer" is reported, and ab is lexed next as a
// word.
int CfLex::lexNumber() {
  Input& in = current();
  std::size_t start = in.cursor;
  bool hex = peek() == '0' && (peek(1) == 'x' || peek(1) == 'X');
  std::size_t p = hex ? 2 : 0;
  bool isFloat = false;
  for (;; ++p) {
    char c = peek(p);
    if (c == '.') {
      isFloat = isFloat || !hex;
    } else if (isHex(c)) {
      // In hex an e is a digit. In decimal it starts an exponent and may take a sign, so 1e-5 is
      // one token while 1-5 stops at the minus.
      if (!hex && (c == 'e' || c == 'E')) {
        isFloat = true;
        if (peek(p + 1) == '+' || peek(p + 1) == '-') ++p;
      }
    } else {
      break;
    }
  }
  std::string scanned = in.text.substr(start, p);
  char* end = nullptr;
  errno = 0;
  std::size_t used;
  int token;
  if (isFloat) {
    double v = std::strtod(scanned.c_str(), &end);
    used = static_cast<std::size_t>(end - scanned.c_str());
    // strtod can set ERANGE for underflow too; the infinity test limits the report to overflow.
    if (std::isinf(v) && errno == ERANGE) _yyerror("floating point overflow");
    if (used < scanned.size()) _yyerror("bad float");
    value_.real = v;
    token = tokens_.real;
  } else {
    long long v = std::strtoll(scanned.c_str(), &end, 0);
    used = static_cast<std::size_t>(end - scanned.c_str());
    // An integer outside 32 bits is reported and saturates, as strtol does on such a machine,
    // so that a grammar may negate any value it gets.
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    if (errno == ERANGE || v > kMax || v < -kMax - 1) _yyerror("integer overflow");
    if (used < scanned.size()) _yyerror("bad integer");
    // For 3000000000 integer becomes 2147483647, while wide keeps the full value.
    value_.integer = static_cast<std::int32_t>(std::clamp(v, -kMax, kMax));
    value_.wide = v;
    token = tokens_.integer;
  }
  in.cursor = start + std::max<std::size_t>(used, 1);
  return token;
}

void CfLex::handleDirective(bool report) {
  Input& in = current();
  in.atLineStart = false;
  while (peek() == ' ' || peek() == '\t') ++in.cursor;
  if (peek() != '"') {
    _yyerror("include syntax error");
    return;
  }
  ++in.cursor;
  std::size_t close = in.text.find('"', in.cursor);
  if (close == std::string::npos) {
    _yyerror("include syntax error");
    return;
  }
  std::string name = in.text.substr(in.cursor, close - in.cursor);
  // The rest of the directive's line is ignored; after the included file the next line follows.
  in.cursor = in.text.size();
  // The cursor is moved before this call because the push can change which input is current.
  pushFile(name, report);
}

void CfLex::handleVersionLine() {
  const Input& in = current();
  double number = std::atof(in.text.c_str() + in.cursor);
  // atof gives 0 when no number follows, so 0 counts as a syntax error. A number equal to kVersion
  // is the one case without a report.
  if (number == 0)
    _yyerror("Veldrun version syntax error");
  else if (number > kVersion)
    _yyerror(
        fmt::format("Configuration file version {:.1f} incompatible with current version "
                    "of Veldrun ({:.1f})",
                    number, kVersion));
  else if (number < kVersion)
    _yyerror(
        fmt::format("Configuration file version {:.1f} is older than this version of "
                    "Veldrun ({:.1f}) can read",
                    number, kVersion));
  version_ = number;
}

int CfLex::_yylex() {
  for (;;) {
    if (halted_) return 0;
    if (tooLong_) {
      tooLong_ = false;
      return 0;
    }
    if (inputs_.empty()) return 0;
    // Fetched anew on each pass, since readMore and handleDirective can switch to another input.
    Input& in = current();
    in.tokenStart = in.cursor;
    char c = peek();
    if (c == '\0' || c == '#') {
      if (!readMore()) return 0;
      continue;
    }
    if (c == '\n' && !in.isFile && !in.name.empty()) {
      if (!readMore()) return 0;  // the next line of a named text, counted
      continue;
    }
    // White space leaves atLineStart set, so an indented include is still taken as a directive.
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++in.cursor;
      continue;
    }
    if (isWordStart(c)) {
      std::size_t end = in.cursor;
      while (end < in.text.size() && isWordChar(in.text[end])) ++end;
      std::string_view word(in.text.data() + in.cursor, end - in.cursor);
      if (word.size() > kTokenLimit) {
        _yyerror("string too long for parser");
        return 0;
      }
      in.cursor = end;
      if (in.atLineStart && in.isFile && (word == "include" || word == "sinclude")) {
        handleDirective(word == "include");
        continue;
      }
      if (in.atLineStart && in.lineNumber <= 1 && word == "Veldrun") {
        handleVersionLine();
        if (!readMore()) return 0;
        continue;
      }
      in.atLineStart = false;
      // Tables are searched from the last to the first, so a later table overrides an earlier one.
      // Text in back quotes skips this lookup, which lets a keyword serve as a name.
      for (auto t = keywords_.rbegin(); t != keywords_.rend(); ++t)
        if (auto found = t->tokens.find(word); found != t->tokens.end()) return found->second;
      value_.text = std::string(word);
      return tokens_.word;
    }
    in.atLineStart = false;
    if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return lexNumber();
    ++in.cursor;
    switch (c) {
      case '"':
        return lexDelimited('"', "unterminated string", tokens_.quotedString);
      case '`':
        return lexDelimited('`', "unterminated token", tokens_.word);
      case '\'': {
        value_.character = stringChar();
        if (peek() == '\'')
          ++in.cursor;
        else
          _yyerror("unterminated character");
        return tokens_.character;
      }
      default:
        break;
    }
    char next = peek();
    struct Pair {
      char first, second;
      int token;
    };
    const Pair pairs[] = {{'=', '=', tokens_.equal},     {'!', '=', tokens_.notEqual},
                          {'<', '=', tokens_.lessEqual}, {'>', '=', tokens_.greaterEqual},
                          {'&', '&', tokens_.andAnd},    {'|', '|', tokens_.orOr}};
    for (const Pair& pair : pairs) {
      if (c == pair.first && next == pair.second) {
        ++in.cursor;
        return pair.token;
      }
    }
    // A character without a token of its own is returned as its code; the cast keeps bytes above
    // 127 from turning negative.
    return static_cast<unsigned char>(c);
  }
}

}  // namespace config
