/*
 * Builds the escaped record whole in memory, then hands it to base::replaceFile in one call and
 * returns its status.
 */
#include "companions/viewers/Record.h"

#include "base/Files.h"

namespace viewers {

namespace {

void line(std::string& out, std::string_view kind, std::string_view text) {
  out.append(kind).append(" ");
  for (char c : text) {
    // Doubling backslashes keeps a line end (\n) distinct from a literal backslash and n (\\n).
    if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  out += '\n';
}

}  // namespace

std::string recordText(const std::vector<std::string>& args, char** environment) {
  std::string out;
  for (const std::string& a : args) line(out, "arg", a);
  // A null entry ends the array; a null `environment` adds no lines.
  for (char** e = environment; e && *e; ++e) line(out, "env", *e);
  return out;
}

base::Status writeRecord(const std::string& path, const std::vector<std::string>& args,
                         char** environment) {
  return base::replaceFile(path, recordText(args, environment));
}

}  // namespace viewers
