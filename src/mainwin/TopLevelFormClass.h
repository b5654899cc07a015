#pragma once
// TopLevelFormClass: the central form of veldrun, one per process. It holds the session: the
// server connection, the data source with the history of table operations and the table they
// produce, the position in the history, the session's name and saved state, the auto-saved
// session, the preferences, the option records of the association search, the rule visualiser
// and the classifier, and the receipt directory (which is also the process's directory).
//
// It holds no widgets. What it decides it shows through a FormScreen (the window's layout, or
// a fake in tests); it reaches the destination deck, the operation dialogs and the open-data
// dialogs through their ports, each of which may be missing (no deck: the destination is an
// unnamed client file; no dialogs: nothing to post). The forms below it reach it as a FormHost.
//
// Members by file:
//   TopLevelFormClass.cpp  construction, current table, history, displays, busy state,
//                          connection and receipt directory
//   FormDest.cpp           getDestInfo
//   FormSessions.cpp       start-up, session files, the auto-saved session, quit
//   FormLoad.cpp           loading a session into the form
//   FormSources.cpp        opening data, connecting, the directory, preferences
//   FormOperations.cpp     the table-operation callbacks
//   FormHistory.cpp        back, forward, editing the previous operation, the history editor
//   FormDrill.cpp          drill-through requests
//
// Single-threaded: everything runs on the event-loop thread.

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Result.h"
#include "base/UniqueFd.h"
#include "client/VdConnection.h"
#include "client/VdTableInfo.h"
#include "destinations/DeckPort.h"
#include "history/ManipulationHistory.h"
#include "jobs/VdDataDest.h"
#include "mainwin/FormScreen.h"
#include "mainwin/SourcePort.h"
#include "mainwin/Tools.h"
#include "platform/host/Process.h"
#include "platform/qwframe/WidgetHandle.h"
#include "tabledialogs/OperationPort.h"
#include "tooloptions/AntecedoOptions.h"
#include "tooloptions/AssocOptions.h"
#include "tooloptions/ClassifyOptions.h"
#include "widgets/FormHost.h"

namespace session {
class HistoryParse;
}

namespace mainwin {

class TopLevelFormClass : public vd::FormHost {
 public:
  TopLevelFormClass();
  ~TopLevelFormClass() override;

  /// The ports; any may be null. Not owned; set before `start` and kept for the form's life.
  void setScreen(FormScreen* screen) { screen_ = screen; }
  void setDeck(destinations::DestinationDeck* deck) { deck_ = deck; }
  void setOperationDialogs(tabledialogs::OperationDialogs* dialogs) { operations_ = dialogs; }
  void setSourceDialogs(SourceDialogs* dialogs) { sources_ = dialogs; }
  /// Lets go of every port and of the auto-saved session, which stays as it stands: taking
  /// the window down, whose deck reports changes as it goes, then changes no file.
  void detach();
  [[nodiscard]] destinations::DestinationDeck* deck() const { return deck_; }
  [[nodiscard]] tabledialogs::OperationDialogs* operationDialogs() const { return operations_; }
  [[nodiscard]] SourceDialogs* sourceDialogs() const { return sources_; }

  /// Brings the displays in step with the empty state: no operation, position 1 of 1, empty
  /// column list, no data source, panels insensitive, the start directory as receipt directory.
  void start();

  // FormHost.
  [[nodiscard]] const client::VdTable& currentTable() const override { return current_table; }
  [[nodiscard]] const history::manipulation_history& history() const override { return history_; }
  [[nodiscard]] int historyPosition() const override { return history_position; }
  [[nodiscard]] client::VdConnection& connection() override { return *connection_; }
  [[nodiscard]] bool includeNulls() const override { return include_nulls; }
  [[nodiscard]] bool useBinaryFiles() const override { return use_binary_files; }
  [[nodiscard]] bool sourceAsIs() const override { return source_as_is; }
  tooloptions::ClassifyOptions& classifyOptions() override { return classify_options; }
  tooloptions::AssocOptions& assocOptions() override { return assoc_options; }
  tooloptions::AntecedoOptions& antecedoOptions() override { return antecedo_options; }
  [[nodiscard]] jobs::VdDataDest getDestInfo() override;
  void disableWhileBusy() override;
  void enableWhenNoLongerBusy() override;
  void sessionChanged() override;
  [[nodiscard]] std::optional<client::VdTableInfo> chooseDataSource(
      vd::SourceDialog which) override;
  [[nodiscard]] Widget dialogParent() const override;

