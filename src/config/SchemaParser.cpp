/*
 * Turns schema text into an input spec, a list of keys and, on request, an empty column table. The
 * parser is recursive descent with one token of lookahead: `advance` keeps the current token in
 * `token_` and its value in `value_`, and each grammar method starts on its own first token and
 * leaves the token after its last one. `yyparse` takes the sections in order and `item` handles
 * one declaration at a time, passing it to `typeOf`, `variableRest` or `keyDeclaration`.
 * Declarations build on earlier ones through `keys` and `variables`, so a key has to be declared
 * before anything names it. A failing method reports its message and returns false, which its
 * callers pass straight up.
 */
#include "config/SchemaParser.h"

#include <cctype>
#include <cstdint>

#include "datalib/core/DvError.h"
#include "datalib/tables/DvColumn.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "fmt/format.h"

namespace config {

namespace {

// Filled by position, so the codes are not in numerical order; the five the grammar tests for are
// named in the enum below and have to agree with this list. All of them lie above the
// single-character tokens such as '{' and below `kFirstKeyword`, so the three kinds of token
// cannot be confused.
constexpr LexStdTokens kTokens{257, 258, 261, 259, 260, 263, 262, 264, 265, 266, 267};
enum : int { kWord = 257, kQuoted = 258, kInt = 259, kFloat = 260, kChar = 261 };

// Every keyword of the job-file sections is reserved here too: a column named like one is
// written between back quotes.
constexpr std::string_view kWords[] = {"on",
                                       "off",
                                       "input",
                                       "history",
                                       "aggregate",
                                       "options",
                                       "file",
                                       "hierarchy",
                                       "key",
                                       "enum",
                                       "view",
                                       "landscape",
                                       "separator",
                                       "height",
                                       "color",
                                       "colors",
                                       "scale",
                                       "buckets",
                                       "base",
                                       "disk",
                                       "label",
                                       "legend",
                                       "execute",
                                       "double",
                                       "float",
                                       "int",
                                       "dataString",
                                       "fixedString",
                                       "date",
                                       "string",
                                       "divide",
                                       "modulus",
                                       "isSummary",
                                       "any",
                                       "average",
                                       "count",
                                       "max",
                                       "min",
                                       "sum",
                                       "normalize",
                                       "levels",
                                       "none",
                                       "sort",
                                       "ascending",
                                       "descending",
                                       "filter",
                                       "message",
                                       "database",
                                       "Oracle",
                                       "Sybase",
                                       "Informix",
                                       "local",
                                       "ORACLE_SID",
                                       "ORACLE_HOME",
                                       "user",
                                       "password",
                                       "query",
                                       "output",
                                       "ascii",
                                       "binary",
                                       "processing",
                                       "bin",
                                       "bins",
                                       "threshold",
                                       "thresholds",
                                       "default",
                                       "values",
                                       "distribute",
                                       "transpose",
                                       "group",
                                       "by",
                                       "drop",
                                       "column",
                                       "index",
                                       "columns",
                                       "fixed",
                                       "width",
                                       "delimited",
                                       "tmpfile",
                                       "run_flat",
                                       "ifile",
                                       "ofile",
                                       "isize",
                                       "fmtfile",
                                       "namesfile",
                                       "item",
                                       "run_assoc",
                                       "input_binary",
                                       "input_names",
                                       "prevalence",
                                       "predictability",
                                       "sort_order",
                                       "output_rule_file",
                                       "null"};
// A keyword's token is this number plus its position in `kWords`: "on" is 300, "off" 301, "input"
// 302.
constexpr int kFirstKeyword = 300;

// Runs at compile time for the constants below. A word that is not in `kWords` gives -1 rather
// than a compile error, so a constant added below needs its exact spelling, capitals included, in
// the list.
constexpr int keyword(std::string_view word) {
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (kWords[i] == word) return kFirstKeyword + static_cast<int>(i);
  return -1;
}

// The table is built on the first call and then lives as long as the program. `getBaseKeywords`
// returns a span over it, which would dangle if the vector were a local or were rebuilt.
const std::vector<LexKeyword>& keywordTable() {
  static const std::vector<LexKeyword> table = [] {
    std::vector<LexKeyword> t;
    for (std::size_t i = 0; i < std::size(kWords); ++i)
      t.push_back({kWords[i], kFirstKeyword + static_cast<int>(i)});
    return t;
  }();
  return table;
}

// Looked up by word rather than written as numbers, so inserting or moving a word in `kWords`
// renumbers these constants along with the lexer's table.
constexpr int kInput = keyword("input"), kOptions = keyword("options"),
              kSeparator = keyword("separator"), kFile = keyword("file"),
              kHistory = keyword("history"), kIntType = keyword("int"), kDouble = keyword("double"),
              kFloatType = keyword("float"), kString = keyword("string"),
              kDataString = keyword("dataString"), kFixedString = keyword("fixedString"),
              kDate = keyword("date"), kEnum = keyword("enum"), kKey = keyword("key"),
              kNull = keyword("null");

// The two words are interchangeable wherever the grammar accepts one of them.
bool isKeyKind(int token) { return token == kEnum || token == kKey; }

/// The word of a keyword token, or empty for any other token.
std::string_view keywordText(int token) {
  // A token below `kFirstKeyword` wraps round to a huge index here, which is harmless because the
  // next line tests the token before it uses the index. Token 302 gives index 2, "input".
  auto i = static_cast<std::size_t>(token - kFirstKeyword);
  return token >= kFirstKeyword && i < std::size(kWords) ? kWords[i] : std::string_view();
}

}  // namespace

const LexStdTokens* SchemaParser::getStandardTokens() const { return &kTokens; }
std::span<const LexKeyword> SchemaParser::getBaseKeywords() const { return keywordTable(); }

// With a callback the message is expanded with its place in the input before it is handed over;
// without one the base class reports it.
void SchemaParser::reportParserError(std::string_view message) {
  if (callback_)
    callback_(activeLexer()->expandError(message));
  else
    defaultReportParserError(message);
}

// The callback is held for this one parse and then dropped, along with whatever it captured.
// `buildTable` is reached only after a successful parse, because it reads `inputSpec` without
// checking that it is set. A failure in either step makes the result false.
bool SchemaParser::parseFile(const std::string& path, ErrorCallback callback, Table made) {
  callback_ = std::move(callback);
  bool ok = CfParser::parseFile(path) && (made == Table::leftOut || buildTable());
  callback_ = nullptr;
  return ok;
}

bool SchemaParser::parseString(std::string_view text, ErrorCallback callback, Table made) {
  callback_ = std::move(callback);
  bool ok = CfParser::parseString(text) && (made == Table::leftOut || buildTable());
  callback_ = nullptr;
  return ok;
}

// Adds the columns in the order of the declarations. An array was added to the spec as one
// variable, so it takes one column however many elements it has.
bool SchemaParser::buildTable() {
  table = DvTable::create(DvName(" "), static_cast<unsigned>(inputSpec->variables->count()));
  for (std::size_t i = 0; i < inputSpec->variables->count(); ++i) {
    CfVar* var = inputSpec->variables->at(i);
    // The table describes the columns; its readers keep their rows elsewhere, so each column
    // has room for one value, not a hundred: a schema may have hundreds of thousands of them.
    auto storage = dvMake<DvDataColumnStorage>(var->type(), 1);
    table->addColumn(dvMake<DvColumn>(var->name(), storage.get()).get());
  }
  return true;
}

// Token and value change together, so whatever a caller needs from `value_` has to be copied
// before the next call. The new token is also returned, which lets callers write tests such as
// `advance() != kQuoted`.
int SchemaParser::advance() {
  token_ = lexer()->_yylex();
  value_ = lexer()->value();
  return token_;
}

// Returns false in every case, so that a grammar method can report and leave in one statement;
// `yyparse`, which returns a number, uses the comma operator to turn it into 1.
bool SchemaParser::fail(std::string_view message) {
  lexer()->_yyerror(message);
  return false;
}

// For "int date;" the token is the keyword "date", and the message shows it in back quotes. Any
// other token may be the start of a badly written name, so the line from that token on goes to
// `failWrittenName`.
bool SchemaParser::failName() {
  std::string_view word = keywordText(token_);
  if (word.empty()) return failWrittenName(lexer()->lineFrom(lexer()->tokenPlace()));
  // A column named like a word of the schema language is the usual cause here.
  return fail(fmt::format(
      "syntax error: {} is a word of the schema language; a name spelt like it is written in "
      "back quotes, as in `{}`",
      word, word));
}

// In "int unit price;" the name read is "unit" and the next token is the word "price", which
// cannot follow a name, so the text from "unit" on is reported as one name. True does not mean
// that the declaration is right, only that there is no better message to give: a stray keyword
// passes here and is left for the caller to refuse.
bool SchemaParser::checkNameEnd(const CfLex::TokenPlace& start) {
  // What may follow a name: its end, its dimensions, its separator or a key's values.
  if (token_ == ';' || token_ == '[' || token_ == '{' || token_ == '}' || token_ == 0 ||
      token_ == kSeparator || !keywordText(token_).empty())
    return true;
  std::string_view written = lexer()->lineFrom(start);
  if (written.empty()) return true;
  return failWrittenName(written);
}

// Cuts the text down to the name alone: "unit price ; " loses everything from the semicolon and
// then the trailing blank, leaving "unit price". Without a semicolon the whole text is kept.
bool SchemaParser::failWrittenName(std::string_view written) {
  written = written.substr(0, written.find(';'));
  while (!written.empty() && std::isspace(static_cast<unsigned char>(written.back())))
    written.remove_suffix(1);
  // A name put in double quotes was meant to be back-quoted.
  if (written.size() >= 2 && written.front() == '"' && written.back() == '"')
    written = written.substr(1, written.size() - 2);
  // Quotes, braces or brackets that remain mean the text is more than a plain name, as in "unit
  // price[3]", and putting all of it in back quotes would be wrong advice.
  if (written.empty() || written.find_first_of("`\"{}[]") != std::string_view::npos)
    return fail("syntax error");
  return fail(fmt::format(
      "syntax error: a name with anything but the letters a to z, digits and _ in it (a blank, "
      "a sign, an accented letter), or one that begins with a digit, is written in back quotes, "
      "as in `{}`",
      written));
}

// Consumes the token only when it matches; on a mismatch `token_` stays where it was.
bool SchemaParser::expect(int token) {
  if (token_ != token) return fail("syntax error");
  advance();
  return true;
}

// Returns 0 for success and 1 for failure, as a yacc parser does. The order is fixed: the input
// section, an optional semicolon, an optional history section, then the end of the text.
int SchemaParser::yyparse() {
  advance();
  // The limits on line and column keep the message to the very start of the input; the same three
  // bytes further on get an ordinary syntax error.
  if (token_ == 0xEF && lexer()->lineFrom(lexer()->tokenPlace()).starts_with("\xEF\xBB\xBF") &&
      lexer()->tokenPlace().line <= 1 && lexer()->tokenPlace().column == 0)
    return fail(
               "syntax error: the file begins with a byte order mark (the bytes EF BB BF that "
               "some editors write first in a UTF-8 file), which a schema does not hold. Save "
               "the file without it."),
           1;
  if (!expect(kInput)) return 1;
  if (token_ != '{') return fail("syntax error"), 1;
  // The items write through `inputSpec`, so it has to exist before the first one is read.
  // `variables` and `keys` are not emptied here, which is why a parser cannot be used for a second
  // schema: names from the first would count as duplicates.
  inputSpec.emplace();
  advance();
  // The body runs before the test, so at least one item is required: with "input { }" `item` meets
  // the closing brace and reports a syntax error.
  do {
    if (!item()) return 1;
  } while (token_ != '}');
  advance();
  if (token_ == ';') advance();
  if (token_ == kHistory && !history()) return 1;
  // Token 0 is the end of the input; anything left over after the last section makes the parse
  // fail.
  if (token_ != 0) return fail("syntax error"), 1;
  return 0;
}

// Reads one separator option, data file name, key or variable. These may come in any order, and
// every successful branch stops on the semicolon that the last line consumes.
bool SchemaParser::item() {
  if (token_ == kOptions) {
    advance();
    if (!expect(kSeparator)) return false;
    if (token_ != kChar) return fail("syntax error");
    inputSpec->setSeparator(value_.character);
    advance();
  } else if (token_ == kFile) {
    if (advance() != kQuoted) return fail("syntax error");
    dataFileName = value_.text;
    inputSpec->setFile(value_.text);
    std::optional<std::string> dir = lexer()->getSearchDir();
    inputSpec->setFilePath(dir ? std::vector<std::string>{*dir} : std::vector<std::string>{});
    advance();
  } else {
    // A key kind opens a key declaration ("enum TYPE NAME {") or a variable whose type is a
    // key reference ("enum KEY NAME"); the brace tells them apart.
    bool kindFirst = isKeyKind(token_);
    if (kindFirst) advance();
    Type type;
    if (!typeOf(type)) return false;
    if (token_ != kWord) return failName();
    // The place and the name are both taken before `advance` replaces them; `checkNameEnd` needs
    // the place to quote the name as it was written.
    const CfLex::TokenPlace nameStart = lexer()->tokenPlace();
    DvName name(value_.text);
    // A width of -1 means the type is not a fixed string. For a fixed string `typeOf` left
    // `type.type` null, so it has to be made here, before the declaration below uses it.
    if (type.fixedWidth >= 0) {
      // Each value of the column takes its width, so a width no text can fill is refused
      // before any room is made for it.
      if (type.fixedWidth > kMaxFixedWidth)
        return fail(fmt::format(
            "the column \"{}\" is a fixed string of {} characters; at most {} are allowed",
            name.view(), type.fixedWidth, kMaxFixedWidth));
      // One more than the declared width: fixedString(10) makes a type of size 11, and a bare
      // fixedString, whose width is 0, one of size 1. The range check above makes the narrowing to
      // unsigned lossless.
      type.type = dvMake<DvFixedStringType>(static_cast<unsigned>(type.fixedWidth) + 1);
    }
    advance();
    if (!checkNameEnd(nameStart)) return false;
    // "enum int month {" declares a key, "enum month m;" declares a variable indexed by the key
    // month, and "enum int x;" is an error, since the leading word promised a key and only a key
    // name can stand in for one.
    if (kindFirst && token_ == '{') {
      if (!keyDeclaration(type.type, name)) return false;
    } else if (kindFirst && !type.bareKeyReference) {
      return fail("syntax error");
    } else if (!variableRest(type.type, name)) {
      return false;
    }
  }
  return expect(';');
}

// Leaves one of two results: a finished type, or, for a fixed string, only its width, because the
// error for a width that is too large names the column and the name has not been read yet.
bool SchemaParser::typeOf(Type& out) {
  int t = token_;
  if (t == kIntType)
    out.type = dvMake<DvIntType>();
  else if (t == kDouble)
    out.type = dvMake<DvDoubleType>();
  else if (t == kFloatType)
    out.type = dvMake<DvFloatType>();
  else if (t == kString)
    out.type = dvMake<DvUniqueStringType>();
  else if (t == kDataString)
    out.type = dvMake<DvStringType>();
  else if (t == kDate)
    out.type = dvMake<DvDateTimeType>("%V1");
  if (out.type) {
    advance();
    return true;
  }
  if (t == kFixedString) {
    // Zero stands for fixedString written without a width, which differs from the -1 of a type
    // that is no fixed string.
    out.fixedWidth = 0;
    if (advance() == '(') {
      if (advance() != kInt) return fail("syntax error");
      out.fixedWidth = value_.wide;
      advance();
      if (!expect(')')) return false;
    }
    if (out.fixedWidth < 0) return fail("syntax error");
    return true;
  }
  if (t != kWord && !isKeyKind(t)) return fail("syntax error");
  // True when the key's name stands without "enum" or "key" directly before it here. `item` has
  // already consumed a leading one, so "enum month m;" gives true, while "enum enum month m;"
  // gives false and is refused there.
  out.bareKeyReference = t == kWord;
  DvPtr<CfKeyVar> key;
  if (!keyReference(key)) return false;
  out.type = dvMake<DvKeyIndexType>(key->table(), key->name());
  return true;
}

// Accepts "month", "enum month" or "key month". The lookup sees only the keys declared so far, so
// a reference placed above its declaration fails.
bool SchemaParser::keyReference(DvPtr<CfKeyVar>& out) {
  if (isKeyKind(token_)) advance();
  if (token_ != kWord) return fail("syntax error");
  CfVar* found = keys->findVar(DvName(value_.text));
  if (!found) return fail(fmt::format("could not find key \"{}\"", value_.text));
  // The cast is unchecked. It holds because `keyDeclaration` and `dimension` put nothing but
  // `CfKeyVar` objects into `keys`; adding another kind of variable to that list would break it.
  out = static_cast<CfKeyVar*>(found);
  advance();
  return true;
}

// A dimension is a count as in [12], a key as in [month], or a key with a null position as in
// [null month]. The closing bracket is left to the caller.
bool SchemaParser::dimension(DvPtr<CfArrayDimension>& out) {
  if (token_ == kInt) {
    // Checked before the cast, which would turn -1 into 4294967295 elements.
    if (value_.integer < 0) return fail("syntax error");
    out = dvMake<CfArrayDimension>(static_cast<std::uint32_t>(value_.integer));
    advance();
    return true;
  }
  bool null = token_ == kNull;
  if (null) advance();
  DvPtr<CfKeyVar> key;
  if (!keyReference(key)) return false;
  if (null) {
    // The null form of a key is a key of its own, made at its first use and kept in `keys` under a
    // prefixed name. A second [null month] finds "#NULL#month" there and shares it, so arrays over
    // the same null key refer to one object.
    DvName nullName("#NULL#" + std::string(key->name().view()));
    CfVar* made = keys->findVar(nullName);
    if (!made) {
      auto nullKey = dvMake<CfKeyVar>(nullName, key->getNullTable(), 0);
      nullKey->addNarrowName(key->name());
      keys->addVar(nullKey.get());
      made = nullKey.get();
    }
    key = static_cast<CfKeyVar*>(made);
  }
  out = dvMake<CfArrayDimension>(key.get());
  return true;
}

// Reads what follows a variable's name and adds the variable. "int x" is a plain variable, "int
// x[]" a vector of varying length, and "int x[3][4]" a single vector of 12 elements, not a vector
// of vectors.
bool SchemaParser::variableRest(DvPtr<DvDataType> type, DvName name) {
  DvPtr<CfVar> var;
  if (token_ != '[') {
    var = dvMake<CfVar>(name, type.get(), 0);
  } else {
    advance();
    std::vector<DvPtr<CfArrayDimension>> dims;
    if (token_ != ']') {
      for (int i = 0; i < 2; ++i) {
        DvPtr<CfArrayDimension> d;
        if (!dimension(d) || !expect(']')) return false;
        dims.push_back(d);
        if (token_ != '[') break;
        advance();
      }
    } else {
      advance();
    }
    // Left unset when none is written, so that a fixed array can keep the separators its vector
    // type starts with.
    std::optional<char> separator;
    if (token_ == kSeparator) {
      if (advance() != kChar) return fail("syntax error");
      separator = value_.character;
      advance();
    }
    if (dims.empty()) {
      auto vector = dvMake<DvVariableVectorType>(type.get());
      if (!separator) lexer()->_yyerror("variable arrays must have an explicit separator");
      vector->readingSeparator = vector->printingSeparator = separator.value_or(0);
      var = dvMake<CfVar>(name, vector.get(), 0);
    } else {
      // The element count and the bytes of one value are 32-bit: a product that does not fit
      // would wrap into a small, wrong size and leave the values without room.
      std::uint64_t size = 1;
      // Two counts of up to 32 bits multiply without overflow in 64 bits. With 70000 by 70000 the
      // product is 4900000000, above the limit of 4294967295, and is refused. 30000 by 30000
      // passes the first test, but with values of 8 bytes it needs 7200000000 bytes and fails the
      // second, which is evaluated only once the count is known to fit.
      for (const auto& d : dims) size *= d->size();
      if (size > UINT32_MAX || size * type->size() > UINT32_MAX)
        return fail(fmt::format("the array \"{}\" has too many elements", name.view()));
      auto vector = dvMake<DvFixedVectorType>(type.get(), static_cast<std::uint32_t>(size));
      if (separator) vector->readingSeparator = vector->printingSeparator = *separator;
      auto array = dvMake<CfArrayVar>(name, vector.get(), 0);
      // A dimension given as a number has no key and is passed over, so x[3][month] records one
      // key although its vector spans both dimensions.
      for (const auto& d : dims)
        if (d->key()) array->addKey(d->key());
      var = array;
    }
  }
  if (var->error() != 0) lexer()->_yyerror(dvErrorString(var->error()));
  // Tested before either list is touched, so a refused duplicate leaves both as they were.
  if (variables->findVar(name))
    return fail(
        fmt::format("the column name: \"{}\" is used more than once in the schema", name.view()));
  // The same object goes into both lists: the one in `inputSpec` supplies the columns of the
  // table, and `variables` is where the duplicate test looks.
  inputSpec->addVar(var.get());
  variables->addVar(var.get());
  return true;
}

// Stores the values as the rows of a one-column table that carries the key's name, so a value's
// position in the braces is its index: { "S", "M", "L" } become rows 0, 1 and 2. The key joins
// `keys` only after the closing brace, so a failed declaration cannot be referred to.
bool SchemaParser::keyDeclaration(DvPtr<DvDataType> type, DvName name) {
  if (keys->findVar(name)) return fail(fmt::format("duplicate enum \"{}\"", name.view()));
  advance();  // the brace
  DvPtr<DvTable> keyTable = DvTable::create(name, 1);
  auto storage = dvMake<DvDataColumnStorage>(type.get(), 100);
  auto column = dvMake<DvColumn>(name, storage.get());
  keyTable->addColumn(column.get());
  for (;;) {
    // The minus sign arrives as a token of its own: -3 is '-' followed by the integer 3. It is
    // accepted before numbers only; before a word or a quoted text it is a syntax error.
    bool negative = token_ == '-';
    if (negative) advance();
    // The index of the new row, taken before its slot is requested. The failure paths below set
    // the count back to it, which drops the unfinished row and keeps the earlier ones.
    std::uint32_t row = storage->nItems();
    void* slot = storage->datap(row);
    type->zeroValue(slot);
    int status;
    std::string shown;
    if (token_ == kInt) {
      status = type->setFromInt(slot, negative ? -value_.integer : value_.integer);
      shown = fmt::format("{}{}", negative ? "-" : "", value_.integer);
    } else if (token_ == kFloat) {
      status = type->setFromDouble(slot, negative ? -value_.real : value_.real);
      shown = fmt::format("{}{}", negative ? "-" : "", value_.real);
    } else if (!negative && (token_ == kWord || token_ == kQuoted)) {
      status = type->setFromString(slot, value_.text, false);
      shown = value_.text;
    } else {
      storage->setCount(row);
      return fail("syntax error");
    }
    if (status != 0) {
      // A value the key's type cannot hold is refused rather than left half-made.
      storage->setCount(row);
      return fail(fmt::format("enum \"{}\": cannot store the value {}: {}", name.view(), shown,
                              dvErrorString(status)));
    }
    advance();
    // After a comma the loop expects another value, so an empty list and a comma before the
    // closing brace both end in a syntax error.
    if (token_ == '}') break;
    if (!expect(',')) return false;
  }
  advance();
  (void)column->array();
  auto key = dvMake<CfKeyVar>(name, keyTable.get(), 0);
  if (key->error() != 0) lexer()->_yyerror(dvErrorString(key->error()));
  keys->addVar(key.get());
  return true;
}

// Copying starts while the keyword is still the current token, so the kept text includes the
// opening brace. Each way out has to end the copy, with `cancelCopy` on failure or `endCopy` on
// success.
bool SchemaParser::history() {
  // The section is kept as it was written, from after the keyword to its closing brace.
  lexer()->startCopy();
  if (advance() != '{') {
    lexer()->cancelCopy();
    return fail("history must be followed by {");
  }
  // Starts at 1 for the brace already read. For "{ a { b } c }" the depth goes 1, 2, 1, 0, and the
  // loop stops at the outer brace. The test for token 0 inside ends the loop when the input runs
  // out first.
  for (int depth = 1; depth > 0;) {
    int t = advance();
    if (t == 0) {
      lexer()->cancelCopy();
      return fail("unterminated history");
    }
    if (t == '{') ++depth;
    if (t == '}') --depth;
  }
  // The copy is closed before the next `advance`, which would otherwise read past the closing
  // brace while copying is still on.
  historyText = lexer()->endCopy();
  advance();
  return true;
}

}  // namespace config
