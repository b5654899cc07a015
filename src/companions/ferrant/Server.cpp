#include "companions/ferrant/Server.h"

#include <unistd.h>

#include <iostream>

#include "base/Files.h"
#include "client/VdStringBlob.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/JobRun.h"
#include "config/SchemaParser.h"
#include "fmt/format.h"

namespace ferrant {

using namespace client;

namespace {

Message listMessage(std::int32_t tag, const std::vector<std::string>& strings) {
  StringBlob blob;
  for (const std::string& s : strings) blob.addString(s);
  return makeMessage(tag, {}, blob.serialize());
}

/// The suffix of the files that a file list of `kind` offers.
const char* listedSuffix(std::int32_t kind) {
  switch (kind) {
    case 0:
      return ".bin";
    case 1:
      return ".schema";
    case 2:
      return ".class";
    default:
      return nullptr;
  }
}

}  // namespace

Server::Server(NetConn& conn, std::string home, std::string scratch)
    : conn_(conn), home_(std::move(home)), scratch_(std::move(scratch)), lock_(home_) {
  conn_.setReceiptDirectory(scratch_);
}

int Server::run() {
  for (;;) {
    std::optional<Message> request;
    std::int32_t status = conn_.receive_message_wait(request);
    if (status == kMsgFileOpenError || status == kMsgFileWriteError) {
      // The transfer is drained and its file removed; the channel is still in step.
      fatal(fmt::format("Error storing a file on the server: {}", statusText(status)));
      continue;
    }
    if (status != kMsgOk || !request) return status == kMsgReadError ? 0 : 1;
    answer(*request);
    if (conn_.get_status() != kMsgOk) return 1;
  }
}

void Server::send(const Message& message) {
  if (conn_.send_message(message) != kMsgOk) std::cerr << "ferrant: lost the client\n";
}

void Server::fatal(std::string_view text) { send(makeTextMessage(kErrorMsg, {1}, text)); }

void Server::answer(const Message& request) {
  switch (request.tag) {
    case kLockRequest:
      return lockRequest();
    case kStopOtherServer:
      return stopOther();
    case kDbmsListRequest:
      // The records are 128 bytes each; with no DBMS configured the list is empty.
      return send(makeMessage(kDbmsList, {0}));
    case kDbmsLogin: {
      auto strings = StringBlob::strings(request.data);
      std::string name = strings.size() == 3 ? strings[2] : std::string();
      return fatal(fmt::format("No DBMS named \"{}\" is offered by this server.", name));
    }
    case kDatabaseSelect:
      return fatal("Not logged in to a DBMS.");
    case kFileListRequest:
      return fileList(request.field(16));
    case kSchemaRequest:
      return schemaRequest(request);
    case kFileReceived:
      return fileReceived(request);
    default:
      return fatal(fmt::format("Unknown request of type {}.", request.tag));
  }
}

void Server::lockRequest() {
  base::Result<bool> got = lock_.acquire();
  if (!got) return fatal(got.message());
  if (*got) return send(makeTextMessage(kErrorMsg, {3}, "Server lock granted."));
  send(makeTextMessage(kErrorMsg, {2}, lock_.holderText()));
}

void Server::stopOther() {
  if (!lock_.stopHolder()) return fatal("The other ferrant process could not be stopped.");
  send(makeTextMessage(kErrorMsg, {3}, "The other ferrant process was stopped."));
}

void Server::fileList(std::int32_t kind) {
  const char* suffix = listedSuffix(kind);
  if (suffix == nullptr) return fatal(fmt::format("Unknown kind of file list: {}.", kind));
  send(listMessage(kFileList, filesEndingIn(home_, suffix)));
}

void Server::schemaRequest(const Message& request) {
  std::string_view text = request.text();
  switch (request.field(16)) {
    case 0:
      return fatal("Not logged in to a DBMS.");
    case 1:
      return serverFileSchema(text);
    case 2:
      return fatal(fmt::format("No stored classifier \"{}\" can be read here.", text));
    default:
      return fatal(fmt::format("Unknown kind of schema request: {}.", request.field(16)));
  }
}

void Server::serverFileSchema(std::string_view name) {
  std::optional<std::string> plain = confinedName(name);
  if (!plain) return fatal(fmt::format("\"{}\" is not a file name of this server.", name));
  std::string path = home_ + "/" + *plain;
  if (!plain->ends_with(".schema") && ::access(path.c_str(), R_OK) != 0) path += ".schema";
  base::Result<std::string> text = base::readFile(path);
  if (!text) return fatal(fmt::format("No server file \"{}\".", name));
  // The text is checked here, so that a schema the client cannot use (one that would include
  // another file, say) never leaves the server.
  std::string errors;
  config::SchemaParser parser;
  if (!parser.parseString(*text, [&](std::string_view e) { errors += e; }))
    return fatal(fmt::format("The schema of \"{}\" is not valid:\n{}", name, errors));
  StringBlob blob;
  blob.addString(*text);
  // No column records: the client reads the columns from the schema text itself.
  send(makeMessage(kSchemaMsg, {0, 0, 0, 0, 0, -1, 0, 0, 0}, blob.serialize()));
}

void Server::fileReceived(const Message& received) {
  std::string name(received.text());
  std::string stored = scratch_ + (name.starts_with("/") ? "" : "/") + name;
  if (received.field(88) != static_cast<std::int32_t>(FileTransmitType::job)) {
    send(makeMessage(kAck));
    return;
  }
  base::Result<JobOutcome> outcome = JobRun(home_, scratch_).run(stored);
  ::unlink(stored.c_str());
  if (!outcome) return fatal(outcome.message());
  for (const std::string& warning : outcome->warnings)
    send(makeTextMessage(kErrorMsg, {0}, warning));
  if (!outcome->sendPath) return send(makeMessage(kAck));
  if (conn_.send_file(*outcome->sendPath, FileTransmitType::data, outcome->sendName) != kMsgOk)
    std::cerr << "ferrant: could not send " << outcome->sendName << "\n";
  ::unlink(outcome->sendPath->c_str());
}

}  // namespace ferrant
