// VdConnection: starting the session, the server lock, DBMS login and the list queries.

#include "client/VdConnection.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/ScopeGuard.h"
#include "fmt/format.h"

namespace client {

namespace {
// Runs a client's session with a server over one NetConn: opening it, taking the server's lock,
// logging in to a DBMS and fetching lists. Requests go out through sendOrLose and answers come
// back through the getReturnMessage functions, and both pass the transport status to
// checkConnectionStatus, which ends the session on a failure. `stateBits` records how far the
// session has come, and the lists and login fields describe it. ConnectToServer must succeed
// before the list queries return anything, and a lost session is remembered so that restartLost
// can rebuild it.
std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }
}  // namespace

VdConnection::VdConnection() {
  if (const char* u = std::getenv("USER")) user = u;
}

// Delegates first, so that `user` is already filled when ConnectToServer hands it to the NetConn.
// The result is dropped here; the caller has to ask the object whether it is connected.
VdConnection::VdConnection(const std::string& h, const std::string& l, const std::string& p)
    : VdConnection() {
  ConnectToServer(h, l, p);
}

// The hook gets the text exactly as given; only the console form adds a line end, and only when
// the text lacks one.
void VdConnection::postError(std::string_view text) const {
  if (errorHook)
    errorHook(text);
  else
    std::cerr << text << (text.ends_with('\n') ? "" : "\n") << std::flush;
}

void VdConnection::postWarning(std::string_view text) const {
  if (warningHook)
    warningHook(text);
  else
    std::cerr << text << (text.ends_with('\n') ? "" : "\n") << std::flush;
}

// Returns 1 when the activity must be given up and 0 when the caller may go on waiting for its
// answer. Only severity 1 is fatal: any other value but 0 is labelled an unknown error, yet is
// posted as a warning and returns 0.
int VdConnection::handleServerError(const Message& message, std::string_view activity) const {
  ServerError error = readServerError(message);
  const char* label = error.severity == 1   ? "Fatal error"
                      : error.severity == 0 ? "Warning"
                                            : "Unknown error";
  std::string text = fmt::format("{} from server while {}:\n\n{}", label, activity, error.text);
  if (error.severity == 1) {
    postError(text);
    return 1;
  }
  postWarning(text);
  return 0;
}

// Returns 1 only for kMsgOk. A cancelled transfer returns 0 without a message and with the session
// fields untouched; any other status posts the reason and clears the session. The reason prefers a
// local file failure over the status itself.
int VdConnection::checkConnectionStatus(std::int32_t status) {
  if (status == kMsgOk) return 1;
  // A transfer that the user stopped: the wait that stopped it restarts the server.
  if (status == kMsgCancelled) return 0;
  // What failed follows the old text: a result that could not be stored here, or the state of
  // the connection.
  std::string why = netConn && !netConn->fileFailure().empty() ? netConn->fileFailure()
                    : status == kMsgReadError                  ? "The server ended the connection."
                    : status == kMsgWriteError ? "The server no longer takes what is sent to it."
                                               : statusText(status);
  postError("Connection to server lost.  Please reconnect.\n" + why);
  loseSession();
  return 0;
}

// Must run while the session fields are still filled. The DBMS part is kept only if a login was
// completed, and its database only if currentDatabase is a valid index: with three names, 2 stores
// the last one and -1 stores none.
void VdConnection::rememberLost() {
  if (host && login) lostServer_.emplace(*host, *login);
  lostDbms_.reset();
  if ((stateBits & kLoggedInToDbms) && dbmsLogin) {
    LostDbms was{{dbmsName, dbmsVendor}, *dbmsLogin, dbmsPassword.value_or(""), std::nullopt};
    if (currentDatabase >= 0 && static_cast<std::size_t>(currentDatabase) < databaseList.size())
      was.database = databaseList[static_cast<std::size_t>(currentDatabase)];
    lostDbms_ = std::move(was);
  }
}

// Saves the session before clearing it, since rememberLost reads these same fields. `password` is
// deliberately absent from the resets: restartLost needs it to connect again.
void VdConnection::loseSession() {
  rememberLost();
  host.reset();
  login.reset();
  dbmsVendor.reset();
  dbmsName.reset();
  dbmsLogin.reset();
  dbmsPassword.reset();
  currentDatabase = -1;
  stateBits = 0;
  if (sessionHook) sessionHook();
}

