// The central form's data sources, server login, receipt directory and preferences.

// X first: base/Result.h then keeps its Status clear of Xlib's macro.
// clang-format off
#include <X11/Intrinsic.h>
// clang-format on

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/Files.h"
#include "base/Messages.h"
#include "history/ServerQueries.h"
#include "mainwin/FormTexts.h"
#include "mainwin/TopLevelFormClass.h"
#include "mainwin/sources/Preferences.h"
#include "mainwin/sources/SourceSurvival.h"

namespace mainwin {

// --- Opening data -----------------------------------------------------------------------------

void TopLevelFormClass::open_data_file() { openSource(vd::SourceDialog::dataFile); }
void TopLevelFormClass::open_db_table() { openSource(vd::SourceDialog::dbmsTable); }
void TopLevelFormClass::open_db_query() { openSource(vd::SourceDialog::sqlQuery); }

void TopLevelFormClass::openSource(vd::SourceDialog which) {
  if (!sources_) return;
  const ConnectionState before = connectionState(*connection_);
  // The dialogs treat OK with nothing previewed as Cancel: nothing comes back.
  std::optional<client::VdTableInfo> chosen = sources_->choose(which);
  // A new source empties the history: unsaved changes are offered for saving first, and a
  // Cancel keeps the session as a Cancel in the dialog would.
  if (chosen && mayDropUnsaved()) {
    change_table(&*chosen);
    if (which == vd::SourceDialog::dataFile && deck_) deck_->setFilesStale();
    return;
  }
  // Only a client file is sure to survive; the warning comes even when no source was set.
  if (history_.data_source_client_file()) return;
  if (sourceSurvives(before, connectionState(*connection_), which != vd::SourceDialog::dataFile))
    return;
  reportWarning(kSourceInvalidated);
  client::VdTableInfo none;
  change_table(&none);
}

// --- Server login -----------------------------------------------------------------------------

void TopLevelFormClass::connect_to_server() {
  const ConnectionState before = connectionState(*connection_);
  LoginRequest request;
  request.prompt = "Enter server name, login name and password:";
  request.label = "Server name:";
  request.message = "Enter server username and password:";
  if (before.connected) {
    request.server = before.host.value_or("");
    request.login = before.login.value_or("");
  } else {
    request.server = default_server_name.value_or("");
    request.login = default_server_login.value_or("");
  }
  if (!getLoginAndPassword(request)) return;
  // The same server and login again: the connection, its DBMS login and the source stay.
  if (before.connected && before.host == request.server && before.login == request.login) {
    UpdateDataSourceDisplay();
    return;
  }
  (void)connection_->ConnectToServer(request.server, request.login, request.password);
  if (history_.data_source_specified() && !history_.data_source_client_file()) {
    reportWarning(kSourceInvalidated);
    client::VdTableInfo none;
    change_table(&none);
  }
  UpdateDataSourceDisplay();
  if (deck_) deck_->changeServer();
}

// --- Receipt directory ------------------------------------------------------------------------

bool TopLevelFormClass::change_current_directory(const std::string& chosen) {
  struct stat st {};
  if (chosen.empty() || ::stat(chosen.c_str(), &st) != 0) {
    reportError("Unable to open selected directory.");
    return false;
  }
  if (S_ISDIR(st.st_mode)) return set_file_receipt_directory(chosen);
  return set_file_receipt_directory(directoryOf(chosen));
}

// --- Preferences ------------------------------------------------------------------------------

void TopLevelFormClass::loadPrefs() {
  Preferences prefs{restore_on_startup, default_server_name, default_server_login,
                    default_server_password};
  mainwin::loadPreferences(preferencesPath(), prefs);
  restore_on_startup = prefs.restore_on_startup;
  default_server_name = std::move(prefs.default_server_name);
  default_server_login = std::move(prefs.default_server_login);
  default_server_password = std::move(prefs.default_server_password);
}

void TopLevelFormClass::savePrefs() {
  (void)savePreferences(preferencesPath(), {restore_on_startup, default_server_name,
                                            default_server_login, default_server_password});
}

TopLevelFormClass::PreferenceChoice TopLevelFormClass::preferenceChoice() const {
  return {include_nulls, restore_on_startup, use_binary_files};
}

void TopLevelFormClass::set_preferences(const PreferenceChoice& choice) {
  if (choice.include_nulls != include_nulls || choice.use_binary_files != use_binary_files) {
    source_as_is = false;
    if (deck_ && deck_->read().tab == destinations::DeckTab::visualTool) deck_->setFilesStale();
    include_nulls = choice.include_nulls;
  }
  // Every aggregation takes the flag, and the steps after it are checked again.
  const history::ClassifierSchemaQuery query = history::classifierSchemaQuery(connection_.get());
  int dropped = 0;
  for (std::size_t i = 0; i < history_.ops.size(); ++i) {
    history::table_op op = history_.ops[i];
    auto* aggregate = op.get<history::AggregateParams>();
    if (!aggregate) continue;
    aggregate->include_nulls = include_nulls ? 1 : 0;
    dropped += history_.replace_op(std::move(op), i, query);
  }
  if (dropped > 0) {
    // The position may now lie past the end: keep it in range and show its table.
    const int end = static_cast<int>(history_.ops.size()) + 1;
    history_position = std::clamp(history_position, 1, end);
    current_table = history_position == end
                        ? history_.current_table
                        : history_.ops[static_cast<std::size_t>(history_position - 1)].start_table;
    reportWarning(history::droppedOperationsWarning(dropped));
    UpdateHistoryDisplay();
    update_manipulated_table(true);
  }
  restore_on_startup = choice.restore_on_startup;
  use_binary_files = choice.use_binary_files;
  save_session_to_log();
  savePrefs();
  saved = false;
  update_title();
}

}  // namespace mainwin
