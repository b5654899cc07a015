#pragma once
// The one checked reader and writer of big-endian fields, for files and the wire.
//
// BeReader walks a borrowed byte span. Every read that would pass the end reads nothing, returns
// zero and marks the reader failed; the failure is sticky, so a decoder reads all its fields and
// checks `ok()` once. Sizes that come from outside are checked with `has()` before they are used
// to allocate or to loop.
//
// BeWriter appends to a byte vector that it owns.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

namespace detail {
template <class T>
constexpr T fromBig(T v) {
  if constexpr (std::endian::native == std::endian::little && sizeof(T) > 1) {
    if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(v));
    if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(v));
    if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(v));
  }
  return v;
}
}  // namespace detail

/// Loads or stores one big-endian unsigned field at a position that the caller has checked.
template <class U>
requires std::is_unsigned_v<U>
inline U loadBig(const std::uint8_t* p) {
  U v;
  std::memcpy(&v, p, sizeof v);
  return detail::fromBig(v);
}
template <class U>
requires std::is_unsigned_v<U>
inline void storeBig(std::uint8_t* p, U v) {
  v = detail::fromBig(v);
  std::memcpy(p, &v, sizeof v);
}

class BeReader {
 public:
  BeReader() = default;
  explicit BeReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit BeReader(std::string_view bytes)
      : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] std::size_t position() const { return pos_; }
  [[nodiscard]] std::size_t remaining() const { return bytes_.size() - pos_; }
  [[nodiscard]] bool atEnd() const { return pos_ == bytes_.size(); }

  /// True when `count` items of `size` bytes each remain; false (and failed) otherwise.
  /// Use it on every count read from outside before allocating for it.
  [[nodiscard]] bool has(std::uint64_t count, std::uint64_t size = 1) {
    if (!ok_ || (size != 0 && count > remaining() / size)) return fail();
    return true;
  }

  std::uint8_t u8() { return unsignedField<std::uint8_t>(); }
  std::uint16_t u16() { return unsignedField<std::uint16_t>(); }
  std::uint32_t u32() { return unsignedField<std::uint32_t>(); }
  std::uint64_t u64() { return unsignedField<std::uint64_t>(); }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  float f32() { return std::bit_cast<float>(u32()); }
  double f64() { return std::bit_cast<double>(u64()); }

  /// The next `count` bytes, borrowed from the input; empty and failed when fewer remain.
  std::span<const std::uint8_t> bytes(std::uint64_t count) {
    if (!has(count)) return {};
    auto out = bytes_.subspan(pos_, static_cast<std::size_t>(count));
    pos_ += static_cast<std::size_t>(count);
    return out;
  }
  /// The next `count` bytes as text, borrowed from the input.
  std::string_view text(std::uint64_t count) {
    auto b = bytes(count);
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  void skip(std::uint64_t count) { (void)bytes(count); }

  /// Marks the reader failed, for a field that decoded but holds an impossible value.
  bool fail() {
    ok_ = false;
    pos_ = bytes_.size();
    return false;
  }

 private:
  template <class U>
  U unsignedField() {
    if (!has(sizeof(U))) return 0;
    U v = loadBig<U>(bytes_.data() + pos_);
    pos_ += sizeof(U);
    return v;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class BeWriter {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) { put(v); }
  void u32(std::uint32_t v) { put(v); }
  void u64(std::uint64_t v) { put(v); }
  void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  /// Appends `count` zero bytes, for padding and reserved fields.
  void zeros(std::size_t count) { out_.resize(out_.size() + count, 0); }

  /// Overwrites a 32-bit field written earlier, for sizes known only at the end.
  void patchU32(std::size_t at, std::uint32_t v) {
    assert(at + 4 <= out_.size());
    storeBig(out_.data() + at, v);
  }

  [[nodiscard]] std::size_t size() const { return out_.size(); }
  [[nodiscard]] const std::vector<std::uint8_t>& data() const { return out_; }
  [[nodiscard]] std::string_view view() const {
    return {reinterpret_cast<const char*>(out_.data()), out_.size()};
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }
  void clear() { out_.clear(); }

 private:
  template <class U>
  void put(U v) {
    std::size_t at = out_.size();
    out_.resize(at + sizeof(U));
    storeBig(out_.data() + at, v);
  }

  std::vector<std::uint8_t> out_;
};

}  // namespace base
