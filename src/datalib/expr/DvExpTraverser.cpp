// DvExpTraverser and the rewrites: see DvExpTraverser.h.

#include "datalib/expr/DvExpTraverser.h"

#include <fmt/format.h>

#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvConvertExp.h"
#include "datalib/expr/DvLogicExp.h"
#include "datalib/types/DvNumberTypes.h"

// Walks an expression tree with an explicit stack instead of recursion and, on top of that walk,
// finds or rewrites nodes that refer to a column. traverse() sends each node through push(), which
// calls pre_hook, and calls post_hook once the node's children are done. The two bin classes stop
// the walk by returning 1 from pre_hook; their callers then use depth_ and stack_ to reach the
// stopped node, its parent and its index, so they must do this before the next walk. The renaming
// rewrite edits the tree in post_hook instead and lets the walk go on.
int DvExpTraverser::push(DvExp* node) {
  ++depth_;
  if (stack_.size() <= static_cast<std::size_t>(depth_)) stack_.resize(depth_ + 1);
  stack_[depth_] = {0, node};
  return pre_hook(node);
}

int DvExpTraverser::traverse(DvExp* root) {
  depth_ = -1;
  if (int stop = push(root)) return stop;
  for (;;) {
    // Taken anew on each round: push() can resize stack_, which would leave an older reference
    // dangling.
    Entry& top = stack_[depth_];
    if (top.nextChild < top.node->getNumChildren()) {
      // The index moves on before the child is pushed, so indexAt() subtracts one: while child 1
      // is being visited, nextChild is 2 and indexAt() gives 1.
      DvExp* child = top.node->getChild(top.nextChild++);
      if (!child) continue;
      if (int stop = push(child)) return stop;
      continue;
    }
    if (int stop = post_hook(top.node)) return stop;
    if (--depth_ < 0) return 0;
  }
}

int DebugTraverser::pre_hook(DvExp* node) {
  fmt::print(out_, "level {}, {}:\"{}\"\n", depth_, node->typeName(), node->getString());
  return 0;
}

// --- the label a column is compared with ---------------------------------------------------

namespace {

bool isColumn(const DvExp* e, DvName name) {
  return e->isExactly<DvColumnNameExp>() && static_cast<const DvColumnNameExp*>(e)->name() == name;
}

bool namesColumn(const DvExp* e, DvName name) {
  const DvColumnNameExp* c = dvUnderlyingColumn(e);
  return c && c->name() == name;
}

}  // namespace

int DvBinSearcher::pre_hook(DvExp* node) {
  if (!isColumn(node, column_)) return 0;
  found_ = true;
  return 1;
}

std::string DvBinSearcher::get_comparison_value(DvExp* exp, const char* column) {
  column_ = DvName(column);
  found_ = false;
  // Only the first reference counts: in x > 1 && x == "b" the walk stops at the x beside 1, so the
  // answer is empty although a label follows.
  traverse(exp);
  if (!found_) return {};
  // An implicit conversion between the reference and the comparison changes nothing.
  int depth = depth_;
  while (depth > 0) {
    auto* c = dvCast<DvConvertExp>(parentAt(depth));
    if (!c || !c->isImplicit()) break;
    --depth;
  }
  auto* comparison = dvCast<DvCompareExp>(parentAt(depth));
  if (!comparison) return {};
  const char* text = dvTextConstant(comparison->getChild(1 - indexAt(depth)));
  return text ? text : std::string();
}

// --- undoing a binning ---------------------------------------------------------------------

int DvBinPusher::pre_hook(DvExp* node) {
  auto* comparison = dvCast<DvCompareExp>(node);
  if (!comparison) return 0;
  DvExp* left = comparison->getChild(0);
  DvExp* right = comparison->getChild(1);
  auto isLabel = [&](const DvExp* e) {
    const char* text = dvTextConstant(e);
    return text && label_ == text;
  };
  if (namesColumn(left, binned_) && isLabel(right)) {
    mirrored_ = false;
  } else if (namesColumn(right, binned_) && isLabel(left)) {
    mirrored_ = true;
  } else {
    return 0;
  }
  found_ = true;
  return 1;
}

