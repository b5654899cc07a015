#pragma once
// Column storages and columns.
//
// A column storage knows the value type of its items, how many there are and where item i
// lives. Storages are interchangeable: a table operation can show a column of another table as a
// view (through an index list, or with a null row in front) without copying, while readers fill
// growable storages.
//
//   DvArrayColumnStorage       one owned array of exactly the item count
//   DvDataColumnStorage        one owned array with spare room, grown by doubling
//   DvFixedValueColumnStorage  one value repeated for every item
//   DvIndexColumnStorage       another column's items in the order of an index list
//   DvPrependNullColumnStorage a null item, then another column's items
//
// datap(i) at i == nItems() appends one item to a growable storage. Fast writers grow() once
// and then write through array(). No storage frees the values' own data: texts belong to their
// value type (see DvStringTypes.h).
//
// A DvColumn pairs a name with a storage; DvColumn::array() turns a storage into an array
// storage in place (moving, not copying, the array of a data storage that only it holds).

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "datalib/core/DvLists.h"
#include "datalib/core/DvName.h"
#include "datalib/types/DvDataType.h"
#include "datalib/types/DvStringTypes.h"

/// An owned, malloc'd array of raw values, resized with realloc.
class DvRawArray {
 public:
  DvRawArray() = default;
  explicit DvRawArray(std::size_t bytes) { resize(bytes); }
  /// Contents are kept up to the smaller size. Ends the program when memory is exhausted.
  void resize(std::size_t bytes);
  [[nodiscard]] void* get() const { return p_.get(); }
  [[nodiscard]] std::size_t bytes() const { return bytes_; }
  void reset() {
    p_.reset();
    bytes_ = 0;
  }

 private:
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<void, Free> p_;
  std::size_t bytes_ = 0;
};

class DvColumnStorage : public DvBase {
  DV_CLASS(DvColumnStorage, DvBase, "ColumnStorage")
 public:
  explicit DvColumnStorage(DvDataType* type) : type_(type) {}
  [[nodiscard]] DvDataType* type() const { return type_.get(); }

  [[nodiscard]] virtual std::uint32_t nItems() const = 0;
  /// Address of item i; on a growable storage i == nItems() appends an item.
  [[nodiscard]] virtual void* datap(std::uint32_t i) = 0;
  /// Makes the storage hold at least n items (new items uninitialised).
  virtual void grow(std::uint32_t) {}
  [[nodiscard]] virtual int canGrow() const { return 0; }
  /// An array storage with the same items; the caller's reference moves to it.
  [[nodiscard]] virtual DvPtr<DvColumnStorage> convertToArrayColumnStorage();
  [[nodiscard]] virtual int isEfficient() const { return 0; }
  /// The items as one contiguous array, or null.
  [[nodiscard]] virtual void* array() { return nullptr; }
  /// Smallest / largest non-null item under the type's comparison of `kind`; the type's null
  /// when there is none; null when the type cannot compare.
  [[nodiscard]] virtual const void* min(dvCompareType kind);
  [[nodiscard]] virtual const void* max(dvCompareType kind);
  /// A new array holding the items in order.
  [[nodiscard]] virtual DvRawArray createArray();

 protected:
  const void* extreme(dvCompareType kind, int sign);

 private:
  DvPtr<DvDataType> type_;
};

/// The extreme-value cache of the array-backed storages; cleared whenever the array moves.
struct DvExtremeCache {
  dvCompareType kind = dvCompareOrder;
  const void* min = nullptr;
  const void* max = nullptr;
  void clear() { min = max = nullptr; }
};

class DvArrayColumnStorage : public DvColumnStorage {
  DV_CLASS(DvArrayColumnStorage, DvColumnStorage, "ArrayColumnStorage")
 public:
  /// Takes over `array` (count values), or allocates count uninitialised values when empty.
  DvArrayColumnStorage(DvDataType* type, std::uint32_t count, DvRawArray array = {});
  [[nodiscard]] std::uint32_t nItems() const override { return count_; }
  [[nodiscard]] void* datap(std::uint32_t i) override;
  void grow(std::uint32_t n) override;
  [[nodiscard]] int canGrow() const override { return 1; }
  [[nodiscard]] DvPtr<DvColumnStorage> convertToArrayColumnStorage() override { return this; }
  [[nodiscard]] int isEfficient() const override { return 1; }
  [[nodiscard]] void* array() override { return array_.get(); }
  [[nodiscard]] const void* min(dvCompareType kind) override;
  [[nodiscard]] const void* max(dvCompareType kind) override;

 private:
  std::uint32_t count_;
  DvRawArray array_;  // room for at least count_ values; grows by doubling
  DvExtremeCache cache_;
};

