// DvConvertExp: see DvConvertExp.h.

#include "datalib/expr/DvConvertExp.h"

#include <cstdint>
#include <cstring>

#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace {

/// A plain text value is a pointer to characters that someone else keeps; converting another
/// text value to it shares the characters instead of copying them for every row.
int shareText(const DvDataType*, const void* in, void* out, const DvDataType*) {
  DvStringType::setText(out, DvStringType::textOf(in));
  return 0;
}

}  // namespace

DvConvertExp::DvConvertExp(DvExp* operand, DvDataType* target, DvConvertFunc conversion,
                           char implicit)
    : conversion_(conversion), implicit_(implicit) {
  setChild(operand_, operand);
  setType(target);
  if (!conversion_) conversion_ = type_->convertFunc(operand->resultType(), false);
  if (conversion_ && type_->isExactly<DvStringType>()) {
    if (operand->resultType()->is<DvStringType>())
      conversion_ = shareText;
    else
      printTexts_ = true;
  }
  if (!conversion_) setError(DV_INCOMPATIBLE_TYPE);
}

DvBlock DvConvertExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock in = operand_->evaluateRows(state, first, n);
  unsigned values = in.stride == 0 ? 1 : n;
  std::byte* out = resultBuffer(values);
  const DvDataType* to = type_.get();
  const DvDataType* from = operand_->resultType();
  const unsigned size = to->size();
  if (printTexts_) {
    // As the type's own conversion does: the plain text form, "" for a type without one.
    for (unsigned i = 0; i < values; ++i) {
      const char* text = from->stringValue(in.at(i), SV_PLAIN, nullptr);
      DvStringType::setText(out + std::size_t{i} * size, texts_.copy(text ? text : ""));
    }
    return ownBlock(out, values);
  }
  if (conversion_ && from->isExactly<DvIntType>() && to->isExactly<DvDoubleType>()) {
    // The usual widening, made in the loop itself as the conversion makes it for each value.
    for (unsigned i = 0; i < values; ++i) {
      std::int32_t v;
      std::memcpy(&v, in.at(i), sizeof v);
      double d = v == DvIntType::kNull ? DvDoubleType::nullValue() : static_cast<double>(v);
      std::memcpy(out + std::size_t{i} * sizeof d, &d, sizeof d);
    }
    return ownBlock(out, values);
  }
  for (unsigned i = 0; i < values; ++i) {
    void* value = out + std::size_t{i} * size;
    // A value that does not convert (reported by the conversion) reads as null, not as what
    // the buffer held before.
    if (conversion_(to, in.at(i), value, from) != 0) to->setNull(value);
  }
  return ownBlock(out, values);
}

std::string DvConvertExp::constantLiteral() const {
  const DvDataType* to = type_.get();
  if (!conversion_ || !(to->isExactly<DvIntType>() || to->isExactly<DvDoubleType>())) return {};
  alignas(8) std::byte value[8];
  int status;
  // A cast of a cast that prints as a literal prints as the literal of the outer cast, so that
  // the printed form reads back to a tree that prints the same.
  if (auto* inner = dvCast<DvConvertExp>(operand_.get()); inner && !inner->isImplicit()) {
    std::string literal = inner->constantLiteral();
    alignas(8) std::byte innerValue[8];
    if (literal.empty() ||
        inner->resultType()->setFromString(innerValue, literal.c_str(), false) != 0)
      return {};
    status = conversion_(to, innerValue, value, inner->resultType());
    if (status != 0 || to->isNull(value)) return {};
    const char* text = to->stringValue(value, SV_LITERAL, nullptr);
    return text ? text : std::string();
  }
  const DvConstantExp* constant = dvUnderlyingConstant(operand_.get());
  if (!constant) return {};
  // Parsing the text reports nothing; the conversion of a text would report what it rejects.
  if (constant->resultType()->is<DvStringType>()) {
    if (!constant->text()) return {};
    status = to->setFromString(value, constant->text(), false);
  } else {
    status = conversion_(to, constant->value(), value, constant->resultType());
  }
  if (status != 0 || to->isNull(value)) return {};
  const char* text = to->stringValue(value, SV_LITERAL, nullptr);
  return text ? text : std::string();
}

std::string DvConvertExp::getString() const {
  if (implicit_) return operand_->getString();
  if (std::string literal = constantLiteral(); !literal.empty()) return literal;
  if (const char* name = publicTypeName(type_->typeCode()))
    return std::string("((") + name + ")" + operand_->getString() + ")";
  return operand_->getString();
}

namespace {

bool isText(const DvDataType* t) { return t->is<DvStringType>(); }

/// Steps down through implicit conversions; `textOnly` stops at any that is not text to text.
const DvExp* throughImplicit(const DvExp* e, bool textOnly) {
  while (auto* c = dvCast<DvConvertExp>(e)) {
    if (!c->isImplicit()) break;
    const DvExp* inner = c->getChild(0);
    if (textOnly && !(isText(c->resultType()) && isText(inner->resultType()))) break;
    e = inner;
  }
  return e;
}

}  // namespace

const DvConstantExp* dvUnderlyingConstant(const DvExp* e) {
  const DvExp* inner = throughImplicit(e, true);
  return inner->isExactly<DvConstantExp>() ? static_cast<const DvConstantExp*>(inner) : nullptr;
}

const char* dvTextConstant(const DvExp* e) {
  const DvConstantExp* c = dvUnderlyingConstant(e);
  return c ? c->text() : nullptr;
}

const DvColumnNameExp* dvUnderlyingColumn(const DvExp* e) {
  const DvExp* inner = throughImplicit(e, false);
  return inner->isExactly<DvColumnNameExp>() ? static_cast<const DvColumnNameExp*>(inner) : nullptr;
}
