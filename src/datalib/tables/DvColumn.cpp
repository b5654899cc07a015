/*
 * Implements growth, copying, extreme values and conversion for column storages. The base class
 * reaches items through datap and so works on any layout, while the array-backed storages add
 * cached extremes and block copies. Conversion runs from DvColumn::array through
 * convertToArrayColumnStorage to createArray, which may empty the source storage. Item addresses
 * from an array-backed storage, cached extremes included, hold only until its array is next
 * reallocated.
 */
#include "datalib/tables/DvColumn.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "base/OutOfMemory.h"

void DvRawArray::resize(std::size_t bytes) {
  // Size 0 is handled apart because realloc may return null for it, which would be mistaken for
  // exhausted memory.
  if (bytes == 0) {
    reset();
    return;
  }
  void* p = std::realloc(p_.get(), bytes);
  if (!p) memoryExhausted();
  (void)p_.release();
  // realloc has already disposed of the old block, so the pointer had to be released first; a
  // plain reset would free that block a second time.
  p_.reset(p);
  bytes_ = bytes;
}

// ---- DvColumnStorage

const void* DvColumnStorage::extreme(dvCompareType kind, int sign) {
  // sign turns one scan into both searches: with 1 an item replaces a greater best, with -1 a
  // smaller one. Among equal items the first stays.
  DvDataType* t = type();
  DvCompareFunc compare = t->compareFunc(kind, dvNullsUnknown);
  if (!compare) return nullptr;
  const void* best = t->nullp();
  if (!best) return nullptr;
  std::uint32_t n = nItems();
  for (std::uint32_t i = 0; i < n; ++i) {
    const void* item = datap(i);
    // The search starts from the type's null, and compare is never given a null: the first real
    // item simply takes over.
    if (t->isNull(best)) {
      best = item;
    } else if (!t->isNull(item) && compare(best, item) * sign > 0) {
      best = item;
    }
  }
  return best;
}

const void* DvColumnStorage::min(dvCompareType kind) { return extreme(kind, 1); }
const void* DvColumnStorage::max(dvCompareType kind) { return extreme(kind, -1); }

DvRawArray DvColumnStorage::createArray() {
  std::uint32_t n = nItems();
  unsigned size = type()->size();
  DvRawArray out(std::size_t{n} * size);
  for (std::uint32_t i = 0; i < n; ++i)
    type()->copyValue(datap(i), static_cast<char*>(out.get()) + std::size_t{i} * size);
  return out;
}

DvPtr<DvColumnStorage> DvColumnStorage::convertToArrayColumnStorage() {
  // Read before createArray, since a data storage that hands its array over sets its own count to
  // 0.
  std::uint32_t n = nItems();
  DvRawArray array = createArray();
  return dvMake<DvArrayColumnStorage>(type(), n, std::move(array));
}

namespace {
// Holds the extremes of one comparison kind at a time; asking for another kind drops both. A null
// result is not remembered, so a type that cannot compare is asked again on each call.
const void* cached(DvExtremeCache& cache, dvCompareType kind, bool wantMin,
                   const std::function<const void*()>& compute) {
  if (cache.kind != kind) {
    cache.kind = kind;
    cache.clear();
  }
  const void*& slot = wantMin ? cache.min : cache.max;
  if (!slot) slot = compute();
  return slot;
}
}  // namespace

// ---- DvArrayColumnStorage

DvArrayColumnStorage::DvArrayColumnStorage(DvDataType* type, std::uint32_t count, DvRawArray array)
    : DvColumnStorage(type), count_(count), array_(std::move(array)) {
  if (!array_.get() && count_) array_.resize(std::size_t{count_} * type->size());
}

void* DvArrayColumnStorage::datap(std::uint32_t i) {
  // i may be at most count_, because just one item is added however large i is.
  if (i >= count_) {
    grow(count_ + 1);
    cache_.clear();
  }
  return static_cast<char*>(array_.get()) + std::size_t{i} * type()->size();
}

void DvArrayColumnStorage::grow(std::uint32_t n) {
  if (n <= count_) return;
  // Appending one item at a time must not copy the array each time.
  std::size_t need = std::size_t{n} * type()->size();
  // With 4-byte items and a full array of 10, grow(11) needs 44 bytes but gets 80, so the next
  // nine appends need no reallocation.
  if (array_.bytes() < need) array_.resize(std::max(need, array_.bytes() * 2));
  count_ = n;
  cache_.clear();
}

const void* DvArrayColumnStorage::min(dvCompareType kind) {
  return cached(cache_, kind, true, [&] { return extreme(kind, 1); });
}
const void* DvArrayColumnStorage::max(dvCompareType kind) {
  return cached(cache_, kind, false, [&] { return extreme(kind, -1); });
}

// ---- DvDataColumnStorage

