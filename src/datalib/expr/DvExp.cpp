// DvExp: the frame of every node, the one- and two-operand frames, constants and column
// references. See DvExp.h.

#include "datalib/expr/DvExp.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "datalib/expr/DvConvertExp.h"
#include "datalib/hierarchy/DvPath.h"
#include "datalib/tables/DvTable.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberOps.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

// --- the frame -----------------------------------------------------------------------------

const void* DvExp::evaluate(DvEvalState* state) {
  return evaluateBlock(*state, state->row, 1).data;
}

const void* DvExp::evaluate(DvTable* table, unsigned row) {
  DvPtr<DvTable> hold(table);
  DvEvalState state;
  state.table = table;
  state.row = row;
  return evaluate(&state);
}

const void* DvExp::evaluate(DvPath* path) {
  DvPtr<DvPath> hold(path);
  DvEvalState state;
  state.set(*path);
  state.second_table = nullptr;
  return evaluate(&state);
}

DvBlock DvExp::evaluateBlock(DvEvalState& state, unsigned first, unsigned n) {
  ++generation_;
  DvBlock block = evaluateRows(state, first, n);
  // Only the real types can overflow; the test is a bit test per value, made in the loop for
  // the double type itself.
  const DvDataType& type = *type_;
  const DvTypeInfo* id = type.getTypeId();
  if (id == &DvFloatType::_typeInfo || id == &DvDoubleType::_typeInfo) {
    unsigned values = block.stride == 0 ? 1 : n;
    // The class itself: a subclass that keeps the type's record may have its own isOverflow.
    if (typeid(type) == typeid(DvDoubleType)) {
      for (unsigned i = 0; i < values; ++i)
        if (dvnum::overflowed(dvnum::load<double>(block.at(i))))
          dvReportError(dvErrorString(DV_FLOAT_OVERFLOW));
    } else {
      for (unsigned i = 0; i < values; ++i)
        if (type.isOverflow(block.at(i))) dvReportError(dvErrorString(DV_FLOAT_OVERFLOW));
    }
  }
  return block;
}

void DvExp::setType(DvDataType* type) { adoptType(type->cloneType()); }

void DvExp::adoptType(DvPtr<DvDataType> type) {
  type_ = std::move(type);
  buffer_.clear();
}

void DvExp::setChild(DvPtr<DvExp>& slot, DvExp* child) {
  slot.reset(child);
  if (child->error() != 0 && error_ == 0) error_ = child->error();
}

std::byte* DvExp::resultBuffer(unsigned n) {
  std::size_t bytes = std::size_t{n} * type_->size();
  std::size_t words = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  if (buffer_.size() < words) buffer_.resize(words);
  return reinterpret_cast<std::byte*>(buffer_.data());
}

std::string DvExp::infix(const DvExp* left, std::string_view op, const DvExp* right) {
  std::string text = "(";
  text += left->getString();
  text += op;
  text += right->getString();
  text += ')';
  return text;
}

void DvExp::makeTypesCompatible(DvExp*& a, DvExp*& b) {
  DvDataType* ta = a->resultType();
  DvDataType* tb = b->resultType();
  if (ta->isSameType(tb)) return;
  if (DvConvertFunc f = ta->convertFunc(tb, true)) {
    b = new DvConvertExp(b, ta, f, 1);
  } else if (DvConvertFunc g = tb->convertFunc(ta, true)) {
    a = new DvConvertExp(a, tb, g, 1);
  } else {
    a->setError(DV_INCOMPATIBLE_TYPE);
  }
}

char* DvTextChunks::allocate(std::size_t n) {
  if (generation_ != DvExp::generation()) {
    generation_ = DvExp::generation();
    chunk_ = used_ = 0;
  }
  while (chunk_ < chunks_.size() && chunks_[chunk_].size() - used_ < n) {
    ++chunk_;
    used_ = 0;
  }
  if (chunk_ == chunks_.size()) chunks_.emplace_back(std::max<std::size_t>(n, 16384));
  char* p = chunks_[chunk_].data() + used_;
  used_ += n;
  return p;
}

const char* DvTextChunks::copy(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() + b.size() + 1;
  char* p = allocate(n);
  if (!a.empty()) std::memcpy(p, a.data(), a.size());
  if (!b.empty()) std::memcpy(p + a.size(), b.data(), b.size());
  p[n - 1] = '\0';
  return p;
}

