// RemoteExec: the embedded child over socket pairs, and our own speaker of the remote execution
// protocol. The C library's rexec() blocks for half a minute on a refused connection, prints
// to the error stream and reads ~/.netrc, so the protocol is spoken here directly.

#include "platform/host/RemoteExec.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/Files.h"

namespace host {

RemoteProcess::RemoteProcess(base::UniqueFd data, base::UniqueFd aux, Child child)
    : data_(std::move(data)), aux_(std::move(aux)), child_(std::move(child)) {}

RemoteProcess& RemoteProcess::operator=(RemoteProcess&& other) noexcept {
  if (this != &other) {
    close();
    data_ = std::move(other.data_);
    aux_ = std::move(other.aux_);
    child_ = std::move(other.child_);
  }
  return *this;
}

RemoteProcess::~RemoteProcess() { close(); }

void RemoteProcess::close() {
  data_.reset();
  aux_.reset();
  if (child_.running() && !child_.waitFor(std::chrono::seconds(2))) {
    child_.kill(SIGKILL);
    child_.wait();
  }
}

namespace {

bool sendAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

/// Waits until `fd` has `events`; false on time-out or failure.
bool waitFor(int fd, short events, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

bool setBlocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

/// Connects to one address within the time-out; the reason on failure.
base::Result<base::UniqueFd> connectTo(const addrinfo& address, std::uint16_t port,
                                       std::chrono::milliseconds timeout) {
  sockaddr_storage target{};
  std::memcpy(&target, address.ai_addr, address.ai_addrlen);
  if (target.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in&>(target).sin_port = htons(port);
  else
    reinterpret_cast<sockaddr_in6&>(target).sin6_port = htons(port);
  base::UniqueFd fd(::socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return base::fail("socket: ", base::errnoText());
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&target), address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return base::fail(base::errnoText());
    if (!waitFor(fd.get(), POLLOUT, timeout)) return base::fail("connection timed out");
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
      return base::fail(base::errnoText(error));
  }
  if (!setBlocking(fd.get(), true)) return base::fail(base::errnoText());
  return fd;
}

bool sameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, 16) == 0;
}

}  // namespace

base::Status RemoteProcess::interrupt(std::string_view bytes) const {
  if (!aux_) return base::fail("no auxiliary channel");
  if (!sendAll(aux_.get(), bytes.data(), bytes.size()))
    return base::fail("cannot interrupt the remote command: ", base::errnoText());
  return {};
}

std::string currentUser() {
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return {};
}

bool isThisMachine(std::string_view hostName) {
  if (hostName == "localhost") return true;
  std::string self(256, '\0');
  if (::gethostname(self.data(), self.size()) != 0) return false;
  self.resize(std::strlen(self.c_str()));
  return !self.empty() && hostName == self;
}

bool runsEmbedded(std::string_view hostName, std::string_view login) {
  return isThisMachine(hostName) && (login.empty() || login == currentUser());
}

base::Result<RemoteProcess> startEmbedded(const std::vector<std::string>& argv) {
  int data[2], aux[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, data) != 0)
    return base::fail("socketpair: ", base::errnoText());
  base::UniqueFd dataOurs(data[0]), dataTheirs(data[1]);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aux) != 0)
    return base::fail("socketpair: ", base::errnoText());
  base::UniqueFd auxOurs(aux[0]), auxTheirs(aux[1]);
  SpawnOptions options;
  options.argv = argv;
  options.fds = {{dataTheirs.get(), 0}, {dataTheirs.get(), 1}, {auxTheirs.get(), 2}};
  auto child = spawn(options);
  if (!child) return child.error();
  return RemoteProcess(std::move(dataOurs), std::move(auxOurs), std::move(child.value()));
}

base::Result<RemoteProcess> rexecCommand(const RexecRequest& request) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (int error = ::getaddrinfo(request.host.c_str(), nullptr, &hints, &list); error != 0)
    return base::fail(request.host, ": unknown host (", gai_strerror(error), ")");
  std::optional<base::UniqueFd> data;
  std::string reason = "no address";
  for (addrinfo* a = list; a && !data; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    auto fd = connectTo(*a, request.port, request.connectTimeout);
    if (fd)
      data = std::move(fd.value());
    else
      reason = fd.message();
  }
  ::freeaddrinfo(list);
  if (!data) return base::fail(request.host, ": ", reason);

  // The service connects back to a port we name for the auxiliary channel. Listen only on the
  // address the service reaches us by, and take the call only from the host we called.
  sockaddr_storage local{}, peer{};
  socklen_t size = sizeof local;
  if (::getsockname(data->get(), reinterpret_cast<sockaddr*>(&local), &size) != 0)
    return base::fail("getsockname: ", base::errnoText());
  socklen_t peerSize = sizeof peer;
  if (::getpeername(data->get(), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
    return base::fail("getpeername: ", base::errnoText());
  if (local.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in&>(local).sin_port = 0;
  else
    reinterpret_cast<sockaddr_in6&>(local).sin6_port = 0;
  base::UniqueFd listener(::socket(local.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&local), size) != 0 ||
      ::listen(listener.get(), 1) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&local), &size) != 0)
    return base::fail("auxiliary channel: ", base::errnoText());
  std::uint16_t auxPort =
      ntohs(local.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(local).sin_port
                                       : reinterpret_cast<sockaddr_in6&>(local).sin6_port);
  std::string port = std::to_string(auxPort);
  if (!sendAll(data->get(), port.c_str(), port.size() + 1))
    return base::fail(request.host, ": ", base::errnoText());
  if (!waitFor(listener.get(), POLLIN, request.answerTimeout))
    return base::fail(request.host, ": the service did not open the auxiliary channel");
  sockaddr_storage caller{};
  socklen_t callerSize = sizeof caller;
  base::UniqueFd aux(
      ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&caller), &callerSize, SOCK_CLOEXEC));
  if (!aux) return base::fail("auxiliary channel: ", base::errnoText());
  if (!sameHost(caller, peer)) return base::fail(request.host, ": auxiliary call from elsewhere");

  for (const std::string* field : {&request.login, &request.password, &request.command})
    if (!sendAll(data->get(), field->c_str(), field->size() + 1))
      return base::fail(request.host, ": ", base::errnoText());

  char answer = 1;
  if (!waitFor(data->get(), POLLIN, request.answerTimeout) || ::read(data->get(), &answer, 1) != 1)
    return base::fail(request.host, ": no answer from the remote execution service");
  if (answer != 0) {
    std::string text;
    char c;
    while (text.size() < 1024 && waitFor(data->get(), POLLIN, std::chrono::seconds(2)) &&
           ::read(data->get(), &c, 1) == 1 && c != '\n')
      text.push_back(c);
    return base::fail(request.host, ": ", text.empty() ? "refused" : text);
  }
  return RemoteProcess(std::move(*data), std::move(aux));
}

std::string shellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

}  // namespace host
