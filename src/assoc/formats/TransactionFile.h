#pragma once
// The transaction file: a 64-byte header ("txbasket", "010000", the item width as a 16-bit
// big-endian number, 48 blanks), then one record per transaction: a count and that many item
// ids, each an unsigned big-endian number of the item width (2 or 4 bytes). A count of 0 ends
// the input as the end of the file does. docs/formats/transaction-file.md has the details.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace assoc {

inline constexpr std::size_t kTxHeaderSize = 64;

/// The header for item width 2 or 4.
[[nodiscard]] std::string makeTxHeader(int itemWidth);

/// The item width of a header; the error is one of the messages that `itemtally` prints, naming
/// the file `name`.
/// Only the magic and the width are examined: the version bytes are ignored.
[[nodiscard]] base::Result<int> parseTxHeader(std::span<const std::uint8_t> header,
                                              std::string_view name);

/// Streams the records of a transaction file from a descriptor (file or pipe), in reads of a
/// large buffer. A record that the input cuts short is an error; ids come back as given
/// (unsorted, repeated) for the caller to clean.
class TxReader {
 public:
  TxReader(int fd, std::string name);

  /// Reads and checks the header; sets `width()`.
  [[nodiscard]] base::Status readHeader();
  [[nodiscard]] int width() const { return width_; }

  /// The next transaction's ids in `items` (valid until the next call); false at the end.
  [[nodiscard]] base::Result<bool> next(std::span<const std::uint32_t>& items);

 private:
  [[nodiscard]] base::Status fill(std::size_t need);

  int fd_;
  std::string name_;
  int width_ = 4;
  bool eof_ = false;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  std::vector<std::uint32_t> items_;
};

}  // namespace assoc
