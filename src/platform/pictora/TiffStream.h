#pragma once
// libtiff over memory, shared by the TIFF reader and writer: a stream that borrows its input or
// fills its own bytes, and libtiff's errors collected as text instead of printed.

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "platform/pictora/Formats.h"

namespace pictora::tiff {

/// Reads borrow the input; writes (and appends, which start from a copy) fill `data`.
struct Stream {
  std::string data;
  std::uint64_t pos = 0;
  std::string error;
  std::string_view source = {};
  bool writable = true;
  [[nodiscard]] std::string_view view() const { return writable ? std::string_view(data) : source; }
};

/// A stream that reads `bytes`, borrowed.
[[nodiscard]] Stream reading(std::string_view bytes);

struct Closer {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using Handle = std::unique_ptr<TIFF, Closer>;

/// Opens libtiff over `s` in `mode` ("rm", "w" or "a"); null on failure, with `s.error` set.
[[nodiscard]] Handle openStream(Stream& s, const char* mode);
/// libtiff's first error, or `what` when it gave none.
[[nodiscard]] base::Error tiffError(const Stream& s, std::string_view what);

/// The reader's half of the codec.
[[nodiscard]] base::Result<Contents> describe(std::string_view bytes);
[[nodiscard]] base::Result<Image> decode(std::string_view bytes, int index);

}  // namespace pictora::tiff
