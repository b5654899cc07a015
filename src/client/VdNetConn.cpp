// NetConn: starting the server, framing, and file transfer as chunk runs.

#include "client/VdNetConn.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/BigEndian.h"
#include "base/Files.h"
#include "platform/host/PathSearch.h"

namespace client {

namespace {

constexpr std::string_view kMagic = "_frn";
/// Largest body accepted; a longer announced length is a corrupt header, not an allocation.
constexpr std::size_t kMaxBody = std::size_t{1} << 28;

struct LastStart {
  std::string host, login, password, user;
};
std::optional<LastStart>& lastStart() {
  static std::optional<LastStart> last;
  return last;
}

}  // namespace

const char* statusText(std::int32_t status) {
  static constexpr const char* kTexts[] = {
      "Ok",
      "Write Error",
      "Read Error",
      "Corrupt Header",
      "Overflows",
      "No Service",
      "Unknown Host",
      "No Socket",
      "Can Not Connect",
      "Got Nak",
      "Unknown Response",
      "File transfer - Error opening file",
      "File Transfer - Error writing to file",
      "Veldrun version mismatch between client and server",
      "Cancelled",
  };
  if (status < 0 || status > kMsgCancelled) return "***Unknown status***";
  return kTexts[status];
}

std::vector<std::uint8_t> frameHeader(std::size_t length) {
  std::vector<std::uint8_t> header(kFrameHeaderSize);
  layFrameHeader(std::span<std::uint8_t, kFrameHeaderSize>(header.data(), kFrameHeaderSize),
                 length);
  return header;
}

void layFrameHeader(std::span<std::uint8_t, kFrameHeaderSize> at, std::size_t length) {
  std::fill(at.begin(), at.end(), 0);
  std::copy(kMagic.begin(), kMagic.end(), at.begin());
  base::storeBig(at.data() + 4, static_cast<std::uint32_t>(kProtocolVersion));
  base::storeBig(at.data() + 8, static_cast<std::uint32_t>(length));
}

std::size_t nameAreaSize(std::size_t nameLength) { return (nameLength + 8) / 8 * 8; }

Message makeFileReceived(std::string_view name, FileTransmitType type) {
  base::BeWriter w;
  w.i32(0);
  w.text(" ");
  w.zeros(67);
  w.i32(static_cast<std::int32_t>(type));
  Message m{kFileReceived, w.take(), {}};
  m.data.assign(name.begin(), name.end());
  m.data.push_back(0);
  return m;
}

NetConn::NetConn(std::string host, std::string login, std::string password, std::string user) {
  if (user.empty()) user = "UNKNOWN";
  if (Connect(host, login, password, user) == kMsgOk)
    lastStart() =
        LastStart{std::move(host), std::move(login), std::move(password), std::move(user)};
  else
    lastStart().reset();
}

NetConn::NetConn(base::UniqueFd data, base::UniqueFd aux)
    : process_(std::move(data), std::move(aux)) {}

std::unique_ptr<NetConn> NetConn::serverSide(base::UniqueFd data) {
  auto conn = std::make_unique<NetConn>(std::move(data), base::UniqueFd());
  conn->setReceiptDirectory(base::temporaryDirectory());
  static constexpr std::string_view kGreeting = "+Go\r\n";
  conn->status_ =
      conn->writeAll(reinterpret_cast<const std::uint8_t*>(kGreeting.data()), kGreeting.size());
  return conn;
}

void NetConn::forgetLastStart() { lastStart().reset(); }

void NetConn::closeChannels() {
  process_.close();
  inPos_ = inEnd_ = 0;
  out_.clear();
}

std::int32_t NetConn::Connect(const std::string& host, const std::string& login,
                              const std::string& password, const std::string& user) {
  closeChannels();
  unknownResponse_.reset();
  stopped_ = false;
  const char* dirEnv = std::getenv("FERRANT_PATH");
  std::string who = user.empty() ? "UNKNOWN" : user;
  if (host::runsEmbedded(host, login)) {
    std::string program;
    if (dirEnv != nullptr)
      program = std::string(dirEnv) + "/ferrant";
    else if (auto beside = host::pathfind(host::programDirectory(), "ferrant", "xf"))
      program = *beside;
    else
      program = "/usr/sbin/ferrant";
    auto started = host::startEmbedded({program, "-s", "-remoteuser", who});
    if (!started) return status_ = kMsgNoSocket;
    process_ = std::move(started.value());
  } else {
    servent* service = ::getservbyname("exec", "tcp");
    if (service == nullptr) return status_ = kMsgNoService;
    host::RexecRequest request;
    request.host = host;
    request.port = ntohs(static_cast<std::uint16_t>(service->s_port));
    request.login = login;
    request.password = password;
    // Both values come from the environment: quoted, they stay one word each.
    request.command = "exec " + host::shellQuote(dirEnv ? dirEnv : "/usr/sbin") +
                      "/ferrant -s -remoteuser " + host::shellQuote(who) + "\n";
    auto started = host::rexecCommand(request);
    if (!started) return status_ = kMsgNoSocket;
    process_ = std::move(started.value());
  }
  return status_ = readGreeting();
}

std::int32_t NetConn::readGreeting() {
  // Lines that the host prints before the greeting are skipped; the greeting is read whole, so
  // nothing of it is left in front of the first frame.
  std::string seen;
  while (seen.size() < 4095) {
    std::uint8_t c;
    if (readExact(&c, 1) != kMsgOk) break;
    seen.push_back(static_cast<char>(c));
    // A refusal is known by its first byte; its line end may never come.
    if (seen == "-") return kMsgNoService;
    if (c != '\n') continue;
    std::size_t start = seen.rfind('\n', seen.size() - 2);
    start = start == std::string::npos ? 0 : start + 1;
    if (seen[start] == '+') return kMsgOk;
    if (seen[start] == '-') return kMsgNoService;
  }
  if (seen.empty() && process_.dataFd() < 0) return kMsgReadError;
  std::string text;
  int aux = process_.auxFd();
  char buffer[4095];
  while (aux >= 0 && text.size() < sizeof buffer) {
    pollfd p{aux, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) break;
    ssize_t n = ::read(aux, buffer, sizeof buffer - text.size());
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!text.empty()) unknownResponse_ = std::move(text);
  return kMsgUnknownResponse;
}

int NetConn::ReopenConnection() {
  if (!lastStart()) return 0;
  LastStart last = *lastStart();
  return Connect(last.host, last.login, last.password, last.user) == kMsgOk ? 1 : 0;
}

std::int32_t NetConn::readExact(std::uint8_t* to, std::size_t count) {
  while (count > 0) {
    std::size_t have = inEnd_ - inPos_;
    if (have > 0) {
      std::size_t take = std::min(have, count);
      std::memcpy(to, in_.get() + inPos_, take);
      inPos_ += take;
      to += take;
      count -= take;
      continue;
    }
    int fd = process_.dataFd();
    if (fd < 0) return kMsgReadError;
    // A large remainder goes straight to its place; small reads go through the buffer.
    bool direct = count >= kReadBuffer;
    if (!in_) in_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBuffer);
    inPos_ = inEnd_ = 0;
    if (!awaitChannel(POLLIN)) return kMsgReadError;
    ssize_t n = ::read(fd, direct ? to : in_.get(), direct ? count : kReadBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kMsgReadError;
    if (direct) {
      to += n;
      count -= static_cast<std::size_t>(n);
    } else {
      inEnd_ = static_cast<std::size_t>(n);
    }
  }
  return kMsgOk;
}

bool NetConn::buffer(std::size_t count) {
  while (inEnd_ - inPos_ < count) {
    int fd = process_.dataFd();
    if (fd < 0) return false;
    if (!in_) in_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBuffer);
    if (inPos_ > 0) {
      std::memmove(in_.get(), in_.get() + inPos_, inEnd_ - inPos_);
      inEnd_ -= inPos_;
      inPos_ = 0;
    }
    if (!awaitChannel(POLLIN)) return false;
    ssize_t n = ::read(fd, in_.get() + inEnd_, kReadBuffer - inEnd_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    inEnd_ += static_cast<std::size_t>(n);
  }
  return true;
}

std::int32_t NetConn::readFrame(Message& out) {
  std::uint8_t header[kFrameHeaderSize];
  if (readExact(header, sizeof header) != kMsgOk) return kMsgReadError;
  base::BeReader h(std::span<const std::uint8_t>(header, sizeof header));
  if (h.text(4) != kMagic) return kMsgCorruptHeader;
  std::int32_t version = h.i32();
  std::int32_t length = h.i32();
  if (length < 0 || static_cast<std::size_t>(length) > kMaxBody) return kMsgCorruptHeader;
  if (version < kProtocolVersion) {
    std::vector<std::uint8_t> discard(std::min<std::size_t>(length, kReadBuffer));
    for (std::size_t left = length; left > 0;) {
      std::size_t step = std::min(left, discard.size());
      if (readExact(discard.data(), step) != kMsgOk) return kMsgReadError;
      left -= step;
    }
    return kMsgVersionMismatch;
  }
  std::uint8_t head[kMessageHead];
  if (static_cast<std::size_t>(length) < kMessageHead) return kMsgCorruptHeader;
  if (readExact(head, sizeof head) != kMsgOk) return kMsgReadError;
  base::BeReader r(std::span<const std::uint8_t>(head, sizeof head));
  out.tag = r.i32();
  std::int32_t fixedSize = r.i32();
  r.skip(4);
  std::int32_t varLength = r.i32();
  if (fixedSize < static_cast<std::int32_t>(kMessageHead) || varLength < 0 ||
      std::int64_t{fixedSize} + varLength != length)
    return kMsgCorruptHeader;
  // Both parts grow as they arrive, so a lying length costs no more than what was sent.
  auto readPart = [&](std::vector<std::uint8_t>& part, std::size_t size) {
    part.clear();
    for (std::size_t left = size; left > 0;) {
      std::size_t step = std::min<std::size_t>(left, std::size_t{1} << 20);
      std::size_t at = part.size();
      part.resize(at + step);
      if (readExact(part.data() + at, step) != kMsgOk) return kMsgReadError;
      left -= step;
    }
    return kMsgOk;
  };
  if (readPart(out.fields, static_cast<std::size_t>(fixedSize) - kMessageHead) != kMsgOk)
    return kMsgReadError;
  return readPart(out.data, static_cast<std::size_t>(varLength));
}

bool NetConn::mayBeChunk(const std::uint8_t* frame, std::size_t have,
                         std::optional<ChunkHead>& chunk) {
  // The stages follow readFrame's reads: the frame header, the common head, the fixed fields.
  chunk.reset();
  if (have < kFrameHeaderSize) return true;
  base::BeReader h(std::span<const std::uint8_t>(frame, kFrameHeaderSize));
  if (h.text(4) != kMagic || h.i32() < kProtocolVersion) return false;
  std::int32_t length = h.i32();
  constexpr std::int32_t kFixed = kMessageHead + 12;
  if (length < kFixed || length > kFixed + static_cast<std::int32_t>(kChunkBody)) return false;
  if (have < kFrameHeaderSize + kMessageHead) return true;
  base::BeReader r(std::span<const std::uint8_t>(frame + kFrameHeaderSize, kMessageHead));
  std::int32_t tag = r.i32();
  std::int32_t fixedSize = r.i32();
  r.skip(4);
  std::int32_t varLength = r.i32();
  if (tag != kFileChunk || fixedSize != kFixed || varLength != length - kFixed) return false;
  if (have < kChunkHead) return true;
  base::BeReader f(std::span<const std::uint8_t>(frame + kChunkHead - 4, 4));
  std::int32_t position = f.i32();
  if (position != kChunkMiddle && position != kChunkLast) return false;
  chunk = ChunkHead{position, static_cast<std::size_t>(varLength)};
  return true;
}

std::optional<NetConn::ChunkHead> NetConn::nextChunkHead() {
  std::optional<ChunkHead> chunk;
  for (std::size_t stage : {kFrameHeaderSize, kFrameHeaderSize + kMessageHead, kChunkHead})
    if (!buffer(stage) || !mayBeChunk(in_.get() + inPos_, stage, chunk)) return std::nullopt;
  inPos_ += kChunkHead;
  return chunk;
}

std::int32_t NetConn::writeAll(const std::uint8_t* bytes, std::size_t count) {
  int fd = process_.dataFd();
  while (count > 0) {
    if (fd < 0) return kMsgWriteError;
    if (!awaitChannel(POLLOUT)) return kMsgWriteError;
    // Paced, a write takes what fits and the rest waits for room with the pacer running.
    ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL | (pacer_ ? MSG_DONTWAIT : 0));
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes, count);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return kMsgWriteError;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return kMsgOk;
}

