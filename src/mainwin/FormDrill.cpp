// Drill-through requests: a viewer sends back a selection as a request file (a session whose
// history ends with the selection), either to load it as the form's session or to show the
// rows it picks from the source data in the record viewer.
//
// Only a regular file of the user's own that parses as a request is processed and deleted; any
// other path is reported and left alone. Show-original-data runs into a directory of its own
// and starts the record viewer by argument list.

// X first: base/Result.h then keeps its Status clear of Xlib's macro.
// clang-format off
#include "mainwin/TopLevelFormClass.h"
// clang-format on

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/Files.h"
#include "base/Messages.h"
#include "jobs/Runs.h"
#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"
#include "session/HistoryParse.h"
#include "tooloptions/ToolTable.h"

namespace mainwin {

namespace {

constexpr const char* kServerBusy =
    "Error: Switchyard is communicating with the server, so a\ndrill-through request cannot be "
    "processed now.";
constexpr const char* kQuestionUp =
    "Error: Switchyard is waiting to process another drill-through\nrequest. You must finish that "
    "request before attempting another \ndrill-through.";
constexpr const char* kLoadQuestion =
    "Switchyard has received a drill-through request.\nDo you want to save the current "
    "history?\n\n(Warning: Processing drill-through will cancel any operation currently\nin "
    "progress and will replace the current history.)";
constexpr const char* kOtherDbmsQuestion =
    "Switchyard has received a drill-through request.  Processing this request\nwill erase the "
    "current history.\n\nDo you want to save the current history?  Or cancel the "
    "drill-through?\n\n";
constexpr const char* kLoadFailed = "History loading failed.\n";
constexpr const char* kRunFailed = "Background history execution failed.\n";
constexpr const char* kEarlyAsPossible =
    "Normally, the drill-through filter operation is placed at the beginning of the\n"
    "transformation history.  Because the current drill-through filter contains\ncolumns that "
    "were not in the original table, or the history contains \noperations that could not be "
    "drilled through, the filter will be placed \nas early in the history as possible.";
constexpr const char* kNotAtBeginning =
    "Unable to put the drill-through filter at the beginning of the history.\nThe data shown is "
    "not \"Original\", rather it comes from partway through\nthe history. To see where the filter "
    "was placed, try \"Send to Switchyard\"\nfollowed by \"Edit History\"";
constexpr const char* kOtherFilters =
    "Note that the original history contained other filters, thus the data to\nbe shown is the "
    "output of these filters, as well as the drill-through\nspecified filter.";

void hook(session::HistoryParse& parser) {
  parser.report_error_hook = reportError;
  parser.report_warning_hook = reportWarning;
  parser.report_status_hook = reportStatus;
  parser.question_hook = getResponseFromUser;
}

/// The tool whose run made the request's data, for pushing the selection past its steps.
std::optional<history::DrillThroughTool> toolOf(const session::HistoryParse& parser) {
  if (!parser.destination || !parser.destination->tool_options) return std::nullopt;
  const tooloptions::ToolOptions& record = *parser.destination->tool_options;
  history::DrillThroughTool tool{record.GetToolName(), record.mappings, {-1, -1}};
  if (const tooloptions::ToolInfo* info = tooloptions::findTool(tool.tool_name))
    tool.slider_slots = info->slider_slots;
  return tool;
}

bool same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a == b;
}

/// Brackets a run: the menus and panels stay insensitive until it ends.
class BusyForm {
 public:
  explicit BusyForm(TopLevelFormClass& form) : form_(form) { form_.disableWhileBusy(); }
  BusyForm(const BusyForm&) = delete;
  BusyForm& operator=(const BusyForm&) = delete;
  ~BusyForm() { form_.enableWhenNoLongerBusy(); }

 private:
  TopLevelFormClass& form_;
};

}  // namespace

bool TopLevelFormClass::ownRequestFile(const std::string& path) const {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    reportError("Error: the drill-through request \"" + path +
                "\" is not a regular file of yours, so it is ignored.");
    return false;
  }
  return true;
}

