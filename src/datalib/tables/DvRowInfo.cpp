/*
 * Lays out attributes one after another in a row and allocates the buffer that their values live
 * in. addAttrib keeps the offsets current, but value addresses stay null until allocValues, which
 * must be called again after attributes are added.
 */
#include "datalib/tables/DvRowInfo.h"

#include <cstdio>

namespace {
// a must be a power of two, as the mask depends on it: 13 rounded to 8 is 20 with the low three
// bits cleared, 16.
std::uint32_t roundUp(std::uint32_t x, std::uint32_t a) { return (x + a - 1) & ~(a - 1); }
}  // namespace

DvRowInfo::DvRowInfo(const DvTable* table) {
  for (unsigned i = 0; i < table->nColumns(); ++i) {
    DvColumn* c = table->column(i);
    addAttrib(dvMake<DvAttribDesc>(c->name(), c->type()).get());
  }
}

DvRowInfo::DvRowInfo(const DvRowInfo& other)
    : DvBase(),
      attributes_(other.attributes_),
      offsets_(other.offsets_),
      values_(other.values_.size(), nullptr) {}

int DvRowInfo::addAttrib(DvAttribDesc* descriptor) {
  std::uint32_t offset = 0;
  if (!attributes_.empty()) {
    std::uint32_t end = static_cast<std::uint32_t>(offsets_.back()) + type(count() - 1)->size();
    // An 8-byte aligned value after a 4-byte one at offset 0 goes to offset 8, leaving 4 bytes
    // unused.
    offset = roundUp(end, descriptor->type->alignTo());
  }
  attributes_.emplace_back(descriptor);
  offsets_.push_back(static_cast<std::int32_t>(offset));
  values_.push_back(nullptr);
  return 0;
}

std::uint32_t DvRowInfo::getIndex(DvName name) const {
  for (unsigned i = 0; i < count(); ++i)
    if (attributes_[i]->name == name) return i;
  return kDvNoRow;
}

int DvRowInfo::renameAttrib(int index, DvName name) {
  if (index < 0 || static_cast<unsigned>(index) >= count()) return DV_NO_SUCH_COLUMN;
  auto& slot = attributes_[static_cast<unsigned>(index)];
  // The new descriptor takes its reference to the type before the assignment lets go of the old
  // one.
  slot = dvMake<DvAttribDesc>(name, slot->type.get());
  return 0;
}

std::uint32_t DvRowInfo::getStructSize(std::uint32_t alignment) const {
  if (attributes_.empty()) return 0;
  std::uint32_t end = static_cast<std::uint32_t>(offsets_.back()) + type(count() - 1)->size();
  return roundUp(end, alignment);
}

int DvRowInfo::allocValues() {
  std::uint32_t offset = 0;
  for (unsigned i = 0; i < count(); ++i) {
    if (i > 0) offset = roundUp(offset, type(i)->alignTo());
    offsets_[i] = static_cast<std::int32_t>(offset);
    offset += type(i)->size();
  }
  // Rounds up to whole units: if a unit has 32 bytes, 36 bytes of values become 40 and take 2
  // units.
  std::size_t units =
      (roundUp(offset, 8) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  // Units of max_align_t align the start of the buffer for the standard scalar types, and at least
  // one keeps the base address real. A repeated call discards the old values and may move the
  // buffer, so earlier value addresses must not be kept.
  buffer_.assign(units ? units : 1, std::max_align_t{});
  auto* base = reinterpret_cast<char*>(buffer_.data());
  for (unsigned i = 0; i < count(); ++i) values_[i] = base + offsets_[i];
  return 0;
}

DvPtr<DvTable> DvRowInfo::makeTable(DvName name) const {
  DvPtr<DvTable> table = DvTable::create(name, 4);
  for (unsigned i = 0; i < count(); ++i) {
    auto storage = dvMake<DvDataColumnStorage>(type(i), 100u);
    table->addColumn(dvMake<DvColumn>(attributes_[i]->name, storage.get()).get());
  }
  return table;
}

void DvRowInfo::printMe() const {
  std::printf("rowinfo(%u):{\n", count());
  for (unsigned i = 0; i < count(); ++i)
    std::printf("   %s (%s)\n", attributes_[i]->name.text() ? attributes_[i]->name.text() : "",
                type(i)->typeName());
  std::printf("   }\n");
}