class DvDataColumnStorage : public DvColumnStorage {
  DV_CLASS(DvDataColumnStorage, DvColumnStorage, "DataColumnStorage")
 public:
  /// Room for `capacity` values (100 when 0).
  explicit DvDataColumnStorage(DvDataType* type, std::uint32_t capacity = 100);
  [[nodiscard]] std::uint32_t nItems() const override { return count_; }
  [[nodiscard]] std::uint32_t capacity() const { return capacity_; }
  [[nodiscard]] void* datap(std::uint32_t i) override {
    if (i >= count_) grow(count_ + 1);
    return static_cast<char*>(array_.get()) + std::size_t{i} * size_;
  }
  /// Capacity doubles (or becomes n + 1 when that is still short).
  void grow(std::uint32_t n) override;
  /// Room for at least n items without changing the count.
  void reserve(std::uint32_t n);
  /// Sets the count to n <= capacity (after reserve), for writers that filled the array.
  void setCount(std::uint32_t n) { count_ = n; }
  /// The array even though the storage is not efficient (for writers).
  [[nodiscard]] void* base() const { return array_.get(); }
  [[nodiscard]] int canGrow() const override { return 1; }
  [[nodiscard]] const void* min(dvCompareType kind) override;
  [[nodiscard]] const void* max(dvCompareType kind) override;
  /// Hands the array over when only the caller holds this storage; else copies.
  [[nodiscard]] DvRawArray createArray() override;

 private:
  std::uint32_t count_ = 0;
  std::uint32_t capacity_;
  unsigned size_;
  DvRawArray array_;
  DvExtremeCache cache_;
};

class DvFixedValueColumnStorage : public DvColumnStorage {
  DV_CLASS(DvFixedValueColumnStorage, DvColumnStorage, "FixedValueColumnStorage")
 public:
  DvFixedValueColumnStorage(DvDataType* type, const void* value, std::uint32_t count);
  [[nodiscard]] std::uint32_t nItems() const override { return count_; }
  [[nodiscard]] void* datap(std::uint32_t) override { return value_.data(); }
  void grow(std::uint32_t n) override {
    if (n > count_) count_ = n;
  }
  [[nodiscard]] int canGrow() const override { return 1; }
  [[nodiscard]] int isEfficient() const override { return 1; }
  [[nodiscard]] const void* min(dvCompareType) override { return value_.data(); }
  [[nodiscard]] const void* max(dvCompareType) override { return value_.data(); }

 private:
  DvValue value_;
  std::uint32_t count_;
};

class DvColumn;

class DvIndexColumnStorage : public DvColumnStorage {
  DV_CLASS(DvIndexColumnStorage, DvColumnStorage, "IndexColumnStorage")
 public:
  DvIndexColumnStorage(DvIndexList* list, DvColumn* column);
  [[nodiscard]] std::uint32_t nItems() const override { return list_->count(); }
  [[nodiscard]] void* datap(std::uint32_t i) override;
  [[nodiscard]] DvIndexList* indexList() const { return list_.get(); }
  [[nodiscard]] DvColumn* column() const { return column_.get(); }

 private:
  DvPtr<DvIndexList> list_;
  DvPtr<DvColumn> column_;
};

class DvPrependNullColumnStorage : public DvColumnStorage {
  DV_CLASS(DvPrependNullColumnStorage, DvColumnStorage, "PrependNullColumnStorage")
 public:
  explicit DvPrependNullColumnStorage(DvColumn* column);
  [[nodiscard]] std::uint32_t nItems() const override;
  [[nodiscard]] void* datap(std::uint32_t i) override;
  [[nodiscard]] const void* min(dvCompareType kind) override;
  [[nodiscard]] const void* max(dvCompareType kind) override;

 private:
  DvPtr<DvColumn> column_;
  DvValue null_;
};

class DvColumn : public DvBase {
  DV_CLASS(DvColumn, DvBase, "Column")
 public:
  DvColumn(DvName name, DvColumnStorage* storage) : name_(name), storage_(storage) {}

  [[nodiscard]] DvName name() const { return name_; }
  [[nodiscard]] DvColumnStorage* storage() const { return storage_.get(); }
  [[nodiscard]] DvDataType* type() const { return storage_ ? storage_->type() : nullptr; }
  [[nodiscard]] std::uint32_t nItems() const { return storage_ ? storage_->nItems() : 0; }
  /// Converts the storage to an array storage unless it is efficient already.
  void makeEfficient();
  /// The raw value array, converting the storage to an array storage first; null without one.
  [[nodiscard]] void* array();
  /// The values as texts: a view of the column's own array when the type's values are texts
  /// and safe for these arguments, else printed copies.
  [[nodiscard]] DvPtr<DvStringArray> stringArray(StringValueFlag flag, const char* format);

 private:
  DvName name_;
  DvPtr<DvColumnStorage> storage_;
};
