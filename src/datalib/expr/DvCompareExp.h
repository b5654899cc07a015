#pragma once
// Comparisons, the substring test and the pattern match; each yields a boolean.
//
// A comparison makes its operands compatible, takes the left type's comparison function once
// (for the kind that the operator needs: ordering for < <= > >=, equality for == and !=, or
// identity when both operands share one type object) and maps the comparison value to 1 or 0;
// with nulls mode 0 a null operand makes the result null. -5 when the type cannot compare.
// Printed form: "(a==b)" and so on.
//
// DvStrstrExp and DvRegexExp take text operands (which the caller guarantees), are never null
// and have no printed form. The pattern of DvRegexExp is the source text of an extended regular
// expression; the node compiles it once and again only when the text changes. A constant
// pattern that does not compile leaves the node with -2; such a pattern matches nothing.

#include <memory>
#include <optional>

#include "datalib/expr/DvExp.h"
#include "platform/host/Regex.h"

class DvCompareExp : public DvExp {
  DV_CLASS(DvCompareExp, DvExp, "CompareExp")
 public:
  enum class Op { Eq, Ne, Gt, Ge, Lt, Le };

  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int isConstant() const override {
    return left_->isConstant() && right_->isConstant();
  }
  [[nodiscard]] int getNumChildren() const override { return 2; }
  [[nodiscard]] DvExp* getChild(int i) const override;
  void resetChild(int i, DvExp* e) override;
  [[nodiscard]] std::string getString() const override {
    return infix(left_.get(), opString(), right_.get());
  }

  /// 1 or 0 for a comparison value.
  [[nodiscard]] int compare(int value) const { return holds(op_, value) ? 1 : 0; }
  /// The comparison kind that this operator asks of the two types.
  [[nodiscard]] dvCompareType compareType(const DvDataType* a, const DvDataType* b) const {
    return kindFor(op_, a, b);
  }
  [[nodiscard]] std::string opString() const;
  [[nodiscard]] Op op() const { return op_; }

 protected:
  /// The concrete class names its operator, so the kind is known while the frame is built.
  DvCompareExp(DvExp* left, DvExp* right, dvCompareNullsType nulls, Op op);

 private:
  static dvCompareType kindFor(Op op, const DvDataType* a, const DvDataType* b);
  static bool holds(Op op, int value);

  DvPtr<DvExp> left_;
  DvPtr<DvExp> right_;
  DvCompareFunc compare_ = nullptr;
  Op op_;
};

#define DV_COMPARISON(Class, Name, Operator)                                    \
  class Class : public DvCompareExp {                                           \
    DV_CLASS(Class, DvCompareExp, Name)                                         \
   public:                                                                      \
    Class(DvExp* left, DvExp* right, dvCompareNullsType nulls = dvNullsUnknown) \
        : DvCompareExp(left, right, nulls, Op::Operator) {}                     \
  };

DV_COMPARISON(DvEqExp, "EqExp", Eq)
DV_COMPARISON(DvNeExp, "NeExp", Ne)
DV_COMPARISON(DvGtExp, "GtExp", Gt)
DV_COMPARISON(DvGeExp, "GeExp", Ge)
DV_COMPARISON(DvLtExp, "LtExp", Lt)
DV_COMPARISON(DvLeExp, "LeExp", Le)

#undef DV_COMPARISON

/// 1 when the pattern text occurs in the subject text (an empty pattern occurs everywhere).
class DvStrstrExp : public DvExp {
  DV_CLASS(DvStrstrExp, DvExp, "StrstrExp")
 public:
  DvStrstrExp(DvExp* subject, DvExp* pattern);
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int getNumChildren() const override { return 2; }
  [[nodiscard]] DvExp* getChild(int i) const override;
  void resetChild(int i, DvExp* e) override;

 private:
  DvPtr<DvExp> subject_;
  DvPtr<DvExp> pattern_;
};

/// 1 when the pattern matches somewhere in the subject; an empty pattern matches nothing. It
/// shows no children to traversals.
class DvRegexExp : public DvExp {
  DV_CLASS(DvRegexExp, DvExp, "RegexExp")
 public:
  DvRegexExp(DvExp* subject, DvExp* pattern);
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;

 private:
  /// The compiled form of `source`, or null when it does not compile.
  const host::Regex* compiled(const char* source);

  DvPtr<DvExp> subject_;
  DvPtr<DvExp> pattern_;
  std::string source_;
  std::optional<host::Regex> regex_;
  bool compiledOnce_ = false;
};
