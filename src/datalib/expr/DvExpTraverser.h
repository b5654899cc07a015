#pragma once
// DvExpTraverser: a depth-first walk of an expression tree with a hook before and after each
// node, and the rewrites built on it.
//
// A hook that answers nonzero stops the walk at once and leaves the path from the root to the
// stopping node on the stack, so that the owner can find the node's parent and its place
// there. A traverser lives on the caller's stack for one call.
//
// The rewrites look at the tree itself, not at printed texts: a column is named by its stored
// name, and only a text constant (seen through implicit conversions between text types) counts
// as a bin label, so the constant 123 never passes for the label 2.
//
//   DvBinSearcher::get_comparison_value: the label that the first reference to a column is
//     compared with, or the empty text.
//   DvBinPusher::revert_one_bin_exp: the first comparison of a binned column with a bin label
//     becomes a range test on the source column.
//   DvNameTypePusher::rewrite_exp_for_change_name_type: every reference to a column becomes one
//     shared reference with the new name and type; a constant compared with it is converted.
//
// The trees are changed in place with resetChild; a rewrite that must replace the root hands
// the new root back. Nothing is reported.

#include <cstdio>
#include <string>
#include <vector>

#include "datalib/expr/DvExp.h"

class DvExpTraverser {
 public:
  virtual ~DvExpTraverser() = default;
  /// 0 when the walk ended, else the nonzero answer of the hook that stopped it.
  virtual int traverse(DvExp* root);
  virtual int pre_hook(DvExp*) { return 0; }
  virtual int post_hook(DvExp*) { return 0; }

 protected:
  struct Entry {
    int nextChild;
    DvExp* node;
  };
  /// The parent of the node at `depth`, or null for the root.
  [[nodiscard]] DvExp* parentAt(int depth) const {
    return depth > 0 ? stack_[depth - 1].node : nullptr;
  }
  /// The index of the node at `depth` among its parent's children.
  [[nodiscard]] int indexAt(int depth) const { return stack_[depth - 1].nextChild - 1; }

  std::vector<Entry> stack_;
  int depth_ = -1;

 private:
  int push(DvExp* node);
};

/// Prints every node (its depth, class and printed form) before its children.
class DebugTraverser : public DvExpTraverser {
 public:
  explicit DebugTraverser(std::FILE* out = stdout) : out_(out) {}
  int pre_hook(DvExp* node) override;

 private:
  std::FILE* out_;
};

class DvBinSearcher : public DvExpTraverser {
 public:
  /// The characters of the text constant that the first reference to `column` (in walking
  /// order) is compared with; empty when that reference is not directly compared with one.
  std::string get_comparison_value(DvExp* exp, const char* column);
  int pre_hook(DvExp* node) override;

 private:
  DvName column_;
  bool found_ = false;
};

class DvBinPusher : public DvExpTraverser {
 public:
  /// Rewrites the first comparison of `binnedColumn` with the text constant `label`, in either
  /// order, into a test on `sourceColumn` (a double) against the bin (lower, upper]; the first
  /// bin has no lower bound, the last no upper bound. Returns 1 when one was rewritten; `result`
  /// receives the root (the replacement when the comparison was the root).
  int revert_one_bin_exp(DvExp* exp, DvPtr<DvExp>& result, const char* binnedColumn,
                         const char* sourceColumn, const char* label, double lower, double upper,
                         bool firstBin, bool lastBin);
  /// The range test for the comparison on top of the stack.
  DvPtr<DvExp> revert_exp_helper();
  int pre_hook(DvExp* node) override;

 private:
  bool found_ = false;
  DvName binned_;
  std::string label_;
  const char* source_ = nullptr;
  double lower_ = 0, upper_ = 0;
  bool firstBin_ = false, lastBin_ = false;
  bool mirrored_ = false;
};

class DvNameTypePusher : public DvExpTraverser {
 public:
  /// Replaces every reference to `soughtName` by one reference to `replacementName` of the type
  /// that dvToType makes of `replacementType`. When the type changes, a constant compared with
  /// a replaced reference is converted to the new type (explicitly); a constant that the new
  /// type cannot take stops the rewrite there. Returns the root, new or old.
  DvPtr<DvExp> rewrite_exp_for_change_name_type(DvExp* exp, const char* replacementName,
                                                const char* soughtName,
                                                dvDataTypeEnum replacementType,
                                                dvDataTypeEnum soughtType);
  int post_hook(DvExp* node) override;

 private:
  DvName sought_;
  DvPtr<DvExp> root_;
  DvPtr<DvExp> replacement_;
  bool typeChanged_ = false;
};