// --- one and two operands ------------------------------------------------------------------

DvUniExp::DvUniExp(DvExp* operand) {
  setChild(operand_, operand);
  setType(operand->resultType());
}

void DvUniExp::setOperation(DvUnaryFunc op) {
  op_ = op;
  if (!op_) setError(DV_INCOMPATIBLE_TYPE);
}

DvBlock DvUniExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock in = operand_->evaluateRows(state, first, n);
  unsigned values = in.stride == 0 ? 1 : n;
  std::byte* out = resultBuffer(values);
  const DvDataType* t = type_.get();
  const unsigned size = t->size();
  for (unsigned i = 0; i < values; ++i) op_(t, in.at(i), out + std::size_t{i} * size);
  return ownBlock(out, values);
}

DvBinExp::DvBinExp(DvExp* left, DvExp* right) {
  makeTypesCompatible(left, right);
  setChild(left_, left);
  setChild(right_, right);
  setType(left->resultType());
}

void DvBinExp::setOperation(DvBinaryFunc op) {
  op_ = op;
  if (!op_) setError(DV_INCOMPATIBLE_TYPE);
  // Of the operators only the sum is defined on plain texts: it joins them.
  joinTexts_ = op_ && type_->isExactly<DvStringType>();
}

DvExp* DvBinExp::getChild(int i) const {
  return i == 0 ? left_.get() : i == 1 ? right_.get() : nullptr;
}

void DvBinExp::resetChild(int i, DvExp* e) {
  if (i == 0) left_.reset(e);
  if (i == 1) right_.reset(e);
}

namespace {

template <int Op>
void doublesAll(DvBlock a, DvBlock b, unsigned n, std::byte* out) {
  for (unsigned i = 0; i < n; ++i)
    dvnum::arith<double, Op>(nullptr, a.at(i), b.at(i), out + std::size_t{i} * sizeof(double));
}

/// The sum, difference or product of doubles made in the loop over the values, not called for
/// each; false for any other operation.
bool arithmeticOfDoubles(DvBinaryFunc op, DvBlock a, DvBlock b, unsigned n, std::byte* out) {
  if (op == &dvnum::arith<double, 0>) {
    doublesAll<0>(a, b, n, out);
  } else if (op == &dvnum::arith<double, 1>) {
    doublesAll<1>(a, b, n, out);
  } else if (op == &dvnum::arith<double, 2>) {
    doublesAll<2>(a, b, n, out);
  } else {
    return false;
  }
  return true;
}

}  // namespace

DvBlock DvBinExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock a = left_->evaluateRows(state, first, n);
  DvBlock b = right_->evaluateRows(state, first, n);
  // Two values that stand for every row give one value that does too.
  unsigned values = a.stride == 0 && b.stride == 0 ? 1 : n;
  std::byte* out = resultBuffer(values);
  const DvDataType* t = type_.get();
  const unsigned size = t->size();
  if (joinTexts_) {
    const char* null = DvStringType::textOf(t->nullp());
    for (unsigned i = 0; i < values; ++i) {
      const char* l = DvStringType::textOf(a.at(i));
      const char* r = DvStringType::textOf(b.at(i));
      bool isNull = !l || !r || std::strcmp(l, null) == 0 || std::strcmp(r, null) == 0;
      DvStringType::setText(out + std::size_t{i} * size, isNull ? null : texts_.copy(l, r));
    }
    return ownBlock(out, values);
  }
  if (!arithmeticOfDoubles(op_, a, b, values, out))
    for (unsigned i = 0; i < values; ++i) op_(t, a.at(i), b.at(i), out + std::size_t{i} * size);
  return ownBlock(out, values);
}

// --- constants -----------------------------------------------------------------------------

void DvConstantExp::sizeValue() {
  value_.assign(std::max<unsigned>(type_->size(), 8), std::byte{0});
}

DvConstantExp::DvConstantExp(int value) {
  adoptType(dvMake<DvIntType>());
  sizeValue();
  std::memcpy(value_.data(), &value, sizeof value);
}

DvConstantExp::DvConstantExp(double value) {
  adoptType(dvMake<DvDoubleType>());
  sizeValue();
  std::memcpy(value_.data(), &value, sizeof value);
}