std::int32_t NetConn::writeAll(std::span<iovec> parts) {
  int fd = process_.dataFd();
  std::size_t at = 0;
  for (;;) {
    while (at < parts.size() && parts[at].iov_len == 0) ++at;
    if (at == parts.size()) return kMsgOk;
    if (fd < 0) return kMsgWriteError;
    msghdr message{};
    message.msg_iov = parts.data() + at;
    message.msg_iovlen = std::min<std::size_t>(parts.size() - at, IOV_MAX);
    if (!awaitChannel(POLLOUT)) return kMsgWriteError;
    ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL | (pacer_ ? MSG_DONTWAIT : 0));
    if (n < 0 && errno == ENOTSOCK)
      n = ::writev(fd, message.msg_iov, static_cast<int>(message.msg_iovlen));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return kMsgWriteError;
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      std::size_t step = std::min(left, parts[at].iov_len);
      parts[at].iov_base = static_cast<std::uint8_t*>(parts[at].iov_base) + step;
      parts[at].iov_len -= step;
      left -= step;
      if (parts[at].iov_len == 0) ++at;
    }
  }
}

void NetConn::queueFrame(const Message& message) {
  std::vector<std::uint8_t> body = encodeBody(message);
  std::vector<std::uint8_t> header = frameHeader(body.size());
  out_.insert(out_.end(), header.begin(), header.end());
  out_.insert(out_.end(), body.begin(), body.end());
}

