#pragma once
// The other end of a connection inside a test: a socket pair whose far side the test writes and
// reads byte by byte, with frames laid out by hand.

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/BigEndian.h"
#include "client/VdNetConn.h"

namespace peer {

/// A frame with the given header fields around `body`.
inline std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& body,
                                       std::int32_t version = 8, const char* magic = "_frn",
                                       std::int64_t length = -1) {
  base::BeWriter w;
  w.text(std::string_view(magic, 4));
  w.i32(version);
  w.i32(static_cast<std::int32_t>(length < 0 ? static_cast<std::int64_t>(body.size()) : length));
  w.zeros(20);
  w.bytes(body);
  return w.take();
}

/// A chunk body: data offset, transmit type, position, then `data`.
inline std::vector<std::uint8_t> chunk(std::int32_t offset, std::int32_t position,
                                       const std::string& data, std::int32_t type = 1) {
  return client::encodeBody(client::makeMessage(
      client::kFileChunk, {offset, type, position},
      std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size())));
}

/// The name area of a first chunk followed by file bytes.
inline std::string named(const std::string& name, const std::string& bytes) {
  std::string area(client::nameAreaSize(name.size()), '\0');
  area.replace(0, name.size(), name);
  return area + bytes;
}

struct Pair {
  std::unique_ptr<client::NetConn> conn;
  int far = -1;
  Pair() {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    conn = std::make_unique<client::NetConn>(base::UniqueFd(fds[0]), base::UniqueFd());
    far = fds[1];
  }
  ~Pair() { hangUp(); }
  void send(const std::vector<std::uint8_t>& bytes) const {
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::write(far, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  void sendFrame(const std::vector<std::uint8_t>& body) const { send(frame(body)); }
  /// Sends `bytes` and returns once the connection's side has read all of them, so that the
  /// next bytes sent reach it in a read of their own, or once `done` (the reading has ended).
  void sendAndLetRead(std::span<const std::uint8_t> bytes, const std::atomic<bool>& done) const {
    send({bytes.begin(), bytes.end()});
    int unread = 1;
    while (!done && ::ioctl(far, SIOCOUTQ, &unread) == 0 && unread > 0) std::this_thread::yield();
  }
  /// Reads exactly `count` bytes from the connection's side.
  std::vector<std::uint8_t> read(std::size_t count) const {
    std::vector<std::uint8_t> out(count);
    for (std::size_t at = 0; at < count;) {
      ssize_t n = ::read(far, out.data() + at, count - at);
      if (n <= 0) return {};
      at += static_cast<std::size_t>(n);
    }
    return out;
  }
  /// Reads one frame and decodes its body.
  client::Message readMessage() const {
    auto header = read(32);
    base::BeReader r(header);
    r.skip(8);
    auto body = read(r.u32());
    auto m = client::decodeBody(body);
    return m.ok() ? m.value() : client::Message{-1, {}, {}};
  }
  void hangUp() {
    if (far >= 0) ::close(far);
    far = -1;
  }
};

}  // namespace peer
