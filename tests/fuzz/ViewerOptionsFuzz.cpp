// The viewers' reading of options files: any bytes read without a crash, and a name or text as
// the tool records write it reads back as the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "companions/viewers/OptionsFile.h"
#include "tooloptions/ToolFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (auto file = viewers::parseOptions(text, "dir/x.pointfield"))
    for (const viewers::Block& block : file->blocks)
      for (const viewers::Statement& s : block.statements) {
        (void)s.head();
        (void)s.name();
        (void)s.clause("label color");
        (void)s.has("legend on");
      }
  // Any name, as a writer quotes it, is one token of the same bytes.
  for (char quote : {'`', '"'}) {
    auto tokens = viewers::tokenize(tooloptions::escapedName(text, quote));
    if (!tokens || tokens->size() != 1 || (*tokens)[0].text != text) std::abort();
  }
  return 0;
}
