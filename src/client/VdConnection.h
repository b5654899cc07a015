#pragma once
// VdConnection: the client's session with the mining server `ferrant`.
//
// It starts the server, takes the server lock, logs in to one of the DBMSs the server offers,
// lists databases, tables, server files and stored classifiers, sends data files and job files,
// waits for or polls a run, aborts a run by interrupting the server and restarts it in place.
// Everything that goes wrong is reported through the four hooks (the console when unset) and
// gives the operation's failure result; nothing is thrown.
//
// The fields are public: programs set the hooks after construction, read `stateBits`, read
// `receiptDirectory`, test `netConn` and take `utilityOutput` after a mining-utility run.
// Passwords stay in memory for the life of the session; the server password leaves the process
// only in the start request and the DBMS password only in the DBMS login message. Neither is
// ever logged or shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "client/VdDBTableNamePair.h"
#include "client/VdMessage.h"
#include "client/VdNetConn.h"
#include "client/VdTableDescript.h"
#include "client/VdTableInfo.h"

namespace client {

/// Results of a polled run.
enum PollResult : int { kPollRunning = 0, kPollFailed = 1, kPollFinished = 2 };

/// Bits of `stateBits`.
enum StateBit : std::int32_t { kConnected = 1, kLoggedInToDbms = 2, kJobRunning = 4 };

/// How a job run through `runJob` ended.
enum class JobEnd { finished, failed, cancelled };

/// One job for `runJob`. Under a frontend that offers a cancellable wait the job is polled, at
/// most half a second a poll, and the wait is asked after every poll whether the user cancelled;
/// a cancel shows "Cancelling operation..." while the run is aborted and the server restarted
/// with the same logins. Under any other frontend the job is sent with the blocking call between
/// `batchText` and its clearing.
struct JobRequest {
  std::string path;       // the job file
  std::string waitText;   // shown by the cancellable wait
  std::string batchText;  // the busy text of the blocking form; empty: `waitText` between blanks
  /// A mining-utility job, announcing this many result files.
  std::optional<int> utilityResults;
  /// The file that the job must send back (its base name); the job fails without it.
  std::optional<std::string> resultFile;
  /// Receives the utility's console output as it arrives (after each poll that did not end in a
  /// cancel; all of it at the end in the blocking form).
  std::function<void(std::string_view)> onOutput;
  /// Called on a cancel before the abort.
  std::function<void()> onCancel;
  /// The busy text shown while a cancel aborts the job; empty shows none.
  std::string cancelText = "Cancelling operation...";
};

class VdConnection {
 public:
  VdConnection();
  VdConnection(const std::string& host, const std::string& login, const std::string& password);

  std::int32_t stateBits = 0;
  std::optional<std::string> utilityOutput;
  std::int32_t expectedResultCount = 0;
  /// The result file of the job being run, when it must send one (JobRequest::resultFile).
  std::optional<std::string> expectedResultFile;
  /// Called when a failed request has lost the session and when a start has ended, so that a
  /// window can show which server it is on now.
  std::function<void()> sessionHook;
  MessageHook errorHook = nullptr;
  MessageHook warningHook = nullptr;
  MessageHook statusHook = nullptr;
  QuestionHook questionHook = nullptr;
  std::optional<std::string> host, login, password;
  std::optional<std::string> dbmsVendor, dbmsName, dbmsLogin, dbmsPassword;
  std::int32_t currentDatabase = -1;
  /// The DBMS logged in to is one whose tables lie in databases (it sent a database list at
  /// login, even an empty one): a query needs one of them.
  bool dbmsHasDatabases = false;
  std::optional<std::string> user;
  std::string receiptDirectory = ".";
  std::unique_ptr<NetConn> netConn;
  std::vector<VdDBMSinfo> dbmsList;
  std::vector<std::string> databaseList;
  std::vector<VdDBTableNamePair> tableList;

  // Session and queries.
  /// A request found the server gone (or an abort could not start it again) since the last
  /// start: the session that was lost can be started again.
  [[nodiscard]] bool lost() const { return lostServer_.has_value(); }
  /// The host and login of that lost session, which `restartLost` starts again.
  [[nodiscard]] const std::optional<std::pair<std::string, std::string>>& lostServer() const {
    return lostServer_;
  }
  /// Starts the server of the lost session again, on its host with its login and password
  /// (`ConnectToServer`, which reports a failure), and logs in again to the DBMS and the
  /// database it was logged in to; true when connected afterwards, and at once when nothing was
  /// lost and the connection is up. A DBMS that refuses the login leaves it connected only.
  bool restartLost();
  int ConnectToServer(const std::string& host, const std::string& login,
                      const std::string& password);
  [[nodiscard]] std::vector<VdDBMSinfo> GetDBMSList() const { return dbmsList; }
  int LogInToDBMS(VdDBMSinfo dbms, const std::string& login, const std::string& password);
  [[nodiscard]] VdDBMSinfo GetCurrentDBMS() const;
  std::vector<VdDBTableNamePair> GetDBtableList(const std::optional<std::string>& database);
  std::vector<std::string> GetServerFileList() { return GetFileList(1); }
  std::vector<std::string> GetServerClassifierList() { return GetFileList(2); }
  std::vector<std::string> GetFileList(std::int32_t serverFileType);
  std::vector<std::string> get_assoc_bin_files_on_server();