int DvBinPusher::revert_one_bin_exp(DvExp* exp, DvPtr<DvExp>& result, const char* binnedColumn,
                                    const char* sourceColumn, const char* label, double lower,
                                    double upper, bool firstBin, bool lastBin) {
  binned_ = DvName(binnedColumn);
  source_ = sourceColumn;
  label_ = label;
  lower_ = lower;
  upper_ = upper;
  firstBin_ = firstBin;
  lastBin_ = lastBin;
  found_ = false;
  // Set before the walk, so that a call that finds nothing still hands back the unchanged root.
  result.reset(exp);
  traverse(exp);
  if (!found_) return 0;
  // Built before anything is replaced, because the helper reads the operator from the comparison
  // still on the stack.
  DvPtr<DvExp> replacement = revert_exp_helper();
  if (depth_ == 0)
    result = replacement;
  else
    parentAt(depth_)->resetChild(indexAt(depth_), replacement.get());
  return 1;
}

DvPtr<DvExp> DvBinPusher::revert_exp_helper() {
  using Op = DvCompareExp::Op;
  Op op = static_cast<DvCompareExp*>(stack_[depth_].node)->op();
  // Label on the left: read it as the column compared with the label.
  if (mirrored_) {
    // "b" < column means column > "b", so the order operators swap; Eq and Ne read the same both
    // ways.
    switch (op) {
      case Op::Gt:
        op = Op::Lt;
        break;
      case Op::Lt:
        op = Op::Gt;
        break;
      case Op::Ge:
        op = Op::Le;
        break;
      case Op::Le:
        op = Op::Ge;
        break;
      default:
        break;
    }
  }
  // Held while the test is built; what the test does not use goes with them.
  DvPtr<DvExp> low(new DvConstantExp(lower_));
  DvPtr<DvExp> high(new DvConstantExp(upper_));
  DvPtr<DvExp> column(new DvColumnNameExp(DvName(source_), dvMake<DvDoubleType>().get()));
  auto gt = [&](DvPtr<DvExp>& bound) -> DvExp* { return new DvGtExp(column.get(), bound.get()); };
  auto le = [&](DvPtr<DvExp>& bound) -> DvExp* { return new DvLeExp(column.get(), bound.get()); };
  const bool onlyFirst = firstBin_ && !lastBin_;
  DvPtr<DvExp> test;
  // For a middle bin (10, 20], > gives source > 20, < gives source <= 10, <= gives source <= 20,
  // >= gives source > 10, == gives source > 10 && source <= 20, and != gives source <= 10 ||
  // source > 20.
  switch (op) {
    case Op::Gt:
      test.reset(lastBin_ ? new DvConstantExp(0) : gt(high));
      break;
    case Op::Lt:
      test.reset(onlyFirst ? new DvConstantExp(0) : le(low));
      break;
    case Op::Le:
      test.reset(lastBin_ ? new DvConstantExp(1) : le(high));
      break;
    case Op::Ge:
      test.reset(onlyFirst ? new DvConstantExp(1) : gt(low));
      break;
    case Op::Eq:
      test.reset(lastBin_ ? gt(low) : onlyFirst ? le(high) : new DvAndExp(gt(low), le(high)));
      break;
    case Op::Ne:
      test.reset(lastBin_ ? le(low) : onlyFirst ? gt(high) : new DvOrExp(le(low), gt(high)));
      break;
  }
  return test;
}

// --- renaming and retyping a column --------------------------------------------------------

DvPtr<DvExp> DvNameTypePusher::rewrite_exp_for_change_name_type(DvExp* exp,
                                                                const char* replacementName,
                                                                const char* soughtName,
                                                                dvDataTypeEnum replacementType,
                                                                dvDataTypeEnum soughtType) {
  sought_ = DvName(soughtName);
  root_.reset(exp);
  DvPtr<DvDataType> type;
  if (dvToType(replacementType, type) != 0) return root_;
  replacement_.reset(new DvColumnNameExp(DvName(replacementName), type.get()));
  typeChanged_ = replacementType != soughtType;
  traverse(exp);
  return root_;
}

// Replaces the node here because the walk does not touch it again after post_hook; replaced in
// pre_hook, the old node would still be asked for its children.
int DvNameTypePusher::post_hook(DvExp* node) {
  if (!isColumn(node, sought_)) return 0;
  if (depth_ == 0) {
    root_ = replacement_;
    return 0;
  }
  DvExp* parent = parentAt(depth_);
  const int index = indexAt(depth_);
  parent->resetChild(index, replacement_.get());
  if (!typeChanged_ || !dvCast<DvCompareExp>(parent)) return 0;
  DvExp* other = parent->getChild(1 - index);
  if (!other->isConstant()) return 0;
  DvDataType* to = replacement_->resultType();
  DvConvertFunc f = to->convertFunc(other->resultType(), false);
  // The reference is already replaced at this point, as are earlier ones; stopping leaves later
  // references under the old name.
  if (!f) return 1;
  parent->resetChild(1 - index, new DvConvertExp(other, to, f, 0));
  return 0;
}
