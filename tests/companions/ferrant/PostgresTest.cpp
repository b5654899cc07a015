// The DBMS path against a real PostgreSQL: a cluster made with initdb in a scratch directory,
// listening on loopback only, reached as one of the user's ODBC data sources. The login is
// checked by the database, so a wrong password fails there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/VdConnection.h"
#include "support/PostgresCluster.h"
#include "support/TestSupport.h"

namespace {

using namespace client;
namespace fs = std::filesystem;

// The error hook is a plain function with no test object to write to, so its messages collect here
// at file level. The list outlives a test, so it is emptied before each one, and again after an
// expected failure, to make errors[0] the message of the step just taken.
std::vector<std::string> errors;
void onError(std::string_view t) { errors.emplace_back(t); }
void onWarning(std::string_view) {}

class FerrantPostgres : public ::testing::Test {
 protected:
  testing_support::PostgresCluster cluster;
  testing_support::Scratch home, receipt, local;
  VdConnection conn;

  testing_support::ProgramRun psql(const std::string& sql) { return cluster.psql(sql); }

  void SetUp() override {
    // A skip leaves SetUp and the test body unrun, but TearDown still runs, so what it does must
    // also work when no connection was made.
    if (!cluster.available()) GTEST_SKIP() << "no PostgreSQL here";
    std::string failed = cluster.start(local);
    ASSERT_EQ(failed, "");
    // Between them the rows put a NULL in every column: units and sold in the second, price and
    // region in the third.
    ASSERT_EQ(psql("CREATE TABLE sales(units integer, price double precision, region text, sold "
                   "timestamp); INSERT INTO sales VALUES (3, 2.5, 'east', '2024-02-29 13:05:09'), "
                   "(NULL, 1.25, 'west', NULL), (7, NULL, NULL, '1999-12-31 23:59:59');")
                  .status,
              0);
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
    // The connection goes before the variables are unset, rather than with the fixture afterwards.
    conn.netConn.reset();
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }
};

TEST_F(FerrantPostgres, TheDatabaseChecksTheLoginAndQueriesEqualPsql) {
  auto offered = conn.GetDBMSList();
  auto pg = std::find_if(offered.begin(), offered.end(),
                         [](const VdDBMSinfo& d) { return d.name == "pgtest"; });
  ASSERT_NE(pg, offered.end());
  EXPECT_EQ(conn.LogInToDBMS(*pg, "veld", "wrong"), 0);
  // Exactly one message must have come, which also makes errors[0] below valid to read. The same
  // connection then has to accept the right password.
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
  // All three rows pass: (3, 2.5) on both conditions, (NULL, 1.25) on price alone and (7, NULL) on
  // units alone. A NULL on one side of the || must therefore not drop a row that the other side
  // accepts.
  std::string job =
      local.write("q.server-query",
                  "Veldrun 2.0\ninput { query \"select units, price, region, sold from sales\"; }\n"
                  "processing { date format = \"%V1\"; select if units > 2 || price > 1; }\n"
                  "output { ascii file \"q.data\"; }\n");
  ASSERT_EQ(conn.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  // The dates are spelled as the job's output has them, so 2024-02-29 becomes 02/29/2024. The two
  // texts are compared whole, so row order, separators and the spelling of nulls have to agree as
  // well.
  auto expected = psql(
      "select units, price, region, to_char(sold, 'MM/DD/YYYY HH24:MI:SS') from sales "
      "where units > 2 or price > 1");
  EXPECT_EQ(testing_support::slurp(receipt.file("q.data")), expected.out);
}

}  // namespace
