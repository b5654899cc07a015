#pragma once
// DvConvertExp: a value converted to another type. It stands for a cast that the user wrote
// (explicit) or is put in by DvExp::makeTypesCompatible to reconcile two operands (implicit).
//
// Printed form: an implicit conversion prints as its operand. A cast prints as
// "((name)operand)" with the target's public type name, except that a cast of a constant to
// int or double prints as the converted constant when that text reads back as the same value
// of the same type (so the text "5" cast to int prints 5, and (double)5 prints as a double
// constant rather than as the int 5). A cast to a type without a public name (boolean, key
// index, fixed string, vectors) prints as its operand.

#include "datalib/expr/DvExp.h"

class DvConvertExp : public DvExp {
  DV_CLASS(DvConvertExp, DvExp, "ConvertExp")
 public:
  /// Converts `operand` to `target` (the node keeps target's clone). An empty `conversion` is
  /// chosen by the target type from every conversion it offers (text included); none leaves the
  /// node with -5.
  DvConvertExp(DvExp* operand, DvDataType* target, DvConvertFunc conversion, char implicit);

  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int isConstant() const override { return operand_->isConstant(); }
  [[nodiscard]] int getNumChildren() const override { return 1; }
  [[nodiscard]] DvExp* getChild(int i) const override { return i == 0 ? operand_.get() : nullptr; }
  void resetChild(int i, DvExp* e) override {
    if (i == 0) operand_.reset(e);
  }
  [[nodiscard]] std::string getString() const override;

  [[nodiscard]] bool isImplicit() const { return implicit_ != 0; }

 private:
  /// The literal of the converted constant, or empty when it would not read back the same.
  [[nodiscard]] std::string constantLiteral() const;

  DvPtr<DvExp> operand_;
  DvConvertFunc conversion_;
  char implicit_;
  /// Values printed into plain texts go into the node's own chunks rather than into the type.
  bool printTexts_ = false;
  DvTextChunks texts_;
};

/// The constant under `e` and any implicit conversions between text types above it; null when
/// `e` is no such constant.
const DvConstantExp* dvUnderlyingConstant(const DvExp* e);
/// The characters of a text constant under `e` (see above); null when there is none.
const char* dvTextConstant(const DvExp* e);
/// The column reference under `e` and any implicit conversions above it; null when none.
const DvColumnNameExp* dvUnderlyingColumn(const DvExp* e);
