/*
 * Sizes the storage behind the collections: index lists grow by doubling, and a value lives either
 * inside its object or in a heap block.
 */
#include "datalib/core/DvLists.h"

#include <algorithm>

DvIndexList::DvIndexList(std::uint32_t n, std::uint32_t capacity) {
  indices_.reserve(std::max(n, capacity));
  indices_.resize(n);
}

void DvIndexList::setIndices(std::uint32_t n, bool exact) {
  if (exact) {
    indices_.resize(n);
    indices_.shrink_to_fit();
    return;
  }
  if (indices_.capacity() < n) indices_.reserve(std::max<std::size_t>(indices_.capacity() * 2, n));
  indices_.resize(n);
}

bool DvCountList::inList(std::uint32_t v) const {
  if (v < 32) return (small_ >> v) & 1u;
  return std::find(numbers_.begin(), numbers_.end(), v) != numbers_.end();
}

void DvValue::setSize(std::size_t bytes) {
  if (data_ && capacity_ >= bytes) {
    // Only a heap block's recorded capacity drops; the inline 8 stays.
    if (capacity_ > 8) capacity_ = bytes;
    return;
  }
  heap_.reset();
  if (bytes <= 8) {
    data_ = inline_;
    capacity_ = 8;
    return;
  }
  // Rounded up to whole units: with 16-byte units, 20 bytes take two.
  std::size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  heap_ = std::make_unique<std::max_align_t[]>(units);
  data_ = heap_.get();
  capacity_ = bytes;
}