TopLevelFormClass::DrillRequest TopLevelFormClass::check_send_to_Switchyard(
    const std::string& path) {
  session::HistoryParse parser;
  hook(parser);
  if (!parser.parseFile(path)) return DrillRequest::refused;
  if (!parser.drill_selection) {
    reportError("Error: \"" + path + "\" is a session file, not a drill-through request.");
    return DrillRequest::refused;
  }
  return parser.data_only ? DrillRequest::showOriginal : DrillRequest::load;
}

bool TopLevelFormClass::drillThruCB(const std::string& path) {
  if (!ownRequestFile(path)) return false;
  bool go = true;
  if (serverWaitShown && serverWaitShown()) {
    reportError(kServerBusy);
    go = false;
  }
  if (drill_question_up_) {
    reportError(kQuestionUp);
    go = false;
  }
  // A file that is no request is not the viewer's to lose: it stays, also when the form is
  // too busy to take a request.
  const DrillRequest kind = check_send_to_Switchyard(path);
  if (kind == DrillRequest::refused) return false;
  if (go && kind == DrillRequest::load) {
    drill_question_up_ = true;
    const SaveAnswer answer =
        screen_ ? screen_->askBeforeDrillThrough(kLoadQuestion) : SaveAnswer::dontSave;
    drill_question_up_ = false;
    // The request goes on only once the session is safe: saved, or given up knowingly.
    go = answer == SaveAnswer::dontSave || (answer == SaveAnswer::save && save_dig());
  }
  if (go) {
    BusyScope busy("Switchyard received drill-through request, now processing it.");
    doDrillThru(path);
  }
  return std::remove(path.c_str()) == 0;
}

bool TopLevelFormClass::serveDrillFile(const std::string& path) {
  if (!ownRequestFile(path) || check_send_to_Switchyard(path) == DrillRequest::refused)
    return false;
  doDrillThru(path);
  return true;
}

void TopLevelFormClass::doDrillThru(const std::string& path) {
  session::HistoryParse parser;
  hook(parser);
  if (!parser.parseFile(path) || !parser.drill_selection) return;
  BusyForm bracket(*this);
  if (parser.data_only) return showOriginalData(parser);

  if (showWindows) showWindows();
  parser.setConnection(connection_.get());
  int executed = 0;
  {
    BusyScope busy("Loading drill-through history.");
    executed = parser.executeHistory(parser.destination ? &*parser.destination : nullptr);
  }
  std::unique_ptr<client::VdConnection> made = parser.takeConnection();
  if (executed == 0 || !parser.history.source) {
    reportError(kLoadFailed);
    return;
  }
  if (!parser.history.ops.empty()) {
    std::optional<history::DrillThroughTool> tool = toolOf(parser);
    const int pushed = parser.history.pushBackSelection(tool ? &*tool : nullptr);
    if (pushed < 0) {
      reportError(kLoadFailed);
      return;
    }
    if (pushed > 0) reportWarning(kEarlyAsPossible);
  }
  include_nulls = parser.include_nulls;
  use_binary_files = parser.use_binary_files;
  std::vector<std::unique_ptr<tooloptions::ToolOptions>> records = parser.takeOptionRecords();
  if (!LoadHistory(std::move(made), parser.history,
                   parser.destination ? &*parser.destination : nullptr))
    reportError(kLoadFailed);
}

