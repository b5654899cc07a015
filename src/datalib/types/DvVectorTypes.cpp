#include "datalib/types/DvVectorTypes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "datalib/tables/DvTable.h"

namespace {

std::string& vectorBuffer() {
  thread_local std::string b;
  return b;
}

const DvVectorType* vec(const DvDataType* t) { return static_cast<const DvVectorType*>(t); }

// The element-wise operations: fetch the element operation once, apply it to each element.
// The operands' element addresses are taken before the result is readied, as it may be one of
// them.
template <DvUnaryFunc (DvDataType::*Get)() const>
void unaryVector(const DvDataType* t, const void* x, void* out) {
  const DvDataType* e = vec(t)->elementType();
  DvUnaryFunc f = (e->*Get)();
  const void* xd = vec(t)->data(x);
  unsigned n = vec(t)->holdResult(out, vec(t)->nElements(x));
  void* od = vec(t)->data(out);
  for (unsigned i = 0; i < n; ++i) f(e, e->index(xd, i), e->index(od, i));
}

template <DvBinaryFunc (DvDataType::*Get)() const>
void binaryVector(const DvDataType* t, const void* x, const void* y, void* out) {
  const DvDataType* e = vec(t)->elementType();
  DvBinaryFunc f = (e->*Get)();
  const void* xd = vec(t)->data(x);
  const void* yd = vec(t)->data(y);
  unsigned n = vec(t)->holdResult(out, std::min(vec(t)->nElements(x), vec(t)->nElements(y)));
  void* od = vec(t)->data(out);
  for (unsigned i = 0; i < n; ++i) f(e, e->index(xd, i), e->index(yd, i), e->index(od, i));
}

template <DvBinary0Func (DvDataType::*Get)() const>
void binary0Vector(const DvDataType* t, const void* x, const void* y, const void* z, void* out) {
  const DvDataType* e = vec(t)->elementType();
  DvBinary0Func f = (e->*Get)();
  const void* xd = vec(t)->data(x);
  const void* yd = vec(t)->data(y);
  const void* zd = vec(t)->data(z);
  unsigned n = vec(t)->holdResult(
      out, std::min({vec(t)->nElements(x), vec(t)->nElements(y), vec(t)->nElements(z)}));
  void* od = vec(t)->data(out);
  for (unsigned i = 0; i < n; ++i)
    f(e, e->index(xd, i), e->index(yd, i), e->index(zd, i), e->index(od, i));
}

void divideVectorByInt(const DvDataType* t, const void* x, const void* k, void* out) {
  const DvDataType* e = vec(t)->elementType();
  DvBinaryFunc f = e->divideByIntFunc();
  const void* xd = vec(t)->data(x);
  unsigned n = vec(t)->holdResult(out, vec(t)->nElements(x));
  void* od = vec(t)->data(out);
  for (unsigned i = 0; i < n; ++i) f(e, e->index(xd, i), k, e->index(od, i));
}

template <class F>
F pick(bool has, F f) {
  return has ? f : nullptr;
}

}  // namespace

// ---- DvVectorType

DvVectorType::DvVectorType(DvDataType* element) : element_(element) {}

bool DvVectorType::isSameType(const DvBase* other) const {
  if (!DvDataType::isSameType(other)) return false;
  return element_->isSameType(static_cast<const DvVectorType*>(other)->element_.get());
}

int DvVectorType::isntZero(const void* v) const {
  unsigned n = nElements(v);
  const void* d = data(v);
  for (unsigned i = 0; i < n; ++i)
    if (element_->isntZero(element_->index(d, i))) return 1;
  return 0;
}

const char* DvVectorType::stringValue(const void* v, StringValueFlag flag,
                                      const char* format) const {
  std::string joined;
  std::string_view separator = flag == SV_DISPLAY  ? std::string_view("  ")
                               : printingSeparator ? std::string_view(&printingSeparator, 1)
                                                   : std::string_view();
  unsigned n = nElements(v);
  const void* d = data(v);
  for (unsigned i = 0; i < n; ++i) {
    const char* text = element_->stringValue(element_->index(d, i), flag, format);
    joined += text ? text : "***";
    if (i + 1 < n) joined += separator;
  }
  vectorBuffer() = std::move(joined);
  return vectorBuffer().c_str();
}

