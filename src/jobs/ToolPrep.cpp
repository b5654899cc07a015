/*
 * Turns a tool name and its option record into files the tool can open. Preparation checks the
 * mandatory mappings, lets the density or slider step replace history and record with rewritten
 * copies, then finds or produces the data, and lastly writes the options file. Later stages work
 * through references to either the caller's objects or the copies, so they need not know which
 * were chosen. A failing stage returns none at once, leaving the stale flag as it was.
 */
#include "jobs/ToolPrep.h"

#include <fmt/format.h>

#include <filesystem>
#include <sstream>

#include "base/Files.h"
#include "base/Messages.h"
#include "jobs/RunFiles.h"
#include "jobs/Runs.h"
#include "jobs/Sliders.h"
#include "tooloptions/ToolTable.h"

namespace jobs {

namespace {

namespace fs = std::filesystem;

struct ToolName {
  const char* name;
  VisualTool tool;
};

// The menu names and the program names of the tools that preparation treats specially.
constexpr ToolName kToolNames[] = {
    {"Densecloud Visualizer", VisualTool::densecloud}, {"densecloud", VisualTool::densecloud},
    {"Pointfield Visualizer", VisualTool::pointfield}, {"pointfield", VisualTool::pointfield},
    {"Geoshade Visualizer", VisualTool::geoshade},     {"geoshade", VisualTool::geoshade},
    {"Text Editor", VisualTool::textEditor},           {"Record Viewer", VisualTool::recordViewer},
};

// Any value besides the first two yields "geoshade", so pass only one of the three tools whose
// runs can be rewritten.
const char* programName(VisualTool tool) {
  switch (tool) {
    case VisualTool::densecloud:
      return "densecloud";
    case VisualTool::pointfield:
      return "pointfield";
    default:
      return "geoshade";
  }
}

// A mapping list shorter than the slot number counts as unmapped, which keeps the fixed slot
// numbers used below within bounds.
bool mapped(const tooloptions::ToolOptions& options, std::size_t slot) {
  return slot < options.mappings.size() && options.mappings[slot].has_value();
}

/// The data path of a source that the tool reads as it is: its schema path without ".schema".
std::optional<std::string> sourceDataPath(const history::manipulation_history& history) {
  // One added step is enough to make the source file differ from the current table, so only a
  // client file with an empty step list qualifies.
  if (!history.data_source_client_file() || !history.ops.empty()) return std::nullopt;
  const std::string* schema = history.get_source_file_schema_name();
  constexpr std::string_view kSuffix = ".schema";
  // The size test also rejects a name that is nothing but ".schema", which would leave an empty
  // data path.
  if (!schema || schema->size() <= kSuffix.size() || !schema->ends_with(kSuffix))
    return std::nullopt;
  return schema->substr(0, schema->size() - kSuffix.size());
}

/// `path` as the options file names it: its last component when it lies in `directory`.
std::string dataName(const std::string& path, const std::string& directory) {
  // Both paths are resolved first so that links and ".." do not hide a match. With directory "/r",
  // "/r/x/../sales" becomes "sales", while "/r/x/sales" keeps its full path because only the
  // immediate parent is compared. If either path fails to resolve, the name stays unchanged.
  std::error_code e1, e2;
  fs::path resolved = fs::weakly_canonical(path, e1);
  fs::path dir = fs::weakly_canonical(directory, e2);
  if (!e1 && !e2 && resolved.parent_path() == dir) return resolved.filename().string();
  return path;
}

}  // namespace

VisualTool visualTool(std::string_view name) {
  for (const ToolName& t : kToolNames)
    if (name == t.name) return t.tool;
  return VisualTool::other;
}

RewrittenRun rewriteRun(VisualTool tool, const tooloptions::ToolOptions& old,
                        history::manipulation_history history,
                        std::vector<std::optional<std::string>> mappings, client::VdTable table) {
  // The table goes on the heap so that its address, which the record stores below, survives moving
  // the returned run.
  RewrittenRun run{std::move(history), tooloptions::findTool(programName(tool))->make(),
                   std::make_unique<client::VdTable>(std::move(table))};
  run.options->SetOptions(old.GetOptions('\t'), '\t');
  run.options->data_name = old.data_name;
  run.options->mappings = std::move(mappings);
  run.options->table = run.table.get();
  return run;
}

std::optional<std::string> save_mapping(
    std::string_view tool_name, std::span<const tooloptions::requirement> requirements,
    tooloptions::ToolOptions& options, const std::optional<std::string>& run_name,
    const history::manipulation_history& history, bool& source_as_is,
    client::VdConnection& connection, const std::optional<std::string>& suffix,
    std::optional<std::string>& last_base_name, bool& files_stale, const VdDataDest* destination,
    bool use_binary_files, bool include_nulls) {
  // A requirement's index is also its mapping slot, so both lists must keep the same order.
  for (std::size_t m = 0; m < requirements.size(); ++m)
    if (requirements[m].required && !mapped(options, m)) {
      reportError(
          "Not all mandatory requirements have been specified (items that don't start with "
          "\"*\")");
      return std::nullopt;
    }

  const VisualTool tool = visualTool(tool_name);
  const VdDataDest dest = destination ? *destination : VdDataDest();
  std::optional<RewrittenRun> rewritten;
  if (tool == VisualTool::densecloud) {
    if (table_has_arrays(history.current_table)) {
      reportError(
          "You may not invoke the Densecloud Visualizer on a table containing array columns.");
      return std::nullopt;
    }
    if (!update_densecloud_mappings(options, history, &connection, dest, rewritten))
      return std::nullopt;
  } else if ((tool == VisualTool::pointfield && (mapped(options, 7) || mapped(options, 8))) ||
             (tool == VisualTool::geoshade && (mapped(options, 3) || mapped(options, 4)))) {
    // Reached only when a slider slot is mapped: 7 or 8 for point-field, 3 or 4 for geo-shade.
    rewritten = update_slider_mappings(&connection, history, options, dest, tool, include_nulls);
    if (!rewritten) return std::nullopt;
  }
  // The added steps produce columns that the source file lacks, so the data must be run; the
  // caller sees the cleared flag too.
  if (rewritten) source_as_is = false;
  const history::manipulation_history& run = rewritten ? rewritten->history : history;
  tooloptions::ToolOptions& record = rewritten ? *rewritten->options : options;

  const bool viewer = tool == VisualTool::textEditor || tool == VisualTool::recordViewer;
  // May still give none when the flag is set, in which case the data is run as usual.
  std::optional<std::string> dataPath = source_as_is ? sourceDataPath(run) : std::nullopt;
  std::string base;
  if (dataPath) {
    // With schema "/r/sales.schema" and suffix "x", the base is "sales" and the options file is
    // "sales.x" in the receipt directory.
    base = fs::path(*dataPath).filename().string();
    last_base_name = base;
    *dataPath = dataName(*dataPath, connection.receiptDirectory);
  } else {
    std::optional<std::string> name =
        get_data(false, run, connection, viewer ? std::nullopt : suffix, run_name, destination,
                 use_binary_files, include_nulls);
    if (!name) return std::nullopt;
    base = *name;
    last_base_name = base;
  }
  if (viewer) {
    files_stale = false;
    return base;
  }
  // The data files lie in the receipt directory beside the options file.
  if (!dataPath) dataPath = base + "." + suffix.value_or("");

  const std::string path =
      fmt::format("{}/{}.{}", connection.receiptDirectory, base, suffix.value_or(""));
  const client::VdTable table = run.current_table;
  const client::VdTable* previous = record.table;
  record.data_name = *dataPath;
  record.table = &table;
  std::ostringstream body;
  body << "Veldrun 2.0\n";
  // The text is built in memory, so a failure here leaves an existing options file untouched.
  const int written = record.WriteOptions(body);
  // The record must not keep pointing at this call's copy.
  record.table = rewritten ? rewritten->table.get() : previous;
  if (!written) return std::nullopt;
  if (base::Status s = base::replaceFile(path, body.str()); !s) {
    reportError(openFailure("While opening tool options file,", path, s.error()));
    return std::nullopt;
  }
  files_stale = false;
  return base;
}

}  // namespace jobs
