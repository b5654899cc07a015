// Session files and the auto-saved session: start-up, Save, Save As, Open, Reopen, Quit, and
// installing a parsed session into the form.
//
// A session file is never written in place: the text is built first, written beside the file
// and renamed over it, so a failed save leaves the file and the form's saved state as they were.
// A load that fails (a parse error, a server that is down, a cancelled login, a source that is
// gone) leaves the form's session as it was. After a failed restore at start-up the auto-saved
// session stays on disk until the user changes something.

// The form first: it brings X in before base/Result.h.
// clang-format off
#include "mainwin/TopLevelFormClass.h"
// clang-format on

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Files.h"
#include "base/Messages.h"
#include "mainwin/FormTexts.h"
#include "session/HistoryParse.h"
#include "session/SessionWriter.h"

namespace mainwin {

namespace {

constexpr const char* kNotRegular =
    "The file specified could not be opened, or was not a regular file.\nPlease select a "
    "different file.";

bool isRegular(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string absolute(const std::string& path) {
  std::error_code error;
  std::filesystem::path p = std::filesystem::absolute(path, error);
  return error ? path : p.lexically_normal().string();
}

}  // namespace

// --- Writing ----------------------------------------------------------------------------------

base::Result<std::string> TopLevelFormClass::sessionText() {
  std::string text(kSessionVersionLine);
  jobs::VdDataDest destination = getDestInfo();
  base::Status written = session::write_session_to_file(
      text, include_nulls, use_binary_files, &history_, connection_.get(), &destination, true);
  if (!written) return written.error();
  return text;
}

base::Status TopLevelFormClass::writeSession(const std::string& path) {
  base::Result<std::string> text = sessionText();
  if (!text) return text.error();
  return base::replaceFile(path, *text);
}

bool TopLevelFormClass::writeOrReport(const std::string& path) {
  base::Status written = writeSession(path);
  if (written) return true;
  reportError("Unable to open file: \"" + path + "\" for writing\n     " + written.message());
  return false;
}

bool TopLevelFormClass::confirmReplace(const std::string& path) {
  return getResponseFromUser("The session file \"" + path +
                             "\" exists already.\nDo you want to replace it?");
}

void TopLevelFormClass::save_session_to_log() {
  if (!auto_save_ || auto_save_failed_ || !restore_on_startup) return;
  base::Status written = writeSession(*auto_save_);
  if (written) return;
  // Reported once; the run goes on without an auto-saved session.
  auto_save_failed_ = true;
  reportError("Unable to open standard session file,\nError opening output file \"" + *auto_save_ +
              "\"\n     " + written.message());
}

// --- Start-up ---------------------------------------------------------------------------------

void TopLevelFormClass::init_session_file(const std::optional<std::string>& argument,
                                          const std::optional<std::string>& drillFile) {
  title_enabled = true;
  if (drillFile) {
    if (serveDrillRequest) {
      reportStatus("Switchyard started by drill-through request, now processing it.");
      serveDrillRequest(*drillFile);
      std::remove(drillFile->c_str());
      update_title();
      return;  // no session is restored or auto-saved during this run
    }
    reportWarning("Drill-through request \"" + *drillFile +
                  "\" ignored: this program does not serve drill-through requests.");
  }

  const std::string autoSave = autoSavePath(std::getenv("HOME"));
  std::string path = autoSave;
  std::optional<std::string> name;
  if (argument) {
    if (!std::string_view(*argument).ends_with(kSessionSuffix) ||
        argument->size() <= kSessionSuffix.size()) {
      reportWarning("File name:\n\n\"" + *argument +
                    "\"\n\nspecified on command line, or using drag and drop,\nmust be suffixed "
                    "with \".veldrun\".  Specified file will be ignored.");
      update_title();
      return;
    }
    char resolved[PATH_MAX];
    if (::realpath(argument->c_str(), resolved) == nullptr) {
      reportError("File name:\n\n\"" + *argument +
                  "\"\n\nspecified on command line, or using drag and drop, could not be "
                  "opened,\nor had an invalid path.  Specified file will be ignored.");
      update_title();
      return;
    }
    path = resolved;
    name = sessionNameOf(path);
  }

  bool restored = true;
  if (std::FILE* probe = std::fopen(path.c_str(), "r")) {
    std::fclose(probe);
    if (name) (void)set_file_receipt_directory(directoryOf(path));
    restored = LoadHistoryFromFile(path, true);
    // A name only for a session that loaded, so Save never puts an empty session in its place.
    if (restored && name) {
      session_name = name;
      name_from_file_ = true;
    }
  } else if (name) {
    reportWarning("History file:\n\n\"" + *argument +
                  "\"\n\nspecified on command line, or using drag and drop, could not be opened.");
    update_title();
    return;
  }

  auto_save_ = autoSave;
  if (restored) {
    base::Status written = writeSession(autoSave);
    if (!written) {
      auto_save_failed_ = true;
      reportError("Unable to open standard session file,\nError opening output file \"" + autoSave +
                  "\"\n     " + written.message());
    }
  }
  update_title();
}

// --- Menu actions -----------------------------------------------------------------------------

bool TopLevelFormClass::save_dig() {
  if (sessionNameAbsent(session_name)) return save_dig_as();
  const std::string path = receipt_directory + "/" + *session_name + std::string(kSessionSuffix);
  // A name taken from the table never read this file: replacing it needs the user's word.
  if (!name_from_file_ && exists(path) && !confirmReplace(path)) return save_dig_as();
  if (!writeOrReport(path)) return save_dig_as();
  saved = true;
  name_from_file_ = true;
  update_title();
  return true;
}

bool TopLevelFormClass::save_dig_as() {
  while (screen_) {
    std::string message = session_name ? *session_name : current_table.name.value_or("");
    std::optional<std::string> chosen =
        screen_->chooseSessionFile("Save Session As", message, receipt_directory);
    if (!chosen) return false;
    if (exists(*chosen) && !isRegular(*chosen)) {
      reportError(kNotRegular);
      return false;
    }
    std::string path = absolute(withSessionSuffix(*chosen));
    if (exists(path) && !isRegular(path)) {
      reportError(kNotRegular);
      return false;
    }
    if (exists(path) && !confirmReplace(path)) continue;
    if (deck_) deck_->setFilesStale();
    // Written for another directory, a source named relative to this one must name it fully.
    if (directoryOf(path) != receipt_directory) anchorClientSource(receipt_directory);
    if (!writeOrReport(path)) continue;
    session_name = sessionNameOf(path);
    name_from_file_ = true;
    saved = true;
    update_title();
    if (deck_) deck_->setFilesStale();
    (void)set_file_receipt_directory(directoryOf(path));
    UpdateDataSourceDisplay();
    return true;
  }
  return false;
}

bool TopLevelFormClass::open_dig() {
  if (!screen_) return false;
  std::optional<std::string> chosen =
      screen_->chooseSessionFile("Open Session", "", receipt_directory);
  if (!chosen) return false;
  if (!isRegular(*chosen)) {
    reportError(kNotRegular);
    return false;
  }
  const std::string path = absolute(withSessionSuffix(*chosen));
  (void)set_file_receipt_directory(directoryOf(path));
  if (!LoadHistoryFromFile(path, false)) return false;
  saved = true;
  if (deck_) deck_->setFilesStale();
  session_name = sessionNameOf(path);
  name_from_file_ = true;
  update_title();
  return true;
}

bool TopLevelFormClass::reopen_dig() {
  if (sessionNameAbsent(session_name)) return false;
  const std::string path = receipt_directory + "/" + *session_name + std::string(kSessionSuffix);
  if (!isRegular(path)) {
    reportError("The current .veldrun file could not be opened, or was not a regular file.");
    return false;
  }
  if (!LoadHistoryFromFile(path, false)) return false;
  session_name = sessionNameOf(path);
  name_from_file_ = true;
  saved = true;
  if (deck_) deck_->setFilesStale();
  update_title();
  return true;
}

bool TopLevelFormClass::do_quit() {
  if (saved) return true;
  SaveAnswer answer =
      screen_ ? screen_->askToSave("Save previous table manipulation?") : SaveAnswer::cancel;
  switch (answer) {
    case SaveAnswer::save:
      return save_dig();  // a failed or cancelled save keeps the program
    case SaveAnswer::dontSave:
      return true;
    case SaveAnswer::cancel:
      return false;
  }
  return false;
}

// --- Loading ----------------------------------------------------------------------------------

bool TopLevelFormClass::LoadHistoryFromFile(const std::string& path, bool atStartup) {
  session::HistoryParse parser;
  parser.question_hook = getResponseFromUser;
  parser.report_error_hook = reportError;
  parser.report_warning_hook = reportWarning;
  parser.report_status_hook = reportStatus;
  parser.setConnection(connection_.get());
  if (!parser.parseFile(path)) return false;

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
  include_nulls = parser.include_nulls;
  use_binary_files = parser.use_binary_files;
  std::vector<std::unique_ptr<tooloptions::ToolOptions>> records = parser.takeOptionRecords();
  return LoadHistory(std::move(made), parser.history,
                     parser.destination ? &*parser.destination : nullptr);
}

bool TopLevelFormClass::LoadHistory(std::unique_ptr<client::VdConnection> connection,
                                    const history::manipulation_history& parsed,
                                    const jobs::VdDataDest* destination) {
  if (connection) set_conn(std::move(connection));
  const bool source = parsed.source.has_value();
  change_table(source ? &*parsed.source : nullptr);
  history_ = parsed;
  current_table = history_.current_table;
  history_position = static_cast<int>(history_.ops.size()) + 1;
  if (!source) {
    UpdateHistoryDisplay();
    return false;
  }
  if (!history_.ops.empty()) source_as_is = false;
  update_manipulated_table(true);
  UpdateHistoryDisplay();
  if (destination) installDestination(*destination);
  saved = true;
  if (deck_) deck_->setFilesStale();
  UpdateDataSourceDisplay();
  update_title();
  save_session_to_log();  // now with the destination
  return true;
}

void TopLevelFormClass::installDestination(const jobs::VdDataDest& destination) {
  using jobs::dest_kind;
  jobs::VdDataDest shown = destination;
  if (destination.kind == dest_kind::TOOL_DEST && destination.tool_options) {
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
    if (destination.antecedo_options) {
      antecedo_options = *destination.antecedo_options;
      antecedo_options.table = &current_table;
      shown.antecedo_options = &antecedo_options;
    }
  }
  if (!deck_) return;
  if (deck_->restore(shown) > 0)
    reportWarning("Due to changes in the source table, not all tool mappings could be maintained.");
}

}  // namespace mainwin
