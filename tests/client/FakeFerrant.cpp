// A stand-in for the mining server in the tests: started as a child over socket pairs, it
// greets, answers each request as the protocol has it and logs what it received (never a
// password) to $FAKE_FERRANT_LOG. A job file's text picks the run's course: "ok", "warn",
// "fail", "file", "sleep" (until interrupted on descriptor 2), or "classify NAMES FILES";
// $FAKE_FERRANT_STALL makes it stop reading for a while once it has started.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/BigEndian.h"
#include "base/Files.h"
#include "client/VdNetConn.h"
#include "client/VdStringBlob.h"

using namespace client;

namespace {

std::ofstream logFile;

void log(const std::string& line) { logFile << line << std::endl; }

Message errorMessage(int severity, const std::string& text) {
  return makeTextMessage(kErrorMsg, {severity}, text);
}

Message listMessage(std::int32_t tag, const std::vector<std::string>& strings) {
  StringBlob blob;
  for (const std::string& s : strings) blob.addString(s);
  return makeMessage(tag, {}, blob.serialize());
}

std::string lockFile() {
  const char* f = std::getenv("FAKE_FERRANT_LOCKED");
  return f ? f : "";
}

}  // namespace

int main(int argc, char** argv) {
  logFile.open(std::getenv("FAKE_FERRANT_LOG"), std::ios::app);
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(i > 1 ? " " : "") + argv[i];
  log("start " + args);
  std::unique_ptr<NetConn> server = NetConn::serverSide(base::UniqueFd(::dup(0)));
  if (server->get_status() != kMsgOk) return 1;
  NetConn& conn = *server;
  std::string dir = std::getenv("FAKE_FERRANT_DIR");
  conn.setReceiptDirectory(dir);
  for (;;) {
    std::optional<Message> m;
    if (conn.receive_message_wait(m) != kMsgOk || !m) return 0;
    switch (m->tag) {
      case kLockRequest:
        log("lock");
        if (!lockFile().empty() && ::access(lockFile().c_str(), F_OK) == 0)
          conn.send_message(errorMessage(2, "held by process 42"));
        else
          conn.send_message(errorMessage(3, "granted"));
        break;
      case kStopOtherServer:
        log("stop other");
        ::unlink(lockFile().c_str());
        conn.send_message(errorMessage(3, "stopped"));
        break;
      case kDbmsListRequest: {
        log("dbms list");
        std::vector<std::uint8_t> records(256, 0);
        for (auto [at, text] :
             {std::pair{0, "pg"}, {64, "postgres"}, {128, "ifx"}, {192, "Informix"}})
          std::copy_n(text, std::strlen(text), records.begin() + at);
        conn.send_message(makeMessage(kDbmsList, {2}, records));
        // $FAKE_FERRANT_STALL seconds of reading nothing after the start, as a server that is
        // slow to take a file; an interrupt on descriptor 2 ends it.
        if (const char* stall = std::getenv("FAKE_FERRANT_STALL")) {
          pollfd p{2, POLLIN, 0};
          if (::poll(&p, 1, std::atoi(stall) * 1000) > 0) {
            log("interrupted while stalled");
            return 0;
          }
        }
        break;
      }
      case kDbmsLogin: {
        auto s = StringBlob::strings(m->data);
        log("login " + s.at(0) + " " + s.at(2) + " type " + std::to_string(m->field(16)));
        if (s.at(1) != "right")
          conn.send_message(errorMessage(1, "login refused"));
        else if (s.at(2) == "pg")
          conn.send_message(listMessage(kDatabaseList, {"db1", "db2", "db3"}));
        else
          conn.send_message(listMessage(kTableList, {"t1", "t2"}));
        break;
      }
      case kDatabaseSelect: {
        std::string name(m->text());
        log("select " + name);
        if (name == "bad")
          conn.send_message(makeMessage(kAck));
        else
          conn.send_message(listMessage(kTableList, {name + "_a", name + "_b"}));
        break;
      }
      case kFileListRequest:
        log("file list " + std::to_string(m->field(16)));
        conn.send_message(listMessage(kFileList, {"a.bin", "b.txt", "c.bin", ".bin"}));
        break;
      case kFileReceived: {
        std::string name(m->text());
        std::string path = dir + "/" + name;
        std::string text = base::readFile(path).value();
        bool job = m->field(88) == 0;
        log(std::string(job ? "job " : "data ") + name + " " +
            (text.size() > 4096 ? text.substr(0, 64) + "..." : text));
        if (!job) {
          conn.send_message(makeMessage(kAck));
          break;
        }
        std::istringstream words(text);
        std::string course;
        words >> course;
        if (course == "warn") conn.send_message(errorMessage(0, "careful"));
        if (course == "fail") {
          conn.send_message(errorMessage(1, "it broke"));
        } else if (course == "file") {
          conn.send_file(path, FileTransmitType::data, "result.txt");
        } else if (course == "sleep") {
          pollfd p{2, POLLIN, 0};
          ::poll(&p, 1, 20000);
          char bytes[8] = {};
          ssize_t n = ::read(2, bytes, sizeof bytes);
          log("interrupted " + std::to_string(n) + " " + std::to_string(bytes[0]));
          return 0;
        } else if (course == "classify") {
          int names = 0, files = 0;
          words >> names >> files;
          conn.send_message(makeTextMessage(kUtilityOutput, {}, "Delvix says "));
          conn.send_message(makeTextMessage(kUtilityOutput, {}, "hello"));
          conn.send_message(makeMessage(kResultFilesFollow));
          std::vector<std::string> list;
          for (int i = 0; i < files; ++i)
            conn.send_file(path, FileTransmitType::data, "out" + std::to_string(i));
          for (int i = 0; i < names; ++i) list.push_back("out" + std::to_string(i));
          conn.send_message(listMessage(kResultFileList, list));
        } else {
          conn.send_message(makeMessage(kAck));
        }
        break;
      }
      case kSchemaRequest: {
        std::string text(m->text());
        log("schema " + std::to_string(m->field(16)) + " " + text);
        bool dup = text.find("dup") != std::string::npos;
        std::vector<std::string> strings = {
            "a", "int",  dup ? "a" : "b", "NUMBER", "c",  "date",
            "d", "blob", "label",         "yes",    "no", "input { file \"d.txt\"; float x; };"};
        bool withText = m->field(16) == 1 && text.size() > 7 && text.ends_with(".schema");
        std::vector<std::int32_t> types = {0, 13, 13, 9};
        base::BeWriter records;
        for (std::int32_t t : types) {
          records.i32(1 << (t < 13 ? t : 3));
          records.i32(t);
          records.i32(0);
        }
        StringBlob blob;
        for (const std::string& str : strings) blob.addString(str);
        auto data = records.take();
        auto packed = blob.serialize();
        data.insert(data.end(), packed.begin(), packed.end());
        conn.send_message(
            makeMessage(kSchemaMsg, {0, 4, withText ? 11 : -1, 9, 2, 8, 11, 12, 48}, data));
        break;
      }
      default:
        log("tag " + std::to_string(m->tag));
        return 0;
    }
  }
}
