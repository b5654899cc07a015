// Drill-through requests: a viewer sends back a selection as a request file (a session whose
// history ends with the selection), either to load it as the form's session or to show the
// rows it picks from the source data in the record viewer.
//
// A request file is opened once: only a regular file of the user's own is read, and only what
// was read is processed and then deleted, also a request that fails to parse past the start of
// its drill-through part; any other path, and any text that does not parse as a request up to
// that part (a session, a note that merely names the keyword), is reported and left alone.
// Show-original-data leaves the form's session alone: it runs over the form's connection, or
// one of its own when the request names another server; a request for another DBMS on the
// form's server asks first, as it clears the form's data source. It runs into a directory of
// its own and starts the record viewer on it by argument list; the directory goes when the
// viewer has ended, or at the latest with the form. A run without rows shows nothing. A selection
// that stops at an aggregation picks groups: a first run learns them, and their rows are found by
// the values of the columns the aggregation groups by.

// X first: base/Result.h then keeps its Status clear of Xlib's macro.
// clang-format off
#include "mainwin/TopLevelFormClass.h"
// clang-format on

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/Files.h"
#include "base/Messages.h"
#include "base/UniqueFd.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/io/DvBinaryFile.h"
#include "history/PushBack.h"
#include "jobs/Runs.h"
#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"
#include "platform/host/ViewerPlace.h"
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
    "was placed, try \"Drill through\"\nfollowed by \"Edit History...\"";
constexpr const char* kNoRows =
    "The chosen rows are not in the data that the session makes now, so there is nothing to "
    "show.";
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

/// True when the data file of a run holds no row: an empty text, or binary data of none. Binary
/// data that cannot be read is left to its reader, which says why.
bool holdsNoRows(const std::string& data) {
  std::error_code error;
  if (std::filesystem::file_size(data, error) == 0 && !error) return true;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(data.c_str(), "rb"), std::fclose);
  std::uint32_t rows = 0;
  return file && dvBinaryRowCount(file.get(), rows) == DV_OK && rows == 0;
}

/// After an aggregation the selection compares values that the run computes anew: its real
/// equalities are widened so that the last digits of a sum do not lose the row.
void widenAfterAggregation(history::manipulation_history& h, int at) {
  auto& ops = h.ops;
  if (at < 0 || static_cast<std::size_t>(at) >= ops.size()) return;
  const auto selection = ops.begin() + at;
  if (std::any_of(ops.begin(), selection, [](const history::table_op& op) {
        return op.kind() == history::op_kind::AGGREGATE_OP;
      }))
    (void)history::widenRealEqualities(*selection);
}

/// For one run: the files the server sends arrive in `directory`, and then the connection takes
/// back its own receipt directory, the link that receives them included.
class ReceiveIn {
 public:
  ReceiveIn(client::VdConnection& connection, const std::string& directory)
      : connection_(connection), previous_(connection.receiptDirectory) {
    connection_.setFileReceiptDirectory(directory);
  }
  ReceiveIn(const ReceiveIn&) = delete;
  ReceiveIn& operator=(const ReceiveIn&) = delete;
  ~ReceiveIn() { connection_.setFileReceiptDirectory(previous_); }

 private:
  client::VdConnection& connection_;
  std::string previous_;
};

/// The table of a run's result described by `schema`; null after a reported error.
DvPtr<DvTable> readResult(const std::string& schema) {
  config::SchemaParser parser;
  if (!parser.parseFile(schema, [](std::string_view text) { reportError(text); }) ||
      !parser.inputSpec)
    return {};
  bool failed = false;
  DvErrorHandlerScope handler([&](const char* text) {
    if (!failed) reportError(text ? text : "");
    failed = true;
  });
  DvPtr<DvTable> table = parser.inputSpec->readTableCommon(nullptr, nullptr);
  return failed ? DvPtr<DvTable>{} : table;
}

