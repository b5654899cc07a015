#pragma once
// A row layout: an ordered list of named, typed attributes, each at an offset aligned for its
// value type, and once allocated one buffer holding a value of every attribute. Stream readers
// fill the buffer and hand the value addresses to data sinks. Copies share the descriptors.
//
// The layout is the in-memory one (pointer slots are 8 bytes here); binary data files compute
// their own layout with the file's sizes (see io/DvBinaryFile.h).

#include <cstdint>
#include <vector>

#include "datalib/core/DvName.h"
#include "datalib/tables/DvTable.h"

class DvAttribDesc : public DvBase {
  DV_CLASS(DvAttribDesc, DvBase, "Attribute Descriptor")
 public:
  DvAttribDesc() = default;
  DvAttribDesc(DvName name, DvDataType* type) : name(name), type(type) {}
  DvName name;
  DvPtr<DvDataType> type;
};

class DvRowInfo : public DvBase {
  DV_CLASS(DvRowInfo, DvBase, "Row Information")
 public:
  DvRowInfo() = default;
  /// One attribute per column of the table, with the column's name and storage type.
  explicit DvRowInfo(const DvTable* table);
  /// The same attributes as `other` (descriptors shared), without a value buffer.
  explicit DvRowInfo(const DvRowInfo& other);

  /// Appends; returns 0.
  int addAttrib(DvAttribDesc* descriptor);
  [[nodiscard]] unsigned count() const { return static_cast<unsigned>(attributes_.size()); }
  [[nodiscard]] DvAttribDesc* attribute(unsigned i) const { return attributes_[i].get(); }
  [[nodiscard]] DvDataType* type(unsigned i) const { return attributes_[i]->type.get(); }
  [[nodiscard]] std::int32_t offset(unsigned i) const { return offsets_[i]; }
  /// Index of the first attribute of that name, or kDvNoRow.
  [[nodiscard]] std::uint32_t getIndex(DvName name) const;
  /// -40 for an index out of range; the new name gets a new descriptor (copies keep theirs).
  [[nodiscard]] int renameAttrib(int index, DvName name);
  /// The end of the last attribute rounded up to `alignment`; 0 when empty.
  [[nodiscard]] std::uint32_t getStructSize(std::uint32_t alignment) const;
  /// Allocates the value buffer and points every value address into it; returns 0.
  int allocValues();
  /// One value address per attribute (null before allocValues).
  [[nodiscard]] void* const* values() const { return values_.data(); }
  [[nodiscard]] void* value(unsigned i) const { return values_[i]; }
  /// A new table with one empty growable column per attribute.
  [[nodiscard]] DvPtr<DvTable> makeTable(DvName name) const;
  /// Writes the attributes to the standard output.
  void printMe() const;

 private:
  std::vector<DvPtr<DvAttribDesc>> attributes_;
  std::vector<std::int32_t> offsets_;
  std::vector<void*> values_;
  std::vector<std::max_align_t> buffer_;
};
