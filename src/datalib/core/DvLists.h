#pragma once
// The library's small collections.
//
// DvIndexList: a shared list of row numbers (which rows of a table a view shows, in which order).
// DvKey: the column numbers of a key; owned by the object that embeds it, never copied.
// DvCountList: a shared list of unsigned numbers with a one-bit membership test below 32.
// DvValue: a buffer for one value of any value type, with 8 bytes inside the object (enough
// for every scalar) and a heap block for larger values.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "datalib/core/DvRef.h"

class DvIndexList : public DvBase {
  DV_CLASS(DvIndexList, DvBase, "IndexList")
 public:
  /// `n` entries, not initialised; room for at least `capacity`.
  explicit DvIndexList(std::uint32_t n = 0, std::uint32_t capacity = 0);
  explicit DvIndexList(std::vector<std::uint32_t> indices) : indices_(std::move(indices)) {}

  /// Sets the count to n. With `exact` the room is exactly n; otherwise it at least doubles.
  void setIndices(std::uint32_t n, bool exact);
  [[nodiscard]] std::uint32_t count() const { return static_cast<std::uint32_t>(indices_.size()); }
  [[nodiscard]] std::size_t capacity() const { return indices_.capacity(); }
  std::uint32_t& operator[](std::size_t i) { return indices_[i]; }
  std::uint32_t operator[](std::size_t i) const { return indices_[i]; }
  [[nodiscard]] std::uint32_t* data() { return indices_.data(); }
  [[nodiscard]] const std::uint32_t* data() const { return indices_.data(); }
  void push_back(std::uint32_t v) { indices_.push_back(v); }

 protected:
  std::vector<std::uint32_t> indices_;
};

class DvKey {
 public:
  DvKey() = default;
  explicit DvKey(std::uint32_t column) : columns_{column} {}
  DvKey(const std::uint32_t* columns, std::uint32_t n) : columns_(columns, columns + n) {}
  DvKey(const DvKey&) = delete;
  DvKey& operator=(const DvKey&) = delete;

  void set(std::uint32_t column) { columns_.assign(1, column); }
  void set(const std::uint32_t* columns, std::uint32_t n) { columns_.assign(columns, columns + n); }
  [[nodiscard]] std::uint32_t count() const { return static_cast<std::uint32_t>(columns_.size()); }
  std::uint32_t operator[](std::size_t i) const { return columns_[i]; }
  [[nodiscard]] std::span<const std::uint32_t> columns() const { return columns_; }

 private:
  std::vector<std::uint32_t> columns_;
};

class DvCountList : public DvBase {
  DV_CLASS(DvCountList, DvBase, "CountList")
 public:
  explicit DvCountList(std::uint32_t capacity = 0) { numbers_.reserve(capacity ? capacity : 5); }
  DvCountList(const std::uint32_t* numbers, std::uint32_t n) : DvCountList(n) {
    addCounts(numbers, n);
  }

  void addCount(std::uint32_t v) {
    numbers_.push_back(v);
    if (v < 32) small_ |= 1u << v;
  }
  void addCounts(const std::uint32_t* numbers, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) addCount(numbers[i]);
  }
  [[nodiscard]] bool inList(std::uint32_t v) const;
  [[nodiscard]] std::uint32_t count() const { return static_cast<std::uint32_t>(numbers_.size()); }
  [[nodiscard]] std::size_t capacity() const { return numbers_.capacity(); }
  std::uint32_t operator[](std::size_t i) const { return numbers_[i]; }

 private:
  std::vector<std::uint32_t> numbers_;
  std::uint32_t small_ = 0;
};

class DvValue {
 public:
  DvValue() = default;
  DvValue(const DvValue&) = delete;
  DvValue& operator=(const DvValue&) = delete;

  /// Room for a value of `bytes` bytes; the previous contents are not kept. A heap block large
  /// enough is kept (its capacity lowered); the inline buffer serves 8 bytes or fewer.
  void setSize(std::size_t bytes);
  [[nodiscard]] void* data() { return data_; }
  [[nodiscard]] const void* data() const { return data_; }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  void* data_ = nullptr;
  std::size_t capacity_ = 0;
  alignas(8) unsigned char inline_[8] = {};
  std::unique_ptr<std::max_align_t[]> heap_;
};
