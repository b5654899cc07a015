// The one-operand and conditional nodes: see DvUnaryExp.h.

#include "datalib/expr/DvUnaryExp.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "datalib/types/DvNumberTypes.h"

// Evaluates nodes that compute a result from one operand, and the conditional that picks between
// two branches. The negation and complement nodes only choose an operation from type_, which is
// why the base constructor has to run first, and leave evaluation to the base class. The other
// nodes ask their children for a block of rows and write results into their own resultBuffer(). In
// the text functions and the null test, an operand block with stride 0 gives a single result that
// stands for all rows.
DvNegateExp::DvNegateExp(DvExp* operand) : DvUniExp(operand) { setOperation(type_->negateFunc()); }

DvBitNotExp::DvBitNotExp(DvExp* operand) : DvUniExp(operand) { setOperation(type_->bitNotFunc()); }

// --- text functions ------------------------------------------------------------------------

DvStringExp::DvStringExp(DvExp* operand) {
  setChild(operand_, operand);
  adoptType(dvMake<DvStringType>());
}

DvBlock DvStringExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock in = operand_->evaluateRows(state, first, n);
  unsigned values = in.stride == 0 ? 1 : n;
  std::byte* out = resultBuffer(values);
  for (unsigned i = 0; i < values; ++i) {
    const char* text = DvStringType::textOf(in.at(i));
    // A null text is read as an empty one, so its result is an empty text, not null.
    std::string_view from = text ? text : "";
    // One byte more than the text, for the NUL: "AbC" takes 4.
    char* to = texts_.allocate(from.size() + 1);
    convertString(from, to);
    DvStringType::setText(out + std::size_t{i} * sizeof(char*), to);
  }
  return ownBlock(out, values);
}

void DvDowncaseExp::convertString(std::string_view from, char* to) const {
  // The cast matters: tolower() is undefined for a negative char, which bytes above 127 are where
  // char is signed.
  for (char c : from) *to++ = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  *to = '\0';
}

// --- conditional ---------------------------------------------------------------------------

DvQuestionExp::DvQuestionExp(DvExp* condition, DvExp* thenBranch, DvExp* elseBranch) {
  // Comes first, because the children and the result type are taken from the branches as this call
  // leaves them.
  makeTypesCompatible(thenBranch, elseBranch);
  setChild(children_[0], condition);
  setChild(children_[1], thenBranch);
  setChild(children_[2], elseBranch);
  setType(thenBranch->resultType());
}

DvExp* DvQuestionExp::getChild(int i) const {
  return i >= 0 && i < 3 ? children_[i].get() : nullptr;
}

void DvQuestionExp::resetChild(int i, DvExp* e) {
  if (i >= 0 && i < 3) children_[i].reset(e);
}

std::string DvQuestionExp::getString() const {
  return "(" + children_[0]->getString() + "?" + children_[1]->getString() + ":" +
         children_[2]->getString() + ")";
}

DvBlock DvQuestionExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock c = children_[0]->evaluateRows(state, first, n);
  const DvDataType* ct = children_[0]->resultType();
  const void* null = type_->nullp() ? type_->nullp() : type_->zerop();
  // 0 null, 1 then, 2 else.
  auto choice = [&](unsigned i) {
    const void* v = c.at(i);
    return ct->isNull(v) ? 0 : ct->isntZero(v) ? 1 : 2;
  };
  // A constant condition passes the whole block to one branch, whose block is returned without a
  // copy; the other branch is not evaluated.
  if (c.stride == 0) {
    int k = choice(0);
    if (k == 0) return {static_cast<const std::byte*>(null), 0};
    return children_[k]->evaluateRows(state, first, n);
  }
  // Each branch is evaluated only on the runs of rows that choose it, so that a guard such as
  // (b != 0 ? a / b : 0) never divides by zero.
  for (;;) {
    const unsigned size = type_->size();
    std::byte* out = resultBuffer(n);
    bool resized = false;
    for (unsigned i = 0; i < n && !resized;) {
      int k = choice(i);
      // If rows 100 to 103 give the conditions 1, 1, 0 and null, the then branch gets rows 100 and
      // 101, the else branch gets 102, and 103 is filled with the null.
      unsigned j = i + 1;
      while (j < n && choice(j) == k) ++j;
      if (k == 0) {
        for (unsigned r = i; r < j; ++r) std::memcpy(out + std::size_t{r} * size, null, size);
      } else {
        DvBlock b = children_[k]->evaluateRows(state, first + i, j - i);
        // A fixed-width text column learns its width when it is first read: a wider value
        // makes the node take on the wider type and start the block again; a narrower one is
        // copied with its terminator and padded.
        const unsigned width = children_[k]->resultType()->size();
        if (width > size) {
          adoptType(children_[k]->resultType());
          // The old null value belongs to the narrower type; copies of the new size need the new
          // type's.
          null = type_->nullp() ? type_->nullp() : type_->zerop();
          resized = true;
          break;
        }
        for (unsigned r = i; r < j; ++r) {
          std::byte* to = out + std::size_t{r} * size;
          std::memcpy(to, b.at(r - i), width);
          // With size 8 and width 5, 5 bytes are copied and 3 are zeroed.
          std::memset(to + width, 0, size - width);
        }
      }
      i = j;
    }
    if (!resized) return ownBlock(out, n);
  }
}

// --- null test -----------------------------------------------------------------------------

DvIsNullExp::DvIsNullExp(DvExp* operand) {
  setChild(operand_, operand);
  adoptType(dvMake<DvBooleanType>());
}

DvBlock DvIsNullExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock in = operand_->evaluateRows(state, first, n);
  unsigned values = in.stride == 0 ? 1 : n;
  const DvDataType* t = operand_->resultType();
  auto* out = reinterpret_cast<std::int32_t*>(resultBuffer(values));
  for (unsigned i = 0; i < values; ++i) out[i] = t->isNull(in.at(i)) ? 1 : 0;
  return ownBlock(reinterpret_cast<std::byte*>(out), values);
}