/// The filter that keeps the rows of the groups that `groups` lists: for each of its rows, the
/// tests that the `keys` hold that row's values. None when a key is not in the table.
std::optional<std::string> groupFilter(DvTable& groups, const std::vector<std::string>& keys) {
  std::vector<DvColumn*> columns;
  for (const std::string& key : keys) {
    DvColumn* column = groups.findColumn(DvName(key));
    if (!column || !column->storage()) return std::nullopt;
    columns.push_back(column);
  }
  std::string filter;
  for (std::uint32_t row = 0; row < groups.nRows(); ++row) {
    std::string tests;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      DvDataType* type = columns[k]->type();
      const void* value = columns[k]->storage()->datap(row);
      const std::string name = dvQuoteColumnName(keys[k]);
      std::string test;
      if (type->isNull(value)) {
        test = "isNull(" + name + ")";
      } else {
        DvPtr<DvConstantExp> constant(new DvConstantExp(type, value));
        test = "(" + name + "==" + constant->getString() + ")";
      }
      tests += (tests.empty() ? "" : "&&") + test;
    }
    filter += (filter.empty() ? "" : "||") + (keys.size() > 1 ? "(" + tests + ")" : tests);
  }
  return keys.size() > 0 && groups.nRows() > 1 ? "(" + filter + ")" : filter;
}

/// The selection at `at` stands right after an aggregation: runs the history up to it to learn
/// the groups it picks, and puts in its place a filter on the columns the aggregation groups by,
/// in front of the aggregation and then as near the source as it goes. Where the selection now
/// stands, or none after a reported failure or a choice of no group.
std::optional<int> selectGroups(history::manipulation_history& history, int at,
                                client::VdConnection& run, const std::string& directory,
                                bool binaryFiles, bool includeNulls) {
  auto& ops = history.ops;
  const std::size_t aggregation = static_cast<std::size_t>(at - 1);
  history::manipulation_history groups = history;
  groups.ops.erase(groups.ops.begin() + at + 1, groups.ops.end());
  groups.current_table = groups.ops.back().GetResultingTable();
  const std::string path = directory + "/groups";
  jobs::VdDataDest destination(jobs::dest_kind::CLIENT_FILE_DEST, nullptr, path);
  std::optional<std::string> status, output;
  int ran = 0;
  {
    ReceiveIn into(run, directory);
    ran = jobs::run_history(groups, destination, run, status, output, "groups", binaryFiles,
                            includeNulls, nullptr);
  }
  struct Remove {
    std::string stem;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove(stem + ".schema", ignored);
      std::filesystem::remove(stem + ".data", ignored);
    }
  } remove{path};
  if (!ran) {
    reportError(kRunFailed);
    return std::nullopt;
  }
  if (holdsNoRows(path + ".data")) {
    reportError(kNoRows);
    return std::nullopt;
  }
  DvPtr<DvTable> table = readResult(path + ".schema");
  if (!table) {
    reportError(kRunFailed);
    return std::nullopt;
  }
  std::vector<std::string> keys;
  for (const history::AggregateEntry& e : ops[aggregation].get<history::AggregateParams>()->entries)
    if (e.aggregation == history::aggregation_ops::groupBy && !e.aggregate_name.empty())
      keys.push_back(e.aggregate_name);
  const std::optional<std::string> filter = groupFilter(*table, keys);
  if (!filter) {
    reportError(kRunFailed);
    return std::nullopt;
  }
  const client::VdTable start = ops[aggregation].start_table;
  ops.erase(ops.begin() + static_cast<long>(aggregation), ops.end());
  if (keys.empty()) {
    // One group of every row: the rows are those that reach the aggregation.
    history.current_table = ops.empty() ? start : ops.back().GetResultingTable();
    return static_cast<int>(ops.size());
  }
  StringList used;
  for (const std::string& k : keys) used.Append(k);
  history::table_op select = history::table_op::select(start, *filter, used);
  history.current_table = select.GetResultingTable();
  ops.push_back(std::move(select));
  const int moved = history.pushBackSelection(nullptr);
  if (moved < 0) reportError(kRunFailed);
  return moved < 0 ? std::nullopt : std::optional<int>(moved);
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

/// The largest request file read: a selection of every row of a large view stays well below.
constexpr off_t kRequestLimit = off_t{64} << 20;

