// run_history: the dispatch of one run to its destination.

#include <fmt/format.h>

#include <cstdio>
#include <set>

#include "base/Messages.h"
#include "base/ScopeGuard.h"
#include "jobs/AssocRun.h"
#include "jobs/ClassifierRun.h"
#include "jobs/Runs.h"
#include "jobs/ToolPrep.h"
#include "tooloptions/ClassifyOptions.h"

namespace jobs {

namespace {

using history::manipulation_history;

// Sends one run of a history to the place its destination names and turns the outcome into 1 or 0
// plus texts for the caller. run_history picks the branch by destination kind: viewers go straight
// to get_data, files through runDataFile, tools through runClassifier or runVisualiser, and
// associations to run_assoc. The receipt directory of the connection is shared state that decides
// where client results land, so runDataFile changes it for one job and puts it back.
// classifierRunName is used both by the run and by removeClassifierScratch, which must arrive at
// the same name to find the run's files.
int runDataFile(const manipulation_history& history, const VdDataDest& dest,
                client::VdConnection& connection, std::optional<std::string>& status_text,
                bool use_binary_files, bool include_nulls) {
  if (!dest.file_name || dest.file_name->empty()) {
    reportError("Empty output file name specified.");
    return 0;
  }
  const bool server = dest.kind == dest_kind::SERVER_FILE_DEST;
  // The server keeps its files in its own directory: a name with a directory in it is refused,
  // not cut to its last part.
  if (server && !plainRunName(*dest.file_name, "server file")) return 0;
  // A copy, not a reference, because the setter below replaces the member that it is read from.
  const std::string kept = connection.receiptDirectory;
  // A client file arrives in the directory its name gives, for this one job.
  base::ScopeGuard restore([&] {
    // The guard runs on every return below, so a failed or cancelled job leaves the directory as
    // it was too.
    if (connection.receiptDirectory != kept) connection.setFileReceiptDirectory(kept);
  });
  if (!server) {
    // For "/tmp/out/sales.data" the receipt directory becomes "/tmp/out" and compute_prefix later
    // yields "sales". For "/sales" the slash is at 0 and the part before it would be empty, so "/"
    // is given instead. A name without a slash stays in the current receipt directory.
    std::size_t slash = dest.file_name->rfind('/');
    if (slash != std::string::npos)
      connection.setFileReceiptDirectory(slash == 0 ? "/" : dest.file_name->substr(0, slash));
  }
  // No name is passed, so get_data derives it from dest.file_name through compute_prefix, which
  // drops the directory and a ".schema" or ".data" ending. The caller's own run name plays no part
  // for file destinations.
  std::optional<std::string> name = get_data(server, history, connection, std::nullopt,
                                             std::nullopt, &dest, use_binary_files, include_nulls);
  if (!name) return 0;
  status_text = fmt::format("{} {}.schema and {}.data",
                            server ? "Created server files:" : "Created files:", *name, *name);
  return 1;
}

// Settles the run's base name, stores it in the caller's option record and then starts the mining
// run. The record is changed before the run, so the new names stay in it even when the run fails.
int runClassifier(const manipulation_history& history, const VdDataDest& dest,
                  client::VdConnection& connection, std::optional<std::string>& status_text,
                  std::optional<std::string>& output_name, const std::optional<std::string>& name,
                  bool include_nulls, StatusArea* status_area) {
  // Yields null for a record of another type, and the run then fails without a message.
  auto* options = dynamic_cast<tooloptions::ClassifyOptions*>(dest.tool_options);
  if (!options) return 0;
  const std::string base = classifierRunName(history, *options, name ? *name : "untitled");

  // Modes 7 and 8 go on with the name already in the record; the derived base still names the run
  // and is still returned as output_name.
  const bool keepsName = options->mode == 7 || options->mode == 8;
  if (!keepsName) options->name = base;
  if (options->mode == 3) options->learn_curve_pointfield_name = base + "-lc.pointfield";

  if (!run_delvix(base, connection, history, dest, status_area, true, include_nulls)) return 0;
  output_name = base;
  // Only these mode and algorithm pairs set a status text; a successful run in another mode leaves
  // status_text as the caller passed it.
  if (options->mode <= 2 && options->algorithm != 1)
    status_text = fmt::format("Created classifier visualization: {}.{}", options->name,
                              options->algorithm == 0 ? "arborlook" : "oddsboard");
  else if (options->mode == 5 || options->mode == 6)
    status_text = "Created feature selection file: " + options->output_file;
  return 1;
}

/// A visualiser's data files and options file, named by its program name.
int runVisualiser(const manipulation_history& history, const VdDataDest& dest,
                  client::VdConnection& connection, std::optional<std::string>& status_text,
                  const std::optional<std::string>& name, bool use_binary_files,
                  bool include_nulls) {
  // Dereferenced without a test: run_history has already turned away a destination with no option
  // record.
  tooloptions::ToolOptions& record = *dest.tool_options;
  const std::string tool = record.GetToolName();
  // A record with no slots at all passes this check, while one that has slots needs at least one
  // filled. A history whose current table has no columns is refused in both cases.
  bool anyMapped = false;
  for (const auto& slot : record.mappings) anyMapped = anyMapped || slot.has_value();
  if (history.current_table.columns.empty() || (!record.mappings.empty() && !anyMapped)) {
    reportWarning("Warning: not enough mappings in history file to create tool file.\n");
    return 0;
  }
  bool sourceAsIs = false, filesStale = true;
  std::optional<std::string> lastBase;
  // With a base of "sales" and the tool "geoshade" the status text names sales.geoshade.schema,
  // sales.geoshade.data and sales.geoshade.
  std::optional<std::string> base =
      save_mapping(tool, {}, record, name, history, sourceAsIs, connection, tool, lastBase,
                   filesStale, &dest, use_binary_files, include_nulls);
  if (!base) return 0;
  // The data files carry the tool's suffix too: name the files as they lie.
  status_text =
      fmt::format("Created files: {0}.{1}.schema, {0}.{1}.data, and {0}.{1}", *base, tool);
  return 1;
}

}  // namespace

// Builds stem, dash and inducer, then adds a counter until the name plus ".class" is not among the
// classifiers the history already applies. With stem "untitled" and algorithm 0 the first try is
// "untitled-dt"; if "untitled-dt.class" is applied, the next is "untitled-dt2". The set is finite,
// so the loop ends.
std::string classifierRunName(const manipulation_history& history,
                              const tooloptions::ClassifyOptions& options,
                              const std::string& stem) {
  const char* inducer = options.algorithm == 0 ? "dt" : options.algorithm == 1 ? "odt" : "evi";
  std::set<std::string> applied;
  // Only operations that carry classifier parameters with an expression count; files on disk are
  // not looked at.
  for (const history::table_op& op : history.ops)
    if (const auto* p = op.get<history::ClassifierParams>(); p && p->expression)
      applied.insert(*p->expression);
  std::string base = fmt::format("{}-{}", stem, inducer);
  for (int counter = 2; applied.count(base + ".class"); ++counter)
    base = fmt::format("{}-{}{}", stem, inducer, counter);
  return base;
}

// Recomputes the run's base name instead of being told it, so history, algorithm and stem must be
// the ones the run used. Once the history applies the new classifier, the name moves on to the
// next counter and other files would be meant.
void removeClassifierScratch(const client::VdConnection& connection,
                             const manipulation_history& history,
                             const tooloptions::ClassifyOptions& options, const std::string& stem) {
  const std::string base =
      connection.receiptDirectory + "/" + classifierRunName(history, options, stem);
  // The result is dropped on purpose: a file that does not exist is no error here.
  for (const char* suffix : {".schema", ".data"}) (void)std::remove((base + suffix).c_str());
}

int run_history(const manipulation_history& history, const VdDataDest& dest,
                client::VdConnection& connection, std::optional<std::string>& status_text,
                std::optional<std::string>& output_name, const std::optional<std::string>& name,
                bool use_binary_files, bool include_nulls, StatusArea* status_area) {
  // Result and job paths are built as directory + "/" + name, so an empty directory would put them
  // in the file system root.
  if (connection.receiptDirectory.empty()) return 0;
  switch (dest.kind) {
    case dest_kind::TEXT_VIEWER_DEST:
    case dest_kind::RECORD_VIEWER_DEST: {
      // Without a name, get_data falls back on compute_prefix: the source file's name with "-out",
      // else the table name, else "untitled".
      std::optional<std::string> made = get_data(false, history, connection, std::nullopt, name,
                                                 &dest, use_binary_files, include_nulls);
      if (!made) return 0;
      status_text = fmt::format("Created files: {}.schema and {}.data", *made, *made);
      output_name = *made;
      return 1;
    }
    case dest_kind::CLIENT_FILE_DEST:
    case dest_kind::SERVER_FILE_DEST:
      return runDataFile(history, dest, connection, status_text, use_binary_files, include_nulls);
    case dest_kind::TOOL_DEST: {
      // Fails without a message; the tool branches below rely on the record being there.
      if (!dest.tool_options) return 0;
      const std::string tool = dest.tool_options->GetToolName();
      if (tool == "Delvix")
        return runClassifier(history, dest, connection, status_text, output_name, name,
                             include_nulls, status_area);
      if (tool == "geoshade" || tool == "pointfield" || tool == "densecloud" || tool == "arborlook")
        return runVisualiser(history, dest, connection, status_text, name, use_binary_files,
                             include_nulls);
      return 1;  // the rule visualiser, or a tool that reads nothing of the run
    }
    case dest_kind::ASSOC_DEST:
      return run_assoc(history, dest, connection) ? 1 : 0;
    // Not served by this function: it leaves the switch and returns 0 without a report.
    case dest_kind::STATS_DEST:
      break;
  }
  return 0;
}

}  // namespace jobs
