#pragma once
// The shared pieces of the visual tools' options files: the header block, the quoting of column
// names and labels, numbers, and the end of a write, which flushes the stream and turns a failed
// write into a reported error.

#include <ostream>
#include <string>
#include <string_view>

namespace tooloptions {

/// A name between back quotes: the back quote escaped, a newline as \n, other non-printable
/// bytes as three octal digits, the backslash doubled. `quote` is the enclosing character.
[[nodiscard]] std::string escapedName(std::string_view name, char quote = '`');
/// A free text in double quotes, escaped as a name is.
[[nodiscard]] std::string escapedText(std::string_view text);

/// The comment and include lines that open every file; `file` names the data file after the
/// comment's "config file for", `schema` the included schema file.
void writeHeader(std::ostream& out, std::string_view commentHead, std::string_view file,
                 std::string_view schema);
/// The usual header for data file `dataName`.data and schema `dataName`.schema.
void writeDataHeader(std::ostream& out, std::string_view dataName);

/// Flushes `out`; on a failed stream reports the error and gives 0, else 1.
[[nodiscard]] int finishWrite(std::ostream& out, std::string_view tool);

}  // namespace tooloptions
