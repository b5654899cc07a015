#pragma once
// Values made of other values.
//
// DvFixedVectorType: n element values one after another inside the value.
// DvKeyedFixedVectorType: a fixed vector whose n is the row count of a key table.
// DvVariableVectorType: an element count and a pointer to a heap array of elements (16 bytes
//   here). Such values hold addresses, so binary data files refuse them.
// DvKeyIndexType: an integer row number of a key table; shows the key text. Data files hold the
//   numbers. Looking a key text up uses the key table's search, which starts at its cursor.
//
// Element-wise arithmetic fetches the element operation once per value, not per element.

#include <string>
#include <unordered_map>
#include <vector>

#include "datalib/core/DvLists.h"
#include "datalib/core/DvName.h"
#include "datalib/types/DvNumberTypes.h"

class DvVectorType : public DvDataType {
  DV_CLASS(DvVectorType, DvDataType, "vector")
 public:
  explicit DvVectorType(DvDataType* element);

  [[nodiscard]] DvDataType* elementType() const { return element_.get(); }
  char readingSeparator = 0;  // 0: the field separator, else tab
  char printingSeparator = '\t';

  [[nodiscard]] virtual unsigned nElements(const void* v) const = 0;
  [[nodiscard]] virtual void* data(void* v) const = 0;
  [[nodiscard]] const void* data(const void* v) const { return data(const_cast<void*>(v)); }
  /// Readies the result of an element-wise operation for n elements (n never exceeds the
  /// operands' counts) and gives the count to compute.
  [[nodiscard]] virtual unsigned holdResult(void* out, unsigned n) const {
    (void)out;
    return n;
  }

  [[nodiscard]] bool isSameType(const DvBase* other) const override;
  [[nodiscard]] unsigned alignTo() const override { return element_->alignTo(); }
  [[nodiscard]] int isntZero(const void* v) const override;
  [[nodiscard]] int supportsStringValue() const override { return element_->supportsStringValue(); }
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] DvUnaryFunc negateFunc() const override;
  [[nodiscard]] DvBinaryFunc addFunc() const override;
  [[nodiscard]] DvBinaryFunc subtractFunc() const override;
  [[nodiscard]] DvBinaryFunc multiplyFunc() const override;
  [[nodiscard]] DvBinaryFunc divideFunc() const override;
  [[nodiscard]] DvBinary0Func divide0Func() const override;
  [[nodiscard]] DvBinaryFunc divideByIntFunc() const override;
  [[nodiscard]] DvBinaryFunc modulusFunc() const override;
  [[nodiscard]] DvBinary0Func modulus0Func() const override;
  [[nodiscard]] DvUnaryFunc bitNotFunc() const override;
  [[nodiscard]] DvBinaryFunc bitAndFunc() const override;
  [[nodiscard]] DvBinaryFunc bitOrFunc() const override;
  [[nodiscard]] DvBinaryFunc bitXorFunc() const override;

 protected:
  DvPtr<DvDataType> element_;
};

class DvFixedVectorType : public DvVectorType {
  DV_CLASS(DvFixedVectorType, DvVectorType, "fixed vector")
 public:
  DvFixedVectorType(DvDataType* element, unsigned n);
  [[nodiscard]] unsigned count() const { return n_; }

  [[nodiscard]] unsigned nElements(const void*) const override { return n_; }
  [[nodiscard]] void* data(void* v) const override { return v; }
  [[nodiscard]] unsigned size() const override { return size_; }
  [[nodiscard]] bool isSameType(const DvBase* other) const override;
  [[nodiscard]] const void* zerop() const override;
  void copyValue(const void* v, void* out) const override;
  [[nodiscard]] int isNull(const void* v) const override;
  void setNull(void* out) const override;
  [[nodiscard]] int supportsSetFromString() const override {
    return element_->supportsSetFromString();
  }
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  [[nodiscard]] int readFromString(void* out, std::string_view& cursor, char delimiter,
                                   bool backslashes) const override;
  [[nodiscard]] DvConvertFunc convertFunc(const DvDataType* from, bool strict) const override;
  void freeData(void* v) const override;
  [[nodiscard]] DvLinearInterpFunc linearInterpFunc() const override;

