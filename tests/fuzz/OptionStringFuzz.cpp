// Option strings from a session file into every tool record: reading never fails or crashes,
// and what a record writes reads back into an equal record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tooloptions/ToolTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const tooloptions::ToolInfo& tool : tooloptions::toolTable()) {
    for (char separator : {char(27), char(9)}) {
      auto first = tool.make();
      first->SetOptions(text, separator);
      first->SetMappings(text, separator);
      std::string written = first->GetOptions(separator);
      auto second = tool.make();
      second->SetOptions(written, separator);
      if (second->GetOptions(separator) != written) std::abort();
      second->SetMappings(first->GetMappings(separator), separator);
      if (second->GetMappings(separator) != first->GetMappings(separator)) std::abort();
    }
  }
  return 0;
}
