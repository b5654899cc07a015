#pragma once
// DvExp: an expression tree over the columns of one table, and the frames that every node
// shares.
//
// A tree is made of reference-counted nodes: column references, constants and operators. A
// node is built whole from children that already exist; attaching a child takes a reference to
// it, so one node may sit under several parents. Construction never reports anything: a type
// conflict or a missing operation is recorded as an error code (-5) that spreads to the parents
// through setChild; a node with an error code is never evaluated, but prints like any other.
// Each node chooses its value operation once, when it is built.
//
// getString() prints a tree in the expression syntax with full parentheses and no blanks, so
// that the printed form never depends on operator precedence; the column-expression grammar
// reads every printed form back into an equal tree.
//
// Evaluation runs over blocks of rows: evaluateBlock() gives the values of rows [first,
// first + n) of the state's table as a DvBlock. A constant (or any value the same for every
// row) comes back once with stride 0, a column held in one array comes back as that array, so
// a block costs one indirect call per value and node and allocates nothing once the node's
// buffer has grown to the block size. The per-row entries evaluate a block of one row. A
// node's results live in the node until its next evaluation: one tree must not be evaluated by
// two callers at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datalib/core/DvName.h"
#include "datalib/core/DvRef.h"
#include "datalib/hierarchy/DvEvalState.h"
#include "datalib/types/DvDataType.h"

class DvTable;
class DvPath;

/// Texts that a node makes, kept in chunks that are reused from one evaluation from the top of
/// a tree to the next; a text never moves while it is held. So a node that makes a text per row
/// allocates nothing once its chunks have grown.
class DvTextChunks {
 public:
  /// Room for n bytes, valid until the next evaluation from the top of a tree.
  char* allocate(std::size_t n);
  /// A copy of a followed by b, with a NUL, valid as long.
  const char* copy(std::string_view a, std::string_view b = {});

 private:
  std::vector<std::vector<char>> chunks_;
  std::size_t chunk_ = 0;
  std::size_t used_ = 0;
  std::uint64_t generation_ = 0;
};

/// The values a node computed for a block of consecutive rows.
struct DvBlock {
  const std::byte* data = nullptr;
  /// Bytes from one row's value to the next; 0 when one value stands for every row.
  std::size_t stride = 0;
  [[nodiscard]] const void* at(unsigned i) const { return data + i * stride; }
};

class DvExp : public DvBase {
  DV_CLASS(DvExp, DvBase, "Exp")
 public:
  /// The value of the tree on the state's row. The value lives until the next evaluation.
  const void* evaluate(DvEvalState* state);
  /// The same on one row of a table (held for the duration of the call).
  const void* evaluate(DvTable* table, unsigned row);
  /// The same on the table and row that a path names.
  const void* evaluate(DvPath* path);
  /// The values of rows [first, first + n) of the state's table. A float or double result that
  /// is not finite is reported as -13 once per value.
  DvBlock evaluateBlock(DvEvalState& state, unsigned first, unsigned n);
  /// The value on the state's row, without the overflow check of the entries above.
  const void* evaluateInternal(DvEvalState* state) {
    return evaluateRows(*state, state->row, 1).data;
  }
  /// The node's own computation over a block; parents call it on their children.
  virtual DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) = 0;

  /// Nonzero when the value cannot depend on the row.
  [[nodiscard]] virtual int isConstant() const { return 0; }
  [[nodiscard]] virtual int getNumChildren() const { return 0; }
  /// Child i, or null for an index that the node does not have.
  [[nodiscard]] virtual DvExp* getChild(int) const { return nullptr; }
  /// Replaces child i by e (taking a reference, releasing the old child); no type check, no
  /// copy of e's error code. An index that the node does not have is ignored.
  virtual void resetChild(int, DvExp*) {}
  /// The printed form. A node class without a printed form gives "***ERROR***".
  [[nodiscard]] virtual std::string getString() const { return "***ERROR***"; }

  /// Counts the evaluations entered from the top of a tree (evaluate, evaluateBlock) on the
  /// calling thread. Values that live until the next evaluation live until it changes, so trees
  /// evaluated on other threads at the same time leave them alone.
  [[nodiscard]] static std::uint64_t generation() { return generation_; }

  [[nodiscard]] DvDataType* resultType() const { return type_.get(); }
  /// 0, or the library error code recorded while the node (or a child) was built.
  [[nodiscard]] int error() const { return error_; }

  /// Puts a conversion node over a or b so that both have one type (widening only); records -5
  /// on a when neither converts. When both directions exist, a's type wins.
  static void makeTypesCompatible(DvExp*& a, DvExp*& b);

 protected:
  DvExp() = default;
  /// Keeps `type`'s clone as the result type.
  void setType(DvDataType* type);
  /// Keeps `type` itself as the result type.
  void adoptType(DvPtr<DvDataType> type);
  /// Attaches a child; the node takes over the child's error code when it has none yet.
  void setChild(DvPtr<DvExp>& slot, DvExp* child);
  void setError(int code) { error_ = code; }
  /// Room for n values of the result type in the node's own buffer.
  std::byte* resultBuffer(unsigned n);
  /// The n values that start at `data` as a block of this node's type.
  [[nodiscard]] DvBlock ownBlock(const std::byte* data, unsigned n) const {
    return {data, n == 1 ? 0 : type_->size()};
  }
  /// "(" left op right ")".
  static std::string infix(const DvExp* left, std::string_view op, const DvExp* right);

  DvPtr<DvDataType> type_;

 private:
  static inline thread_local std::uint64_t generation_ = 0;
  int error_ = 0;
  std::vector<std::max_align_t> buffer_;
};

