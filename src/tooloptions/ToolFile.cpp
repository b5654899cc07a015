/*
 * Produces the text that options files have in common: escaped names, the opening comment and
 * include block, and the final check of the stream. The writers do not test the stream themselves;
 * finishWrite has to come last to find a failure from an earlier write.
 */
#include "tooloptions/ToolFile.h"

#include <fmt/format.h>

#include "base/Messages.h"

namespace tooloptions {

std::string escapedName(std::string_view name, char quote) {
  std::string out(1, quote);
  for (char c : name) {
    // The unsigned value keeps bytes above 127 positive where char is signed, so byte 0xE9 comes
    // out as \351 and a tab as \011.
    auto byte = static_cast<unsigned char>(c);
    if (c == quote || c == '\\') {
      // The configuration lexer decodes a backslash escape, so a lone backslash would eat the
      // byte after it: double it.
      out += '\\';
      out += c;
    } else if (byte >= 32 && byte <= 126) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += fmt::format("\\{:03o}", byte);
    }
  }
  out += quote;
  return out;
}

std::string escapedText(std::string_view text) { return escapedName(text, '"'); }

void writeHeader(std::ostream& out, std::string_view commentHead, std::string_view file,
                 std::string_view schema) {
  out << "#\n# config file for " << commentHead << ' ' << file
      << "\n# automatically generated\n#\n\n"
      << "#\n# describe the input data file\n#\n\n"
      << "include " << escapedText(schema) << "\n\n"
      << "#\n# now describe the mapping to the tool\n#\n\n";
}

void writeDataHeader(std::ostream& out, std::string_view dataName) {
  std::string data(dataName);
  writeHeader(out, "data file", data + ".data", data + ".schema");
}

int finishWrite(std::ostream& out, std::string_view tool) {
  // Buffered output may fail only when it is flushed, so the state is tested afterwards.
  out.flush();
  if (out) return 1;
  reportError(fmt::format("Error writing the {} options file.", tool));
  return 0;
}

}  // namespace tooloptions
