// Reads arbitrary bytes as a delimited text data file. The first byte chooses backslash mode.
#include <cstdint>

#include "DataFuzzSchema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzzReadDataFile(data + 1, size - 1, data[0] & 1);
  return 0;
}