/// One operand and a unary operation of the result type.
class DvUniExp : public DvExp {
  DV_CLASS(DvUniExp, DvExp, "UniExp")
 public:
  [[nodiscard]] virtual std::string opString() const = 0;
  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  [[nodiscard]] int isConstant() const override { return operand_->isConstant(); }
  [[nodiscard]] int getNumChildren() const override { return 1; }
  [[nodiscard]] DvExp* getChild(int i) const override { return i == 0 ? operand_.get() : nullptr; }
  void resetChild(int i, DvExp* e) override {
    if (i == 0) operand_.reset(e);
  }
  [[nodiscard]] std::string getString() const override {
    return opString() + operand_->getString();
  }

 protected:
  explicit DvUniExp(DvExp* operand);
  /// Records -5 when the type offers no such operation.
  void setOperation(DvUnaryFunc op);

 private:
  DvPtr<DvExp> operand_;
  DvUnaryFunc op_ = nullptr;
};

/// Two operands of one type (made compatible first) and a binary operation of that type.
class DvBinExp : public DvExp {
  DV_CLASS(DvBinExp, DvExp, "BinExp")
 public:
  [[nodiscard]] virtual std::string opString() const = 0;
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

 protected:
  DvBinExp(DvExp* left, DvExp* right);
  /// Records -5 when the type offers no such operation.
  void setOperation(DvBinaryFunc op);

 private:
  DvPtr<DvExp> left_;
  DvPtr<DvExp> right_;
  DvBinaryFunc op_ = nullptr;
  /// Plain texts are joined into the node's own chunks rather than into the type.
  bool joinTexts_ = false;
  DvTextChunks texts_;
};

/// A value that does not depend on the row. It keeps its own copy of what the value owns.
class DvConstantExp : public DvExp {
  DV_CLASS(DvConstantExp, DvExp, "ConstantExp")
 public:
  explicit DvConstantExp(int value);
  explicit DvConstantExp(double value);
  explicit DvConstantExp(float value);
  /// A text constant (DvStringType); the node keeps its own copy of the characters.
  explicit DvConstantExp(const char* text);
  explicit DvConstantExp(std::string_view text);
  /// A constant of `type`'s clone holding a copy of `value`.
  DvConstantExp(DvDataType* type, const void* value);
  /// The integer null, from which the grammar builds its null constant.
  static int null() { return static_cast<int>(0x80000000u); }

  DvBlock evaluateRows(DvEvalState&, unsigned, unsigned) override { return {value(), 0}; }
  [[nodiscard]] int isConstant() const override { return 1; }
  [[nodiscard]] std::string getString() const override;

  [[nodiscard]] const std::byte* value() const { return value_.data(); }
  /// The characters of a text constant (any string type); null for other constants.
  [[nodiscard]] const char* text() const;

 private:
  void sizeValue();
  std::vector<std::byte> value_;
};

/// A reference to a column by name. The column's index is a cache checked at each evaluation:
/// a reference built by name and type finds its column on its first evaluation, and again when
/// the table's columns have moved. On a table without that column (or with a column of another
/// kind of type) it reports -40 (or -5) and gives nulls.
class DvColumnNameExp : public DvExp {
  DV_CLASS(DvColumnNameExp, DvExp, "ColumnNameExp")
 public:
  DvColumnNameExp(DvName name, DvDataType* type);
  DvColumnNameExp(DvName name, DvTable* table);

  DvBlock evaluateRows(DvEvalState& state, unsigned first, unsigned n) override;
  /// A backquote, the name with backslash, backquote and line breaks escaped, a backquote.
  [[nodiscard]] std::string getString() const override;

  [[nodiscard]] DvName name() const { return name_; }
  [[nodiscard]] unsigned columnIndex() const { return index_; }

 private:
  DvBlock nulls();
  DvName name_;
  unsigned index_ = 0;
};

/// The printed form of a column reference to `name`.
std::string dvQuoteColumnName(std::string_view name);
