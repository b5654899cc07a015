#pragma once
// The record readers of `txbasket`: fixed-width records (each the record size plus one ending
// byte) and TAB-delimited records rebuilt column by column into a fixed-width record. Both read
// the input in blocks of 256 KB, looping over short reads so that a pipe works like a file.

#include <memory>
#include <string>

#include "assoc/txbasket/FormatFile.h"
#include "base/Result.h"

namespace txbasket {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  /// The next record (record-size bytes, valid until the next call), or null at the end. A read
  /// error is an error.
  [[nodiscard]] virtual base::Result<const char*> next() = 0;
  /// Starts again at the first byte; fails on a pipe.
  [[nodiscard]] virtual base::Status rewind() = 0;
};

/// A reader for `layout` over the open descriptor `fd` (not owned), named `name` in messages.
/// Problems with the end of the input that lose data (a last record cut short) are reported as
/// warnings on the error stream.
[[nodiscard]] std::unique_ptr<RecordSource> makeRecordSource(int fd, std::string name,
                                                             const Layout& layout, int recordSize);

}  // namespace txbasket
