/*
 * Answers one client over a message channel: run() takes a message, answer() picks a handler by
 * its tag, and the handler sends its replies before the next message is read. A request that
 * cannot be met gets an error reply through fatal() and the loop goes on. What lasts between
 * requests is the server lock, the DBMS session and loggedIn_, so selecting a database or
 * describing a query needs an earlier login, while lists and schemas of server files do not. Kept
 * files are read from home_; received files and job results pass through scratch_.
 */
#include "companions/ferrant/Server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "base/BigEndian.h"
#include "base/Files.h"
#include "client/VdStringBlob.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/JobRun.h"
#include "companions/ferrant/RunInducer.h"
#include "config/SchemaParser.h"
#include "fmt/format.h"

namespace ferrant {

using namespace client;

namespace {

// The strings travel in the data part with no fields set. An empty vector still makes a message,
// so a list with nothing in it is a normal reply and not an error.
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
      // Null marks an unknown kind; fileList tests for it before the suffix is used.
      return nullptr;
  }
}

}  // namespace

// The parameter home has been moved from by the time lock_ is built, so lock_ takes the member
// instead. This relies on home_ being declared before lock_ in the class, since members are
// initialised in that order.
Server::Server(NetConn& conn, std::string home, std::string scratch)
    : conn_(conn), home_(std::move(home)), scratch_(std::move(scratch)), lock_(home_) {
  // fileReceived looks for each received file in this same directory.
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
    // An ok status without a message also lands here and ends the session with 1.
    if (status != kMsgOk || !request) {
      // The end of the client's input ends the session; anything else is said on descriptor 2.
      if (status == kMsgReadError) return 0;
      std::cerr << "ferrant: what came from the client is not a message: " << statusText(status)
                << "\n";
      return 1;
    }
    answer(*request);
    // Handlers do not report a failed send, so the channel's own status is what ends the loop when
    // the client is lost during a reply.
    if (conn_.get_status() != kMsgOk) return 1;
  }
}

// A failure is only logged, which lets handlers send without checking; run() notices the broken
// channel after the handler returns.
void Server::send(const Message& message) {
  if (conn_.send_message(message) != kMsgOk) std::cerr << "ferrant: lost the client\n";
}

// Ends the request, not the server: it returns normally, so callers leave with "return
// fatal(...)". The field of a kErrorMsg tells its kind: 1 a failure, 0 a job's warning, 2 a lock
// held elsewhere, 3 a lock or stop request that succeeded.
void Server::fatal(std::string_view text) { send(makeTextMessage(kErrorMsg, {1}, text)); }

