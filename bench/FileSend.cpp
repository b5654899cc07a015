// Sends a file to a peer in the same process over a socket pair, through the framed protocol,
// and prints the seconds it took until the peer had the whole file in its receipt directory.
//
//   bench_file_send FILE RECEIPT_DIRECTORY

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "client/VdNetConn.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_file_send FILE RECEIPT_DIRECTORY\n");
    return 2;
  }
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 1;
  client::NetConn sender{base::UniqueFd(fds[0]), base::UniqueFd()};
  client::NetConn receiver{base::UniqueFd(fds[1]), base::UniqueFd()};
  receiver.setReceiptDirectory(argv[2]);
  auto start = std::chrono::steady_clock::now();
  std::int32_t sent = -1;
  std::thread send(
      [&] { sent = sender.send_file(argv[1], client::FileTransmitType::data, "copy"); });
  std::optional<client::Message> m;
  std::int32_t received = receiver.receive_message_wait(m);
  send.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (sent != 0 || received != 0 || !m || m->tag != client::kFileReceived) {
    std::fprintf(stderr, "transfer failed: sent %d, received %d\n", sent, received);
    return 1;
  }
  std::printf("%.6f\n", seconds);
  return 0;
}
