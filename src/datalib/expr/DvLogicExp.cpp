// The logical operators: see DvLogicExp.h.

#include "datalib/expr/DvLogicExp.h"

#include "datalib/types/DvNumberTypes.h"

namespace {

// These are the values stored in the result, while truth() gives the codes 0, 1 and 2 used as
// table indexes; null is thus index 2 but cell value N.
constexpr std::int32_t F = 0, T = 1, N = DvIntType::kNull;

// Rows: left, columns: right; each 0 false, 1 true, 2 null.
constexpr std::int32_t kAnd[3][3] = {{F, F, F}, {F, T, N}, {F, N, N}};
// False or null is kOr[0][2], null; true or null is kOr[1][2], true.
constexpr std::int32_t kOr[3][3] = {{F, T, N}, {T, T, T}, {N, T, N}};

/// The truth of each value: 0 false, 1 true, 2 null. Integer values (booleans above all) are
/// read directly; other types through their tests.
void truth(const DvDataType* t, DvBlock b, unsigned n, std::uint8_t* out) {
  if (t->is<DvIntType>()) {
    for (unsigned i = 0; i < n; ++i) {
      std::int32_t v = *static_cast<const std::int32_t*>(b.at(i));
      // The null marker is tested first so that it is not read as a number.
      out[i] = v == DvIntType::kNull ? 2 : v != 0;
    }
  } else {
    for (unsigned i = 0; i < n; ++i) out[i] = t->isNull(b.at(i)) ? 2 : t->isntZero(b.at(i)) != 0;
  }
}

/// Truth values of a block of up to kChunk rows at a time, on the stack.
constexpr unsigned kChunk = 256;

}  // namespace

DvLogicBinExp::DvLogicBinExp(DvExp* left, DvExp* right) {
  setChild(left_, left);
  setChild(right_, right);
  adoptType(dvMake<DvBooleanType>());
}

DvExp* DvLogicBinExp::getChild(int i) const {
  return i == 0 ? left_.get() : i == 1 ? right_.get() : nullptr;
}

void DvLogicBinExp::resetChild(int i, DvExp* e) {
  if (i == 0) left_.reset(e);
  if (i == 1) right_.reset(e);
}

DvBlock DvLogicBinExp::combine(DvEvalState& state, unsigned first, unsigned n,
                               const std::int32_t table[3][3]) {
  DvBlock a = left_->evaluateRows(state, first, n);
  DvBlock b = right_->evaluateRows(state, first, n);
  // A stride of 0 means one value for all rows; if both operands are such, one result value does
  // for the block. If only one is, at() keeps returning its single value while the other advances.
  unsigned values = a.stride == 0 && b.stride == 0 ? 1 : n;
  auto* out = reinterpret_cast<std::int32_t*>(resultBuffer(values));
  std::uint8_t ta[kChunk], tb[kChunk];
  // With 600 values the rounds take 256, 256 and 88, so ta and tb are never overrun; start shifts
  // both the operand blocks and the place in out.
  for (unsigned start = 0; start < values; start += kChunk) {
    unsigned m = std::min(kChunk, values - start);
    DvBlock sa{static_cast<const std::byte*>(a.at(start)), a.stride};
    DvBlock sb{static_cast<const std::byte*>(b.at(start)), b.stride};
    // The operand types are asked for at each evaluation, so an operand put in by resetChild() may
    // have another type.
    truth(left_->resultType(), sa, m, ta);
    truth(right_->resultType(), sb, m, tb);
    for (unsigned i = 0; i < m; ++i) out[start + i] = table[ta[i]][tb[i]];
  }
  return ownBlock(reinterpret_cast<std::byte*>(out), values);
}

DvBlock DvAndExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  return combine(state, first, n, kAnd);
}

DvBlock DvOrExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  return combine(state, first, n, kOr);
}

DvNotExp::DvNotExp(DvExp* operand) {
  setChild(operand_, operand);
  adoptType(dvMake<DvBooleanType>());
}

DvBlock DvNotExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock a = operand_->evaluateRows(state, first, n);
  unsigned values = a.stride == 0 ? 1 : n;
  auto* out = reinterpret_cast<std::int32_t*>(resultBuffer(values));
  std::uint8_t ta[kChunk];
  for (unsigned start = 0; start < values; start += kChunk) {
    unsigned m = std::min(kChunk, values - start);
    truth(operand_->resultType(), {static_cast<const std::byte*>(a.at(start)), a.stride}, m, ta);
    // Null stays null; only 0 and 1 change places.
    for (unsigned i = 0; i < m; ++i)
      out[start + i] = ta[i] == 2 ? DvIntType::kNull : ta[i] == 0 ? 1 : 0;
  }
  return ownBlock(reinterpret_cast<std::byte*>(out), values);
}