void Server::answer(const Message& request) {
  switch (request.tag) {
    case kLockRequest:
      return lockRequest();
    case kStopOtherServer:
      return stopOther();
    case kDbmsListRequest:
      return dbmsList();
    case kDbmsLogin:
      return dbmsLogin(request);
    case kDatabaseSelect:
      return selectDatabase(request.text());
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
  // Two different refusals: a failed result means the attempt itself went wrong, while a false
  // value means another process holds the lock, and the reply then describes the holder.
  if (!got) return fatal(got.message());
  if (*got) return send(makeTextMessage(kErrorMsg, {3}, "Server lock granted."));
  send(makeTextMessage(kErrorMsg, {2}, lock_.holderText()));
}

void Server::stopOther() {
  if (!lock_.stopHolder()) return fatal("The other ferrant process could not be stopped.");
  send(makeTextMessage(kErrorMsg, {3}, "The other ferrant process was stopped."));
}

void Server::dbmsList() {
  std::vector<DbmsEntry> offered = offeredDbms();
  // Each entry takes 128 bytes, the name at 0 and the vendor at 64, so the second entry's texts
  // start at 128 and 192. The zero fill ends each text, as at most 63 bytes are copied.
  std::vector<std::uint8_t> records(offered.size() * 128, 0);
  for (std::size_t i = 0; i < offered.size(); ++i) {
    // Each text ends within its 64 bytes.
    std::copy_n(offered[i].name.begin(), std::min<std::size_t>(offered[i].name.size(), 63),
                records.begin() + static_cast<std::ptrdiff_t>(i * 128));
    std::copy_n(offered[i].vendor.begin(), std::min<std::size_t>(offered[i].vendor.size(), 63),
                records.begin() + static_cast<std::ptrdiff_t>(i * 128 + 64));
  }
  send(makeMessage(kDbmsList, {static_cast<std::int32_t>(offered.size())}, records));
}

void Server::dbmsLogin(const Message& request) {
  // Cleared before anything can fail, so a malformed or refused login leaves the client logged out
  // even if an earlier one had succeeded.
  loggedIn_ = false;
  auto strings = StringBlob::strings(request.data);
  if (strings.size() != 3) return fatal("A DBMS login needs a login, a password and a DBMS.");
  // The client sends login, password, DBMS; the session takes the DBMS first.
  if (auto done = dbms_.login(home_, strings[2], strings[0], strings[1]); !done)
    return fatal(fmt::format("Could not log in to \"{}\":\n{}", strings[2], done.message()));
  loggedIn_ = true;
  // With databases to choose from, the tables wait until selectDatabase; otherwise they are sent
  // at once.
  if (dbms_.hasDatabases()) return send(listMessage(kDatabaseList, dbms_.databases()));
  sendTables();
}

void Server::selectDatabase(std::string_view name) {
  if (!loggedIn_) return fatal("Not logged in to a DBMS.");
  // A failed selection leaves loggedIn_ set, so the client may try another name without a new
  // login.
  if (auto done = dbms_.selectDatabase(std::string(name)); !done) return fatal(done.message());
  sendTables();
}

void Server::sendTables() {
  auto tables = dbms_.tables();
  if (!tables) return fatal(tables.message());
  send(listMessage(kTableList, *tables));
}

void Server::sqlSchema(const std::string& sql) {
  if (!loggedIn_) return fatal("Not logged in to a DBMS.");
  auto columns = dbms_.describe(sql);
  if (!columns) return fatal(fmt::format("The query failed:\n{}", columns.message()));
  base::BeWriter records;
  StringBlob names;
  for (const SqlColumn& c : *columns) {
    // The types the values convert to: every number and text type, or the date's own.
    std::uint32_t mask = c.dvType == 6 ? (1u << 6) | 0x18u : (1u << c.dvType) | 0x1Fu;
    // Type 2 gives 0x1F, its own bit being among the low five already; type 5 gives 0x3F, and type
    // 6 gives 0x58.
    records.u32(mask);
    records.i32(c.dvType);
    records.i32(0);
    names.addString(c.name);
    names.addString(c.typeName);
  }
  std::vector<std::uint8_t> data = records.take();
  auto count = static_cast<std::int32_t>(columns->size());
  // Taken before the strings are appended, so it is where they begin: 12 bytes per column, hence
  // 24 for two columns.
  auto listOffset = static_cast<std::int32_t>(data.size());
  std::vector<std::uint8_t> list = names.serialize();
  data.insert(data.end(), list.begin(), list.end());
  send(makeMessage(kSchemaMsg, {0, count, -1, 0, 0, -1, 0, 0, listOffset}, data));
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
      return sqlSchema(std::string(text));
    case 1:
      return serverFileSchema(text);
    case 2: {
      std::optional<std::string> plain = confinedName(text);
      if (!plain) return fatal(fmt::format("\"{}\" is not a file name of this server.", text));
      // The path is built from the confined name, never from the client's raw text, which serves
      // only as the name to show.
      auto schema = classifierSchema(home_ + "/" + *plain, text);
      if (!schema) return fatal(schema.message());
      return send(*schema);
    }
    default:
      return fatal(fmt::format("Unknown kind of schema request: {}.", request.field(16)));
  }
}