void TopLevelFormClass::showOriginalData(session::HistoryParse& parser) {
  // The connection for the run: the form's when the request names its server and DBMS.
  client::VdConnection& form = *connection_;
  const client::VdDBMSinfo current = form.GetCurrentDBMS();
  const bool sameServer = parser.server_host && same(parser.server_host, form.host) &&
                          same(parser.server_login, form.login);
  const bool sameDbms = same(parser.dbms_name, current.name) &&
                        same(parser.dbms_vendor, current.vendor) &&
                        same(parser.dbms_login, form.dbmsLogin);
  std::unique_ptr<client::VdConnection> own;
  if (sameServer && sameDbms) {
    parser.setConnection(&form);
  } else if (!parser.server_host && form.host) {
    parser.setConnection(&form);
  } else if (!parser.server_host) {
    LoginRequest login;
    login.prompt = "Enter server login info for Show Original Data";
    login.label = "Server Name:";
    if (!getLoginAndPassword(login)) return;
    own = std::make_unique<client::VdConnection>();
    own->errorHook = reportError;
    own->warningHook = reportWarning;
    own->statusHook = reportStatus;
    own->questionHook = getResponseFromUser;
    if (own->ConnectToServer(login.server, login.login, login.password) == 0 || !own->netConn)
      return;
    own->receiptDirectory = form.receiptDirectory;
    parser.setConnection(own.get());
  } else if (sameServer) {
    drill_question_up_ = true;
    const SaveAnswer answer =
        screen_ ? screen_->askBeforeDrillThrough(kOtherDbmsQuestion) : SaveAnswer::dontSave;
    drill_question_up_ = false;
    if (answer == SaveAnswer::cancel || (answer == SaveAnswer::save && !save_dig())) return;
    change_table(nullptr);
    parser.setConnection(&form);
  }

  // The rows go to a directory of this user's own, which the record viewer reads from.
  auto directory = base::TempDir::create("veldrun-original-");
  if (!directory) {
    reportError(kRunFailed + directory.message());
    return;
  }
  const std::string data = directory->path() + "/original";
  jobs::VdDataDest destination(jobs::dest_kind::CLIENT_FILE_DEST, nullptr, data);

  int executed = 0;
  {
    BusyScope busy("Executing drill-through history in background.");
    executed = parser.executeHistory(parser.destination ? &*parser.destination : nullptr);
  }
  std::unique_ptr<client::VdConnection> made = parser.takeConnection();
  client::VdConnection* run = made ? made.get() : parser.connection;
  if (executed == 0 || !run || !parser.history.source) {
    reportError(kRunFailed);
    return;
  }
  std::optional<history::DrillThroughTool> tool = toolOf(parser);
  const int pushed = parser.history.pushBackSelection(tool ? &*tool : nullptr);
  if (pushed < 0) {
    reportError(kRunFailed);
    return;
  }
  bool notFirst = pushed > 0, otherFilters = false;
  auto& ops = parser.history.ops;
  if (ops.size() > 1) {
    // Only the steps up to the drill-through filter make the original rows.
    std::optional<std::size_t> last;
    for (std::size_t i = ops.size(); i-- > 0;)
      if (ops[i].kind() == history::op_kind::SELECT_OP) {
        last = i;
        break;
      }
    ops.erase(ops.begin() + static_cast<long>(last ? *last + 1 : 1), ops.end());
    for (std::size_t i = 0; last && i < *last; ++i)
      otherFilters = otherFilters || ops[i].kind() == history::op_kind::SELECT_OP;
    parser.history.current_table = ops.back().GetResultingTable();
  }
  if (notFirst && otherFilters)
    reportWarning(fmt::format("{}\n\n{}", kNotAtBeginning, kOtherFilters));
  else if (notFirst)
    reportWarning(kNotAtBeginning);
  else if (otherFilters)
    reportWarning(kOtherFilters);

  std::optional<std::string> status, output;
  const std::string previous = run->receiptDirectory;
  run->receiptDirectory = directory->path();
  const int ran = jobs::run_history(parser.history, destination, *run, status, output, "original",
                                    parser.use_binary_files, parser.include_nulls, nullptr);
  run->receiptDirectory = previous;
  if (made) made.reset();
  if (!ran) {
    reportError(kRunFailed);
    return;
  }
  directory->keep();
  original_ = data;
  std::optional<BusyScope> shown;
  if (status) shown.emplace(*status);
  // The viewer is told its part by the name it is started under.
  std::optional<std::string> viewer = recordViewer.find('/') == std::string::npos
                                          ? host::findCompanion(recordViewer)
                                          : std::optional(recordViewer);
  if (!viewer) {
    reportError("Error spawning rowscope: the program \"" + recordViewer +
                "\" was found neither beside veldrun nor on the search path (PATH).");
    return;
  }
  host::SpawnOptions start;
  start.argv = {"rowscope", data + ".schema"};
  start.program = *viewer;
  start.nullInput = true;
  if (base::Status s = host::startDetached(start); !s)
    reportError("Error spawning rowscope: " + s.message());
}

}  // namespace mainwin
