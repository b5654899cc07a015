/*
 * Packs strings into one big-endian block and reads such blocks back. The building side keeps a
 * text buffer and a list of offsets into it: lower-casing rewrites the bytes, sorting moves the
 * offsets alone, and serializing writes both out. The static readers work on a raw block and rely
 * on one count check before they touch an offset.
 */
#include "client/VdStringBlob.h"

#include <algorithm>
#include <cstring>

#include "base/BigEndian.h"

namespace client {

void StringBlob::addString(std::string_view text) {
  // The offset is taken before the text grows: "ab" then "c" gives 0 and 3.
  offsets_.push_back(static_cast<std::uint32_t>(text_.size()));
  text_.append(text);
  text_.push_back('\0');
}

std::vector<std::uint8_t> StringBlob::serialize() const {
  base::BeWriter out;
  out.u32(static_cast<std::uint32_t>(offsets_.size()));
  for (std::uint32_t offset : offsets_) out.u32(offset);
  out.text(text_);
  return out.take();
}

void StringBlob::downCase() {
  for (char& c : text_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Compares the bytes as they are now, so lower-casing belongs before it: "B", "a" is in order, but
// lower-cased afterwards it would read "b", "a". Equal strings keep their relative order.
void StringBlob::sortStrings() {
  const char* base = text_.data();
  std::stable_sort(offsets_.begin(), offsets_.end(), [base](std::uint32_t a, std::uint32_t b) {
    return std::strcmp(base + a, base + b) < 0;
  });
}

std::int32_t StringBlob::getNumStrings(std::span<const std::uint8_t> block) {
  base::BeReader in(block);
  std::int32_t count = in.i32();
  if (!in.ok() || count < 0 || !in.has(static_cast<std::uint64_t>(count), 4)) return 0;
  return count;
}

std::optional<std::string_view> StringBlob::getString(std::span<const std::uint8_t> block,
                                                      std::int32_t index) {
  std::int32_t count = getNumStrings(block);
  if (index < 0 || index >= count) return std::nullopt;
  std::size_t textStart = 4 + 4 * static_cast<std::size_t>(count);
  std::uint32_t offset = base::loadBig<std::uint32_t>(block.data() + 4 + 4 * index);
  // The count check ensures that textStart is at most the block size, so the subtraction cannot
  // wrap. With two strings the text starts at byte 12.
  if (offset >= block.size() - textStart) return std::nullopt;
  const char* begin = reinterpret_cast<const char*>(block.data()) + textStart + offset;
  std::size_t room = block.size() - textStart - offset;
  const void* end = std::memchr(begin, '\0', room);
  if (end == nullptr) return std::nullopt;
  return std::string_view(begin, static_cast<const char*>(end) - begin);
}

std::vector<std::string> StringBlob::strings(std::span<const std::uint8_t> block) {
  std::vector<std::string> out;
  std::int32_t count = getNumStrings(block);
  out.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) out.emplace_back(getString(block, i).value_or(""));
  return out;
}

}  // namespace client
