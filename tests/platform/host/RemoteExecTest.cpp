#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/host/RemoteExec.h"

namespace {

std::string readAll(int fd) {
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return out;
}

TEST(RemoteExec, EmbeddedChildGetsTheDataChannelAsItsStandardStreams) {
  auto process =
      host::startEmbedded({"/bin/sh", "-c",
                           "read line; echo \"got $line\"; echo oops >&2; read -r abort <&2; "
                           "echo \"abort $abort\""});
  ASSERT_TRUE(process.ok()) << process.message();
  ASSERT_EQ(::write(process->dataFd(), "hi\n", 3), 3);
  ASSERT_TRUE(process->interrupt("\x02\n").ok());
  std::string aux;
  char c;
  while (aux.size() < 5 && ::read(process->auxFd(), &c, 1) == 1) aux.push_back(c);
  EXPECT_EQ(aux, "oops\n");
  EXPECT_EQ(readAll(process->dataFd()), "got hi\nabort \x02\n");
  EXPECT_TRUE(process->embedded());
  process->close();
  EXPECT_FALSE(process->embedded());
  EXPECT_LT(process->dataFd(), 0);
}

TEST(RemoteExec, EmbeddedStartOfAMissingProgramFails) {
  EXPECT_FALSE(host::startEmbedded({"/nonexistent/ferrant"}).ok());
}

TEST(RemoteExec, RunsEmbeddedOnlyForThisMachineAndItsUser) {
  std::string me = host::currentUser();
  ASSERT_FALSE(me.empty());
  EXPECT_TRUE(host::runsEmbedded("localhost", ""));
  EXPECT_TRUE(host::runsEmbedded("localhost", me));
  EXPECT_FALSE(host::runsEmbedded("localhost", me + "x"));
  EXPECT_FALSE(host::runsEmbedded("elsewhere.invalid", ""));
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  EXPECT_TRUE(host::runsEmbedded(name, me));
}

TEST(RemoteExec, ShellQuoteKeepsEveryTextOneWord) {
  EXPECT_EQ(host::shellQuote("plain"), "'plain'");
  EXPECT_EQ(host::shellQuote(""), "''");
  EXPECT_EQ(host::shellQuote("a b;$(rm -rf x)'"), "'a b;$(rm -rf x)'\\'''");
}

/// A remote execution service on loopback that accepts one login, speaking the protocol from
/// the service's side.
class FakeService {
 public:
  explicit FakeService(std::string password) : password_(std::move(password)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    socklen_t size = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeService() {
    thread_.join();
    ::close(listener_);
  }
  [[nodiscard]] std::uint16_t port() const { return port_; }
  std::string login, command;

 private:
  static std::string field(int fd) {
    std::string out;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\0') out.push_back(c);
    return out;
  }
  void serve() {
    int fd = ::accept(listener_, nullptr, nullptr);
    int auxPort = std::stoi(field(fd));
    int aux = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(auxPort));
    ::connect(aux, reinterpret_cast<sockaddr*>(&a), sizeof a);
    login = field(fd);
    std::string password = field(fd);
    command = field(fd);
    if (password == password_) {
      ::write(fd, "\0+Go\r\n", 6);
      ::write(aux, "err", 3);
    } else {
      ::write(fd, "\001Login incorrect.\n", 18);
    }
    ::close(aux);
    ::close(fd);
  }
  std::string password_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST(RemoteExec, RexecSendsLoginAndCommandAndYieldsBothChannels) {
  FakeService service("secret");
  host::RexecRequest request{"127.0.0.1", service.port(), "alice", "secret", "exec x\n"};
  auto process = host::rexecCommand(request);
  ASSERT_TRUE(process.ok()) << process.message();
  EXPECT_EQ(readAll(process->dataFd()), "+Go\r\n");
  EXPECT_EQ(readAll(process->auxFd()), "err");
  EXPECT_FALSE(process->embedded());
  process->close();
  EXPECT_EQ(service.login, "alice");
  EXPECT_EQ(service.command, "exec x\n");
}

TEST(RemoteExec, RexecWithAWrongPasswordGivesTheServiceText) {
  FakeService service("secret");
  auto process = host::rexecCommand({"127.0.0.1", service.port(), "alice", "wrong", "true"});
  ASSERT_FALSE(process.ok());
  EXPECT_NE(process.message().find("Login incorrect."), std::string::npos) << process.message();
}

TEST(RemoteExec, RefusedAndUnknownHostsFailWithinSeconds) {
  // A port that nobody listens on: take one and close it again.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(host::rexecCommand({"127.0.0.1", ntohs(a.sin_port), "u", "p", "true"}).ok());
  EXPECT_FALSE(host::rexecCommand({"no-such-host.invalid", 512, "u", "p", "true"}).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
