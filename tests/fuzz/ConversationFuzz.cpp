// Feeds whole conversations to the server's request loop, as a client would speak them: the
// input is a sequence of messages, each framed here, so that the fuzzer spends its effort on
// what the server does with a request rather than on the frame header (fuzz_message_decoder
// has that). A record is the tag (1 byte), the number of 32-bit fields after the head (1 byte),
// the length of the variable part (2 bytes, big-endian), the fields and the variable part; what
// is left over at the end is sent as it stands. File chunks (tag 11) so become received files
// and jobs that run. Each input gets a server directory of its own, removed afterwards.
//
// Checks what the server promises: the loop ends (at the end of input) without a crash, every
// file it writes stays inside its own directory, and nothing but frames reaches the client.
// A request to stop another server (tag 21) is left out: it waits for a holder that is this
// process.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "base/BigEndian.h"
#include "base/Files.h"
#include "client/VdNetConn.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/Server.h"
#include "datalib/core/DvError.h"

namespace {

std::vector<std::uint8_t> conversation(const std::uint8_t* data, std::size_t size) {
  base::BeWriter out;
  std::size_t at = 0;
  while (size - at >= 4) {
    std::uint8_t tag = data[at];
    std::size_t fields = data[at + 1] * std::size_t{4};
    std::size_t variable = std::size_t{data[at + 2]} << 8 | data[at + 3];
    at += 4;
    if (size - at < fields + variable) break;
    if (tag != 21) {
      base::BeWriter body;
      body.i32(tag);
      body.i32(static_cast<std::int32_t>(16 + fields));
      body.i32(0);
      body.i32(static_cast<std::int32_t>(variable));
      body.bytes(std::span(data + at, fields + variable));
      std::vector<std::uint8_t> b = body.take();
      out.bytes(client::frameHeader(b.size()));
      out.bytes(b);
    }
    at += fields + variable;
  }
  out.bytes(std::span(data + at, size - at));
  return out.take();
}

/// Reads what the server sends until it ends, and checks that it is frames only.
void drain(int fd) {
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[1 << 14];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.insert(got.end(), buffer, buffer + n);
  }
  for (std::size_t at = 0; at < got.size();) {
    if (got.size() - at < 32 || std::string_view(reinterpret_cast<char*>(&got[at]), 4) != "_frn")
      std::abort();  // something other than a frame on the data channel
    base::BeReader r(std::span(got).subspan(at + 8, 4));
    at += 32 + r.u32();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::TempDir top = base::TempDir::create("fuzz-conversation").value();
  static const bool quiet = [] {
    dvSetErrorHandler([](const char*) {});
    ::setenv("ODBCINI", (top.path() + "/none.ini").c_str(), 1);
    return true;
  }();
  (void)quiet;
  if (size > 200000) return 0;
  std::string home = top.path() + "/home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directory(home);
  auto scratch = ferrant::makeScratchArea(home);
  if (!scratch) std::abort();

  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  std::vector<std::uint8_t> bytes = conversation(data, size);
  std::thread client([far = fds[1], &bytes] {
    std::thread reader(drain, far);
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::write(far, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::shutdown(far, SHUT_WR);
    reader.join();
    ::close(far);
  });
  {
    client::NetConn conn{base::UniqueFd(fds[0]), base::UniqueFd()};
    ferrant::Server server(conn, home, scratch->path);
    (void)server.run();
  }  // the connection closes, and the reader sees the end
  client.join();
  // Everything the server wrote lies in its directory (the scratch area included).
  for (const auto& entry : std::filesystem::directory_iterator(top.path()))
    if (entry.path().filename() != "home" && entry.path().filename() != "none.ini") std::abort();
  ferrant::removeFlatDirectory(scratch->path);
  return 0;
}