// Replays the remembered steps in order: server, DBMS login, then the selected database. Each step
// runs only if the one before succeeded, but the result tells only whether the server connection
// stands.
bool VdConnection::restartLost() {
  if (lostServer_) {
    // Host and login are copied, and the DBMS record is moved out below, because ConnectToServer
    // clears both remembered values before it does anything else.
    const auto [h, l] = *lostServer_;
    std::optional<LostDbms> dbms = std::move(lostDbms_);
    lostDbms_.reset();
    // A session read from a database goes on as it was: its runs need the same login.
    if (ConnectToServer(h, l, password.value_or("")) && dbms &&
        LogInToDBMS(dbms->dbms, dbms->login, dbms->password) && dbms->database)
      (void)GetDBtableList(dbms->database);
    // ConnectToServer already called the hook, but before the DBMS login; this second call lets
    // the listener see the state after it.
    if (dbms && sessionHook) sessionHook();
  }
  return connected();
}

std::optional<Message> VdConnection::getReturnMessageAnyType() {
  if (!netConn) return std::nullopt;
  std::optional<Message> reply;
  std::int32_t status = netConn->receive_message_wait(reply);
  if (!checkConnectionStatus(status)) return std::nullopt;
  return reply;
}

// Posts warnings and keeps reading until a real answer arrives. An empty result means that there
// is no connection, the transfer failed or was cancelled, or a fatal error was posted, so the list
// queries return on it without a message of their own.
std::optional<Message> VdConnection::getReturnMessage(std::string_view activity) {
  for (;;) {
    std::optional<Message> reply = getReturnMessageAnyType();
    if (!reply || reply->tag != kErrorMsg) return reply;
    if (handleServerError(*reply, activity)) return std::nullopt;
  }
}

// Differs from getReturnMessage in handing severities 2 and 3 to the caller. In the lock exchange
// they are answers, not errors; treated as warnings, they would be swallowed and the loop would
// wait for another message.
std::optional<Message> VdConnection::getReturnMessageDuringConnect(std::string_view activity) {
  for (;;) {
    std::optional<Message> reply = getReturnMessageAnyType();
    if (!reply || reply->tag != kErrorMsg) return reply;
    std::int32_t severity = readServerError(*reply).severity;
    if (severity == 2 || severity == 3) return reply;
    if (handleServerError(*reply, activity)) return std::nullopt;
  }
}

// A failed send has already cleared the session when this returns false, so callers only need to
// leave.
bool VdConnection::sendOrLose(const Message& message) {
  return netConn && checkConnectionStatus(netConn->send_message(message));
}

// Forgets the DBMS identity and credentials but leaves `stateBits` and the lists alone;
// ConnectToServer clears those itself.
void VdConnection::partialDbmsReset() {
  dbmsVendor.reset();
  dbmsName.reset();
  dbmsLogin.reset();
  dbmsPassword.reset();
  currentDatabase = -1;
}

void VdConnection::dbmsReset() {
  partialDbmsReset();
  // Keeps the connected bit if it was set and drops the login bit. After a lost connection the
  // bits are 0 and stay 0, so this cannot bring a session back.
  stateBits &= kConnected;
  databaseList.clear();
  tableList.clear();
  dbmsHasDatabases = false;
}

