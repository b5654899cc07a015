#pragma once
// The one-operand and conditional nodes: negation, bitwise complement, lower-casing, the
// conditional (c ? a : b) and the null test.
//
// DvNegateExp and DvBitNotExp take the operation of the operand's type (-5 when it has none)
// and print as "-" or "~" directly followed by the operand. DvDowncaseExp lowers the characters
// of a text operand (which the caller guarantees); it has no printed form. DvQuestionExp
// evaluates each branch only on the rows that choose it; a null condition gives the null of
// the result type. DvIsNullExp gives 1 or 0 and is never null.

#include "datalib/expr/DvExp.h"
#include "datalib/types/DvStringTypes.h"

class DvNegateExp : public DvUniExp {
  DV_CLASS(DvNegateExp, DvUniExp, "NegateExp")
 public:
  explicit DvNegateExp(DvExp* operand);
  [[nodiscard]] std::string opString() const override { return "-"; }
};

class DvBitNotExp : public DvUniExp {
  DV_CLASS(DvBitNotExp, DvUniExp, "BitNotExp")
 public:
  explicit DvBitNotExp(DvExp* operand);
  [[nodiscard]] std::string opString() const override { return "~"; }
};

/// A function from text to text of the same length. Results live until the next evaluation
/// from the top of the tree.
class DvStringExp : public DvExp {
  DV_CLASS(DvStringExp, DvExp, "StringExp")
 public:
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int getNumChildren() const override { return 1; }
  [[nodiscard]] DvExp* getChild(int i) const override { return i == 0 ? operand_.get() : nullptr; }
  void resetChild(int i, DvExp* e) override {
    if (i == 0) operand_.reset(e);
  }
  /// Writes the function of `from` to `to` (from.size() characters and a NUL).
  virtual void convertString(std::string_view from, char* to) const = 0;

 protected:
  explicit DvStringExp(DvExp* operand);

 private:
  DvPtr<DvExp> operand_;
  DvTextChunks texts_;
};

class DvDowncaseExp : public DvStringExp {
  DV_CLASS(DvDowncaseExp, DvStringExp, "DowncaseExp")
 public:
  explicit DvDowncaseExp(DvExp* operand) : DvStringExp(operand) {}
  void convertString(std::string_view from, char* to) const override;
};

class DvQuestionExp : public DvExp {
  DV_CLASS(DvQuestionExp, DvExp, "QuestionExp")
 public:
  DvQuestionExp(DvExp* condition, DvExp* thenBranch, DvExp* elseBranch);
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int getNumChildren() const override { return 3; }
  [[nodiscard]] DvExp* getChild(int i) const override;
  void resetChild(int i, DvExp* e) override;
  /// "(" condition "?" then ":" else ")".
  [[nodiscard]] std::string getString() const override;

 private:
  DvPtr<DvExp> children_[3];
};

class DvIsNullExp : public DvExp {
  DV_CLASS(DvIsNullExp, DvExp, "IsNullExp")
 public:
  explicit DvIsNullExp(DvExp* operand);
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int getNumChildren() const override { return 1; }
  [[nodiscard]] DvExp* getChild(int i) const override { return i == 0 ? operand_.get() : nullptr; }
  void resetChild(int i, DvExp* e) override {
    if (i == 0) operand_.reset(e);
  }
  /// "isNull(" operand ")".
  [[nodiscard]] std::string getString() const override {
    return "isNull(" + operand_->getString() + ")";
  }

 private:
  DvPtr<DvExp> operand_;
};
