#pragma once
// StringBlob: a list of strings packed into one self-contained block, the form in which lists
// travel inside server messages.
//
// Block layout (big-endian): count, one 32-bit offset per string, then the text area holding each
// string and its zero byte in the order they were added. Offsets count from the start of the
// text area; after `sortStrings` they are in sorted order while the text stays where it was.
//
// The static readers take a block that came from outside: they never read outside it, and an
// entry whose offset points outside the text area, or whose text has no terminator inside it,
// reads as none.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace client {

class StringBlob {
 public:
  /// Appends a copy of `text`.
  void addString(std::string_view text);
  /// The packed block; the list is unchanged.
  [[nodiscard]] std::vector<std::uint8_t> serialize() const;
  /// Lower-cases every byte of the text area.
  void downCase();
  /// Orders the offsets so that their strings ascend by byte comparison.
  void sortStrings();
  [[nodiscard]] std::size_t size() const { return offsets_.size(); }

  /// The count of a block; 0 when the block cannot hold the offsets it announces.
  [[nodiscard]] static std::int32_t getNumStrings(std::span<const std::uint8_t> block);
  /// The string at `index`, or none when the index or its offset is out of range.
  [[nodiscard]] static std::optional<std::string_view> getString(
      std::span<const std::uint8_t> block, std::int32_t index);
  /// Every string of a block; an entry that reads as none becomes an empty text.
  [[nodiscard]] static std::vector<std::string> strings(std::span<const std::uint8_t> block);

 private:
  std::string text_;
  std::vector<std::uint32_t> offsets_;
};

}  // namespace client