/// A request file as it was read once: its text and which file it was, so that only that file
/// is deleted, whatever has taken its name since.
struct RequestFile {
  std::string text;
  dev_t device = 0;
  ino_t inode = 0;

  /// Deletes the file read, when `path` still names it; true when it is gone.
  bool remove(const std::string& path) const {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || st.st_dev != device || st.st_ino != inode) return false;
    return ::unlink(path.c_str()) == 0;
  }
};

/// Opens `path` once, without following a link or waiting on a FIFO or device, and reads it
/// when it is a regular file of this user's own; otherwise reports why and gives nothing.
std::optional<RequestFile> readRequest(const std::string& path) {
  auto refuse = [&path](const std::string& why) -> std::optional<RequestFile> {
    reportError("Error: the drill-through request \"" + path + "\" " + why + ", so it is ignored.");
    return std::nullopt;
  };
  base::UniqueFd fd(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    return refuse("is not a regular file of yours");
  if (st.st_size > kRequestLimit)
    return refuse(fmt::format("is larger than {} bytes", kRequestLimit));
  RequestFile file{{}, st.st_dev, st.st_ino};
  file.text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (true) {
    if (done == file.text.size()) {
      // The file may still grow; read on, up to the limit.
      if (file.text.size() >= static_cast<std::size_t>(kRequestLimit))
        return refuse(fmt::format("is larger than {} bytes", kRequestLimit));
      file.text.resize(std::max<std::size_t>(file.text.size() * 2, 4096));
    }
    const ssize_t n = ::read(fd.get(), file.text.data() + done, file.text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse("cannot be read: " + base::errnoText());
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  file.text.resize(done);
  return file;
}

}  // namespace

TopLevelFormClass::DrillRequest TopLevelFormClass::check_send_to_Switchyard(
    session::HistoryParse& parser, const std::string& text, const std::string& path) {
  hook(parser);
  if (!parser.parseRequest(text, path)) return DrillRequest::refused;
  if (!parser.drill_selection) {
    reportError("Error: \"" + path +
                "\" is a session file,\nnot a drill-through request, so it is left as it is.");
    return DrillRequest::refused;
  }
  return parser.data_only ? DrillRequest::showOriginal : DrillRequest::load;
}

bool TopLevelFormClass::drillThruCB(const std::string& path) {
  const std::optional<RequestFile> file = readRequest(path);
  if (!file) return false;
  bool go = true;
  if (serverWaitShown && serverWaitShown()) {
    reportError(kServerBusy);
    go = false;
  }
  if (drill_question_up_) {
    reportError(kQuestionUp);
    go = false;
  }
  session::HistoryParse parser;
  const DrillRequest kind = check_send_to_Switchyard(parser, file->text, path);
  // A session or any other text of the user's is not the viewer's to lose: it stays, also
  // when the form is too busy to take a request.
  if (kind == DrillRequest::refused) return parser.drill_part_reached && file->remove(path);
  if (go && kind == DrillRequest::load) {
    drill_question_up_ = true;
    const SaveAnswer answer =
        screen_ ? screen_->askBeforeDrillThrough(kLoadQuestion) : SaveAnswer::dontSave;
    drill_question_up_ = false;
    // The request goes on only once the session is safe: saved, or given up knowingly.
    go = answer == SaveAnswer::dontSave || (answer == SaveAnswer::save && save_dig());
    // What the open dialogs show belongs to the session that goes: none of them may commit.
    if (go && screen_) screen_->takeDownDialogs();
  }
  if (go) {
    BusyScope busy("Switchyard received drill-through request, now processing it.");
    doDrillThru(parser);
  }
  return file->remove(path);
}

bool TopLevelFormClass::serveDrillFile(const std::string& path) {
  const std::optional<RequestFile> file = readRequest(path);
  if (!file) return false;
  session::HistoryParse parser;
  if (check_send_to_Switchyard(parser, file->text, path) == DrillRequest::refused)
    return parser.drill_part_reached && file->remove(path);
  doDrillThru(parser);
  return file->remove(path);
}

void TopLevelFormClass::doDrillThru(session::HistoryParse& parser) {
  if (!parser.drill_selection) return;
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
    widenAfterAggregation(parser.history, pushed);
  }
  include_nulls = parser.include_nulls;
  use_binary_files = parser.use_binary_files;
  if (!LoadHistory(std::move(made), parser.history,
                   parser.destination ? &*parser.destination : nullptr,
                   parser.takeOptionRecords())) {
    reportError(kLoadFailed);
    return;
  }
  // The selection made a history that no file holds yet.
  saved = false;
  update_title();
}

void TopLevelFormClass::showOriginalData(session::HistoryParse& parser) {
  // The connection for the run: the form's when the request names its server and DBMS. A form
  // whose server went away starts it again first, as for its own runs, so that the request of
  // that server runs there.
  (void)vd::serverAtHand(*this);
  client::VdConnection& form = *connection_;
  const client::VdDBMSinfo current = form.GetCurrentDBMS();
  const bool sameServer = parser.server_host && same(parser.server_host, form.host) &&
                          same(parser.server_login, form.login);
  // A request over a data file names no DBMS: whichever the form is logged in to is no matter.
  const bool sameDbms = !parser.dbms_name || (same(parser.dbms_name, current.name) &&
                                              same(parser.dbms_vendor, current.vendor) &&
                                              same(parser.dbms_login, form.dbmsLogin));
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
    // The request's DBMS is another than the one the form is logged in to: the run logs the
    // form's connection in to it, so the form's data source goes, once the user has agreed.
    drill_question_up_ = true;
    const SaveAnswer answer =
        screen_ ? screen_->askBeforeDrillThrough(kOtherDbmsQuestion) : SaveAnswer::dontSave;
    drill_question_up_ = false;
    if (answer == SaveAnswer::cancel || (answer == SaveAnswer::save && !save_dig())) return;
    if (screen_) screen_->takeDownDialogs();
    change_table(nullptr);
    parser.setConnection(&form);
  }
  // Otherwise (another server or login) the run makes a connection of its own.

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
  int pushed = parser.history.pushBackSelection(tool ? &*tool : nullptr);
  if (pushed < 0) {
    reportError(kRunFailed);
    return;
  }
  widenAfterAggregation(parser.history, pushed);
  auto& ops = parser.history.ops;
  if (pushed > 0 &&
      ops[static_cast<std::size_t>(pushed - 1)].kind() == history::op_kind::AGGREGATE_OP) {
    // The chosen points are groups: their rows are found by the values they are grouped by.
    const std::optional<int> moved = selectGroups(parser.history, pushed, *run, directory->path(),
                                                  parser.use_binary_files, parser.include_nulls);
    if (!moved) return;
    pushed = *moved;
  }
  bool notFirst = pushed > 0, otherFilters = false;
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
  int ran = 0;
  {
    ReceiveIn into(*run, directory->path());
    // In the form the request asks for: the record viewer reads both.
    ran = jobs::run_history(parser.history, destination, *run, status, output, "original",
                            parser.use_binary_files, parser.include_nulls, nullptr);
  }
  if (made) made.reset();
  if (!ran) {
    reportError(kRunFailed);
    return;
  }
  if (holdsNoRows(data + ".data")) {
    reportError(kNoRows);
    return;
  }
  OriginalView& view = originals_.emplace_back(std::move(*directory));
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
  start.environment = host::viewerPlaceEnvironment();
  auto child = host::spawn(start);
  if (!child) {
    reportError("Error spawning rowscope: " + child.message());
    return;
  }
  view.viewer = std::move(*child);
  watchViewer(view);
}

void TopLevelFormClass::watchViewer(OriginalView& view) {
  if (!whenReadable) return;
  // Readable once the process has ended, whoever else waits for it.
  view.ended = base::UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, view.viewer.pid(), 0U)));
  if (!view.ended) return;
  const OriginalView* watched = &view;
  view.unwatch = whenReadable(view.ended.get(), [this, watched] {
    originals_.remove_if([watched](OriginalView& v) {
      if (&v != watched) return false;
      v.unwatch = nullptr;  // the watch has ended with this call
      (void)v.viewer.wait();
      return true;
    });
  });
}

}  // namespace mainwin
