// VdConnection: data files, job runs (blocking and polled), mining-utility runs, abort and
// restart.

#include <cstdlib>

#include "base/ScopeGuard.h"
#include "client/VdConnection.h"
#include "fmt/format.h"

namespace client {

namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string unknownResponse(std::int32_t tag) {
  return fmt::format("Error: unknown response type: {} received from server.", tag);
}

/// The part of the utility's output worth showing after a failure: from its first "Error", else
/// its first "Delvix", else all of it.
std::string_view outputTail(std::string_view output) {
  std::size_t at = output.find("Error");
  if (at == std::string_view::npos) at = output.find("Delvix");
  return at == std::string_view::npos ? output : output.substr(at);
}

}  // namespace

int VdConnection::send_data_file_to_server(const std::string& path, const std::string& name) {
  if (!connected()) return 0;
  std::int32_t sent = netConn->send_file(path, FileTransmitType::data, name);
  if (sent != kMsgOk && !netConn->fileFailure().empty() && netConn->get_status() == kMsgOk) {
    postError(fmt::format("Error sending data file {} to Veldrun server (ferrant).\n{}",
                          quoted(path), netConn->fileFailure()));
    return 0;
  }
  if (!checkConnectionStatus(sent)) return 0;
  std::optional<Message> reply = getReturnMessage("sending data file to Ferrant");
  if (!reply) return 0;
  if (reply->tag == kAck) return 1;
  postError(
      fmt::format("Error sending data file {} to Veldrun server (ferrant).\nExpected ack "
                  "message, instead received message type {}.",
                  quoted(path), reply->tag));
  return 0;
}

int VdConnection::send_config_file_to_server(const std::string& path, char) {
  if (!connected()) return 0;
  std::int32_t sent = netConn->send_file(path, FileTransmitType::job);
  if (sent != kMsgOk && !netConn->fileFailure().empty() && netConn->get_status() == kMsgOk) {
    postError(fmt::format("Error sending job file {} to Veldrun server (ferrant).\n{}",
                          quoted(path), netConn->fileFailure()));
    return 0;
  }
  if (!checkConnectionStatus(sent)) return 0;
  std::optional<Message> reply = getReturnMessage("sending config file to Ferrant");
  if (!reply) return 0;
  if (reply->tag == kFileReceived || reply->tag == kAck) return resultArrived(*reply) ? 1 : 0;
  postError(unknownResponse(reply->tag));
  return 0;
}

bool VdConnection::resultArrived(const Message& reply) {
  if (!expectedResultFile) return true;
  std::string_view got = reply.tag == kFileReceived ? reply.text() : std::string_view();
  if (got.starts_with('/')) got.remove_prefix(1);  // the receipt's form of the stored name
  if (reply.tag == kFileReceived && got == *expectedResultFile) return true;
  postError(reply.tag == kFileReceived
                ? fmt::format("The server sent the file \"{}\" in place of the result \"{}\".", got,
                              *expectedResultFile)
                : fmt::format("The server sent no result file \"{}\".", *expectedResultFile));
  return false;
}

std::optional<std::string> VdConnection::send_classify_config_file_to_server(
    const std::string& path, int resultCount, char, char) {
  if (!connected()) return std::nullopt;
  if (!checkConnectionStatus(netConn->send_file(path, FileTransmitType::job))) return std::nullopt;
  std::optional<Message> reply = getReturnMessage("sending mining config file to Ferrant");
  if (!reply) return std::nullopt;
  std::string output;
  while (reply->tag == kUtilityOutput) {
    output += reply->text();
    reply = getReturnMessage("sending mining config file to Ferrant");
    if (!reply) {
      postError("\nOutput from Delvix was:\n-------------------------\n\n" +
                std::string(outputTail(output)));
      return std::nullopt;
    }
  }
  if (reply->tag != kResultFilesFollow) {
    postError(fmt::format("Error, expected file list message, got: {}", reply->tag));
    return std::nullopt;
  }
  reply = getReturnMessage("sending mining result files from Ferrant");
  if (!reply) return std::nullopt;
  int received = 0;
  while (reply->tag == kFileReceived) {
    ++received;
    reply = getReturnMessage("receiving Delvix output from server");
    if (!reply) return std::nullopt;
  }
  if (reply->tag != kResultFileList) {
    postError(unknownResponse(reply->tag));
    return std::nullopt;
  }
  if (static_cast<int>(readStringList(*reply).size()) < resultCount) {
    postError("Error running Delvixer, too few files returned.");
    return std::nullopt;
  }
  if (received < resultCount) {
    postError("Error running Delvixer, too few files received.");
    return std::nullopt;
  }
  return output;
}