  // Current table, history and displays.
  /// Makes `info` the data source (none when `info` or its schema is missing), with no
  /// operation; the session takes the table's name.
  void change_table(const client::VdTableInfo* info);
  /// Refreshes the column list and the destination panels and rewrites the auto-saved session.
  void update_manipulated_table(bool rebuild);
  /// Applies a new operation at the position, erasing the operations from there on first. The
  /// caller then calls update_manipulated_table.
  void AddOpToHistory(const history::table_op& op);
  void ClearOpHistory();
  /// Removes the operations at and after the position; the session becomes unsaved.
  void ClearFutureHistory();
  void UpdateHistoryDisplay();
  void UpdateDataSourceDisplay();
  void update_title();
  /// 1-based positions of the selected column-list rows, as the list gives them.
  [[nodiscard]] std::vector<int> GetSelectedCols() const;
  void setSelectedTool(const std::string& displayName);
  [[nodiscard]] int busyCount() const { return busy_count_; }

  // Table operations (FormOperations.cpp): the common road of every operation button. Each
  // checks that the operation can be made, asks before later operations are erased (and
  // erases them then, before the dialog), posts the kind's dialog on the current table and
  // appends the accepted operation.
  void add_column_callback();
  void filter_callback();
  void remove_column_callback();
  void bin_column_callback();
  void aggregate_callback();
  void change_types_callback();
  void sample_callback();
  void run_classifier_callback();
  /// True when the user agrees that the operations behind the position may be erased.
  [[nodiscard]] bool CheckToInterruptHistory();
  /// Whether the remove-columns button may be used: a column-list row is selected.
  [[nodiscard]] bool canRemoveColumns() const;

  // Connection and receipt directory.
  /// Installs `connection` (its hooks set to the message layer) in place of the current one.
  void set_conn(std::unique_ptr<client::VdConnection> connection);
  /// Makes `path` (resolved to an absolute path) the receipt and process directory; false,
  /// after reporting, when the directory cannot be entered.
  bool set_file_receipt_directory(const std::string& path);
  [[nodiscard]] const std::string& get_file_receipt_directory() const { return receipt_directory; }

  // Sessions (FormSessions.cpp).
  /// Start-up: restores the session named on the command line (`argument`) or the auto-saved
  /// one, then keeps the auto-saved session from here on. `drillFile` is a drill-through
  /// request given with -drill.
  void init_session_file(const std::optional<std::string>& argument,
                         const std::optional<std::string>& drillFile);
  /// Rewrites the auto-saved session, when there is one this run.
  void save_session_to_log();
  /// Save, Save As, Open, Reopen; true when the session was written or loaded. Open and Reopen
  /// ask, as Quit does, before they replace a session with unsaved changes.
  bool save_dig();
  bool save_dig_as();
  bool open_dig();
  bool reopen_dig();
  /// Asks to save unsaved changes; true when the program may end.
  [[nodiscard]] bool do_quit();
  /// Parses, executes and installs a session file; false, with the form as it was, on failure.
  bool LoadHistoryFromFile(const std::string& path, bool atStartup);
  /// Installs a parsed and executed session; false when the history has no data source.
  /// `records` are the option records that `destination` points to, when the caller owns them.
  bool LoadHistory(std::unique_ptr<client::VdConnection> connection,
                   const history::manipulation_history& parsed, const jobs::VdDataDest* destination,
                   std::vector<std::unique_ptr<tooloptions::ToolOptions>> records = {});
  /// The session as its file holds it ("Veldrun 2.0" and the body); fails when the source can
  /// only be described over a connection that is closed. `anywhere`: a client file is named
  /// by its absolute path, so that the text restores from any directory (the auto-saved
  /// session, which the next start reads wherever it starts).
  [[nodiscard]] base::Result<std::string> sessionText(bool anywhere = false);
  /// Writes the session beside `path` and renames it into place; nothing changes on failure.
  [[nodiscard]] base::Status writeSession(const std::string& path, bool anywhere = false);
  /// The auto-saved session's path this run; none when start-up keeps none.
  [[nodiscard]] const std::optional<std::string>& autoSavePathInUse() const { return auto_save_; }

