#pragma once
// The schema file that a run produces beside its data file: the column declarations of the
// history's current table in the schema grammar, then, for a run with a destination, a history
// section holding the session text that produced the table, so that a visual tool can send a
// selection back as a drill-through request.
//
// Every text written reads back through `config::SchemaParser` to the same columns (a
// fixedString column reads back as a dataString, an unsupported column is left out). What the
// grammar could not read back, such as an enumeration without names, fails the write with a
// message instead of producing a schema that no reader opens.

#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "history/ManipulationHistory.h"

namespace jobs {

/// Appends the schema of `history`'s current table for the data file `data_path` to `out`
/// (after the version line, which the caller writes). `session_text` is the session, without
/// its version line, for the history section; none writes no section. Nothing is appended on
/// failure.
[[nodiscard]] base::Status write_data_descript(std::string& out, std::string_view data_path,
                                               const history::manipulation_history& history,
                                               std::optional<std::string_view> session_text);

/// Writes "Veldrun 2.0" and the schema to `path`, replacing any file there only once the whole
/// text is written. A schema that cannot be written, or a file that cannot, clears the busy
/// text and reports the error; the result says which.
[[nodiscard]] base::Status writeSchemaFile(const std::string& path, std::string_view data_path,
                                           const history::manipulation_history& history,
                                           std::optional<std::string_view> session_text);

}  // namespace jobs
