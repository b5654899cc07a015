// Loading a session into the form: parse the file, replay it over the form's connection, and
// install the result (connection, source, history, destination). Nothing of the form changes
// until the replay has yielded the source that the session names.

// The form first: it brings X in before base/Result.h.
// clang-format off
#include "mainwin/TopLevelFormClass.h"
// clang-format on

#include <filesystem>

#include "base/Messages.h"
#include "mainwin/FormTexts.h"
#include "session/HistoryParse.h"

namespace mainwin {

// Reads in two steps, parsing and then replaying, and hands the result to LoadHistory. The hooks
// route the parser's questions and messages through the form's own functions, and the parser
// starts from the form's connection.
bool TopLevelFormClass::LoadHistoryFromFile(const std::string& path, bool atStartup) {
  session::HistoryParse parser;
  parser.question_hook = getResponseFromUser;
  parser.report_error_hook = reportError;
  parser.report_warning_hook = reportWarning;
  parser.report_status_hook = reportStatus;
  parser.setConnection(connection_.get());
  if (!parser.parseFile(path)) return false;

  // With restoring switched off, the auto-saved session supplies just these two settings and still
  // counts as a success. A session file with another name is loaded in full, even at start-up.
  if (atStartup && !restore_on_startup &&
      std::filesystem::path(path).filename() == std::string(kAutoSaveName)) {
    include_nulls = parser.include_nulls;
    use_binary_files = parser.use_binary_files;
    return true;
  }

  const int executed = parser.executeHistory(nullptr);
  std::unique_ptr<client::VdConnection> made = parser.takeConnection();
  // A session that names a source but yields none failed: the form keeps its session.
  if (executed == 0 || (parser.source_info && !parser.history.source)) {
    UpdateDataSourceDisplay();
    return false;
  }
  // Taken over after the failure check, so that a failed replay leaves the form's own settings in
  // force.
  include_nulls = parser.include_nulls;
  use_binary_files = parser.use_binary_files;
  std::vector<std::unique_ptr<tooloptions::ToolOptions>> records = parser.takeOptionRecords();
  return LoadHistory(std::move(made), parser.history,
                     parser.destination ? &*parser.destination : nullptr, std::move(records));
}

// Installs a replayed session in dependency order: connection, source, history, then destination.
// A null connection keeps the one the form has.
bool TopLevelFormClass::LoadHistory(
    std::unique_ptr<client::VdConnection> connection, const history::manipulation_history& parsed,
    const jobs::VdDataDest* destination,
    std::vector<std::unique_ptr<tooloptions::ToolOptions>> records) {
  if (connection) set_conn(std::move(connection));
  const bool source = parsed.source.has_value();
  change_table(source ? &*parsed.source : nullptr);
  // Assigned after change_table, because setting a new source empties the history.
  history_ = parsed;
  current_table = history_.current_table;
  // One past the last operation, so three operations give position 4 and the final table is shown.
  history_position = static_cast<int>(history_.ops.size()) + 1;
  // A session that names no source ends here with false, so the callers neither mark it saved nor
  // adopt its file name.
  if (!source) {
    UpdateHistoryDisplay();
    return false;
  }
  if (!history_.ops.empty()) source_as_is = false;
  update_manipulated_table(true);
  UpdateHistoryDisplay();
  if (destination) installDestination(*destination, std::move(records));
  saved = true;
  if (deck_) deck_->setFilesStale();
  UpdateDataSourceDisplay();
  update_title();
  save_session_to_log();  // now with the destination
  return true;
}

// Copies the option sets it recognises into the form's own members and points the destination at
// those copies. They then outlive the parsed session, and their table pointer follows
// current_table.
void TopLevelFormClass::installDestination(
    const jobs::VdDataDest& destination,
    std::vector<std::unique_ptr<tooloptions::ToolOptions>> records) {
  using jobs::dest_kind;
  // A shallow copy whose pointers are redirected below; the caller's destination stays unchanged.
  jobs::VdDataDest shown = destination;
  if (destination.kind == dest_kind::TOOL_DEST && destination.tool_options) {
    // The cast gives null for another kind of tool options, in which case the pointer in the copy
    // stays as it came.
    if (auto* classifier =
            dynamic_cast<const tooloptions::ClassifyOptions*>(destination.tool_options)) {
      classify_options = *classifier;
      shown.tool_options = &classify_options;
    } else if (auto* rules =
                   dynamic_cast<const tooloptions::AntecedoOptions*>(destination.tool_options)) {
      antecedo_options = *rules;
      antecedo_options.table = &current_table;
      shown.tool_options = &antecedo_options;
    }
  } else if (destination.kind == dest_kind::ASSOC_DEST) {
    if (auto* search = dynamic_cast<const tooloptions::AssocOptions*>(destination.tool_options)) {
      assoc_options = *search;
      assoc_options.table = &current_table;
      shown.tool_options = &assoc_options;
    }
    // Checked apart from the search options, since an association destination can carry either set
    // or both.
    if (destination.antecedo_options) {
      antecedo_options = *destination.antecedo_options;
      antecedo_options.table = &current_table;
      shown.antecedo_options = &antecedo_options;
    }
  }
  // Without a deck, the destination and the option records are kept together for later. With one,
  // the records are released after this call, so restore must not leave the deck relying on them.
  if (!deck_) {
    kept_destination_ = std::move(shown);
    kept_records_ = std::move(records);
    return;
  }
  if (deck_->restore(shown) > 0)
    reportWarning("Due to changes in the source table, not all tool mappings could be maintained.");
}

}  // namespace mainwin
