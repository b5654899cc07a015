#pragma once
// The arithmetic and bitwise operators.
//
// The six two-operand nodes (+ - * & | ^) are DvBinExp frames: the operands are made
// compatible, the result type is their common type, and the node takes that type's operation
// (-5 when it has none). Division and remainder take an optional third operand, the value given
// when the divisor is zero; it is converted to the node's type by any conversion the type
// offers (text included). Nulls, overflow (-14) and division by zero (-12) are the value types'
// business. Printed forms: "(a+b)"; "(a/b)" without a zero value, "divide(a,b,z)" with one.

#include "datalib/expr/DvExp.h"

#define DV_BINARY_OPERATOR(Class, Name, Op, Getter)                                             \
  class Class : public DvBinExp {                                                               \
    DV_CLASS(Class, DvBinExp, Name)                                                             \
   public:                                                                                      \
    Class(DvExp* left, DvExp* right) : DvBinExp(left, right) { setOperation(type_->Getter()); } \
    [[nodiscard]] std::string opString() const override { return Op; }                          \
  };

DV_BINARY_OPERATOR(DvAddExp, "AddExp", "+", addFunc)
DV_BINARY_OPERATOR(DvSubtractExp, "SubtractExp", "-", subtractFunc)
DV_BINARY_OPERATOR(DvMultiplyExp, "MultiplyExp", "*", multiplyFunc)
DV_BINARY_OPERATOR(DvBitAndExp, "BitAndExp", "&", bitAndFunc)
DV_BINARY_OPERATOR(DvBitOrExp, "BitOrExp", "|", bitOrFunc)
DV_BINARY_OPERATOR(DvBitXorExp, "BitXorExp", "^", bitXorFunc)

#undef DV_BINARY_OPERATOR

/// Division and remainder: dividend, divisor and an optional value for a zero divisor.
class DvDivExp : public DvExp {
  DV_CLASS(DvDivExp, DvExp, "DivExp")
 public:
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int isConstant() const override;
  [[nodiscard]] int getNumChildren() const override { return zero_ ? 3 : 2; }
  [[nodiscard]] DvExp* getChild(int i) const override;
  void resetChild(int i, DvExp* e) override;
  [[nodiscard]] std::string getString() const override;
  /// The infix operator.
  [[nodiscard]] virtual std::string binOpString() const = 0;
  /// The function name of the three-operand form.
  [[nodiscard]] virtual std::string triOpString() const = 0;

 protected:
  DvDivExp(DvExp* dividend, DvExp* divisor, DvExp* zero);
  /// Keeps the operation that fits the node's operands; -5 when the type has none.
  void setOperations(DvBinaryFunc plain, DvBinary0Func withZero);

 private:
  DvPtr<DvExp> dividend_;
  DvPtr<DvExp> divisor_;
  DvPtr<DvExp> zero_;
  DvBinaryFunc plain_ = nullptr;
  DvBinary0Func withZero_ = nullptr;
};

class DvDivideExp : public DvDivExp {
  DV_CLASS(DvDivideExp, DvDivExp, "DivideExp")
 public:
  DvDivideExp(DvExp* dividend, DvExp* divisor, DvExp* zero = nullptr)
      : DvDivExp(dividend, divisor, zero) {
    setOperations(type_->divideFunc(), type_->divide0Func());
  }
  [[nodiscard]] std::string binOpString() const override { return "/"; }
  [[nodiscard]] std::string triOpString() const override { return "divide"; }
};

class DvModulusExp : public DvDivExp {
  DV_CLASS(DvModulusExp, DvDivExp, "ModulusExp")
 public:
  DvModulusExp(DvExp* dividend, DvExp* divisor, DvExp* zero = nullptr)
      : DvDivExp(dividend, divisor, zero) {
    setOperations(type_->modulusFunc(), type_->modulus0Func());
  }
  [[nodiscard]] std::string binOpString() const override { return "%"; }
  [[nodiscard]] std::string triOpString() const override { return "modulus"; }
};