// Clears the former session, opens the connection, takes the lock and reads the DBMS list, in that
// order. Returns 1 only when all of it worked; the connected bit is set last, so a failure at any
// step leaves it unset.
int VdConnection::ConnectToServer(const std::string& h, const std::string& l,
                                  const std::string& p) {
  // However the start ends, a window shows the server it is on (or none).
  base::ScopeGuard tell([this] {
    if (sessionHook) sessionHook();
  });
  lostServer_.reset();
  lostDbms_.reset();
  // DBMS credentials belong to one server and login: never carried to another.
  if (host != h || login != l) partialDbmsReset();
  host = h;
  login = l;
  password = p;
  dbmsList.clear();
  currentDatabase = -1;
  databaseList.clear();
  tableList.clear();
  // Destroys the old connection before the new one is built. Assignment alone would construct the
  // new one first, with both existing for a time.
  netConn.reset();
  stateBits = 0;
  netConn = std::make_unique<NetConn>(h, l, p, user.value_or(""));
  netConn->setReceiptDirectory(receiptDirectory);
  std::int32_t status = netConn->get_status();
  if (status != kMsgOk) {
    std::string start = "Error opening a connection to: " + quoted(h);
    if (status == kMsgNoSocket)
      postError(start +
                ", either the server\ndoes not exist, or the login/password were invalid.\n\n" +
                statusText(status) + "\n");
    else if (status == kMsgUnknownResponse)
      postError(start + ", unknown response from server:\n" +
                quoted(netConn->unknownResponse().value_or("")) + ".");
    else
      postError(start + ", status " + statusText(status));
    return 0;
  }
  if (!acquireLock()) return 0;
  if (!sendOrLose(makeMessage(kDbmsListRequest))) return 0;
  std::optional<Message> reply = getReturnMessage("getting DBMS list");
  if (!reply) {
    stateBits = 0;
    return 0;
  }
  // A reply of the wrong type becomes an empty failure here, so that it shares the error path
  // below with a list that cannot be read.
  auto records = reply->tag == kDbmsList ? readDbmsList(*reply)
                                         : base::Result<std::vector<DbmsRecord>>(base::fail(""));
  if (!records) {
    postError(
        fmt::format("Unknown server response of type {} while getting database list from: "
                    "{}, error ",
                    reply->tag, h));
    stateBits = 0;
    return 0;
  }
  for (DbmsRecord& r : *records) dbmsList.push_back({std::move(r.name), std::move(r.vendor)});
  stateBits |= kConnected;
  return 1;
}

// Asks for the lock until the server grants it, the user declines or the attempts run out. The
// answers come as error messages: severity 3 grants the request and severity 2 names another
// holder. Returns 1 with the lock, and 0 with `stateBits` cleared.
int VdConnection::acquireLock() {
  if (!netConn) return 0;
  auto failed = [this] {
    stateBits = 0;
    return 0;
  };
  // The server names the other process and the home it holds; a run that ends here says so.
  auto notKilled = [&](std::string_view holder, std::string_view why = {}) {
    // Trims the end of the server's sentence so that the addition reads on: "held by another.\n"
    // becomes "held by another; not killed."
    std::string_view named = holder;
    while (!named.empty() && (named.back() == '.' || named.back() == '\n')) named.remove_suffix(1);
    postError(std::string(named) + "; not killed" + std::string(why) + ".");
    return failed();
  };
  // A holder that was stopped may be followed by another one: asked again, a few times.
  constexpr int kStops = 3;
  for (int stops = 0;; ++stops) {
    if (!sendOrLose(makeMessage(kLockRequest))) return failed();
    std::optional<Message> reply = getReturnMessageDuringConnect("connecting to server");
    if (!reply || reply->tag != kErrorMsg) {
      postError("Protocol error connecting to server, please try connecting again.");
      return failed();
    }
    ServerError answer = readServerError(*reply);
    if (answer.severity == 3) return 1;
    if (answer.severity != 2) {
      postError("Error from server while connecting:\n\n" + answer.text);
      return failed();
    }
    // The count rises after each confirmed stop. Three holders can be stopped, so the lock is
    // requested at most four times, and a fourth holder ends the attempt without a question.
    if (stops == kStops)
      return notKilled(answer.text, ": another took its place each time one was stopped");
    std::string question = "Warning from server while connecting:\n\n" + answer.text +
                           "\n\nDo you wish to kill the other ferrant process?";
    // Without a hook the message layer asks: on the console, the end of the input means yes.
    if (!(questionHook ? questionHook(question) : getResponseFromUser(question)))
      return notKilled(answer.text);
    if (!sendOrLose(makeMessage(kStopOtherServer))) return failed();
    reply = getReturnMessageDuringConnect("connecting to server");
    // No reply: the server's own error (why it could not stop the other) has been shown.
    if (!reply) return notKilled(answer.text);
    // Severity 3 here confirms only that the other process was stopped. The lock itself is still
    // to be won, so the loop goes round and requests it again.
    if (reply->tag != kErrorMsg || readServerError(*reply).severity != 3) {
      postError(
          "Protocol error connecting to server (while killing sibling),\nplease try connecting "
          "again.");
      return failed();
    }
  }
}

