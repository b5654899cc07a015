// Reads arbitrary bytes after a binary data file header, so that every input reaches the
// binary reader: the first 28 bytes of the input are replaced by the header text and markers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "DataFuzzSchema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kHeader[28] = {'$',  'V',  'e', 'l', 'd',  'r',  'u',  'n', ' ', 'B',
                                           'i',  'n',  'a', 'r', 'y',  ' ',  'D',  'a', 't', 'a',
                                           0x0D, 0x0A, 0,   0,   0xA4, 0x3C, 0x3E, 0x14};
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() < 64) bytes.resize(64, 0);
  std::memcpy(bytes.data(), kHeader, sizeof kHeader);
  fuzzReadDataFile(bytes.data(), bytes.size(), false);
  return 0;
}