 protected:
  unsigned n_;
  unsigned size_;
  mutable DvValue zero_;
  mutable bool zeroBuilt_ = false;
};

class DvKeyedFixedVectorType : public DvFixedVectorType {
  DV_CLASS(DvKeyedFixedVectorType, DvFixedVectorType, "keyed fixed vector")
 public:
  DvKeyedFixedVectorType(DvDataType* element, DvTable* keyTable);
  ~DvKeyedFixedVectorType() override;
  [[nodiscard]] DvTable* keyTable() const { return keyTable_.get(); }
  [[nodiscard]] bool isSameType(const DvBase* other) const override;

 private:
  DvPtr<DvTable> keyTable_;
};

class DvVariableVectorType : public DvVectorType {
  DV_CLASS(DvVariableVectorType, DvVectorType, "variable vector")
 public:
  /// The value layout: a count and the address of the elements.
  struct Value {
    std::uint32_t count;
    void* elements;
  };
  explicit DvVariableVectorType(DvDataType* element) : DvVectorType(element) {}
  ~DvVariableVectorType() override;

  [[nodiscard]] unsigned size() const override { return sizeof(Value); }
  [[nodiscard]] unsigned alignTo() const override { return alignof(Value); }
  [[nodiscard]] unsigned nElements(const void* v) const override {
    return static_cast<const Value*>(v)->count;
  }
  [[nodiscard]] void* data(void* v) const override { return static_cast<Value*>(v)->elements; }
  [[nodiscard]] int supportsSetFromString() const override {
    return element_->supportsSetFromString();
  }
  /// Element arrays come from blocks owned by the type object.
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  /// Operands may differ in length: the shortest decides, and the result gets a new array.
  [[nodiscard]] unsigned holdResult(void* out, unsigned n) const override;

 private:
  void* newElements(std::size_t n) const;
  mutable std::vector<std::unique_ptr<std::max_align_t[]>> arrays_;
};

class DvKeyIndexType : public DvIntType {
  DV_CLASS(DvKeyIndexType, DvIntType, "key index type")
 public:
  /// `keyTable` must have at least one column; its first column holds the keys.
  DvKeyIndexType(DvTable* keyTable, DvName name);
  ~DvKeyIndexType() override;

  [[nodiscard]] DvTable* keyTable() const { return keyTable_.get(); }
  [[nodiscard]] DvName name() const { return name_; }
  /// Length of the longest key text at construction; -1 for a key table without rows.
  [[nodiscard]] int widestKey() const { return widest_; }
  /// The key table with one null row in front, made on first request.
  DvTable* getNullKeyTable();

  [[nodiscard]] int prefersStringValue() const override;
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] int setFromString2(void* out, std::string_view text,
                                   bool backslashes) const override;
  [[nodiscard]] DvConvertFunc convertFunc(const DvDataType* from, bool strict) const override;

  /// The row of the key equal to the value at `key` (of the key column's type), or the null.
  [[nodiscard]] std::int32_t lookup(const void* key) const;
  [[nodiscard]] DvDataType* keyType() const;

 private:
  DvPtr<DvTable> keyTable_;
  DvPtr<DvTable> nullKeyTable_;
  int widest_ = -1;
  DvName name_;
  // Text and integer keys are found through a hash of their texts (first row of each key),
  // rebuilt when the key table's row count changes; other keys through the table's search.
  mutable std::unordered_map<std::string, std::int32_t> index_;
  mutable std::uint32_t indexedRows_ = kNotIndexed;
  static constexpr std::uint32_t kNotIndexed = 0xFFFFFFFFu;
};
