// Parses arbitrary text as a schema. Checks what callers rely on: the parse ends with a result
// and, when it succeeds, one column per variable.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/SchemaParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config::SchemaParser parser;
  bool ok = parser.parseString(std::string_view(reinterpret_cast<const char*>(data), size),
                               [](std::string_view) {});
  if (ok && parser.table->nColumns() != parser.variables->count()) std::abort();
  return 0;
}
