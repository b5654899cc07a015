// Session files and the auto-saved session: start-up, Save, Save As, Open, Reopen and Quit.
//
// A session file is never written in place: the text is built first, written beside the file
// and renamed over it, so a failed save leaves the file and the form's saved state as they were.
// A load that fails leaves the form's session as it was (FormLoad.cpp). After a failed restore
// at start-up the auto-saved session stays on disk until the user changes something.

// The form first: it brings X in before base/Result.h.
// clang-format off
#include "mainwin/TopLevelFormClass.h"
// clang-format on

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Files.h"
#include "base/Messages.h"
#include "mainwin/FormTexts.h"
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

base::Result<std::string> TopLevelFormClass::sessionText(bool anywhere) {
  std::string text(kSessionVersionLine);
  jobs::VdDataDest destination = getDestInfo();
  std::optional<history::manipulation_history> anchored;
  if (anywhere && history_.data_source_client_file()) {
    anchored = history_;
    anchorClientSource(*anchored, receipt_directory);
  }
  base::Status written = session::write_session_to_file(text, include_nulls, use_binary_files,
                                                        anchored ? &*anchored : &history_,
                                                        connection_.get(), &destination, true);
  if (!written) return written.error();
  return text;
}

base::Status TopLevelFormClass::writeSession(const std::string& path, bool anywhere) {
  base::Result<std::string> text = sessionText(anywhere);
  if (!text) return text.error();
  // A session file is a regular file: a FIFO in its place would hold the window for good.
  return base::replaceFile(path, *text, base::Replace::regularOnly);
}

bool TopLevelFormClass::writeOrReport(const std::string& path) {
  base::Status written = writeSession(path);
  if (written) return true;
  reportError("Unable to open file: \"" + path + "\" for writing\n     " + written.message());
  return false;
}

bool TopLevelFormClass::isOwnFile(const std::string& path) const {
  std::error_code error;
  return own_file_ && std::filesystem::equivalent(path, *own_file_, error);
}

bool TopLevelFormClass::confirmReplace(const std::string& path) {
  return getResponseFromUser("The session file \"" + path +
                             "\" exists already.\nDo you want to replace it?");
}

void TopLevelFormClass::save_session_to_log() {
  if (!auto_save_ || auto_save_failed_ || !restore_on_startup) return;
  base::Status written = writeSession(*auto_save_, true);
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
  if (loadPreferences) loadPreferences();
  if (drillFile) {
    if (serveDrillRequest) {
      reportStatus("Switchyard started by drill-through request, now processing it.");
      // Serving deletes the file it read when that was a request: a session file or anything
      // else named here stays.
      (void)serveDrillRequest(*drillFile);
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
    if (!std::string_view(*argument).ends_with(kSessionSuffix)) {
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
  // Probed without waiting: a FIFO or a device in the file's place never holds the start.
  base::Result<base::UniqueFd> probe = base::openRegularFile(path);
  const bool notRegular = !probe && (probe.error().code == 0 || probe.error().code == EISDIR);
  if (notRegular && !name) {
    reportWarning("The auto-saved session\n\n\"" + path +
                  "\"\n\nis not a regular file: it was not restored, and this run keeps no\n"
                  "auto-saved session.");
    auto_save_ = autoSave;
    auto_save_failed_ = true;
    update_title();
    return;
  }
  if (probe) {
    probe->reset();
    if (name) (void)set_file_receipt_directory(directoryOf(path));
    restored = LoadHistoryFromFile(path, true);
    // A name only for a session that loaded, so Save never puts an empty session in its place.
    if (restored && name) {
      session_name = name;
      own_file_ = path;
    }
  } else if (name) {
    reportWarning("History file:\n\n\"" + *argument +
                  "\"\n\nspecified on command line, or using drag and drop, could not be opened." +
                  (notRegular ? "\nIt is not a regular file." : ""));
    update_title();
    return;
  }

  auto_save_ = autoSave;
  if (restored) {
    base::Status written = writeSession(autoSave, true);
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
  // A file that is not the session's own (the name came from the table, or the receipt
  // directory has moved since) was never read: replacing it needs the user's word.
  if (exists(path) && !isOwnFile(path) && !confirmReplace(path)) return save_dig_as();
  if (!writeOrReport(path)) return save_dig_as();
  saved = true;
  own_file_ = path;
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
    if (deck_) deck_->setFilesStale();
    // Written for another directory, a source named relative to this one must name it fully.
    if (directoryOf(path) != receipt_directory) anchorClientSource(receipt_directory);
    if (!writeOrReport(path)) continue;
    session_name = sessionNameOf(path);
    own_file_ = path;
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
  const std::string path = absolute(withSessionSuffix(*chosen));
  // The file that will be read, with the suffix added, is checked before anything is asked.
  if (!isRegular(*chosen) || !isRegular(path)) {
    reportError(kNotRegular);
    return false;
  }
  // Asked before the receipt directory moves, so that Save writes where the session belongs.
  if (!mayDropUnsaved()) return false;
  (void)set_file_receipt_directory(directoryOf(path));
  if (!LoadHistoryFromFile(path, false)) return false;
  saved = true;
  if (deck_) deck_->setFilesStale();
  session_name = sessionNameOf(path);
  own_file_ = path;
  update_title();
  return true;
}

bool TopLevelFormClass::reopen_dig() {
  if (sessionNameAbsent(session_name)) return false;
  // The session's own file when it has one: the working directory may have moved since to a
  // folder where the name is another session's. Its folder becomes the working directory again,
  // as when it was opened, so that the names it holds find the files beside it.
  const std::string path =
      own_file_ ? *own_file_
                : receipt_directory + "/" + *session_name + std::string(kSessionSuffix);
  if (!isRegular(path)) {
    reportError("The current .veldrun file could not be opened, or was not a regular file.");
    return false;
  }
  if (!mayDropUnsaved()) return false;
  if (own_file_ && directoryOf(path) != receipt_directory)
    (void)set_file_receipt_directory(directoryOf(path));
  if (!LoadHistoryFromFile(path, false)) return false;
  session_name = sessionNameOf(path);
  own_file_ = path;
  saved = true;
  if (deck_) deck_->setFilesStale();
  update_title();
  return true;
}

bool TopLevelFormClass::do_quit() { return mayDropUnsaved(); }

bool TopLevelFormClass::mayDropUnsaved() {
  if (saved) return true;
  SaveAnswer answer =
      screen_ ? screen_->askToSave("Save previous table manipulation?") : SaveAnswer::cancel;
  switch (answer) {
    case SaveAnswer::save:
      return save_dig();  // a failed or cancelled save keeps the session
    case SaveAnswer::dontSave:
      return true;
    case SaveAnswer::cancel:
      return false;
  }
  return false;
}

}  // namespace mainwin