  // Moving through the history and editing it (FormHistory.cpp).
  /// One step back: the current table becomes the starting schema of the operation at the new
  /// position. Nothing moves at position 1. The history itself does not change.
  void back_history_callback();
  /// One step forward: the next operation's starting schema, or at the end the history's
  /// resulting table. Nothing moves at the end.
  void foreward_history_callback();
  /// Edits the operation just before the position through the operation dialogs; a replaced or
  /// removed operation re-bases the later ones (those that no longer fit are dropped, with a
  /// warning that counts them) and the position goes to the end. Cancel changes nothing.
  void edit_prev_op_callback();
  /// The history editor on a copy of the history. An applied change makes the copy the
  /// history, with the position at its end. Otherwise the source is checked: a change of
  /// server, login, DBMS or database made from inside the editor drops a source that is not a
  /// client file, with a warning.
  void edit_history_callback();

  // Drill-through requests (FormDrill.cpp).
  /// What a request file asks for.
  enum class DrillRequest { refused = -1, showOriginal = 0, load = 1 };
  /// Parses `text`, read from `path`, with `parser`; `refused` (after the parser's report) when
  /// it is not a drill-through request: a plain session file is not one.
  [[nodiscard]] DrillRequest check_send_to_Switchyard(session::HistoryParse& parser,
                                                      const std::string& text,
                                                      const std::string& path);
  /// The request server's callback. Reads `path` once, when it is the user's own regular file
  /// (no link, FIFO or device), and processes the request when no server wait and no other
  /// request's question is up and the user agrees; a load first takes every open dialog down.
  /// Deletes the file read when it is a request, also one that failed to parse. True when it
  /// was deleted.
  bool drillThruCB(const std::string& path);
  /// Processes a parsed request: loads its session with the selection pushed towards the
  /// source, or runs it into a private directory and opens the rows in the record viewer.
  void doDrillThru(session::HistoryParse& parser);
  /// A request given with -drill at start-up: processed as `drillThruCB` does, without the
  /// question; true when it was a request of the user's own, which is then deleted.
  bool serveDrillFile(const std::string& path);
  /// Set by the window: whether a server wait shows its cancellable dialog now, and how the
  /// program's windows are brought up (de-iconified, shown, raised) before a request loads.
  std::function<bool()> serverWaitShown;
  std::function<void()> showWindows;
  /// Set by the window: calls `ready` once when descriptor `fd` has something to read, and
  /// gives the call that stops watching. Without it, the directory of a show-original-data run
  /// stays until the form goes, not only until its viewer ends.
  std::function<std::function<void()>(int fd, std::function<void()> ready)> whenReadable;
  /// The record viewer that shows original data, by name on PATH or by path.
  std::string recordViewer = "rowscope";
  /// Where the last show-original-data run left its files (for the record viewer); none yet.
  [[nodiscard]] const std::optional<std::string>& originalDataPath() const { return original_; }

  // Data sources, the server login, the receipt directory and preferences (FormSources.cpp).
  /// Post the open-data dialog and make what OK yields the data source, once unsaved changes
  /// were saved or let go (a Cancel then counts as leaving the dialog). Leaving the dialog
  /// otherwise keeps the source unless a change of server, login, DBMS or database inside the
  /// dialog made it unreachable; then it is dropped with a warning. A client file always stays.
  void open_data_file();
  void open_db_table();
  void open_db_query();
  /// Asks for a server, login and password through the message layer and connects. Giving the
  /// connected server and login again keeps the connection and the source; another server or
  /// login drops a source that is not a client file, with a warning.
  void connect_to_server();
  /// The directory dialog's choice: a directory becomes the receipt directory, a file makes its
  /// directory the receipt directory, a missing path is reported. False when nothing changed.
  bool change_current_directory(const std::string& chosen);
  /// Reads the preferences file at start-up (creating it when missing) / writes it.
  void loadPrefs();
  void savePrefs();
  /// The three settings that the preferences dialog edits.
  struct PreferenceChoice {
    bool include_nulls = false;
    bool restore_on_startup = true;
    bool use_binary_files = true;
  };
  [[nodiscard]] PreferenceChoice preferenceChoice() const;
  /// OK in the preferences dialog: stores the settings, stamps include-nulls on every
  /// aggregation and re-applies the steps after it (a warning names the steps dropped; the
  /// position and the current table follow), rewrites the auto-saved session and the
  /// preferences file, and marks the session unsaved.
  void set_preferences(const PreferenceChoice& choice);

