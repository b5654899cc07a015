#pragma once
// The text value types and the string arrays.
//
// DvStringType ("dataString"): a value is a pointer to a NUL-terminated text; the text "?" is the
//   null. Texts made by setFromString live in blocks owned by the type object (freed with it),
//   so reading a column allocates no memory per field; copyValue shares the text.
// DvUniqueStringType ("string"): the text is interned in the type's own quark table; equal texts
//   of one type have one address, so identity comparison (kind 2) compares addresses.
// DvExpressionStringType: a unique string holding an expression, shown in a readable form.
// DvFixedStringType: the text lies inside a slot of fixed width (terminator included); the
//   null is "?" padded with spaces.
// Slots of the pointer types are pointer-sized (8 bytes here).
//
// Text comparison in ordering (kind 0) uses the collation of the current locale (strcoll);
// equality uses bytes.

#include <memory>
#include <string>
#include <vector>

#include "datalib/core/DvQuarkTable.h"
#include "datalib/types/DvDataType.h"

/// Bump-allocated blocks of texts, freed all at once.
class DvTextArena {
 public:
  DvTextArena() = default;
  DvTextArena(const DvTextArena&) = delete;
  DvTextArena& operator=(const DvTextArena&) = delete;
  /// A NUL-terminated copy of `text` that lives as long as the arena.
  char* copy(std::string_view text);
  /// Room for `n` bytes (the caller writes them and the terminator).
  char* allocate(std::size_t n);
  [[nodiscard]] std::size_t bytes() const { return total_; }
  /// Forgets every text and keeps only the newest block, for texts that live one row.
  void rewind();

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t blockSize_ = 4096;
  std::size_t total_ = 0;
};

class DvStringType : public DvDataType {
  DV_CLASS(DvStringType, DvDataType, "string")
 public:
  static const char* textOf(const void* v) { return *static_cast<const char* const*>(v); }
  static void setText(void* v, const char* text) { *static_cast<const char**>(v) = text; }

  [[nodiscard]] unsigned size() const override { return sizeof(char*); }
  [[nodiscard]] unsigned alignTo() const override { return alignof(char*); }
  void copyValue(const void* v, void* out) const override { setText(out, textOf(v)); }
  void safeZeroValue(void* out) const override;
  [[nodiscard]] const void* safeZerop() const override;
  [[nodiscard]] int isntZero(const void* v) const override { return textOf(v) != nullptr; }
  [[nodiscard]] int isNull(const void* v) const override;
  void setNull(void* out) const override;
  [[nodiscard]] const void* nullp() const override;
  [[nodiscard]] int supportsStringValue() const override { return 1; }
  [[nodiscard]] int prefersStringValue() const override { return 1; }
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] int safeStringValue(StringValueFlag flag, const char* format) const override;
  [[nodiscard]] int isStringArray() const override { return 1; }
  [[nodiscard]] int supportsSetFromString() const override { return 1; }
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  [[nodiscard]] DvBinaryFunc addFunc() const override;
  [[nodiscard]] DvCompareFunc compareFunc(dvCompareType kind,
                                          dvCompareNullsType nulls) const override;
  [[nodiscard]] DvConvertFunc convertFunc(const DvDataType* from, bool strict) const override;

  /// Stores a copy of `text` owned by this type (no unescaping).
  virtual void storeText(void* out, std::string_view text) const;
  /// `text` with backslash escapes resolved.
  static std::string backslashString(std::string_view text);
  /// The quoted, escaped form of flag 3.
  static std::string quoted(std::string_view text);

  static int compareStrings(const void* a, const void* b);
  static int compareStringsNullsLT(const void* a, const void* b);
  static int equalCompareStrings(const void* a, const void* b);
  static int equalCompareStringsNullsLT(const void* a, const void* b);

 protected:
  mutable DvTextArena arena_;
};

