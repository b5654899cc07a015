/*
 * Turns the text of an expression into a tree of DvExp nodes by precedence climbing.
 * setCurrentTable supplies the names that may occur; parseString and parseFile clear the last
 * outcome and run yyparse through the base class. One token of lookahead lives in token_ and
 * value_: expression, unary and primary find their first token there and, on success, leave the
 * one after their construct. A syntax failure goes through fail() and unwinds as a null pointer,
 * while a node's own fault is reported by checked() and parsing goes on. Any recorded message
 * fails the parse and drops the result.
 */
#include "config/ExpressionParser.h"

#include <algorithm>
#include <cctype>

#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/expr/DvArithExp.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvConvertExp.h"
#include "datalib/expr/DvLogicExp.h"
#include "datalib/expr/DvUnaryExp.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"
#include "fmt/format.h"

namespace config {

namespace {

// The lexer returns these numbers and the parser compares them with the enum below, so the two
// must change together. They lie above 255 because a single-character token is returned as its own
// character code.
constexpr LexStdTokens kTokens{257, 258, 261, 259, 260, 263, 262, 264, 265, 266, 267};
enum : int {
  kWord = 257,
  kQuoted = 258,
  kInt = 259,
  kFloat = 260,
  kAndAnd = 263,
  kOrOr = 262,
  kEq = 264,
  kNe = 265,
  kLe = 266,
  kGe = 267,
  kDouble = 300,
  kFloatType,
  kIntType,
  kDataString,
  kFixedString,
  kDate,
  kString,
  kDivide,
  kModulus,
  kIsNull,
  kKey,
  kEnum,
};
// Also searched by primary(), which names the word in its message when a keyword stands where a
// value belongs.
constexpr LexKeyword kKeywords[] = {
    {"double", kDouble},
    {"float", kFloatType},
    {"int", kIntType},
    {"dataString", kDataString},
    {"fixedString", kFixedString},
    {"date", kDate},
    {"string", kString},
    {"divide", kDivide},
    {"modulus", kModulus},
    {"isNull", kIsNull},
    {"key", kKey},
    {"enum", kEnum},
};

/// Binary operators by precedence, lowest first; the conditional (1) is handled on its own.
int precedence(int token) {
  // A higher number binds tighter. As in C, comparisons bind tighter than the bit operators, so a
  // & b == c is a & (b == c). The 0 for other tokens, such as a closing parenthesis, a comma, a
  // colon or the end, stops the loop in expression().
  switch (token) {
    case '?':
      return 1;
    case kOrOr:
      return 2;
    case kAndAnd:
      return 3;
    case '|':
      return 4;
    case '^':
      return 5;
    case '&':
      return 6;
    case kEq:
    case kNe:
      return 7;
    case '<':
    case '>':
    case kLe:
    case kGe:
      return 8;
    case '+':
    case '-':
      return 9;
    case '*':
    case '/':
    case '%':
      return 10;
    default:
      return 0;
  }
}

// Expects an operator that precedence() knows, other than '?'; what reaches the default is '%'.
// The null third operand of division and modulus is the one that the divide(a, b, z) and
// modulus(a, b, z) forms fill in.
DvPtr<DvExp> binary(int token, DvExp* a, DvExp* b) {
  switch (token) {
    case kOrOr:
      return dvMake<DvOrExp>(a, b);
    case kAndAnd:
      return dvMake<DvAndExp>(a, b);
    case '|':
      return dvMake<DvBitOrExp>(a, b);
    case '^':
      return dvMake<DvBitXorExp>(a, b);
    case '&':
      return dvMake<DvBitAndExp>(a, b);
    case kEq:
      return dvMake<DvEqExp>(a, b, dvNullsUnknown);
    case kNe:
      return dvMake<DvNeExp>(a, b, dvNullsUnknown);
    case '<':
      return dvMake<DvLtExp>(a, b, dvNullsUnknown);
    case '>':
      return dvMake<DvGtExp>(a, b, dvNullsUnknown);
    case kLe:
      return dvMake<DvLeExp>(a, b, dvNullsUnknown);
    case kGe:
      return dvMake<DvGeExp>(a, b, dvNullsUnknown);
    case '+':
      return dvMake<DvAddExp>(a, b);
    case '-':
      return dvMake<DvSubtractExp>(a, b);
    case '*':
      return dvMake<DvMultiplyExp>(a, b);
    case '/':
      return dvMake<DvDivideExp>(a, b, nullptr);
    default:
      return dvMake<DvModulusExp>(a, b, nullptr);
  }
}

void addOnce(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// Bounds the unary() calls open at one time; each nested parenthesis or prefix operator adds one.
constexpr int kMaxDepth = 2000;

}  // namespace

const LexStdTokens* ExpressionParser::getStandardTokens() const { return &kTokens; }
std::span<const LexKeyword> ExpressionParser::getBaseKeywords() const { return kKeywords; }

void ExpressionParser::reportParserError(std::string_view message) {
  // Expanded at once, while the lexer still holds the input: the base class closes all inputs when
  // the parse ends.
  messages_ += activeLexer()->expandError(message);
  messages_ += '\n';
}

// Names add up over calls, but just the latest table is kept for looking up types. A column known
// from an earlier table alone is therefore recognised by column() and then refused because its
// type is not found.
void ExpressionParser::setCurrentTable(ColumnScope table) {
  for (const ScopeColumn& c : table) {
    if (!c.name.empty() && knownColumns_.insert(c.name).second) columnNames.push_back(c.name);
    for (const std::string& index : c.indexNames)
      if (knownValues_.insert(index).second) valueNames.push_back(index);
  }
  current_ = std::move(table);
}

bool ExpressionParser::parseString(std::string_view text) {
  messages_.clear();
  errorText.reset();
  result.reset();
  bool accepted = CfParser::parseString(text);
  // The messages decide, not only the grammar's answer: after a lexical error such as an integer
  // overflow, or a fault in a node, yyparse can still return 0. A parse can also fail without a
  // message, for instance when there is no lexer, and errorText then stays empty.
  if (!messages_.empty()) {
    errorText = messages_;
    result.reset();
    return false;
  }
  return accepted;
}

bool ExpressionParser::parseFile(const std::string& path) {
  messages_.clear();
  errorText.reset();
  result.reset();
  bool accepted = CfParser::parseFile(path);
  if (!messages_.empty()) {
    errorText = messages_;
    result.reset();
    return false;
  }
  return accepted;
}

int ExpressionParser::advance() {
  token_ = lexer()->_yylex();
  // The lexer sets no value for keywords and operators, so value_ means something only after a
  // word, a quoted text, a number or a character.
  value_ = lexer()->value();
  return token_;
}

// Returns null so that a caller can report and leave in one statement. stopped_ lets unary() tell
// a cast that failed from a parenthesis that holds no cast.
DvPtr<DvExp> ExpressionParser::fail(std::string_view message) {
  lexer()->_yyerror(message);
  stopped_ = true;
  return {};
}

bool ExpressionParser::expect(int token) {
  if (token_ != token) {
    fail("syntax error");
    return false;
  }
  advance();
  return true;
}

// Returns the node even when it is faulty, so the rest of the text is still parsed and a later
// syntax error is reported too.
DvPtr<DvExp> ExpressionParser::checked(DvPtr<DvExp> node) {
  // The nodes above a faulty one inherit its fault: the first report says where it lies, and
  // the same text again for each enclosing operator would only bury it.
  if (node && node->error() != 0 && !nodeFaultReported_) {
    nodeFaultReported_ = true;
    lexer()->_yyerror(dvErrorString(node->error()));
  }
  return node;
}

DvPtr<DvExp> ExpressionParser::dateConstant(DvDataType* type, std::string_view text) {
  long long value = 0;
  const std::string given(text);
  // The text is tried as given, then with midnight added: "06/01/2024" becomes "06/01/2024
  // 00:00:00". A text with a colon already has a time of day, so its first failure is final.
  if (DvDateTimeType::setTimeFromString(&value, given, "%V1", false) != 0 &&
      (given.find(':') != std::string::npos ||
       DvDateTimeType::setTimeFromString(&value, given + " 00:00:00", "%V1", false) != 0))
    return fail(fmt::format(
        "The date \"{}\" is not of the form month/day/year, as in \"06/01/2024\", with or "
        "without a time of day (\"06/01/2024 13:30:00\").",
        given));
  return dvMake<DvConstantExp>(type, &value);
}

int ExpressionParser::yyparse() {
  stopped_ = false;
  nodeFaultReported_ = false;
  depth_ = 0;
  advance();
  DvPtr<DvExp> tree = expression(1);
  if (!tree) return 1;
  // A complete expression followed by anything else, as in "a b", is an error. The comma discards
  // the null pointer from fail() and returns 1.
  if (token_ != 0) return fail("syntax error"), 1;
  result = tree;
  return 0;
}

// Parses operators whose precedence is at least `minimum`. In 1+2*3 the plus (9) asks for a right
// side of at least 10, which takes in 2*3.
DvPtr<DvExp> ExpressionParser::expression(int minimum) {
  DvPtr<DvExp> left = unary();
  while (left) {
    int op = token_;
    int p = precedence(op);
    if (p == 0 || p < minimum) break;
    advance();
    if (op == '?') {
      // The conditional associates to the right: its else-part takes a whole conditional.
      DvPtr<DvExp> then = expression(1);
      if (!then || !expect(':')) return {};
      DvPtr<DvExp> otherwise = expression(1);
      if (!otherwise) return {};
      left = checked(dvMake<DvQuestionExp>(left.get(), then.get(), otherwise.get()));
      continue;
    }
    // Asking for one level more makes operators of equal rank group to the left: in 8-2-1 the
    // right side of the first minus stops before the second, and the loop builds (8-2)-1.
    DvPtr<DvExp> right = expression(p + 1);
    if (!right) return {};
    const bool compares =
        op == kEq || op == kNe || op == '<' || op == '>' || op == kLe || op == kGe;
    auto dateAndText = [](DvExp* a, DvExp* b) {
      return a->resultType()->is<DvDateTimeType>() && b->resultType()->is<DvStringType>();
    };
    // Tested in both orders and before the node is built, so that the user is told how to write
    // the date.
    if (compares && (dateAndText(left.get(), right.get()) || dateAndText(right.get(), left.get())))
      return fail(
          "A date is compared with a date, not with a text: write the date as "
          "(date)\"06/01/2024\", or with a time of day as (date)\"06/01/2024 13:30:00\".");
    left = checked(binary(op, left.get(), right.get()));
  }
  return left;
}

// Reads the type of a cast. False with stopped_ unset means that no type word stands here and no
// token was consumed, so the parenthesis is an ordinary one. False with stopped_ set means an
// error that has been reported.
bool ExpressionParser::castType(DvPtr<DvDataType>& out) {
  switch (token_) {
    case kIntType:
      out = dvMake<DvIntType>();
      break;
    case kDouble:
      out = dvMake<DvDoubleType>();
      break;
    case kFloatType:
      out = dvMake<DvFloatType>();
      break;
    case kString:
      out = dvMake<DvUniqueStringType>();
      break;
    case kDataString:
      out = dvMake<DvStringType>();
      break;
    case kDate:
      out = dvMake<DvDateTimeType>("%V1");
      break;
    case kFixedString: {
      long long width = 0;
      if (advance() == '(') {
        // Uses wide because integer saturates at 32 bits; the message below can then show the
        // width as written.
        if (advance() != kInt || value_.wide < 0) return fail("syntax error"), false;
        width = value_.wide;
        // Every value of the cast takes its width, so a width no text can fill is refused
        // before any room is made for it, as a schema refuses such a column.
        if (width > SchemaParser::kMaxFixedWidth)
          return fail(fmt::format(
                     "a cast to a fixed string of {} characters; at most {} are allowed", width,
                     SchemaParser::kMaxFixedWidth)),
                 false;
        advance();
        if (!expect(')')) return false;
      }
      // The type gets one more than the width: fixedString(10) passes 11, and fixedString without
      // a width passes 1.
      out = dvMake<DvFixedStringType>(static_cast<unsigned>(width) + 1);
      // Leaves before the shared advance() below, since the token after the type is already
      // loaded; another step would swallow the cast's closing parenthesis.
      return true;
    }
    case kKey:
    case kEnum: {
      if (advance() != kWord) return fail("syntax error"), false;
      // With no key list every name is unknown. The cast below relies on each variable in `keys`
      // being a CfKeyVar.
      CfVar* key = keys ? keys->findVar(DvName(value_.text)) : nullptr;
      if (!key) return fail(fmt::format("could not find enum  \"{}\"", value_.text)), false;
      out = dvMake<DvKeyIndexType>(static_cast<CfKeyVar*>(key)->table(), DvName());
      break;
    }
    default:
      return false;
  }
  advance();
  return true;
}

DvPtr<DvExp> ExpressionParser::unary() {
  // Nesting costs stack; text from outside may nest without end.
  struct Depth {
    // The destructor undoes the count on every way out, including the early returns after an
    // error.
    int& d;
    explicit Depth(int& depth) : d(++depth) {}
    ~Depth() { --d; }
  } depth(depth_);
  if (depth_ > kMaxDepth) return fail("expression nested too deeply");
  switch (token_) {
    case '-': {
      advance();
      DvPtr<DvExp> operand = unary();
      return operand ? checked(dvMake<DvNegateExp>(operand.get())) : operand;
    }
    case '!': {
      advance();
      DvPtr<DvExp> operand = unary();
      return operand ? checked(dvMake<DvNotExp>(operand.get())) : operand;
    }
    case '~': {
      advance();
      DvPtr<DvExp> operand = unary();
      return operand ? checked(dvMake<DvBitNotExp>(operand.get())) : operand;
    }
    case '(': {
      advance();
      DvPtr<DvDataType> type;
      // A cast and a grouped expression both begin with a parenthesis, so the type word is looked
      // for first.
      if (castType(type)) {
        if (!expect(')')) return {};
        // A cast covers just the operand next to it: (int) x + 1 converts x and then adds 1.
        DvPtr<DvExp> operand = unary();
        if (!operand) return {};
        // A date is written as a cast of its text (as a date constant prints): the constant.
        if (type->is<DvDateTimeType>())
          if (const DvConstantExp* constant = dvUnderlyingConstant(operand.get());
              constant && constant->text())
            return dateConstant(type.get(), constant->text());
        // A date cast of anything but a constant text, such as a column, comes here and becomes a
        // conversion node.
        return checked(dvMake<DvConvertExp>(operand.get(), type.get(), nullptr, 0));
      }
      if (stopped_) return {};
      DvPtr<DvExp> inner = expression(1);
      if (!inner || !expect(')')) return {};
      return checked(inner);
    }
    default:
      return primary();
  }
}

DvPtr<DvExp> ExpressionParser::primary() {
  DvPtr<DvExp> node;
  switch (token_) {
    case kFloat:
      node = dvMake<DvConstantExp>(value_.real);
      break;
    case kInt:
      node = dvMake<DvConstantExp>(static_cast<int>(value_.integer));
      break;
    // Where a value is expected, '?' is the null constant; after a value, expression() takes it as
    // the conditional. In x ? ? : 1 the second one is the null.
    case '?':
      node = dvMake<DvConstantExp>(DvConstantExp::null());
      break;
    case kQuoted:
      node = dvMake<DvConstantExp>(std::string_view(value_.text));
      break;
    case kWord:
      node = column(value_.text);
      break;
    case kDivide:
    case kModulus: {
      // Noted before advance() overwrites token_. This form and isNull return directly, because
      // expect() has already moved past their closing parenthesis.
      bool divide = token_ == kDivide;
      advance();
      if (!expect('(')) return {};
      DvPtr<DvExp> a = expression(1);
      if (!a || !expect(',')) return {};
      DvPtr<DvExp> b = expression(1);
      if (!b || !expect(',')) return {};
      DvPtr<DvExp> z = expression(1);
      if (!z || !expect(')')) return {};
      if (divide) return checked(dvMake<DvDivideExp>(a.get(), b.get(), z.get()));
      return checked(dvMake<DvModulusExp>(a.get(), b.get(), z.get()));
    }
    case kIsNull: {
      advance();
      if (!expect('(')) return {};
      DvPtr<DvExp> operand = expression(1);
      if (!operand || !expect(')')) return {};
      return checked(dvMake<DvIsNullExp>(operand.get()));
    }
    default:
      // A keyword where a value belongs is most often a column named like one.
      for (const LexKeyword& k : kKeywords)
        if (k.token == token_)
          return fail(fmt::format(
              "syntax error: {} is a word of the expression language; a column named like it "
              "is written in back quotes, as in `{}`",
              k.text, k.text));
      return fail("syntax error");
  }
  // The token is consumed only after the node is made, since column() asks the lexer for the place
  // of the current word when it looks for a hint.
  if (!node) return {};
  advance();
  return checked(node);
}

DvPtr<DvExp> ExpressionParser::column(const std::string& name) {
  DvPtr<DvDataType> type;
  // A column wins over a value of the same name. Each name is recorded as used, once and in order
  // of first use, even if finding its type fails afterwards.
  if (knownColumns_.contains(name)) {
    addOnce(usedColumnNames, name);
    auto found = std::find_if(current_.begin(), current_.end(),
                              [&](const ScopeColumn& c) { return c.name == name; });
    if (found == current_.end())
      return fail(fmt::format("Type for column \"{}\" not found.", name));
    // Columns that the data library numbers outside its list (a DBMS column) take the type of
    // their column kind.
    if (dvToType(static_cast<dvDataTypeEnum>(found->dvType), type) != 0) {
      int kind = found->columnType;
      // Kinds 0 to 6 are taken as type numbers directly, 7 means a key index, and any other kind
      // falls to dvOtherTE.
      dvDataTypeEnum fallback = kind >= 0 && kind <= 6 ? static_cast<dvDataTypeEnum>(kind)
                                : kind == 7            ? dvKeyIndexTE
                                                       : dvOtherTE;
      if (dvToType(fallback, type) != 0)
        return fail(fmt::format("Column \"{}\" has a type that expressions cannot use.", name));
    }
  } else if (knownValues_.contains(name)) {
    addOnce(usedValueNames, name);
    if (dvToType(dvKeyIndexTE, type) != 0)
      return fail(fmt::format("Type for column \"{}\" not found.", name));
  } else {
    std::string message = fmt::format("Column name \"{}\" is not valid for expression.", name);
    // The word may be the start of a column's name that holds a blank, a sign or an accented
    // letter, typed without its back quotes: the longest such name that the text goes on with.
    std::string_view typed = lexer()->lineFrom(lexer()->tokenPlace());
    const std::string* meant = nullptr;
    for (const ScopeColumn& c : current_) {
      // For the text Unit Price > 3 the lexer delivers the word Unit, and a column named Unit
      // Price matches because the text goes on with it. The length test also keeps the index in
      // the next line inside the name.
      if (c.name.size() <= name.size() || !typed.starts_with(c.name)) continue;
      const auto next = static_cast<unsigned char>(c.name[name.size()]);
      if (std::isalnum(next) || next == '_') continue;
      // The longest match wins: with columns Unit Price and Unit Price Net, the text Unit Price
      // Net suggests the latter.
      if (!meant || c.name.size() > meant->size()) meant = &c.name;
    }
    if (meant)
      message += fmt::format(
          " The column {} is written in back quotes, `{}`, as is every name with a blank, a sign "
          "or an accented letter in it.",
          *meant, *meant);
    return fail(message);
  }
  auto var = dvMake<CfVar>(DvName(name), type.get(), 0);
  return dvMake<DvColumnNameExp>(var->name(), var->type());
}

}  // namespace config
