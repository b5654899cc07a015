#pragma once
// The session writer: the state of a working session (the two run preferences, the data
// source, the table operations and the destination of the next run) as text in the
// configuration language, which `HistoryParse` reads back to the same state. The same text,
// without its version line, is the history section of every schema file that a run produces.
//
// Texts are written in session quoting and reals with their decimal point shown, so every value
// reads back unchanged. Passwords are never written.

#include <string>

#include "base/Result.h"
#include "client/VdConnection.h"
#include "history/ManipulationHistory.h"
#include "jobs/VdDataDest.h"

namespace session {

/// Appends the session body to `out`, after the version line that the caller writes. Any of the
/// three pointers may be null. Fails, appending nothing, when the source can only be described
/// over a live connection (a DBMS table, an SQL query or a server file) and `connection` is not
/// connected, so that a caller never replaces a good session file with one that lost its source.
[[nodiscard]] base::Status write_session_to_file(std::string& out, bool include_nulls,
                                                 bool use_binary_files,
                                                 const history::manipulation_history* history,
                                                 const client::VdConnection* connection,
                                                 const jobs::VdDataDest* destination,
                                                 bool write_preferences);

/// One step as a session file writes it, without its indentation and line end, to name the step
/// in messages.
[[nodiscard]] std::string stepText(const history::table_op& op);

/// The session text of a run, with its preferences: what a destination's `session_text` gives
/// the schema files that its runs produce. A client file named relatively is named in full there,
/// found from the current directory.
[[nodiscard]] base::Result<std::string> sessionText(const history::manipulation_history& history,
                                                    const client::VdConnection& connection,
                                                    const jobs::VdDataDest& dest,
                                                    bool include_nulls, bool use_binary_files);

}  // namespace session