int VdConnection::runConfigFileNonBlocking(const std::string& path) {
  if (!connected()) return kPollFailed;
  stateBits |= kJobRunning;
  if (netConn->send_file(path, FileTransmitType::job) != kMsgOk) {
    postError("Network error sending config file " + quoted(path) +
              " to Veldrun server (ferrant).\nServer process may have aborted.\n");
    stateBits &= ~kJobRunning;
    return kPollFailed;
  }
  return checkConfigReturnMessages();
}

int VdConnection::runClassifyConfigFileNonBlocking(const std::string& path, int resultCount) {
  if (!connected()) return kPollFailed;
  expectedResultCount = resultCount;
  stateBits |= kJobRunning;
  if (netConn->send_file(path, FileTransmitType::job) != kMsgOk) {
    postError("Network error sending config file " + quoted(path) +
              " to Veldrun server (ferrant).\nServer process may have aborted.\n");
    stateBits &= ~kJobRunning;
    return kPollFailed;
  }
  return checkClassifyConfigReturnMessages();
}

int VdConnection::pollWith(int (VdConnection::*handler)(Message)) {
  if (!connected()) return kPollFailed;
  std::optional<Message> reply;
  std::int32_t status = netConn->receive_message_no_wait(reply);
  // Stopped by a cancel: the wait sees it and aborts the run.
  if (status == kMsgCancelled) return kPollRunning;
  if (status != kMsgOk) {
    postError(std::string("Error receiving query response from server: ") + statusText(status));
    stateBits &= ~kJobRunning;
    return kPollFailed;
  }
  if (!reply) return kPollRunning;
  int result = (this->*handler)(std::move(*reply));
  if (result != kPollRunning) stateBits &= ~kJobRunning;
  return result;
}

int VdConnection::checkConfigReturnMessages() {
  return pollWith(&VdConnection::handleConfigReturnMessages);
}

int VdConnection::checkClassifyConfigReturnMessages() {
  return pollWith(&VdConnection::handleClassifyConfigReturnMessages);
}

int VdConnection::handleConfigReturnMessages(Message reply) {
  switch (reply.tag) {
    case kErrorMsg: {
      ServerError e = readServerError(reply);
      if (e.severity == 1) {
        postError("Fatal error on server: " + e.text);
        return kPollFailed;
      }
      postWarning("Warning from server: " + e.text);
      return kPollRunning;
    }
    case kFileReceived:
    case kAck:
      return resultArrived(reply) ? kPollFinished : kPollFailed;
    default:
      postError(unknownResponse(reply.tag));
      return kPollFailed;
  }
}

int VdConnection::handleClassifyConfigReturnMessages(Message reply) {
  switch (reply.tag) {
    case kErrorMsg: {
      ServerError e = readServerError(reply);
      if (e.severity != 1) {
        postWarning("Warning from server: " + e.text);
        return kPollRunning;
      }
      if (!utilityOutput) utilityOutput.emplace();
      std::string text = "Fatal error on server: \n\n" + e.text;
      if (!utilityOutput->empty()) text += "\n\nOutput from Delvix was:\n\n" + *utilityOutput;
      postError(text);
      return kPollFailed;
    }
    case kUtilityOutput:
      if (!utilityOutput) utilityOutput.emplace();
      *utilityOutput += reply.text();
      return kPollRunning;
    case kResultFilesFollow: {
      // From here the rest of the run is waited for, blocking.
      int received = 0;
      std::optional<Message> next;
      for (;;) {
        next = getReturnMessage("getting Delvix output from Ferrant");
        if (!next) return kPollFailed;
        if (next->tag != kFileReceived) break;
        ++received;
      }
      if (next->tag != kResultFileList) {
        postError(unknownResponse(next->tag));
        return kPollFailed;
      }
      if (static_cast<int>(readStringList(*next).size()) < expectedResultCount) {
        postError("Error running Delvixer, too few files returned.");
        return kPollFailed;
      }
      if (received < expectedResultCount) {
        postError("Error running Delvixer, too few files received.");
        return kPollFailed;
      }
      return kPollFinished;
    }
    default:
      postError(fmt::format("Error, expected file list message, got: {}", reply.tag));
      return kPollFailed;
  }
}

int VdConnection::Abort() {
  stateBits &= ~kJobRunning;
  return kill_and_restart_server();
}

