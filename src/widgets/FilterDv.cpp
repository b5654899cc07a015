/*
 * Turns a filter tree into an expression of the data library and supplies the column facts and
 * values that a filter can be built from. filterDvExp first tries to write the whole tree as
 * grammar text and parse it. Where some node has no textual form, build makes the operator node
 * itself and tries again on each operand, so one tree can mix parsed and hand-built parts.
 * Failures travel up as error results with a message for the user.
 */
#include "widgets/FilterDv.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "config/ExpressionParser.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvLogicExp.h"
#include "datalib/expr/DvUnaryExp.h"
#include "datalib/tables/DvColumn.h"
#include "datalib/types/DvStringTypes.h"
#include "datalib/types/DvVectorTypes.h"
#include "fmt/format.h"

namespace {

// The texts are indexed by the comparison constants, so their order must match, with kLessEqual as
// the last. A value outside that range gives null instead of reading past the array.
const char* compareText(int compare) {
  static constexpr const char* kOps[] = {"==", "!=", ">", "<", ">=", "<="};
  return compare >= 0 && compare <= kLessEqual ? kOps[compare] : nullptr;
}

// A missing type and every type not listed count as Other.
FilterKind kindOf(const DvDataType* type) {
  if (!type) return FilterKind::Other;
  switch (type->typeCode()) {
    case dvKeyIndexTE:
      return FilterKind::KeyIndex;
    case dvIntTE:
    case dvFloatTE:
    case dvDoubleTE:
      return FilterKind::Number;
    case dvStringTE:
    case dvUniqueStringTE:
    case dvFixedStringTE:
      return FilterKind::Text;
    default:
      return FilterKind::Other;
  }
}

/// Parses texts of the grammar over one table.
class Parser {
 public:
  // Keeps a reference, so the table must outlive the parser. Columns without a type are left out
  // because a scope entry needs a type code.
  explicit Parser(const DvTable& table) : table_(table) {
    for (unsigned i = 0; i < table.nColumns(); ++i) {
      const DvColumn* c = table.column(i);
      if (!c->type()) continue;
      int dv = static_cast<int>(c->type()->typeCode());
      scope_.push_back({std::string(c->name().view()), dv, dv <= 6 ? dv : 8, {}});
    }
  }
  base::Result<DvPtr<DvExp>> parse(const std::string& text) {
    // Every text gets a fresh parser, so no result or error is carried over from an earlier one.
    config::ExpressionParser parser;
    parser.setCurrentTable(scope_);
    if (!parser.parseString(text) || !parser.result)
      return base::fail(fmt::format("The filter \"{}\" is not valid:\n{}", text,
                                    parser.errorText.value_or("syntax error")));
    return parser.result;
  }
  [[nodiscard]] const DvTable& table() const { return table_; }