  /// Descriptions; every failure gives the empty description (kind none, no schema).
  VdTableInfo GetDBMSTableInfo(VdDBTableNamePair pair);
  VdTableInfo GetTableForSQLQuery(VdDBTableNamePair pair, const std::string& sql);
  VdTableInfo GetServerFileInfo(const std::string& name);
  /// A schema file on this machine whose data file lies beside it.
  VdTableInfo GetClientFileInfo(const std::string& path);
  /// The input schema of a stored classifier, with its target column, class names and the two
  /// further integers of its description.
  VdTable get_schema_for_classifier(const std::string& classifier,
                                    std::optional<std::string>& target, std::int32_t& classCount,
                                    std::optional<std::vector<std::string>>& classNames,
                                    std::int32_t& extra1, std::int32_t& extra2);
  VdTable get_schema_for_classifier(const std::string& classifier,
                                    std::optional<std::string>& target);
  /// The table of a schema message: an empty table when two columns share a name.
  VdTable ConvertSchemaMsgToVdTable(const SchemaReply& reply) const;

  void postError(std::string_view text) const;
  void postWarning(std::string_view text) const;
  int handleServerError(const Message& message, std::string_view activity) const;
  int checkConnectionStatus(std::int32_t status);
  std::optional<Message> getReturnMessage(std::string_view activity);
  std::optional<Message> getReturnMessageDuringConnect(std::string_view activity);
  std::optional<Message> getReturnMessageAnyType();
  int acquireLock();

  // Runs, polling, abort.
  int send_data_file_to_server(const std::string& path, const std::string& serverName);
  int send_config_file_to_server(const std::string& path, char flag = 0);
  std::optional<std::string> send_classify_config_file_to_server(const std::string& path,
                                                                 int resultCount, char flag1 = 0,
                                                                 char flag2 = 0);
  int runConfigFileNonBlocking(const std::string& path);
  int runClassifyConfigFileNonBlocking(const std::string& path, int resultCount);
  int checkConfigReturnMessages();
  int checkClassifyConfigReturnMessages();
  int handleConfigReturnMessages(Message reply);
  int handleClassifyConfigReturnMessages(Message reply);
  /// Whether `reply`, which ends a job, brings the expected result file under its name; posts
  /// what came instead when it does not.
  bool resultArrived(const Message& reply);
  int Abort();
  int kill_and_restart_server();
  void setFileReceiptDirectory(const std::string& directory);

  /// Runs a job file to its end (see JobRequest). The one wait of every job of the suite.
  JobEnd runJob(const JobRequest& request);
  /// Sends the local data files of a job, in order, each acknowledged before the next. Under a
  /// frontend that offers a cancellable wait, `waitText` shows with its Cancel and the frontend
  /// keeps its events while the bytes go out and the acknowledgements are awaited; a cancel
  /// stops the transfer and restarts the server as a cancelled job does. Under any other
  /// frontend the files are sent blocking, between `waitText` as a busy text and its clearing.
  JobEnd sendDataFiles(const std::vector<std::string>& paths, const std::string& waitText);
  /// `runJob` of a plain job that shows `waitText`; true when the run finished.
  bool runConfigFile(const std::string& path, std::string_view waitText);

 private:
  void dbmsReset();
  void forgetDbmsTables();
  [[nodiscard]] std::function<void(std::string_view)> schemaErrors() const;
  void partialDbmsReset();
  [[nodiscard]] bool connected() const { return (stateBits & kConnected) && netConn; }
  bool sendOrLose(const Message& message);
  int pollWith(int (VdConnection::*handler)(Message));
  bool selectDatabase(const std::string& name, std::string_view activity);
  /// Forgets the session's server, remembering it for `restartLost`, and tells `sessionHook`.
  void loseSession();
  /// Remembers the server and the DBMS login of the session for `restartLost`.
  void rememberLost();
  std::optional<std::pair<std::string, std::string>> lostServer_;  // host and login
  /// The DBMS login of the lost session and its current database, which `restartLost` makes
  /// again on the new server.
  struct LostDbms {
    VdDBMSinfo dbms;
    std::string login, password;
    std::optional<std::string> database;
  };
  std::optional<LostDbms> lostDbms_;
  /// The end of a cancelled wait: the abort under `cancelText`, with the transfer's pacing off.
  void abortCancelled(CancellableWait& wait, const std::string& cancelText);
};

}  // namespace client