DvUnaryFunc DvVectorType::negateFunc() const {
  return pick(element_->negateFunc() != nullptr, &unaryVector<&DvDataType::negateFunc>);
}
DvBinaryFunc DvVectorType::addFunc() const {
  return pick(element_->addFunc() != nullptr, &binaryVector<&DvDataType::addFunc>);
}
DvBinaryFunc DvVectorType::subtractFunc() const {
  return pick(element_->subtractFunc() != nullptr, &binaryVector<&DvDataType::subtractFunc>);
}
DvBinaryFunc DvVectorType::multiplyFunc() const {
  return pick(element_->multiplyFunc() != nullptr, &binaryVector<&DvDataType::multiplyFunc>);
}
DvBinaryFunc DvVectorType::divideFunc() const {
  return pick(element_->divideFunc() != nullptr, &binaryVector<&DvDataType::divideFunc>);
}
DvBinary0Func DvVectorType::divide0Func() const {
  return pick(element_->divide0Func() != nullptr, &binary0Vector<&DvDataType::divide0Func>);
}
DvBinaryFunc DvVectorType::divideByIntFunc() const {
  return pick(element_->divideByIntFunc() != nullptr, &divideVectorByInt);
}
DvBinaryFunc DvVectorType::modulusFunc() const {
  return pick(element_->modulusFunc() != nullptr, &binaryVector<&DvDataType::modulusFunc>);
}
DvBinary0Func DvVectorType::modulus0Func() const {
  return pick(element_->modulus0Func() != nullptr, &binary0Vector<&DvDataType::modulus0Func>);
}
DvUnaryFunc DvVectorType::bitNotFunc() const {
  return pick(element_->bitNotFunc() != nullptr, &unaryVector<&DvDataType::bitNotFunc>);
}
DvBinaryFunc DvVectorType::bitAndFunc() const {
  return pick(element_->bitAndFunc() != nullptr, &binaryVector<&DvDataType::bitAndFunc>);
}
DvBinaryFunc DvVectorType::bitOrFunc() const {
  return pick(element_->bitOrFunc() != nullptr, &binaryVector<&DvDataType::bitOrFunc>);
}
DvBinaryFunc DvVectorType::bitXorFunc() const {
  return pick(element_->bitXorFunc() != nullptr, &binaryVector<&DvDataType::bitXorFunc>);
}

// ---- DvFixedVectorType

DvFixedVectorType::DvFixedVectorType(DvDataType* element, unsigned n)
    : DvVectorType(element), n_(n), size_(n * element->size()) {}

bool DvFixedVectorType::isSameType(const DvBase* other) const {
  return DvVectorType::isSameType(other) && static_cast<const DvFixedVectorType*>(other)->n_ == n_;
}

const void* DvFixedVectorType::zerop() const {
  if (!zeroBuilt_) {
    zero_.setSize(size_ ? size_ : 1);
    for (unsigned i = 0; i < n_; ++i) element_->zeroValue(element_->index(zero_.data(), i));
    zeroBuilt_ = true;
  }
  return zero_.data();
}

void DvFixedVectorType::copyValue(const void* v, void* out) const {
  for (unsigned i = 0; i < n_; ++i)
    element_->copyValue(element_->index(v, i), element_->index(out, i));
}

int DvFixedVectorType::isNull(const void* v) const {
  for (unsigned i = 0; i < n_; ++i)
    if (!element_->isNull(element_->index(v, i))) return 0;
  return 1;
}

void DvFixedVectorType::setNull(void* out) const {
  for (unsigned i = 0; i < n_; ++i) element_->setNull(element_->index(out, i));
}

int DvFixedVectorType::setFromString(void* out, std::string_view text, bool backslashes) const {
  std::string_view cursor = text;
  return readFromString(out, cursor, 0, backslashes);
}

int DvFixedVectorType::readFromString(void* out, std::string_view& cursor, char delimiter,
                                      bool backslashes) const {
  char c = readingSeparator ? readingSeparator : delimiter ? delimiter : '\t';
  std::string_view field = cursor;
  std::size_t fieldEnd = cursor.size();
  if (delimiter != c) {
    // The vector is one field of the line; its elements are separated by c inside it.
    std::size_t at = cursor.find(delimiter);
    while (backslashes && at != std::string_view::npos &&
           DvDataType::validBackslashes(cursor.data(), cursor.data() + at))
      at = cursor.find(delimiter, at + 1);
    fieldEnd = at == std::string_view::npos ? cursor.size() : at;
    field = cursor.substr(0, fieldEnd);
  }
  std::string_view rest = field;
  for (unsigned i = 0; i < n_; ++i) {
    if (rest.empty()) return DV_INSUFFICIENT_DATA;
    int status = element_->readFromString(element_->index(out, i), rest, c, backslashes);
    if (status != DV_OK) return status;
    if (i + 1 < n_) {
      if (rest.empty() || rest.front() != c) return DV_INSUFFICIENT_DATA;
      rest.remove_prefix(1);
    }
  }
  std::size_t consumed = field.size() - rest.size();
  if (delimiter != c) {
    if (!rest.empty()) return DV_TOO_MUCH_DATA;
    cursor.remove_prefix(fieldEnd);
    return DV_OK;
  }
  if (!rest.empty() && rest.front() != delimiter) return DV_TOO_MUCH_DATA;
  cursor.remove_prefix(consumed);
  return DV_OK;
}