 private:
  const DvTable& table_;
  config::ColumnScope scope_;
};

/// The grammar's text of `e`, or nothing when some node has no form in the grammar.
std::optional<std::string> grammarText(const FilterExp& e) {
  using Op = FilterExp::Op;
  std::string column = dvQuoteColumnName(e.column);
  switch (e.op) {
    case Op::IsNull:
      return fmt::format("isNull({})", column);
    case Op::Compare:
      // An infinite or NaN number has no usable literal, so it is turned away before formatting. A
      // comparison with 5 by kGreater becomes the quoted column followed by ">5", in parentheses.
      if (!compareText(e.compare) || !std::isfinite(e.number)) return std::nullopt;
      return fmt::format("({}{}{})", column, compareText(e.compare), e.number);
    case Op::TextEquals: {
      if (e.lowerCase) return std::nullopt;
      // The library's own constant writes the text, so quotes and special characters come out in
      // the library's form.
      DvPtr<DvConstantExp> text = dvMake<DvConstantExp>(std::string_view(e.text));
      return fmt::format("({}=={})", column, text->getString());
    }
    case Op::And:
    case Op::Or: {
      // One operand without a text form makes the whole node textless; build then splits it. The
      // parentheses keep the tree's grouping independent of operator precedence.
      auto left = grammarText(*e.left), right = grammarText(*e.right);
      if (!left || !right) return std::nullopt;
      return fmt::format("({}{}{})", *left, e.op == Op::And ? "&&" : "||", *right);
    }
    case Op::Not: {
      auto operand = grammarText(*e.left);
      if (!operand) return std::nullopt;
      // No extra parentheses are needed: an operand is a parenthesised text, an isNull call or
      // another negation.
      return "!" + *operand;
    }
    default:
      return std::nullopt;
  }
}

/// A key-index column against a key's position. The grammar has no key constants, so the
/// column and the position are nodes of their own.
base::Result<DvPtr<DvExp>> keyCompare(const FilterExp& e, const DvTable& table) {
  // The column must exist and be of key-index type, because the constant below is made with the
  // column's own type and e.key as its value.
  DvColumn* c = table.findColumn(DvName(std::string_view(e.column)));
  if (!c || !c->type() || c->type()->typeCode() != dvKeyIndexTE)
    return base::fail(
        fmt::format("The filter names \"{}\", which is not a key column of the table.", e.column));
  auto column = dvMake<DvColumnNameExp>(c->name(), c->type());
  auto key = dvMake<DvConstantExp>(c->type(), &e.key);
  DvExp* a = column.get();
  DvExp* b = key.get();
  switch (e.compare) {
    case kEqual:
      return DvPtr<DvExp>(dvMake<DvEqExp>(a, b));
    case kNotEqual:
      return DvPtr<DvExp>(dvMake<DvNeExp>(a, b));
    case kGreater:
      return DvPtr<DvExp>(dvMake<DvGtExp>(a, b));
    case kLess:
      return DvPtr<DvExp>(dvMake<DvLtExp>(a, b));
    case kGreaterEqual:
      return DvPtr<DvExp>(dvMake<DvGeExp>(a, b));
    case kLessEqual:
      return DvPtr<DvExp>(dvMake<DvLeExp>(a, b));
    default:
      return base::fail("The filter compares a key in an unknown way.");
  }
}

base::Result<DvPtr<DvExp>> build(const FilterExp& e, Parser& parser) {
  using Op = FilterExp::Op;
  // Tried at every level of the recursion. For an And of "price > 5" and a Contains, the whole has
  // no text, so the And is made by hand, its left side is parsed and its right side is built
  // below.
  if (auto text = grammarText(e)) return parser.parse(*text);
  auto operand = [&](const FilterExpPtr& child) -> base::Result<DvPtr<DvExp>> {
    if (!child) return base::fail("The filter has an operator without an operand.");
    return build(*child, parser);
  };
  switch (e.op) {
    case Op::And:
    case Op::Or: {
      auto left = operand(e.left);
      if (!left) return left;
      auto right = operand(e.right);
      if (!right) return right;
      if (e.op == Op::And) return DvPtr<DvExp>(dvMake<DvAndExp>(left->get(), right->get()));
      return DvPtr<DvExp>(dvMake<DvOrExp>(left->get(), right->get()));
    }
    case Op::Not: {
      auto inner = operand(e.left);
      if (!inner) return inner;
      return DvPtr<DvExp>(dvMake<DvNotExp>(inner->get()));
    }
    default:
      break;
  }
  // KeyCompare has to leave here, before the column is parsed and a text constant is made, since
  // it compares a key position and not a text.
  if (e.op == Op::KeyCompare) return keyCompare(e, parser.table());
  if (e.op == Op::Compare)
    return base::fail(fmt::format("The filter on \"{}\" needs a finite number.", e.column));
  auto column = parser.parse(dvQuoteColumnName(e.column));
  if (!column) return column;
  DvPtr<DvExp> subject = *column;
  // Only the column side is put in lower case. The text is used as given, so it must already be in
  // lower case to match.
  if (e.lowerCase) subject = dvMake<DvDowncaseExp>(subject.get());
  DvPtr<DvExp> value = dvMake<DvConstantExp>(std::string_view(e.text));
  switch (e.op) {
    // A TextEquals arrives here only with lowerCase set; without it the grammar text has already
    // served.
    case Op::TextEquals:
      return DvPtr<DvExp>(dvMake<DvEqExp>(subject.get(), value.get()));
    case Op::Contains:
      return DvPtr<DvExp>(dvMake<DvStrstrExp>(subject.get(), value.get()));
    case Op::Regex:
      return DvPtr<DvExp>(dvMake<DvRegexExp>(subject.get(), value.get()));
    default:
      return base::fail("The filter has a condition of an unknown kind.");
  }
}

}  // namespace

// Gives one entry per table column in table order, untyped columns included, so positions agree
// with the table's.
std::vector<FilterColumn> filterColumns(const DvTable& table) {
  std::vector<FilterColumn> out;
  out.reserve(table.nColumns());
  for (unsigned i = 0; i < table.nColumns(); ++i) {
    const DvColumn* c = table.column(i);
    FilterColumn column;
    column.name = std::string(c->name().view());
    column.kind = kindOf(c->type());
    column.interned = c->type() && c->type()->typeCode() == dvUniqueStringTE;
    if (column.kind == FilterKind::KeyIndex) {
      const auto* key = static_cast<const DvKeyIndexType*>(c->type());
      // The texts come from the key table's first column in row order, so entry k is the text of
      // key position k. Without a key table, or with one that has no columns, the list stays
      // empty.
      if (DvTable* keys = key->keyTable(); keys && keys->nColumns() > 0) {
        DvColumn* first = keys->column(0);
        for (std::uint32_t k = 0; k < first->nItems(); ++k)
          column.keys.emplace_back(first->type()->stringValue(first->storage()->datap(k)));
      }
    }
    out.push_back(std::move(column));
  }
  return out;
}

// The set removes duplicates and sorts as text, so "10" comes before "9". Nulls appear as "?", the
// same entry as a real "?" value. An unknown or untyped column gives an empty list.
std::vector<std::string> distinctTexts(const DvTable& table, const std::string& name) {
  std::set<std::string> values;
  if (DvColumn* c = table.findColumn(DvName(std::string_view(name))); c && c->type()) {
    for (std::uint32_t i = 0; i < c->nItems(); ++i) {
      const void* v = c->storage()->datap(i);
      values.emplace(c->type()->isNull(v) ? "?" : c->type()->stringValue(v));
    }
  }
  return {values.begin(), values.end()};
}

// The parser, with its scope of the table's columns, is made once and shared by the whole
// recursion.
base::Result<DvPtr<DvExp>> filterDvExp(const FilterExp& exp, const DvTable& table) {
  Parser parser(table);
  return build(exp, parser);
}
