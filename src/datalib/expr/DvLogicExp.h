#pragma once
// The logical operators and, or and not, over operands of any type: a value is null when its
// type says so, else true when it is not zero. Three-valued logic (false and null is false,
// true or null is true); both operands of and and or are always evaluated. The result is a
// boolean. The nodes are never constant and record no error of their own.
// Printed forms: "(a&&b)", "(a||b)", "!a".

#include "datalib/expr/DvExp.h"

class DvLogicBinExp : public DvExp {
 public:
  [[nodiscard]] int getNumChildren() const override { return 2; }
  [[nodiscard]] DvExp* getChild(int i) const override;
  void resetChild(int i, DvExp* e) override;

 protected:
  DvLogicBinExp(DvExp* left, DvExp* right);
  /// Evaluates both operands and combines their truth values (0 false, 1 true, 2 null).
  DvBlock combine(DvEvalState& state, unsigned first, unsigned n, const std::int32_t table[3][3]);
  [[nodiscard]] std::string print(const char* op) const {
    return infix(left_.get(), op, right_.get());
  }

 private:
  DvPtr<DvExp> left_;
  DvPtr<DvExp> right_;
};

class DvAndExp : public DvLogicBinExp {
  DV_CLASS(DvAndExp, DvExp, "AndExp")
 public:
  DvAndExp(DvExp* left, DvExp* right) : DvLogicBinExp(left, right) {}
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] std::string getString() const override { return print("&&"); }
};

class DvOrExp : public DvLogicBinExp {
  DV_CLASS(DvOrExp, DvExp, "OrExp")
 public:
  DvOrExp(DvExp* left, DvExp* right) : DvLogicBinExp(left, right) {}
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] std::string getString() const override { return print("||"); }
};

class DvNotExp : public DvExp {
  DV_CLASS(DvNotExp, DvExp, "NotExp")
 public:
  explicit DvNotExp(DvExp* operand);
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int getNumChildren() const override { return 1; }
  [[nodiscard]] DvExp* getChild(int i) const override { return i == 0 ? operand_.get() : nullptr; }
  void resetChild(int i, DvExp* e) override {
    if (i == 0) operand_.reset(e);
  }
  [[nodiscard]] std::string getString() const override { return "!" + operand_->getString(); }

 private:
  DvPtr<DvExp> operand_;
};