  // The Tools menu: each viewer started without data (Tools.h).
  void run_oddsboard() { (void)startViewer("oddsboard"); }
  void run_geoshade() { (void)startViewer("geoshade"); }
  void run_antecedo() { (void)startViewer("antecedo"); }
  void run_pointfield() { (void)startViewer("pointfield"); }
  void run_densecloud() { (void)startViewer("densecloud"); }
  void run_rowscope() { (void)startViewer("rowscope"); }
  void run_arborlook() { (void)startViewer("arborlook"); }

  // Hooks of start-up, set by the code that serves them: reading the preferences file (first
  // of all), and serving a drill-through request file given with -drill, which answers whether
  // the file was a request it served (start-up then deletes it; any other file stays).
  std::function<void()> loadPreferences;
  std::function<bool(const std::string& path)> serveDrillRequest;

  // The session's state; the forms of this program read and change it through the members
  // above. Invariant: 1 <= history_position <= operations + 1, and current_table is the table
  // the operations before the position produce.
  client::VdTable current_table;
  int history_position = 1;
  std::optional<std::string> session_name;
  tooloptions::AntecedoOptions antecedo_options;
  tooloptions::AssocOptions assoc_options;
  tooloptions::ClassifyOptions classify_options;
  bool source_as_is = false;
  bool saved = true;
  bool restore_on_startup = true;
  std::optional<std::string> default_server_name, default_server_login, default_server_password;
  bool include_nulls = false;
  bool use_binary_files = true;
  std::string receipt_directory;
  /// The window title follows the session from start-up on.
  bool title_enabled = false;

 private:
  void openSource(vd::SourceDialog which);
  [[nodiscard]] bool writeOrReport(const std::string& path);
  [[nodiscard]] bool isOwnFile(const std::string& path) const;
  [[nodiscard]] bool confirmReplace(const std::string& path);
  /// Offers to save unsaved changes: true when they were saved or the user lets them go.
  [[nodiscard]] bool mayDropUnsaved();
  void installDestination(const jobs::VdDataDest& destination,
                          std::vector<std::unique_ptr<tooloptions::ToolOptions>> records);
  void showSensitivity();
  void runOperation(tabledialogs::OperationKind kind);
  /// Makes a client-file source of `history` that is named relative to `directory` absolute,
  /// so that it names the same file from another directory.
  static void anchorClientSource(history::manipulation_history& history,
                                 const std::string& directory);
  void anchorClientSource(const std::string& directory) { anchorClientSource(history_, directory); }

  history::manipulation_history history_;
  std::unique_ptr<client::VdConnection> connection_;
  FormScreen* screen_ = nullptr;
  destinations::DestinationDeck* deck_ = nullptr;
  tabledialogs::OperationDialogs* operations_ = nullptr;
  SourceDialogs* sources_ = nullptr;
  int busy_count_ = 0;
  /// The session file last read or written under the session's name: Save may replace it.
  std::optional<std::string> own_file_;
  std::optional<std::string> auto_save_;
  bool auto_save_failed_ = false;
  bool drill_question_up_ = false;
  std::optional<std::string> original_;
  /// A show-original-data run: its directory, removed when the record viewer that reads it
  /// has ended, or with the form. A viewer still running then is left to the system.
  struct OriginalView {
    explicit OriginalView(base::TempDir d) : directory(std::move(d)) {}
    OriginalView(const OriginalView&) = delete;
    OriginalView& operator=(const OriginalView&) = delete;
    ~OriginalView() {
      if (unwatch) unwatch();
      // An ended viewer is reaped; a running one is not waited for.
      if (viewer.running() && !viewer.poll()) (void)viewer.release();
    }
    base::TempDir directory;
    host::Child viewer;
    base::UniqueFd ended;  // readable once the viewer has ended
    std::function<void()> unwatch;
  };
  std::list<OriginalView> originals_;
  /// Watches the viewer of `view` so that its directory goes when it ends.
  void watchViewer(OriginalView& view);
  void showOriginalData(session::HistoryParse& parser);
  /// Without a deck, the destination of the session last loaded, so that saving it keeps it;
  /// with the option records it points to that the form does not hold itself.
  std::optional<jobs::VdDataDest> kept_destination_;
  std::vector<std::unique_ptr<tooloptions::ToolOptions>> kept_records_;
};

}  // namespace mainwin
