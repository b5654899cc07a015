/*
 * Turns a typed list of bin thresholds into value vectors and canonical text. yyparse keeps one
 * token of lookahead in token_ and calls item for each threshold; item picks the kind and passes
 * the value to addInteger, addReal or addDate, which store it, compare it with the previous one
 * and count it. Order, date and count problems leave the result of yyparse at 0, so parseString
 * also checks whether errorText has grown past its header.
 */
#include "config/BinListParse.h"

#include <cstdlib>

#include "base/Messages.h"
#include "datalib/types/DvDateTimeType.h"
#include "fmt/format.h"

namespace config {

namespace {
// Values are positional, in the member order of LexStdTokens; those for quotedString, integer and
// real must agree with the enum below, which item tests against.
constexpr LexStdTokens kTokens{257, 258, 261, 259, 260, 263, 262, 264, 265, 266, 267};
enum { kQuoted = 258, kInt = 259, kFloat = 260 };
constexpr LexKeyword kKeywords[] = {
    {"double", 268}, {"float", 269},  {"int", 270},    {"dataString", 271}, {"fixedString", 272},
    {"date", 273},   {"string", 274}, {"divide", 275}, {"modulus", 276},    {"isNull", 277},
};
constexpr std::string_view kHeader = "Error parsing binning threshold list:\n\n";
}  // namespace

const LexStdTokens* BinListParse::getStandardTokens() const { return &kTokens; }
std::span<const LexKeyword> BinListParse::getBaseKeywords() const { return kKeywords; }

void BinListParse::reportParserError(std::string_view message) {
  errorText += activeLexer()->expandError(message);
  errorText += '\n';
}

bool BinListParse::parseString(std::string_view text) {
  intThresholds.clear();
  numThresholds.clear();
  errorText = kHeader;
  bool accepted = CfParser::parseString(text);
  if (errorText.size() > kHeader.size()) {
    reportError(errorText);
    return false;
  }
  return accepted;
}

bool BinListParse::parseFile(const std::string& path) {
  intThresholds.clear();
  numThresholds.clear();
  return CfParser::parseFile(path);
}

std::string BinListParse::formatReal(double value) {
  std::string text = fmt::format("{:g}", value);
  // Six digits may not read back: 1234567 prints as 1.23457e+06, so the loop tries 7 digits and
  // gets 1234567. Seventeen are enough for any finite double, and the bound also ends the loop for
  // NaN, which never equals itself.
  for (int digits = 7; std::strtod(text.c_str(), nullptr) != value && digits <= 17; ++digits)
    text = fmt::format("{:.{}g}", value, digits);
  return text;
}

void BinListParse::counted() {
  if (++count > kMaxBins)
    lexer()->_yyerror(fmt::format("Sorry, you may not create more than {} bins.", kMaxBins));
}

void BinListParse::addNumber(double value, const std::string& text) {
  if (count > 0) {
    numberText += ", ";
    if (value <= lastNumber)
      lexer()->_yyerror("Values in threshold list must be in ascending order.");
  }
  numberText += text;
  // Updated even after an order error, so in 1, 5, 3, 4 only the 3 is reported.
  lastNumber = value;
  counted();
}

void BinListParse::addInteger(std::int32_t value) {
  intThresholds.push_back(value);
  numThresholds.push_back(value);
  addNumber(value, fmt::format("{}", value));
}

void BinListParse::addReal(double value) {
  numThresholds.push_back(value);
  addNumber(value, formatReal(value));
}

void BinListParse::addDate(const std::string& text) {
  long long seconds = 0;
  bool converted = DvDateTimeType::setTimeFromString(&seconds, text, "%V1", false) == 0;
  if (!converted) {
    lexer()->_yyerror(fmt::format("Error converting date \"{}\"", text));
    seconds = lastDate;  // an unreadable date takes no part in the order
  }
  if (count > 0) {
    dateText += ", ";
    if (converted && seconds <= lastDate)
      lexer()->_yyerror("Values in threshold list must be in ascending order.");
  }
  dateText += "\"" + text + "\"";
  lastDate = seconds;
  counted();
}

int BinListParse::advance() { return token_ = lexer()->_yylex(); }

int BinListParse::syntaxError() {
  lexer()->_yyerror("syntax error");
  return 1;
}

bool BinListParse::item(Kind& kind) {
  const LexValue& v = lexer()->value();
  if (token_ == '-') {
    advance();
    if (token_ == kInt)
      addInteger(-v.integer);
    else if (token_ == kFloat)
      addReal(-v.real);
    else
      return false;
    kind = Kind::number;
    advance();
    return true;
  }
  if (token_ == kFloat) {
    addReal(v.real);
    kind = Kind::number;
    advance();
    return true;
  }
  if (token_ == kQuoted) {
    addDate(v.text);
    kind = Kind::date;
    advance();
    return true;
  }
  if (token_ != kInt) return false;
  // v refers to the lexer's own value, which advance can change, so the integer is copied before
  // looking for a slash.
  std::int32_t first = v.integer;
  if (advance() != '/') {
    addInteger(first);
    kind = Kind::number;
    return true;
  }
  std::int32_t parts[3] = {first, 0, 0};
  for (int i = 1; i < 3; ++i) {
    // In 3/15/2024 the lookahead above has already taken the first slash, so only the second pass
    // fetches one.
    if (i == 2 && advance() != '/') return false;
    if (advance() != kInt) return false;
    parts[i] = v.integer;
  }
  addDate(fmt::format("{}/{}/{}", parts[0], parts[1], parts[2]));
  kind = Kind::date;
  advance();
  return true;
}

int BinListParse::yyparse() {
  advance();
  Kind listKind;
  if (!item(listKind)) return syntaxError();
  // The token after the first threshold fixes the separator for the whole list: "1, 2 3" fails at
  // the 3, and "1 2, 3" at the comma.
  bool commas = token_ == ',';
  while (token_ != 0) {
    if (commas) {
      if (token_ != ',') return syntaxError();
      advance();
    }
    Kind kind;
    if (!item(kind) || kind != listKind) return syntaxError();
  }
  return 0;
}

}  // namespace config