DvConstantExp::DvConstantExp(float value) {
  adoptType(dvMake<DvFloatType>());
  sizeValue();
  std::memcpy(value_.data(), &value, sizeof value);
}

DvConstantExp::DvConstantExp(const char* text) : DvConstantExp(std::string_view(text)) {}

DvConstantExp::DvConstantExp(std::string_view text) {
  auto type = dvMake<DvStringType>();
  adoptType(type);
  sizeValue();
  type->storeText(value_.data(), text);
}

DvConstantExp::DvConstantExp(DvDataType* type, const void* value) {
  setType(type);
  sizeValue();
  if (auto* text = dvCast<DvStringType>(type_.get())) {
    // A plain text shares its characters on copyValue; the constant keeps a copy of its own.
    text->storeText(value_.data(), DvStringType::textOf(value));
  } else {
    type_->copyValue(value, value_.data());
  }
}

const char* DvConstantExp::text() const {
  if (!type_->is<DvStringType>()) return nullptr;
  return DvStringType::textOf(value_.data());
}

std::string DvConstantExp::getString() const {
  // The grammar has no date literal: a date reads back as a cast of its text.
  if (type_->is<DvDateTimeType>()) {
    const char* text = type_->stringValue(value_.data(), SV_PLAIN, DvDateTimeDefaultFormatString);
    return std::string("((date)") + DvStringType::quoted(text ? text : "?") + ")";
  }
  const char* text = type_->stringValue(value_.data(), SV_LITERAL, nullptr);
  return text ? text : "***ERROR***";
}

// --- column references ---------------------------------------------------------------------

DvColumnNameExp::DvColumnNameExp(DvName name, DvDataType* type) : name_(name) { setType(type); }

DvColumnNameExp::DvColumnNameExp(DvName name, DvTable* table) : name_(name) {
  index_ = table->findColumnIndex(name, table->lookupFromFront);
  if (index_ < table->nColumns()) {
    adoptType(table->column(index_)->type());
  } else {
    // No such column: an int reference that reports -40 when it is evaluated.
    index_ = 0;
    adoptType(dvMake<DvIntType>());
  }
}

std::string dvQuoteColumnName(std::string_view name) {
  std::string text = "`";
  for (char c : name) {
    switch (c) {
      case '\\':
      case '`':
        text += '\\';
        text += c;
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      default:
        text += c;
    }
  }
  text += '`';
  return text;
}

std::string DvColumnNameExp::getString() const { return dvQuoteColumnName(name_.view()); }

DvBlock DvColumnNameExp::nulls() {
  const void* null = type_->nullp();
  if (!null) null = type_->zerop();
  return {static_cast<const std::byte*>(null), 0};
}

DvBlock DvColumnNameExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvTable* table = state.second_table ? state.second_table : state.table;
  if (!table) return nulls();
  // The cached index is checked with one comparison of name handles per block.
  if (index_ >= table->nColumns() || table->column(index_)->name() != name_) {
    index_ = table->findColumnIndex(name_, table->lookupFromFront);
    if (index_ >= table->nColumns()) {
      index_ = 0;
      dvReportError(dvErrorString(DV_NO_SUCH_COLUMN));
      return nulls();
    }
  }
  DvColumnStorage* storage = table->column(index_)->storage();
  DvDataType* stored = storage->type();
  if (stored != type_.get()) {
    // The parents chose their operations for this kind of value; another kind cannot be read.
    if (!stored->isSameType(type_.get())) {
      dvReportError(dvErrorString(DV_INCOMPATIBLE_TYPE));
      return nulls();
    }
    // The column's own type object, not a clone: values then need no re-interning.
    adoptType(stored);
  }
  // Rows outside the column (a hierarchy node without a summary row, say) read as nulls.
  if (first >= storage->nItems() || n > storage->nItems() - first) return nulls();
  const std::size_t size = stored->size();
  const void* base = storage->array();
  if (!base && storage->isExactly<DvDataColumnStorage>())
    base = static_cast<DvDataColumnStorage*>(storage)->base();
  if (base) return {static_cast<const std::byte*>(base) + first * size, n == 1 ? 0 : size};
  std::byte* out = resultBuffer(n);
  for (unsigned i = 0; i < n; ++i) std::memcpy(out + i * size, storage->datap(first + i), size);
  return ownBlock(out, n);
}