// The type of the reply tells what kind of DBMS this is. A table list means there are no databases
// to choose from, and its tables carry no database name; a database list leaves the tables to
// GetDBtableList. The identity and credentials are stored only after a usable reply.
int VdConnection::LogInToDBMS(VdDBMSinfo dbms, const std::string& l, const std::string& p) {
  if (!netConn) return 0;
  currentDatabase = -1;
  databaseList.clear();
  tableList.clear();
  dbmsHasDatabases = false;
  if (!sendOrLose(makeDbmsLogin(dbms.vendor.value_or(""), l, p, dbms.name.value_or("")))) {
    databaseList.clear();
    tableList.clear();
    return 0;
  }
  std::optional<Message> reply = getReturnMessage("connecting to DBMS");
  if (!reply) return 0;
  if (reply->tag == kTableList) {
    for (std::string& t : readStringList(*reply)) tableList.push_back({std::nullopt, std::move(t)});
  } else if (reply->tag == kDatabaseList) {
    databaseList = readStringList(*reply);
    dbmsHasDatabases = true;
  } else {
    postError("Error connecting to DBMS: Received unknown type of return message");
    dbmsReset();
    return 0;
  }
  dbmsName = dbms.name;
  dbmsVendor = dbms.vendor;
  dbmsLogin = l;
  dbmsPassword = p;
  stateBits |= kLoggedInToDbms;
  return 1;
}

VdDBMSinfo VdConnection::GetCurrentDBMS() const {
  if (!(stateBits & kLoggedInToDbms)) return {};
  return {dbmsName, dbmsVendor};
}

std::vector<VdDBTableNamePair> VdConnection::GetDBtableList(
    const std::optional<std::string>& database) {
  if (!connected()) return {};
  // Without a database the tables already held are returned and the server is not asked.
  if (!database) return tableList;
  if (!sendOrLose(makeTextMessage(kDatabaseSelect, {}, *database))) {
    dbmsReset();
    return {};
  }
  std::optional<Message> reply =
      getReturnMessage("getting table list for database " + quoted(*database));
  // After an error from the server the tables gathered so far are returned, and the current
  // database stays as it was.
  if (!reply) return tableList;
  if (reply->tag != kTableList) {
    postError(
        "Error getting database tables: Received unknown type of return message from database "
        "server");
    dbmsReset();
    return {};
  }
  // The selection counts once the server has confirmed it.
  auto found = std::find(databaseList.begin(), databaseList.end(), *database);
  if (found != databaseList.end())
    currentDatabase = static_cast<std::int32_t>(found - databaseList.begin());
  // Appends, so tables of several selected databases stand side by side, told apart by the
  // database name in each pair. A new login or a reset empties the list.
  for (std::string& t : readStringList(*reply)) tableList.push_back({*database, std::move(t)});
  return tableList;
}

std::vector<std::string> VdConnection::GetFileList(std::int32_t serverFileType) {
  if (!connected() || netConn->get_status() != kMsgOk) return {};
  if (!sendOrLose(makeMessage(kFileListRequest, {serverFileType}))) return {};
  std::optional<Message> reply = getReturnMessage("getting server file list");
  if (!reply) return {};
  if (reply->tag != kFileList) {
    postError(fmt::format("Error: unknown response type: {} received from server.", reply->tag));
    return {};
  }
  return readStringList(*reply);
}

std::vector<std::string> VdConnection::get_assoc_bin_files_on_server() {
  if (!connected()) return {};
  if (!sendOrLose(makeMessage(kFileListRequest, {0}))) return {};
  std::optional<Message> reply = getReturnMessage("getting list of Assoc binary files");
  if (!reply) return {};
  if (reply->tag != kFileList) {
    postError(fmt::format("Error: unknown response type: {} received from server.", reply->tag));
    return {};
  }
  std::vector<std::string> out;
  // Names are returned without their ending: "sales.bin" gives "sales". A file called just ".bin"
  // is skipped, as nothing would remain of its name.
  for (std::string& name : readStringList(*reply))
    if (name.size() > 4 && name.ends_with(".bin")) out.push_back(name.substr(0, name.size() - 4));
  return out;
}

void VdConnection::setFileReceiptDirectory(const std::string& directory) {
  // Stored as well as passed on, because each ConnectToServer builds a new NetConn and gives it
  // this directory; it may therefore be set before connecting.
  receiptDirectory = directory;
  if (netConn) netConn->setReceiptDirectory(directory);
}

}  // namespace client
