/*
 * Keeps the session's current table, history position, title and displays in step as the source,
 * the operations or the connection change. A change goes first to the history, whose resulting
 * table is copied into current_table, and then out to the screen and deck, each skipped when its
 * port is null. Callers of AddOpToHistory must follow it with update_manipulated_table, which
 * refreshes columns and panels and rewrites the auto-saved session.
 */
#include "mainwin/TopLevelFormClass.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/Files.h"
#include "base/Messages.h"
#include "base/Version.h"
#include "mainwin/FormTexts.h"

namespace mainwin {

namespace {

// Hooks belong to one connection object, so each newly installed connection needs them set again.
void setHooks(client::VdConnection& connection, std::function<void()> session) {
  connection.sessionHook = std::move(session);
  connection.errorHook = reportError;
  connection.warningHook = reportWarning;
  connection.statusHook = reportStatus;
  connection.questionHook = getResponseFromUser;
}

}  // namespace

TopLevelFormClass::TopLevelFormClass() : connection_(std::make_unique<client::VdConnection>()) {
  antecedo_options.Init();
  assoc_options.Init();
  classify_options.Init();
  setHooks(*connection_, [this] { UpdateDataSourceDisplay(); });
}

TopLevelFormClass::~TopLevelFormClass() = default;

// Null ports are enough to silence the form, as the display methods here test their port before
// using it.
void TopLevelFormClass::detach() {
  screen_ = nullptr;
  deck_ = nullptr;
  operations_ = nullptr;
  sources_ = nullptr;
  auto_save_.reset();
}

// The directory comes first: it makes receipt_directory absolute, which the data-source label
// compares against. A failure there has already been reported.
void TopLevelFormClass::start() {
  (void)set_file_receipt_directory(".");
  ClearOpHistory();
  update_manipulated_table(true);
  if (deck_) deck_->changeServer();
  showSensitivity();
  UpdateDataSourceDisplay();
}

// --- FormHost ---------------------------------------------------------------------------------

void TopLevelFormClass::disableWhileBusy() {
  // Busy calls nest: only the steps from 0 to 1 and from 1 to 0 change the sensitivity, so two
  // disables need two enables.
  if (++busy_count_ == 1) showSensitivity();
}

void TopLevelFormClass::enableWhenNoLongerBusy() {
  // Going below zero would make the next disableWhileBusy reach 0 instead of 1 and leave the
  // panels usable during the work.
  if (busy_count_ == 0) return;  // a surplus call
  if (--busy_count_ == 0) showSensitivity();
}

void TopLevelFormClass::sessionChanged() {
  saved = false;
  update_title();
  save_session_to_log();
}

std::optional<client::VdTableInfo> TopLevelFormClass::chooseDataSource(vd::SourceDialog which) {
  if (!sources_) return std::nullopt;
  return sources_->choose(which);
}

Widget TopLevelFormClass::dialogParent() const {
  return screen_ ? screen_->dialogParent() : nullptr;
}

void TopLevelFormClass::showSensitivity() {
  if (!screen_) return;
  const bool idle = busy_count_ == 0;
  const bool source = history_.source && history_.source->schema;
  screen_->setSensitivity(idle && source, idle);
}

// --- Current table and history ----------------------------------------------------------------

void TopLevelFormClass::change_table(const client::VdTableInfo* info) {
  // A source without a schema is treated as no source at all.
  const client::VdTableInfo* usable = info && info->schema ? info : nullptr;
  (void)history_.set_data_source(usable, {}, false);
  if (usable) {
    current_table = *usable->schema;
  } else {
    current_table.name.reset();
    current_table.erase_columns();
  }
  showSensitivity();
  // Reads the name just copied from the schema, so current_table must be filled before this.
  session_name = current_table.name && !current_table.name->empty() ? current_table.name
                                                                    : std::optional<std::string>();
  // The new source starts a new session, so the file of the earlier one is no longer its own.
  own_file_.reset();
  saved = true;
  update_title();
  // ClearFutureHistory would not do here: it marks the session unsaved, undoing the line above.
  ClearOpHistory();
  update_manipulated_table(true);
  UpdateDataSourceDisplay();
  source_as_is = usable && usable->table_type == client::TableType::clientFile;
}

// The flag governs the title alone; columns, deck and auto-saved session are refreshed either way.
void TopLevelFormClass::update_manipulated_table(bool rebuild) {
  if (rebuild) update_title();
  if (screen_) screen_->set_current_columns(columnListTexts(current_table));
  if (deck_) (void)deck_->update_parent_table();
  save_session_to_log();
}

void TopLevelFormClass::AddOpToHistory(const history::table_op& op) {
  // True when operations stand at or after the position. With 3 operations and position 2,
  // operations 2 and 3 go, the new one becomes the second, and the position moves to 3, again one
  // past the end.
  if (static_cast<int>(history_.ops.size()) >= history_position) ClearFutureHistory();
  history_.add_op_to_history(op);
  ++history_position;
  current_table = history_.current_table;
  source_as_is = false;
  saved = false;
  update_title();
  UpdateHistoryDisplay();
}

void TopLevelFormClass::ClearOpHistory() {
  if (!history_.ops.empty()) history_.erase_history_after(1);
  current_table = history_.current_table;
  history_position = 1;
  UpdateHistoryDisplay();
}

// The position stays put and thereby becomes the end of the history.
void TopLevelFormClass::ClearFutureHistory() {
  source_as_is = false;
  saved = false;
  history_.erase_history_after(static_cast<std::size_t>(history_position));
  current_table = history_.current_table;
  update_title();
  UpdateHistoryDisplay();
  save_session_to_log();
}

void TopLevelFormClass::UpdateHistoryDisplay() {
  if (screen_) screen_->showHistoryRow(historyRow(history_, history_position));
}

void TopLevelFormClass::UpdateDataSourceDisplay() {
  if (!screen_) return;
  screen_->showDataSource(serverLabel(connection_.get()),
                          sourceLabel(history_, connection_.get(), receipt_directory));
}

void TopLevelFormClass::update_title() {
  if (title_enabled && screen_)
    screen_->showTitle(titleText(getVersionString(), session_name, saved));
}

std::vector<int> TopLevelFormClass::GetSelectedCols() const {
  std::vector<int> positions = screen_ ? screen_->selectedColumns() : std::vector<int>();
  // The screen counts rows from 0: rows 0 and 2 become 1 and 3.
  for (int& p : positions) ++p;
  return positions;
}

void TopLevelFormClass::setSelectedTool(const std::string& displayName) {
  if (deck_) deck_->setSelectedTool(displayName);
}

// --- Connection and receipt directory ---------------------------------------------------------

void TopLevelFormClass::set_conn(std::unique_ptr<client::VdConnection> connection) {
  // Ignoring null keeps connection_ non-null, which connection() and the directory code rely on
  // when they dereference it.
  if (!connection) return;
  connection_ = std::move(connection);
  setHooks(*connection_, [this] { UpdateDataSourceDisplay(); });
  if (deck_) deck_->changeServer();
  if (!receipt_directory.empty()) connection_->setFileReceiptDirectory(receipt_directory);
}

void TopLevelFormClass::anchorClientSource(history::manipulation_history& history,
                                           const std::string& directory) {
  if (directory.empty() || !history.data_source_client_file()) return;
  for (std::optional<std::string>* name :
       {&history.source->source_text, &history.source->data_file_name}) {
    // Names that are empty or already absolute stay; "data.csv" with directory "/home/u" becomes
    // "/home/u/data.csv".
    if (*name && !(*name)->empty() && (*name)->front() != '/') **name = directory + "/" + **name;
  }
}

bool TopLevelFormClass::set_file_receipt_directory(const std::string& path) {
  char resolved[PATH_MAX];
  std::string absolute = ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
  const std::string previous = receipt_directory;
  // Entering the directory comes before any member changes, so a failure leaves the form as it
  // was. A path that could not be resolved is tried as given.
  if (::chdir(absolute.c_str()) != 0) {
    reportError("Error changing directory to \"" + absolute + "\",\n\n" + base::errnoText());
    return false;
  }
  // Relative names were meant from the previous directory, so that one is prefixed, not the new
  // one. On the first call it is empty and nothing is anchored.
  if (previous != absolute) anchorClientSource(previous);
  receipt_directory = absolute;
  connection_->setFileReceiptDirectory(absolute);
  if (screen_) screen_->showReceiptDirectory(absolute);
  return true;
}

}  // namespace mainwin
