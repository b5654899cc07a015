// Parses arbitrary text as a column expression over a few columns. Checks what sessions rely
// on: a tree that parses prints a form that parses back to the same printed form.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/ExpressionParser.h"
#include "datalib/core/DvError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DvErrorHandlerScope quiet([](const char*) {});
  const config::ColumnScope scope = {
      {"a", 0, 0, {}}, {"b", 2, 2, {}}, {"s", 3, 3, {}}, {"v", 1, 1, {"Month"}}};
  config::ExpressionParser parser;
  parser.setCurrentTable(scope);
  if (!parser.parseString(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  std::string printed = parser.result->getString();
  config::ExpressionParser again;
  again.setCurrentTable(scope);
  if (!again.parseString(printed) || again.result->getString() != printed) std::abort();
  return 0;
}