namespace {

int convertFixedVectors(const DvDataType* to, const void* in, void* out, const DvDataType* from) {
  const auto* dst = static_cast<const DvFixedVectorType*>(to);
  const auto* src = static_cast<const DvFixedVectorType*>(from);
  const DvDataType* de = dst->elementType();
  const DvDataType* se = src->elementType();
  DvConvertFunc f = de->convertFunc(se, false);
  for (unsigned i = 0; i < dst->count(); ++i) {
    int status = f(de, se->index(in, i), de->index(out, i), se);
    if (status != DV_OK) return status;
  }
  return DV_OK;
}

int convertConstToFixedVector(const DvDataType* to, const void* in, void* out,
                              const DvDataType* from) {
  const auto* dst = static_cast<const DvFixedVectorType*>(to);
  const DvDataType* de = dst->elementType();
  bool same = de->getTypeId() == from->getTypeId();
  DvConvertFunc f = same ? nullptr : de->convertFunc(from, false);
  for (unsigned i = 0; i < dst->count(); ++i) {
    if (same) {
      from->copyValue(in, de->index(out, i));
    } else {
      int status = f(de, in, de->index(out, i), from);
      if (status != DV_OK) return status;
    }
  }
  return DV_OK;
}

void interpVector(const DvDataType* t, const void* const* points, unsigned n, int bin,
                  double fraction, void* out, bool clampLow, bool clampHigh) {
  const auto* v = static_cast<const DvFixedVectorType*>(t);
  const DvDataType* e = v->elementType();
  DvLinearInterpFunc f = e->linearInterpFunc();
  std::vector<const void*> at(points, points + n);
  for (unsigned i = 0; i < v->count(); ++i) {
    f(e, at.data(), n, bin, fraction, e->index(out, i), clampLow, clampHigh);
    for (auto& p : at) p = e->index(p, 1);
  }
}

}  // namespace

DvConvertFunc DvFixedVectorType::convertFunc(const DvDataType* from, bool strict) const {
  if (!from) return nullptr;
  if (from->isExactly<DvFixedVectorType>()) {
    const auto* src = static_cast<const DvFixedVectorType*>(from);
    if (src->n_ != n_) return nullptr;
    return element_->convertFunc(src->elementType(), strict) ? &convertFixedVectors : nullptr;
  }
  if (from->is<DvVectorType>()) return nullptr;
  if (element_->getTypeId() == from->getTypeId() || element_->convertFunc(from, strict))
    return &convertConstToFixedVector;
  return nullptr;
}

void DvFixedVectorType::freeData(void* v) const {
  for (unsigned i = 0; i < n_; ++i) element_->freeData(element_->index(v, i));
}

DvLinearInterpFunc DvFixedVectorType::linearInterpFunc() const {
  return element_->linearInterpFunc() ? &interpVector : nullptr;
}

// ---- DvKeyedFixedVectorType

DvKeyedFixedVectorType::DvKeyedFixedVectorType(DvDataType* element, DvTable* keyTable)
    : DvFixedVectorType(element, keyTable && keyTable->nColumns() ? keyTable->nRows() : 0),
      keyTable_(keyTable) {}

DvKeyedFixedVectorType::~DvKeyedFixedVectorType() = default;

bool DvKeyedFixedVectorType::isSameType(const DvBase* other) const {
  return DvFixedVectorType::isSameType(other) &&
         static_cast<const DvKeyedFixedVectorType*>(other)->keyTable_ == keyTable_;
}

// ---- DvVariableVectorType

DvVariableVectorType::~DvVariableVectorType() = default;

unsigned DvVariableVectorType::holdResult(void* out, unsigned n) const {
  // Always a new array: the result may share its old one with a value copied from it.
  auto* value = static_cast<Value*>(out);
  value->count = n;
  value->elements = newElements(n);
  return n;
}

void* DvVariableVectorType::newElements(std::size_t n) const {
  std::size_t units =
      (n * element_->size() + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  arrays_.push_back(std::make_unique<std::max_align_t[]>(units ? units : 1));
  return arrays_.back().get();
}

int DvVariableVectorType::setFromString(void* out, std::string_view text, bool backslashes) const {
  char c = readingSeparator ? readingSeparator : '\t';
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t at = text.find(c, start);
    while (backslashes && at != std::string_view::npos &&
           DvDataType::validBackslashes(text.data() + start, text.data() + at))
      at = text.find(c, at + 1);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  auto* value = static_cast<Value*>(out);
  value->count = static_cast<std::uint32_t>(pieces.size());
  value->elements = newElements(pieces.size());
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    int status =
        element_->setFromString(element_->index(value->elements, j), pieces[j], backslashes);
    if (status != DV_OK) return status;
  }
  return DV_OK;
}
