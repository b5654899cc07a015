#pragma once
// The texts that the central form shows, computed from its state alone: the column list, the
// history row, the server and data-source labels, the window title, session names taken from
// paths, and the status area's length rule. Plain functions, no widgets.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/VdConnection.h"
#include "history/ManipulationHistory.h"
#include "mainwin/FormScreen.h"

namespace mainwin {

inline constexpr std::string_view kSessionSuffix = ".veldrun";
inline constexpr std::string_view kAutoSaveName = ".latest.veldrun";
inline constexpr std::string_view kSessionVersionLine = "Veldrun 2.0\n";

/// The word the history row shows for an operation kind ("Filter Records", "Bin Col(s)", ...).
[[nodiscard]] std::string_view opWord(history::op_kind kind);
/// One text per column: name, "  -  ", type word and, when the column has one, a blank and its
/// description.
[[nodiscard]] std::vector<std::string> columnListTexts(const client::VdTable& table);
/// The history row at 1-based `position` of `history`.
[[nodiscard]] HistoryRow historyRow(const history::manipulation_history& history, int position);
/// The server host, or "<not connected to server>".
[[nodiscard]] std::string serverLabel(const client::VdConnection* connection);
/// The data source as the strip shows it, or "<no data source>"; a client file in
/// `receiptDirectory` shows by its file name alone.
[[nodiscard]] std::string sourceLabel(const history::manipulation_history& history,
                                      const client::VdConnection* connection,
                                      const std::string& receiptDirectory);
/// "<version>: <name>" with "<untitled>" for no name and "*" when unsaved.
[[nodiscard]] std::string titleText(std::string_view version,
                                    const std::optional<std::string>& sessionName, bool saved);
/// A session name counts as absent when missing, empty or "untitled".
[[nodiscard]] bool sessionNameAbsent(const std::optional<std::string>& name);
/// The last component of `path` without a final ".veldrun".
[[nodiscard]] std::string sessionNameOf(std::string_view path);
/// The directory part of `path` ("." when it has no "/").
[[nodiscard]] std::string directoryOf(std::string_view path);
/// `path` with ".veldrun" appended unless it ends with it.
[[nodiscard]] std::string withSessionSuffix(std::string path);
/// Where the auto-saved session lives: ".latest.veldrun" in `home`, or in the current
/// directory when `home` is missing or empty.
[[nodiscard]] std::string autoSavePath(const char* home);
/// The status text after appending `line`: the whole text becomes `line` alone when the sum
/// would pass `maxLength`.
[[nodiscard]] std::string appendStatus(std::string current, std::string_view line,
                                       std::size_t maxLength);

}  // namespace mainwin