int VdConnection::kill_and_restart_server() {
  std::int32_t remembered = currentDatabase;
  if (!netConn) return 0;
  const char* abortChars = std::getenv("FERRANT_ABORT_CHAR");
  (void)netConn->interrupt(abortChars ? std::string_view(abortChars) : std::string_view("\x02"));
  netConn->closeChannels();
  if (!netConn->ReopenConnection()) {
    postError("Connection to server lost during abort.");
    // The next request may start it again, as after any lost connection.
    rememberLost();
    stateBits = 0;
    if (sessionHook) sessionHook();
    return 0;
  }
  if (!acquireLock()) return 0;
  if (!sendOrLose(makeMessage(kDbmsListRequest))) return 0;
  std::optional<Message> reply =
      getReturnMessage("aborting previous action, connection to server possibly lost");
  if (!reply) return 0;
  if (reply->tag != kDbmsList) {
    stateBits = 0;
    postError(
        fmt::format("Unknown server response of type {} received during abort.\nConnection "
                    "to server lost.  Please reconnect to server.",
                    reply->tag));
    return 0;
  }
  stateBits |= kConnected;
  if (dbmsName && dbmsVendor && dbmsLogin) {
    VdDBMSinfo dbms{dbmsName, dbmsVendor};
    std::string dl = *dbmsLogin, dp = dbmsPassword.value_or("");
    // A DBMS that no longer takes the login leaves the session connected but not logged in.
    if (!LogInToDBMS(dbms, dl, dp)) {
      stateBits &= ~kLoggedInToDbms;
      return 0;
    }
  }
  if (remembered >= 0 && static_cast<std::size_t>(remembered) < databaseList.size()) {
    std::string name = databaseList[static_cast<std::size_t>(remembered)];
    if (!sendOrLose(makeTextMessage(kDatabaseSelect, {}, name))) return 0;
    reply = getReturnMessage("connecting to database for SQL query");
    if (!reply) return 0;
    if (reply->tag != kTableList) {
      postError(
          fmt::format("Error connecting to database {}:\n\nReceived unknown type of return "
                      "message from database server",
                      name));
      partialDbmsReset();
      return 0;
    }
    currentDatabase = remembered;
  }
  return 1;
}

JobEnd VdConnection::runJob(const JobRequest& request) {
  expectedResultFile = request.resultFile;
  base::ScopeGuard forget([&] { expectedResultFile.reset(); });
  const bool utility = request.utilityResults.has_value();
  std::unique_ptr<CancellableWait> wait = frontend().beginWait(request.waitText);
  base::ScopeGuard unpaced([&] {
    if (netConn) netConn->setPacer({});
  });
  if (wait && netConn) netConn->setPacer([&wait] { return !wait->cancelled(); });
  if (!wait) {
    BusyScope busy(request.batchText.empty() ? " " + request.waitText + " " : request.batchText);
    if (!utility)
      return send_config_file_to_server(request.path) == 1 ? JobEnd::finished : JobEnd::failed;
    std::optional<std::string> output =
        send_classify_config_file_to_server(request.path, *request.utilityResults);
    if (!output) return JobEnd::failed;
    if (request.onOutput) request.onOutput(*output);
    return JobEnd::finished;
  }
  auto takeOutput = [&] {
    if (!utility || !utilityOutput) return;
    std::string text = std::move(*utilityOutput);
    utilityOutput.reset();
    if (request.onOutput) request.onOutput(text);
  };
  utilityOutput.reset();
  int result = utility ? runClassifyConfigFileNonBlocking(request.path, *request.utilityResults)
                       : runConfigFileNonBlocking(request.path);
  takeOutput();
  while (result == kPollRunning) {
    result = utility ? checkClassifyConfigReturnMessages() : checkConfigReturnMessages();
    // Asked after every poll, also the one that saw the end: a cancel always wins.
    if (wait->cancelled()) {
      if (request.onCancel) request.onCancel();
      abortCancelled(*wait, request.cancelText);
      utilityOutput.reset();
      return JobEnd::cancelled;
    }
    takeOutput();
  }
  return result == kPollFinished ? JobEnd::finished : JobEnd::failed;
}

void VdConnection::abortCancelled(CancellableWait& wait, const std::string& cancelText) {
  if (netConn) netConn->setPacer({});
  if (cancelText.empty()) {
    Abort();
    return;
  }
  BusyScope busy(cancelText);
  (void)wait.cancelled();  // lets the frontend show the text before the abort blocks
  Abort();
}

JobEnd VdConnection::sendDataFiles(const std::vector<std::string>& paths,
                                   const std::string& waitText) {
  std::unique_ptr<CancellableWait> wait = frontend().beginWait(waitText);
  if (!wait) {
    BusyScope busy(waitText);
    for (const std::string& path : paths)
      if (send_data_file_to_server(path, "") != 1) return JobEnd::failed;
    return JobEnd::finished;
  }
  base::ScopeGuard unpaced([&] {
    if (netConn) netConn->setPacer({});
  });
  if (netConn) netConn->setPacer([&wait] { return !wait->cancelled(); });
  for (const std::string& path : paths) {
    const int sent = send_data_file_to_server(path, "");
    // A cancel wins, also over a file that went out whole.
    if (wait->cancelled()) {
      abortCancelled(*wait, "Cancelling operation...");
      return JobEnd::cancelled;
    }
    if (sent != 1) return JobEnd::failed;
  }
  return JobEnd::finished;
}

bool VdConnection::runConfigFile(const std::string& path, std::string_view waitText) {
  JobRequest request;
  request.path = path;
  request.waitText = std::string(waitText);
  return runJob(request) == JobEnd::finished;
}

}  // namespace client