class DvUniqueStringType : public DvStringType {
  DV_CLASS(DvUniqueStringType, DvStringType, "unique string")
 public:
  DvUniqueStringType() = default;
  void copyValue(const void* v, void* out) const override;
  void safeZeroValue(void* out) const override { setText(out, table_.add("")); }
  [[nodiscard]] const void* safeZerop() const override;
  void setNull(void* out) const override { setText(out, table_.add("?")); }
  [[nodiscard]] const void* nullp() const override;
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  void storeText(void* out, std::string_view text) const override {
    setText(out, table_.add(text));
  }
  [[nodiscard]] DvPtr<DvDataType> cloneType() override;
  [[nodiscard]] DvBinaryFunc addFunc() const override;
  [[nodiscard]] DvCompareFunc compareFunc(dvCompareType kind,
                                          dvCompareNullsType nulls) const override;

  [[nodiscard]] DvQuarkTable& table() const { return table_; }

 private:
  mutable DvQuarkTable table_;
  mutable const char* zero_ = nullptr;
  mutable const char* null_ = nullptr;
};

/// Its type record links to DvStringType's, not DvUniqueStringType's.
class DvExpressionStringType : public DvUniqueStringType {
  DV_CLASS_LINKED(DvExpressionStringType, DvStringType, "expression string")
 public:
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] int safeStringValue(StringValueFlag flag, const char* format) const override;
  [[nodiscard]] DvPtr<DvDataType> cloneType() override;
  /// The readable form of an expression text.
  static std::string readable(std::string_view text);
};

class DvFixedStringType : public DvDataType {
  DV_CLASS(DvFixedStringType, DvDataType, "FixedString")
 public:
  /// `width` bytes per value, terminator included (at least 1).
  explicit DvFixedStringType(unsigned width);
  [[nodiscard]] unsigned width() const { return width_; }

  [[nodiscard]] unsigned size() const override { return width_; }
  [[nodiscard]] const void* zerop() const override { return zero_.data(); }
  [[nodiscard]] const void* safeZerop() const override { return zero_.data(); }
  [[nodiscard]] int isntZero(const void* v) const override;
  [[nodiscard]] int isNull(const void* v) const override;
  void setNull(void* out) const override;
  [[nodiscard]] int supportsStringValue() const override { return 1; }
  [[nodiscard]] int prefersStringValue() const override { return 1; }
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] int safeStringValue(StringValueFlag flag, const char* format) const override;
  [[nodiscard]] int supportsSetFromString() const override { return 1; }
  /// A text longer than width - 1 is cut to fit.
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  [[nodiscard]] DvCompareFunc compareFunc(dvCompareType kind,
                                          dvCompareNullsType nulls) const override;

  static bool isNullFixedString(const char* text, std::size_t length);

 private:
  unsigned width_;
  std::vector<char> zero_;
};

class DvStringArray : public DvBase {
  DV_CLASS(DvStringArray, DvBase, "DvStringArray")
 public:
  [[nodiscard]] virtual const char* const* array() = 0;
  [[nodiscard]] virtual unsigned nStrings() const = 0;
};

/// Copies of texts, packed into blocks of 8192 bytes and more.
class DvIncrementalStringArray : public DvStringArray {
  DV_CLASS(DvIncrementalStringArray, DvStringArray, "DvIncrementalStringArray")
 public:
  explicit DvIncrementalStringArray(unsigned expected = 0);
  const char* addString(std::string_view text);
  [[nodiscard]] const char* const* array() override {
    handedOut_ = true;
    return texts_.data();
  }
  [[nodiscard]] unsigned nStrings() const override { return static_cast<unsigned>(texts_.size()); }

 private:
  std::vector<const char*> texts_;
  DvTextArena arena_;
  bool handedOut_ = false;
};

/// A view of texts owned by another object, which it keeps alive.
class DvExternalStringArray : public DvStringArray {
  DV_CLASS(DvExternalStringArray, DvStringArray, "DvExternalStringArray")
 public:
  DvExternalStringArray(const char* const* texts, unsigned count, DvRef* owner)
      : texts_(texts), count_(count), owner_(owner) {}
  [[nodiscard]] const char* const* array() override { return texts_; }
  [[nodiscard]] unsigned nStrings() const override { return count_; }

 private:
  const char* const* texts_;
  unsigned count_;
  DvPtr<DvRef> owner_;
};
