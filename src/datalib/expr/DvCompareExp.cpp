// Comparisons and matching: see DvCompareExp.h.

#include "datalib/expr/DvCompareExp.h"

#include <cstring>

#include "datalib/expr/DvConvertExp.h"
#include "datalib/types/DvNumberOps.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace {

// An operator's printed form and its test of a comparison value, of which only the sign counts:
// for 1, the tests of !=, > and >= hold.
struct OperatorRow {
  const char* text;
  bool (*holds)(int);
};

// Indexed by DvCompareExp::Op.
constexpr OperatorRow kOperators[] = {
    {"==", [](int v) { return v == 0; }}, {"!=", [](int v) { return v != 0; }},
    {">", [](int v) { return v > 0; }},   {">=", [](int v) { return v >= 0; }},
    {"<", [](int v) { return v < 0; }},   {"<=", [](int v) { return v <= 0; }},
};

// The enum value is the index, with no range check, so the rows must stay in the order of Op, and
// a new operator needs its row at the same position.
const OperatorRow& row(DvCompareExp::Op op) { return kOperators[static_cast<int>(op)]; }

/// The plain comparison of two numbers of type T, inlined into the loop.
template <class T, class Holds>
void comparePlainAll(DvBlock a, DvBlock b, unsigned n, std::int32_t* out, Holds holds) {
  for (unsigned i = 0; i < n; ++i) {
    T x = dvnum::load<T>(a.at(i)), y = dvnum::load<T>(b.at(i));
    // Nulls are settled before the operator is asked, so even != gives null, not 1, when one
    // operand is null.
    bool unknown = dvnum::Traits<T>::isNull(x) || dvnum::Traits<T>::isNull(y);
    out[i] = unknown ? DvIntType::kNull : holds(dvnum::sign(x, y)) ? 1 : 0;
  }
}

/// Writes 1 or 0 for each comparison value (null for the unknown one); the operator test is
/// inlined into the loop, and so is the comparison of the usual numbers.
template <class Holds>
void compareAll(DvCompareFunc f, DvBlock a, DvBlock b, unsigned n, std::int32_t* out, Holds holds) {
  // The function's address tells which comparison the type chose. For these two the loop does the
  // same work without a call for each row, so comparePlainAll must keep giving the results of the
  // function it replaces; any other function is called through the pointer below.
  if (f == &dvnum::comparePlain<std::int32_t>)
    return comparePlainAll<std::int32_t>(a, b, n, out, holds);
  if (f == &dvnum::comparePlain<double>) return comparePlainAll<double>(a, b, n, out, holds);
  for (unsigned i = 0; i < n; ++i) {
    int v = f(a.at(i), b.at(i));
    // The unknown value has to be caught before the operator's test: every int satisfies either ==
    // or !=, so it would otherwise pass for a real answer.
    out[i] = v == kDvUnknownCompare ? DvIntType::kNull : holds(v) ? 1 : 0;
  }
}

}  // namespace

DvCompareExp::DvCompareExp(DvExp* left, DvExp* right, dvCompareNullsType nulls, Op op) : op_(op) {
  makeTypesCompatible(left, right);
  setChild(left_, left);
  setChild(right_, right);
  // The node's own type is boolean, while the comparison function below comes from the left
  // operand's type.
  adoptType(dvMake<DvBooleanType>());
  dvCompareType kind = kindFor(op, left->resultType(), right->resultType());
  compare_ = left->resultType()->compareFunc(kind, nulls);
  // evaluateRows calls compare_ without testing it, so a node that carries this error must not be
  // evaluated over rows.
  if (!compare_) setError(DV_INCOMPATIBLE_TYPE);
}

dvCompareType DvCompareExp::kindFor(Op op, const DvDataType* a, const DvDataType* b) {
  if (op != Op::Eq && op != Op::Ne) return dvCompareOrder;
  // The type objects are compared by address: two separate objects of the same class get
  // dvCompareEqual, not dvCompareIdentity.
  return a == b ? dvCompareIdentity : dvCompareEqual;
}

bool DvCompareExp::holds(Op op, int value) { return row(op).holds(value); }

std::string DvCompareExp::opString() const { return row(op_).text; }

DvExp* DvCompareExp::getChild(int i) const {
  return i == 0 ? left_.get() : i == 1 ? right_.get() : nullptr;
}

void DvCompareExp::resetChild(int i, DvExp* e) {
  if (i == 0) left_.reset(e);
  if (i == 1) right_.reset(e);
}

