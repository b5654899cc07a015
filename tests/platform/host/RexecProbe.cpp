// Runs one command through a remote execution service and prints what came back on the data
// channel, then what came on the auxiliary channel after a line "--aux--". With --server it
// starts the mining server there as the client does and prints the start's status.
//
//   rexec_probe HOST PORT LOGIN PASSWORD COMMAND
//   rexec_probe --server HOST LOGIN PASSWORD USER

#include <unistd.h>

#include <cstdio>
#include <string>

#include "client/VdNetConn.h"
#include "platform/host/RemoteExec.h"

static std::string drain(int fd) {
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return out;
}

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--server") {
    client::NetConn conn(argv[2], argv[3], argv[4], argv[5]);
    std::printf("status %d\n", conn.get_status());
    return conn.get_status() == 0 ? 0 : 1;
  }
  if (argc != 6) {
    std::fprintf(stderr, "usage: rexec_probe HOST PORT LOGIN PASSWORD COMMAND\n");
    return 2;
  }
  host::RexecRequest request{argv[1], static_cast<std::uint16_t>(std::stoi(argv[2])), argv[3],
                             argv[4], argv[5]};
  auto process = host::rexecCommand(request);
  if (!process) {
    std::fprintf(stderr, "%s\n", process.message().c_str());
    return 1;
  }
  std::string data = drain(process->dataFd());
  std::string aux = drain(process->auxFd());
  std::printf("%s--aux--\n%s", data.c_str(), aux.c_str());
  return 0;
}