void Server::serverFileSchema(std::string_view name) {
  std::optional<std::string> plain = confinedName(name);
  if (!plain) return fatal(fmt::format("\"{}\" is not a file name of this server.", name));
  std::string path = home_ + "/" + *plain;
  // The name as given wins if it is readable: "census" opens a file of that name if there is one,
  // and "census.schema" otherwise.
  if (!plain->ends_with(".schema") && ::access(path.c_str(), R_OK) != 0) path += ".schema";
  base::Result<std::string> text = base::readRegularFile(path);
  if (!text) return fatal(fmt::format("No server file \"{}\".", name));
  // The text is checked here, so that a schema the client cannot use (one that would include
  // another file, say) never leaves the server.
  std::string errors;
  // Only the parser's verdict and its messages are used; the client gets the text as it was read.
  config::SchemaParser parser;
  if (!parser.parseString(
          *text, [&](std::string_view e) { errors += e; }, config::SchemaParser::Table::leftOut))
    return fatal(fmt::format("The schema of \"{}\" is not valid:\n{}", name, errors));
  StringBlob blob;
  blob.addString(*text);
  // No column records: the client reads the columns from the schema text itself.
  send(makeMessage(kSchemaMsg, {0, 0, 0, 0, 0, -1, 0, 0, 0}, blob.serialize()));
}

// A mining run's ending: its report in pieces, then the result files, then their list.
void Server::utilityReply(const JobOutcome& outcome) {
  // The caller must have checked that utilityOutput is set.
  std::string_view text = *outcome.utilityOutput;
  constexpr std::size_t kPiece = 4000;
  // A report of 9000 bytes goes as 4000, 4000 and 1000, cut without regard to lines; an empty one
  // sends no piece.
  for (std::size_t at = 0; at < text.size(); at += kPiece)
    send(makeTextMessage(kUtilityOutput, {}, text.substr(at, kPiece)));
  send(makeMessage(kResultFilesFollow));
  for (const std::string& name : outcome.resultFiles) {
    std::string path = scratch_ + "/" + name;
    if (conn_.send_file(path, FileTransmitType::data, name) != kMsgOk)
      std::cerr << "ferrant: could not send " << name << "\n";
    ::unlink(path.c_str());
  }
  send(listMessage(kResultFileList, outcome.resultFiles));
}

void Server::fileReceived(const Message& received) {
  // The receipt names the file by the last component of the name it came under, after a "/".
  // The same message can come straight from a client, naming anything: only a plain name of
  // a regular file of the scratch area is taken.
  std::string_view text = received.text();
  if (text.starts_with('/')) text.remove_prefix(1);
  // After one leading slash is dropped, the rest must pass as a plain name. lstat does not follow
  // a symbolic link, so a link is refused as not being a regular file.
  std::optional<std::string> name = scratchName(text);
  std::string stored = name ? scratch_ + "/" + *name : std::string();
  struct stat st {};
  if (!name || ::lstat(stored.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fatal(fmt::format("No file \"{}\" was received.", received.text()));
  // Other files are only acknowledged and stay in the scratch area, where a later job can find
  // them.
  if (received.field(88) != static_cast<std::int32_t>(FileTransmitType::job)) {
    send(makeMessage(kAck));
    return;
  }
  // Without a login the job gets a null session. The job file is removed right after the run,
  // whether it succeeded or not.
  base::Result<JobOutcome> outcome =
      JobRun(home_, scratch_, loggedIn_ ? &dbms_ : nullptr).run(stored);
  ::unlink(stored.c_str());
  if (!outcome) return fatal(outcome.message());
  // Warnings go ahead of the job's actual reply, which is a utility report, a plain
  // acknowledgement or a result file, tested in that order.
  for (const std::string& warning : outcome->warnings)
    send(makeTextMessage(kErrorMsg, {0}, warning));
  if (outcome->utilityOutput) return utilityReply(*outcome);
  if (!outcome->sendPath) return send(makeMessage(kAck));
  if (conn_.send_file(*outcome->sendPath, FileTransmitType::data, outcome->sendName) != kMsgOk)
    std::cerr << "ferrant: could not send " << outcome->sendName << "\n";
  ::unlink(outcome->sendPath->c_str());
}

}  // namespace ferrant
