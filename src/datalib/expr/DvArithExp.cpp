// Division and remainder: see DvArithExp.h. The two-operand operators are all in the header.

#include "datalib/expr/DvArithExp.h"

#include "datalib/expr/DvConvertExp.h"

DvDivExp::DvDivExp(DvExp* dividend, DvExp* divisor, DvExp* zero) {
  makeTypesCompatible(dividend, divisor);
  setChild(dividend_, dividend);
  setChild(divisor_, divisor);
  // Read after the operands were made compatible, so the dividend's type stands for both; the zero
  // value is then converted to it.
  setType(dividend->resultType());
  if (!zero) return;
  if (!zero->resultType()->isSameType(type_.get())) {
    if (DvConvertFunc f = type_->convertFunc(zero->resultType(), false))
      zero = new DvConvertExp(zero, type_.get(), f, 0);
    else
      setError(DV_INCOMPATIBLE_TYPE);
  }
  setChild(zero_, zero);
}

// The derived constructors call this once the base constructor has set type_ and zero_. Only one
// of the two pointers is set, chosen by zero_, and evaluateRows chooses by zero_ again, so the two
// must agree.
void DvDivExp::setOperations(DvBinaryFunc plain, DvBinary0Func withZero) {
  if (zero_)
    withZero_ = withZero;
  else
    plain_ = plain;
  if (!plain_ && !withZero_) setError(DV_INCOMPATIBLE_TYPE);
}

int DvDivExp::isConstant() const {
  return dividend_->isConstant() && divisor_->isConstant() && (!zero_ || zero_->isConstant());
}

DvExp* DvDivExp::getChild(int i) const {
  switch (i) {
    case 0:
      return dividend_.get();
    case 1:
      return divisor_.get();
    case 2:
      return zero_.get();
    default:
      return nullptr;
  }
}

void DvDivExp::resetChild(int i, DvExp* e) {
  if (i == 0) dividend_.reset(e);
  if (i == 1) divisor_.reset(e);
  // A node built without a zero value stays that way: it holds only plain_, and a third child
  // would make evaluateRows call the unset withZero_.
  if (i == 2 && zero_) zero_.reset(e);
}

std::string DvDivExp::getString() const {
  if (!zero_) return infix(dividend_.get(), binOpString(), divisor_.get());
  return triOpString() + "(" + dividend_->getString() + "," + divisor_->getString() + "," +
         zero_->getString() + ")";
}

DvBlock DvDivExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock a = dividend_->evaluateRows(state, first, n);
  DvBlock b = divisor_->evaluateRows(state, first, n);
  DvBlock z = zero_ ? zero_->evaluateRows(state, first, n) : DvBlock{};
  // Operands of stride 0 have one value for all rows, so 6/2 over 1000 rows is computed once. The
  // zero value is evaluated for the whole range, even where no divisor is zero.
  unsigned values = a.stride == 0 && b.stride == 0 && z.stride == 0 ? 1 : n;
  std::byte* out = resultBuffer(values);
  const DvDataType* t = type_.get();
  const unsigned size = t->size();
  if (zero_) {
    for (unsigned i = 0; i < values; ++i)
      withZero_(t, a.at(i), b.at(i), z.at(i), out + std::size_t{i} * size);
  } else {
    for (unsigned i = 0; i < values; ++i) plain_(t, a.at(i), b.at(i), out + std::size_t{i} * size);
  }
  return ownBlock(out, values);
}
