#pragma once
// Preparing a visual tool's files: `save_mapping` checks that the tool's mandatory inputs are
// mapped, bins the density tool's axes and builds the sliders of the point-field and geo-shade
// tools where they are mapped, runs the history into the tool's data files in the connection's
// receipt directory (unless the tool reads the source as it is), and writes the tool's options
// file there through its option record.
//
// The binning and slider steps work on copies (`RewrittenRun`): the caller's history keeps its
// steps and its record keeps its mappings. Every failure is reported through the message layer
// where it happens and ends the preparation.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/VdConnection.h"
#include "history/ManipulationHistory.h"
#include "jobs/VdDataDest.h"
#include "tooloptions/ToolOptions.h"

namespace jobs {

/// The tools that preparation treats specially, whichever of their names a caller uses.
enum class VisualTool { densecloud, pointfield, geoshade, textEditor, recordViewer, other };

/// The tool a menu name ("Pointfield Visualizer") or program name ("pointfield") stands for.
[[nodiscard]] VisualTool visualTool(std::string_view name);

/// A run's rewritten copies: the history with the added steps, an option record of the tool's
/// class with the old options and the rewritten mappings, and the table that record refers to.
struct RewrittenRun {
  history::manipulation_history history;
  std::unique_ptr<tooloptions::ToolOptions> options;
  std::unique_ptr<client::VdTable> table;  // `options->table` points here
};

/// Makes the rewritten record: a record of `tool`'s class given `old`'s options (through the
/// tab-separated option string), its data name, `mappings` and `table`.
[[nodiscard]] RewrittenRun rewriteRun(VisualTool tool, const tooloptions::ToolOptions& old,
                                      history::manipulation_history history,
                                      std::vector<std::optional<std::string>> mappings,
                                      client::VdTable table);

/// Bins the numeric columns mapped to the density tool's axes and sliders (slots 0, 1, 2, 5
/// and 6) beside the originals, with bins whose number the utility chooses, and maps those
/// inputs to the binned columns in `rewritten`. True with `rewritten` untouched when nothing
/// needed binning; false after reporting a failure.
[[nodiscard]] bool update_densecloud_mappings(const tooloptions::ToolOptions& options,
                                              const history::manipulation_history& history,
                                              client::VdConnection* connection,
                                              const VdDataDest& destination,
                                              std::optional<RewrittenRun>& rewritten);

/// Prepares `tool_name`'s files and returns their base name (also stored in `last_base_name`
/// as soon as it is known), or none after reporting a failure. `source_as_is` says that the
/// table is the history's client source file without steps (no data run then) and is cleared
/// when a step rewrote the run; `files_stale` is cleared once everything is written. A viewer
/// ("Text Editor", "Record Viewer") gets data files without a suffix and no options file.
[[nodiscard]] std::optional<std::string> save_mapping(
    std::string_view tool_name, std::span<const tooloptions::requirement> requirements,
    tooloptions::ToolOptions& options, const std::optional<std::string>& run_name,
    const history::manipulation_history& history, bool& source_as_is,
    client::VdConnection& connection, const std::optional<std::string>& suffix,
    std::optional<std::string>& last_base_name, bool& files_stale, const VdDataDest* destination,
    bool use_binary_files, bool include_nulls);

}  // namespace jobs