std::int32_t NetConn::flushQueue() {
  std::int32_t result = writeAll(out_.data(), out_.size());
  out_.clear();
  return result;
}

std::int32_t NetConn::send_message(const Message& message) {
  if (status_ != kMsgOk) return status_;
  queueFrame(message);
  return unlessStopped(status_ = flushQueue());
}

bool NetConn::awaitChannel(short events) {
  if (!pacer_) return true;
  constexpr auto kStep = std::chrono::milliseconds(50);
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    if (now >= nextPace_) {
      if (!pacer_()) {
        stopped_ = true;
        return false;
      }
      now = std::chrono::steady_clock::now();
      nextPace_ = now + kStep;
    }
    pollfd p{process_.dataFd(), events, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextPace_ - now).count();
    int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
    // Ready, or a failure that the read or write itself reports.
    if (n > 0 || (n < 0 && errno != EINTR)) return true;
  }
}

std::int32_t NetConn::unlessStopped(std::int32_t status) {
  if (!stopped_) return status;
  return status_ = kMsgCancelled;
}

std::int32_t NetConn::receive_message_no_wait(std::optional<Message>& out) {
  out.reset();
  if (status_ != kMsgOk) return status_;
  if (inPos_ >= inEnd_) {
    pollfd p{process_.dataFd(), POLLIN, 0};
    int n = ::poll(&p, 1, 500);
    // A signal during the wait is no data yet; the caller polls again.
    if (n < 0 && errno == EINTR) return kMsgOk;
    if (n < 0) return kMsgNoSocket;
    if (n == 0) return kMsgOk;
  }
  return receive_message_wait(out);
}

}  // namespace client
