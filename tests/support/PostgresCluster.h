#pragma once
// A PostgreSQL cluster for a test: made with initdb in a scratch directory, listening on
// loopback only, with the user "veld" and the password "secret", and named to the ODBC
// library as the data source "pgtest" by an ini file that ODBCINI points at. Without a
// PostgreSQL installation `available()` is false and the test should skip.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace testing_support {

class PostgresCluster {
 public:
  PostgresCluster() {
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", e))
      if (std::filesystem::exists(entry.path() / "bin/initdb"))
        bin_ = (entry.path() / "bin").string();
  }
  ~PostgresCluster() {
    if (started_)
      (void)asOwner({bin_ + "/pg_ctl", "-D", dir_.path() + "/data", "-m", "fast", "-w", "stop"});
    ::unsetenv("ODBCINI");
  }
  [[nodiscard]] bool available() const { return !bin_.empty(); }

  /// Makes and starts the cluster and writes the ini file into `iniDir`; a text saying what
  /// failed, or empty.
  std::string start(const Scratch& iniDir) {
    if (::geteuid() == 0 && runProgram({"/bin/chown", "postgres", dir_.path()}).status != 0)
      return "chown failed";
    std::string data = dir_.path() + "/data";
    dir_.write("pw", "secret\n");
    if (::geteuid() == 0 && runProgram({"/bin/chown", "postgres", dir_.file("pw")}).status != 0)
      return "chown failed";
    auto init = asOwner({bin_ + "/initdb", "-D", data, "-U", "veld", "--pwfile=" + dir_.file("pw"),
                         "--auth=scram-sha-256", "-E", "UTF8", "--no-sync"});
    if (init.status != 0) return init.err;
    auto run =
        asOwner({bin_ + "/pg_ctl", "-D", data, "-w", "-l", dir_.path() + "/log", "-o",
                 "-p " + port_ + " -k " + dir_.path() + " -c listen_addresses=127.0.0.1", "start"});
    if (run.status != 0) return run.err;
    started_ = true;
    std::string ini = iniDir.write("odbc.ini",
                                   "[pgtest]\nDriver=PostgreSQL Unicode\n"
                                   "Servername=127.0.0.1\nPort=" +
                                       port_ + "\nDatabase=postgres\n");
    ::setenv("ODBCINI", ini.c_str(), 1);
    return {};
  }

  /// Runs SQL through psql: tab-separated rows, "?" for a null.
  ProgramRun psql(const std::string& sql) {
    return asOwner({bin_ + "/psql", "-h", "127.0.0.1", "-p", port_, "-U", "veld", "-d", "postgres",
                    "-X", "-q", "-A", "-t", "-F", "\t", "-P", "null=?", "-c", sql});
  }

 private:
  static int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  /// Runs a PostgreSQL program as the postgres user when the tests run as root.
  ProgramRun asOwner(std::vector<std::string> argv) {
    if (::geteuid() == 0) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    return runProgram(argv, {}, {"PGPASSWORD=secret"});
  }

  Scratch dir_;
  std::string bin_;
  std::string port_ = std::to_string(freePort());
  bool started_ = false;
};

}  // namespace testing_support