DvDataColumnStorage::DvDataColumnStorage(DvDataType* type, std::uint32_t capacity)
    : DvColumnStorage(type), capacity_(capacity ? capacity : 100), size_(type->size()) {
  array_.resize(std::size_t{capacity_} * size_);
}

void DvDataColumnStorage::reserve(std::uint32_t n) {
  if (capacity_ >= n) return;
  // Computed in 64 bits so that doubling cannot wrap, then capped at the largest 32-bit count.
  // From a capacity of 100, n = 150 gives 200 and n = 250 gives 251.
  std::uint64_t doubled = std::uint64_t{capacity_} * 2;
  capacity_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(doubled < n ? std::uint64_t{n} + 1 : doubled, 0xFFFFFFFFu));
  array_.resize(std::size_t{capacity_} * size_);
  // The cached extremes are addresses inside the array, which may just have moved.
  cache_.clear();
}

void DvDataColumnStorage::grow(std::uint32_t n) {
  if (n <= count_) return;
  reserve(n);
  count_ = n;
}

const void* DvDataColumnStorage::min(dvCompareType kind) {
  return cached(cache_, kind, true, [&] { return extreme(kind, 1); });
}
const void* DvDataColumnStorage::max(dvCompareType kind) {
  return cached(cache_, kind, false, [&] { return extreme(kind, -1); });
}

DvRawArray DvDataColumnStorage::createArray() {
  if (refCount() == 1) {
    // The spare room goes along: shrinking could move the block, and unused pages cost nothing.
    DvRawArray out = std::move(array_);
    // The storage stays usable but empty. With capacity 0 the next append allocates afresh, with
    // room for 2 items.
    capacity_ = 0;
    count_ = 0;
    cache_.clear();
    return out;
  }
  DvRawArray out(std::size_t{count_} * size_);
  // A byte copy is enough because storages do not own data that their values point to; both arrays
  // then refer to the same texts.
  if (count_) std::memcpy(out.get(), array_.get(), std::size_t{count_} * size_);
  return out;
}

// ---- DvFixedValueColumnStorage

DvFixedValueColumnStorage::DvFixedValueColumnStorage(DvDataType* type, const void* value,
                                                     std::uint32_t count)
    : DvColumnStorage(type), count_(count) {
  value_.setSize(type->size());
  type->copyValue(value, value_.data());
}

// ---- views

DvIndexColumnStorage::DvIndexColumnStorage(DvIndexList* list, DvColumn* column)
    : DvColumnStorage(column->type()), list_(list), column_(column) {}

void* DvIndexColumnStorage::datap(std::uint32_t i) {
  // The storage is fetched on every call and not kept, because DvColumn::array() may replace it.
  return column_->storage()->datap((*list_)[i]);
}

DvPrependNullColumnStorage::DvPrependNullColumnStorage(DvColumn* column)
    : DvColumnStorage(column->type()), column_(column) {
  null_.setSize(type()->size());
  type()->setNull(null_.data());
}

// Computed from the column each time, so items added to the column later show up here.
std::uint32_t DvPrependNullColumnStorage::nItems() const { return column_->nItems() + 1; }

void* DvPrependNullColumnStorage::datap(std::uint32_t i) {
  return i == 0 ? null_.data() : column_->storage()->datap(i - 1);
}

// The null in front can never be an extreme, so the column's own result is valid for the view.
const void* DvPrependNullColumnStorage::min(dvCompareType kind) {
  return column_->storage()->min(kind);
}
const void* DvPrependNullColumnStorage::max(dvCompareType kind) {
  return column_->storage()->max(kind);
}

// ---- DvColumn

void DvColumn::makeEfficient() {
  if (storage_ && !storage_->isEfficient()) (void)array();
}

void* DvColumn::array() {
  if (!storage_) return nullptr;
  // An array storage of no items has a null array too; it converts to itself and null is returned.
  // A fixed-value storage counts as efficient, yet is written out as a full array here.
  if (!storage_->array()) {
    DvColumnStorage* old = storage_.get();
    // Only the column holds the old storage at this moment in the common case, which lets a
    // data storage hand its array over.
    DvPtr<DvColumnStorage> converted = old->convertToArrayColumnStorage();
    storage_ = std::move(converted);
  }
  return storage_->array();
}

DvPtr<DvStringArray> DvColumn::stringArray(StringValueFlag flag, const char* format) {
  DvDataType* t = type();
  std::uint32_t n = nItems();
  if (t && t->isStringArray() && t->safeStringValue(flag, format)) {
    auto* texts = static_cast<const char* const*>(array());
    return dvMake<DvExternalStringArray>(texts, n, this);
  }
  // Also reached without a storage: t is then null, but n is 0, so the loop never uses it. Values
  // without a text become empty strings.
  auto out = dvMake<DvIncrementalStringArray>(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const char* text = t->stringValue(storage_->datap(i), flag, format);
    out->addString(text ? text : "");
  }
  return out;
}
