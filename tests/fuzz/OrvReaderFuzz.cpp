// The ORV reader on arbitrary bytes: it must refuse or decode, never crash, hang or allocate
// for a size that the bytes cannot back; what it decodes, written again and read back, gives the
// same samples.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pictora/Formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pictora::Format* orv = pictora::findByFormatName("ORV");
  auto file =
      pictora::ImageFile::fromBytes(std::string(reinterpret_cast<const char*>(data), size), orv);
  if (!file) return 0;
  for (int i = 0; i < file->count(); ++i) {
    auto image = file->read(i);
    if (!image) continue;
    auto again = pictora::encode(*orv, std::span<const pictora::Image>(&image.value(), 1));
    if (!again) __builtin_trap();
    auto back = pictora::ImageFile::fromBytes(std::move(again.value()));
    if (!back) __builtin_trap();
    auto decoded = back->read();
    if (!decoded || !std::equal(decoded->bytes().begin(), decoded->bytes().end(),
                                image->bytes().begin(), image->bytes().end()))
      __builtin_trap();
  }
  return 0;
}
