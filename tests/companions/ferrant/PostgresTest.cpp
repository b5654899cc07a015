// The DBMS path against a real PostgreSQL: a cluster made with initdb in a scratch directory,
// listening on loopback only, reached as one of the user's ODBC data sources. The login is
// checked by the database, so a wrong password fails there.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "client/VdConnection.h"
#include "support/TestSupport.h"

namespace {

using namespace client;
namespace fs = std::filesystem;
using testing_support::runProgram;

std::vector<std::string> errors;
void onError(std::string_view t) { errors.emplace_back(t); }
void onWarning(std::string_view) {}

std::string postgresBin() {
  std::error_code e;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", e))
    if (fs::exists(entry.path() / "bin/initdb")) return (entry.path() / "bin").string();
  return {};
}

int freePort() {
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

class FerrantPostgres : public ::testing::Test {
 protected:
  testing_support::Scratch cluster, home, receipt, local;
  std::string bin = postgresBin();
  std::string port = std::to_string(freePort());
  VdConnection conn;

  /// Runs a PostgreSQL program as the postgres user when the tests run as root.
  testing_support::ProgramRun asOwner(std::vector<std::string> argv, std::string input = {}) {
    if (::geteuid() == 0) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    return runProgram(argv, input, {"PGPASSWORD=secret"});
  }
  testing_support::ProgramRun psql(const std::string& sql) {
    return asOwner({bin + "/psql", "-h", "127.0.0.1", "-p", port, "-U", "veld", "-d", "postgres",
                    "-X", "-q", "-A", "-t", "-F", "\t", "-P", "null=?", "-c", sql});
  }

  void SetUp() override {
    if (bin.empty()) GTEST_SKIP() << "no PostgreSQL here";
    if (::geteuid() == 0) {
      ASSERT_EQ(runProgram({"/bin/chown", "postgres", cluster.path()}).status, 0);
    }
    std::string data = cluster.path() + "/data";
    cluster.write("pw", "secret\n");
    if (::geteuid() == 0) {
      ASSERT_EQ(runProgram({"/bin/chown", "postgres", cluster.file("pw")}).status, 0);
    }
    auto init =
        asOwner({bin + "/initdb", "-D", data, "-U", "veld", "--pwfile=" + cluster.file("pw"),
                 "--auth=scram-sha-256", "-E", "UTF8", "--no-sync"});
    ASSERT_EQ(init.status, 0) << init.err;
    auto start = asOwner({bin + "/pg_ctl", "-D", data, "-w", "-l", cluster.path() + "/log", "-o",
                          "-p " + port + " -k " + cluster.path() + " -c listen_addresses=127.0.0.1",
                          "start"});
    ASSERT_EQ(start.status, 0) << start.err;
    started_ = true;
    ASSERT_EQ(psql("CREATE TABLE sales(units integer, price double precision, region text, sold "
                   "timestamp); INSERT INTO sales VALUES (3, 2.5, 'east', '2024-02-29 13:05:09'), "
                   "(NULL, 1.25, 'west', NULL), (7, NULL, NULL, '1999-12-31 23:59:59');")
                  .status,
              0);
    std::string ini = local.write("odbc.ini",
                                  "[pgtest]\nDriver=PostgreSQL Unicode\n"
                                  "Servername=127.0.0.1\nPort=" +
                                      port + "\nDatabase=postgres\n");
    ::setenv("ODBCINI", ini.c_str(), 1);
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    errors.clear();
    conn.errorHook = onError;
    conn.warningHook = onWarning;
    conn.setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  }
  void TearDown() override {
    conn.netConn.reset();
    if (started_)
      (void)asOwner({bin + "/pg_ctl", "-D", cluster.path() + "/data", "-m", "fast", "-w", "stop"});
    ::unsetenv("ODBCINI");
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }

 private:
  bool started_ = false;
};

TEST_F(FerrantPostgres, TheDatabaseChecksTheLoginAndQueriesEqualPsql) {
  auto offered = conn.GetDBMSList();
  auto pg = std::find_if(offered.begin(), offered.end(),
                         [](const VdDBMSinfo& d) { return d.name == "pgtest"; });
  ASSERT_NE(pg, offered.end());
  EXPECT_EQ(conn.LogInToDBMS(*pg, "veld", "wrong"), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("password"), std::string::npos) << errors[0];
  errors.clear();
  ASSERT_EQ(conn.LogInToDBMS(*pg, "veld", "secret"), 1) << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(conn.tableList.size(), 1u);
  EXPECT_EQ(conn.tableList[0].table, "sales");

  VdTableInfo info = conn.GetDBMSTableInfo(conn.tableList[0]);
  ASSERT_TRUE(info.schema) << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(info.schema->columns.size(), 4u);
  EXPECT_EQ(info.schema->columns[0].type, ColumnType::intType);
  EXPECT_EQ(info.schema->columns[3].type, ColumnType::date);

  ASSERT_EQ(
      conn.send_data_file_to_server(local.write("q.schema",
                                                "Veldrun 2.0\ninput { file \"q.data\"; int units; "
                                                "double price; dataString region; date sold; };\n"),
                                    ""),
      1);
  std::string job =
      local.write("q.server-query",
                  "Veldrun 2.0\ninput { query \"select units, price, region, sold from sales\"; }\n"
                  "processing { date format = \"%V1\"; select if units > 2 || price > 1; }\n"
                  "output { ascii file \"q.data\"; }\n");
  ASSERT_EQ(conn.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  auto expected = psql(
      "select units, price, region, to_char(sold, 'MM/DD/YYYY HH24:MI:SS') from sales "
      "where units > 2 or price > 1");
  EXPECT_EQ(testing_support::slurp(receipt.file("q.data")), expected.out);
}

}  // namespace
