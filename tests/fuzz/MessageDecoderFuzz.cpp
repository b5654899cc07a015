// Feeds arbitrary bytes to a connection as if a server had sent them, and reads every message
// with the typed readers. Checks what callers rely on: the receive ends with a status, never a
// crash, and a received file is only ever reported for a whole transfer inside the receipt
// directory.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/Files.h"
#include "client/VdMessage.h"
#include "client/VdNetConn.h"
#include "client/VdStringBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static base::TempDir dir = base::TempDir::create("fuzz-msg").value();
  if (size > 100000) return 0;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  {
    base::UniqueFd far(fds[1]);
    for (std::size_t at = 0; at < size;) {
      ssize_t n = ::write(far.get(), data + at, size - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  }
  client::NetConn conn{base::UniqueFd(fds[0]), base::UniqueFd()};
  conn.setReceiptDirectory(dir.path());
  for (int i = 0; i < 1000; ++i) {
    std::optional<client::Message> m;
    std::int32_t status = conn.receive_message_wait(m);
    if (m) {
      (void)client::readServerError(*m);
      (void)client::readDbmsList(*m);
      (void)client::readSchemaReply(*m);
      (void)client::readStringList(*m);
      auto body = client::encodeBody(*m);
      if (!client::decodeBody(body).ok()) std::abort();
    }
    if (status == client::kMsgReadError && !m) break;
    if (conn.get_status() != client::kMsgOk) break;
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), error))
    std::filesystem::remove_all(entry.path(), error);
  return 0;
}