DvBlock DvCompareExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock a = left_->evaluateRows(state, first, n);
  DvBlock b = right_->evaluateRows(state, first, n);
  unsigned values = a.stride == 0 && b.stride == 0 ? 1 : n;
  auto* out = reinterpret_cast<std::int32_t*>(resultBuffer(values));
  // The switch stands outside the loops, so the operator is chosen once for each block and its
  // test is compiled into the loop. These tests repeat those of kOperators, which compare() uses;
  // both must change together.
  switch (op_) {
    case Op::Eq:
      compareAll(compare_, a, b, values, out, [](int v) { return v == 0; });
      break;
    case Op::Ne:
      compareAll(compare_, a, b, values, out, [](int v) { return v != 0; });
      break;
    case Op::Gt:
      compareAll(compare_, a, b, values, out, [](int v) { return v > 0; });
      break;
    case Op::Ge:
      compareAll(compare_, a, b, values, out, [](int v) { return v >= 0; });
      break;
    case Op::Lt:
      compareAll(compare_, a, b, values, out, [](int v) { return v < 0; });
      break;
    case Op::Le:
      compareAll(compare_, a, b, values, out, [](int v) { return v <= 0; });
      break;
  }
  return ownBlock(reinterpret_cast<std::byte*>(out), values);
}

// --- substring test ------------------------------------------------------------------------

DvStrstrExp::DvStrstrExp(DvExp* subject, DvExp* pattern) {
  // Unlike the comparisons, no conversion takes place here: evaluateRows reads the values of both
  // operands as texts, whatever their type says.
  setChild(subject_, subject);
  setChild(pattern_, pattern);
  adoptType(dvMake<DvBooleanType>());
}

DvExp* DvStrstrExp::getChild(int i) const {
  return i == 0 ? subject_.get() : i == 1 ? pattern_.get() : nullptr;
}

void DvStrstrExp::resetChild(int i, DvExp* e) {
  if (i == 0) subject_.reset(e);
  if (i == 1) pattern_.reset(e);
}

namespace {
// A null text reads as the empty one, which keeps null pointers away from strstr and the regex
// search. A null pattern therefore gives 1 in DvStrstrExp and 0 in DvRegexExp.
const char* textAt(DvBlock b, unsigned i) {
  const char* t = DvStringType::textOf(b.at(i));
  return t ? t : "";
}
}  // namespace

DvBlock DvStrstrExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock s = subject_->evaluateRows(state, first, n);
  DvBlock p = pattern_->evaluateRows(state, first, n);
  unsigned values = s.stride == 0 && p.stride == 0 ? 1 : n;
  auto* out = reinterpret_cast<std::int32_t*>(resultBuffer(values));
  for (unsigned i = 0; i < values; ++i)
    out[i] = std::strstr(textAt(s, i), textAt(p, i)) != nullptr ? 1 : 0;
  return ownBlock(reinterpret_cast<std::byte*>(out), values);
}

// --- pattern match -------------------------------------------------------------------------

DvRegexExp::DvRegexExp(DvExp* subject, DvExp* pattern) {
  setChild(subject_, subject);
  setChild(pattern_, pattern);
  adoptType(dvMake<DvBooleanType>());
  // Compiling a constant pattern here reports a bad one early and leaves the compiled form ready
  // for the rows. An empty constant is no error.
  if (const char* text = dvTextConstant(pattern); text && *text && !compiled(text))
    setError(DV_BAD_FORMAT);
}

// Remembers one pattern, the last, by content: the rows a, a, b compile twice, the rows a, b, a
// three times. A failure is remembered too, as an empty regex_, so a bad pattern repeated over
// many rows is tried once. The pointer returned leads into regex_ and holds until a call with a
// different text.
const host::Regex* DvRegexExp::compiled(const char* source) {
  if (!compiledOnce_ || source_ != source) {
    compiledOnce_ = true;
    source_ = source;
    // Dropped first, so that a pattern that fails to compile does not leave the previous one in
    // use.
    regex_.reset();
    if (auto r = host::Regex::compile(source_)) regex_.emplace(std::move(r.value()));
  }
  return regex_ ? &*regex_ : nullptr;
}

DvBlock DvRegexExp::evaluateRows(DvEvalState& state, unsigned first, unsigned n) {
  DvBlock s = subject_->evaluateRows(state, first, n);
  DvBlock p = pattern_->evaluateRows(state, first, n);
  unsigned values = s.stride == 0 && p.stride == 0 ? 1 : n;
  auto* out = reinterpret_cast<std::int32_t*>(resultBuffer(values));
  for (unsigned i = 0; i < values; ++i) {
    const char* pattern = textAt(p, i);
    // An empty pattern does not reach compiled(), so it leaves the remembered one in place: the
    // rows a, empty, a compile once.
    const host::Regex* re = *pattern ? compiled(pattern) : nullptr;
    out[i] = re && re->search(textAt(s, i)) ? 1 : 0;
  }
  return ownBlock(reinterpret_cast<std::byte*>(out), values);
}
