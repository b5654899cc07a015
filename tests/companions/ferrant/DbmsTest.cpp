// The DBMS path through unixODBC: SQLite files of the server directory as the "local" DBMS.
// Results are checked against the SQLite shell on the same database.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "client/VdConnection.h"
#include "support/TestSupport.h"

namespace {

using namespace client;
namespace fs = std::filesystem;

// Outlives any single test, because the hook below is a plain function and needs somewhere to
// write. A test therefore clears it before a step whose messages it counts.
std::vector<std::string> errors;
// The view is copied into a string, so a message can still be read after the call that reported it
// has returned.
void onError(std::string_view t) { errors.emplace_back(t); }
void onWarning(std::string_view) {}

// Gives each test a connected client and a server directory holding one database, shop.db. No
// login is made here: each test logs in itself, since some of them examine the login.
class FerrantDbms : public ::testing::Test {
 protected:
  // The first is the server's directory and holds shop.db, the second receives the output files of
  // jobs, and the third holds the schema and query files the client sends.
  testing_support::Scratch home, receipt, local;
  VdConnection conn;

  void SetUp() override {
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    errors.clear();
    conn.errorHook = onError;
    conn.warningHook = onWarning;
    conn.setFileReceiptDirectory(receipt.path());
    // Between them the four rows give every column a null, and they include a leap day, a negative
    // number and fractions. Four is also the row count that a later test writes out as a constant.
    ASSERT_EQ(shell("CREATE TABLE sales(units INTEGER, price REAL, region TEXT, sold TIMESTAMP);\n"
                    "INSERT INTO sales VALUES (3, 2.5, 'east', '2024-02-29 13:05:09'),\n"
                    " (NULL, 1.25, 'west', NULL), (7, NULL, NULL, '1999-12-31 23:59:59'),\n"
                    " (-2, -0.75, 'east', '2001-01-01 00:00:00');\n")
                  .status,
              0);
    // Connecting comes last, when the environment variables, the hooks and the database are all in
    // place.
    ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  }
  // Environment variables belong to the whole process, so they would otherwise carry over into the
  // tests that follow.
  void TearDown() override {
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }
  // Tabs between columns and "?" for a null are the form of a job's ascii output, so what the
  // shell prints can be compared with a received file byte for byte.
  testing_support::ProgramRun shell(const std::string& sql) {
    return testing_support::runProgram({"/usr/bin/sqlite3", home.file("shop.db")},
                                       ".mode tabs\n.nullvalue ?\n" + sql);
  }
};

TEST_F(FerrantDbms, LocalSqliteListsLogsInDescribesAndRunsQueries) {
  // Other tests here log in to entry 0 of this list without looking at its vendor, so they depend
  // on the order checked here.
  ASSERT_EQ(conn.GetDBMSList()[0].vendor, "sqlite");
  ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "anyone", ""), 1);
  EXPECT_EQ(conn.databaseList, std::vector<std::string>{"shop.db"});
  auto tables = conn.GetDBtableList(std::string("shop.db"));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].table, "sales");

  VdTableInfo info = conn.GetDBMSTableInfo(tables[0]);
  ASSERT_TRUE(info.schema) << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(info.schema->columns.size(), 4u);
  EXPECT_EQ(info.schema->columns[0].type, ColumnType::intType);
  EXPECT_EQ(info.schema->columns[1].type, ColumnType::doubleType);
  EXPECT_EQ(info.schema->columns[3].type, ColumnType::date);

  std::string select = "select units, price, region, sold from sales";
  // Describes the columns of the query in the order in which it selects them, and names the same
  // q.data that the job writes. It is sent ahead of the job.
  std::string schema = local.write(
      "q.schema",
      "Veldrun 2.0\ninput { file \"q.data\"; int units; double price; dataString region; "
      "date sold; };\n");
  ASSERT_EQ(conn.send_data_file_to_server(schema, ""), 1);
  std::string job =
      local.write("q.server-query", "Veldrun 2.0\ninput {\n\tquery \"" + select +
                                        "\";\n}\noutput {\n\tascii file \"q.data\";\n}\n");
  ASSERT_EQ(conn.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  // SQLite keeps these times as text, year first, while the job writes month/day/year, so the
  // shell has to rewrite them. The third row, for example, is expected as 7, ?, ? and 12/31/1999
  // 23:59:59.
  auto expected = shell(
      "SELECT units, price, region, CASE WHEN sold IS NULL THEN NULL ELSE "
      "strftime('%m/%d/%Y %H:%M:%S', sold) END FROM sales;");
  EXPECT_EQ(testing_support::slurp(receipt.file("q.data")), expected.out);

  // A failing query is a fatal error of that job alone.
  errors.clear();
  // The table has no column called nothing, so the statement fails in the DBMS although the job
  // file itself is well formed.
  std::string bad = local.write("q.server-query",
                                "Veldrun 2.0\ninput { query \"select nothing from sales\"; }\n"
                                "output { ascii file \"q.data\"; }\n");
  EXPECT_EQ(conn.send_config_file_to_server(bad), 0);
  EXPECT_EQ(errors.size(), 1u);
  // Asks again on the same connection without a new login, which shows that the failed job ended
  // neither the session nor the login.
  EXPECT_FALSE(conn.GetDBtableList(std::string("shop.db")).empty());
}

TEST(FerrantExample, TheExampleDatabaseOpensAsATableOfTheLocalDbms) {
  testing_support::Scratch home, receipt;
  ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(), 1);
  ::setenv("FERRANT_HOME", home.path().c_str(), 1);
  // The script is handed the same directory that the server is given, so the database it makes is
  // the one the server lists.
  auto made =
      testing_support::runProgram({std::string(FERRANT_EXAMPLES) + "/ferrant/make-shop-db.sh"}, "",
                                  {"FERRANT_HOME=" + home.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  VdConnection conn;
  conn.errorHook = onError;
  conn.setFileReceiptDirectory(receipt.path());
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "", ""), 1);
  auto tables = conn.GetDBtableList(std::string("shop.db"));
  ASSERT_EQ(tables.size(), 1u);
  VdTableInfo info = conn.GetDBMSTableInfo(tables[0]);
  ASSERT_TRUE(info.schema);
  EXPECT_EQ(info.schema->columns.size(), 5u);
  ::unsetenv("FERRANT_PATH");
  ::unsetenv("FERRANT_HOME");
}

TEST_F(FerrantDbms, ALoginCannotAddToTheConnectionStringAndNamesStayInside) {
  // In an ODBC connection string a semicolon ends one attribute and braces quote a value. The
  // first login would bring a second Database attribute with it, and the second would be read as a
  // quoted x.
  for (const char* login : {"x;Database=/etc/passwd", "{x}"}) {
    errors.clear();
    EXPECT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], login, ""), 0) << login;
    EXPECT_EQ(errors.size(), 1u) << login;
  }
  ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "", ""), 1);
  // One name climbs out of the server directory, one carries an extra attribute, and one is a
  // plain name with no file behind it. Each must give an empty list and at least one error.
  for (const char* name : {"../shop.db", "shop.db;NoCreat=0", "missing.db"}) {
    errors.clear();
    EXPECT_TRUE(conn.GetDBtableList(std::string(name)).empty()) << name;
    EXPECT_FALSE(errors.empty()) << name;
  }
  // SQLite by default creates a database that is opened but does not exist, so an empty list alone
  // would not show that nothing was made.
  EXPECT_FALSE(fs::exists(home.file("missing.db")));
}

// SQL from a client loads no library into the server and opens no file beside its database,
// whether asked for its columns or run as a job.
TEST_F(FerrantDbms, SqlOfTheLocalDbmsLoadsNoExtensionAndAttachesNoFile) {
  ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "", ""), 1);
  testing_support::Scratch outside;
  const std::string made = outside.file("made.db");
  // The function is called in the select list, then quoted, in mixed case and with two arguments,
  // then in a WHERE clause. SQLite ignores case in function names and accepts them quoted, so a
  // search of the text for one spelling would miss some of these.
  const std::string statements[] = {
      "select load_extension('libm.so.6')",
      "select \"LOAD_Extension\"('" + outside.file("nothing") + "', 'x')",
      "select 1 from sales where load_extension('libm.so.6') is null",
  };
  // This half only asks for the columns of each statement. The refusal must already come at that
  // point, with no job sent.
  for (const std::string& sql : statements) {
    errors.clear();
    EXPECT_FALSE(conn.GetTableForSQLQuery({"shop.db", ""}, sql).schema) << sql;
    ASSERT_EQ(errors.size(), 1u) << sql;
    EXPECT_NE(errors[0].find("not authorized"), std::string::npos) << errors[0];
  }
  ASSERT_EQ(conn.send_data_file_to_server(
                local.write("q.schema", "Veldrun 2.0\ninput { file \"q.data\"; int x; };\n"), ""),
            1);
  // The same call now goes through a job, joined by two statements that would put a file at the
  // outside path if they ran. The select after the attach supplies the column x that the schema
  // expects.
  for (const std::string& sql :
       {statements[0], "attach database '" + made + "' as m; select 1 as x",
        "vacuum into '" + made + "'"}) {
    errors.clear();
    std::string job =
        local.write("q.server-query", "Veldrun 2.0\ninput { query \"" + sql +
                                          "\"; }\noutput { ascii file \"q.data\"; }\n");
    EXPECT_EQ(conn.send_config_file_to_server(job), 0) << sql;
    ASSERT_EQ(errors.size(), 1u) << sql;
    // The shorter text matches both "authorized" and "authorization", so either wording of the
    // refusal passes.
    EXPECT_NE(errors[0].find("authoriz"), std::string::npos) << errors[0];
  }
  EXPECT_FALSE(fs::exists(made));
  // What a database may do otherwise still works.
  errors.clear();
  // An ordinary built-in function must still be accepted, or a server that refused all functions
  // would pass the checks above.
  EXPECT_TRUE(conn.GetTableForSQLQuery({"shop.db", ""}, "select abs(units) from sales").schema)
      << (errors.empty() ? "" : errors[0]);
}

}  // namespace

// SQLite's driver calls every expression a VARCHAR: the server takes the type that the values
// have, for the schema it describes and for the rows of the job alike.
TEST_F(FerrantDbms, ExpressionColumnsOfSqliteTakeTheTypeOfTheirValues) {
  ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "", ""), 1);
  const std::string select =
      "select units * 2 as twice, price * 2 as more, region || '!' as loud, count(*) over () "
      "as n, null as blank from sales";
  VdTableInfo info = conn.GetTableForSQLQuery({"shop.db", ""}, select);
  ASSERT_TRUE(info.schema) << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(info.schema->columns.size(), 5u);
  // The values behind these types are 6, null, 14 and -4 for twice, and 5, 2.5, null and -1.5 for
  // more. Nulls do not decide a type.
  EXPECT_EQ(info.schema->columns[0].type, ColumnType::intType);
  EXPECT_EQ(info.schema->columns[1].type, ColumnType::doubleType);
  EXPECT_EQ(info.schema->columns[2].type, ColumnType::dataString);
  EXPECT_EQ(info.schema->columns[3].type, ColumnType::intType);
  // A column holding nothing but nulls has no value to take a type from and is described as a
  // string.
  EXPECT_EQ(info.schema->columns[4].type, ColumnType::dataString);
  ASSERT_EQ(conn.send_data_file_to_server(
                local.write("q.schema",
                            "Veldrun 2.0\ninput { file \"q.data\"; int twice; double more; "
                            "dataString loud; int n; dataString blank; };\n"),
                ""),
            1);
  std::string job = local.write(
      "q.server-query",
      "Veldrun 2.0\ninput { query \"" + select +
          "\"; }\nprocessing { date format = \"%V1\"; select if twice > -10 && more < 100; }\n"
          "output { ascii file \"q.data\"; }\n");
  ASSERT_EQ(conn.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  // Rows with a null in twice or more fail the condition, which leaves the first and the last, 6
  // and -4. The count is written as 4 because the query counts before the job selects; a window
  // count beside this WHERE would give 2. The %g prints 5.0 as 5, as the job does.
  EXPECT_EQ(testing_support::slurp(receipt.file("q.data")),
            shell("SELECT units * 2, printf('%g', price * 2), region || '!', 4, NULL FROM sales "
                  "WHERE units * 2 > -10 AND price * 2 < 100;")
                .out);

  // Rows of many fetches keep their order and their inferred types.
  const std::string many =
      "with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) "
      "select x, x * 0.5 as half from c";
  ASSERT_EQ(
      conn.send_data_file_to_server(
          local.write("q.schema", "Veldrun 2.0\ninput { file \"q.data\"; int x; double half; };\n"),
          ""),
      1);
  // Dropping the multiples of 7 leaves 4286 of the 5000 rows, so a row lost, repeated or moved
  // between fetches would show in the comparison.
  job = local.write("q.server-query",
                    "Veldrun 2.0\ninput { query \"" + many +
                        "\"; }\nprocessing { date format = \"%V1\"; select if x % 7 != 0; }\n"
                        "output { ascii file \"q.data\"; }\n");
  ASSERT_EQ(conn.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(testing_support::slurp(receipt.file("q.data")),
            shell("with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) "
                  "select x, printf('%g', x * 0.5) from c where x % 7 != 0;")
                .out);
}

namespace {

// The data source files of the folder the server starts in. Only a regular file that names an
// installed driver by its name reaches the driver manager; one that names a library, an unknown
// driver or no driver, or is too large, is refused with a message that says so, a missing
// database is not made, and an extension that a file names is not loaded. A FIFO or a folder
// named like a data source file is not offered, and a login to one waits on nothing.
TEST(FerrantFileSources, OnlyAFileThatNamesAnInstalledDriverReachesTheDriverManager) {
  testing_support::Scratch home, folder, receipt;
  ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(), 1);
  ::setenv("FERRANT_HOME", home.path().c_str(), 1);
  fs::copy_file(std::string(FERRANT_EXAMPLES) + "/sales/sales.db", folder.file("sales.db"));
  const std::string marker = FERRANT_TEST_MARKER;
  // In second.dsn an installed driver comes first and another follows in a later section, in lower
  // case and with spaces, yet the file must be refused. The text of large.dsn is valid up to its
  // 70000 semicolons, so only its size can be the reason.
  const struct {
    const char* name;
    std::string text;
    const char* said;  // in the error of the login; none: it logs in
  } cases[] = {
      {"good.dsn", "[ODBC]\nDriver=SQLite3\nDatabase=sales.db\n", nullptr},
      {"extension.dsn", "[ODBC]\nDriver=SQLite3\nDatabase=sales.db\nLoadExt=" + marker + "\n",
       nullptr},
      {"missing.dsn", "[ODBC]\nDriver=SQLite3\nDatabase=missing.db\nNoCreat=0\n",
       "\"missing.db\" that \"missing.dsn\" names does not exist"},
      {"library.dsn", "[ODBC]\nDriver=" + marker + "\nDatabase=sales.db\n", "not one installed"},
      {"unknown.dsn", "[ODBC]\nDriver=NoSuchDriver\nDatabase=sales.db\n", "not one installed"},
      {"second.dsn",
       "[ODBC]\nDriver=SQLite3\nDatabase=sales.db\n[more]\n driver = " + marker + "\n",
       "not one installed"},
      {"nodriver.dsn", "[ODBC]\nDatabase=sales.db\n", "names no driver"},
      {"large.dsn", "[ODBC]\nDriver=SQLite3\nDatabase=sales.db\n" + std::string(70000, ';'),
       "larger than"},
  };
  for (const auto& c : cases) folder.write(c.name, c.text);
  // Opening a FIFO for reading normally blocks until something opens it for writing, so a login
  // that simply opened this one would hang the test.
  ASSERT_EQ(::mkfifo(folder.file("fifo.dsn").c_str(), 0600), 0);
  fs::create_directory(folder.file("folder.dsn"));
  // Taken once the folder is complete and before the server starts, so that any later difference
  // comes from the server or the logins.
  std::set<std::string> before;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    before.insert(entry.path().filename());

  const fs::path started = fs::current_path();
  // The server starts in the client's current folder, which is how it finds these files. The
  // result is kept in a variable and checked only after the old folder is restored, because a
  // failed ASSERT returns at once and would leave later tests in a folder that is removed.
  fs::current_path(folder.path());
  VdConnection conn;
  conn.errorHook = onError;
  conn.setFileReceiptDirectory(receipt.path());
  const bool connected = conn.ConnectToServer("localhost", "", "") == 1;
  fs::current_path(started);
  ASSERT_TRUE(connected);
  std::set<std::string> offered;
  for (const VdDBMSinfo& d : conn.GetDBMSList()) offered.insert(d.name.value_or(""));
  EXPECT_FALSE(offered.contains("fifo.dsn"));
  EXPECT_FALSE(offered.contains("folder.dsn"));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(offered.contains(c.name));
    errors.clear();
    const int in = conn.LogInToDBMS(VdDBMSinfo{c.name, "SQLite3"}, "", "");
    if (!c.said) {
      EXPECT_EQ(in, 1) << (errors.empty() ? "" : errors[0]);
      // No database is named here: the data source file already fixes it, and the one table found
      // shows that the relative name sales.db was resolved.
      EXPECT_EQ(conn.GetDBtableList(std::nullopt).size(), 1u);
      continue;
    }
    EXPECT_EQ(in, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.said), std::string::npos) << errors[0];
  }
  // The list does not offer these two, so the entries are built by hand. Leaving a name out of the
  // list is not enough; the login has to refuse it as well.
  for (const char* name : {"fifo.dsn", "folder.dsn"}) {
    errors.clear();
    EXPECT_EQ(conn.LogInToDBMS(VdDBMSinfo{name, "SQLite3"}, "", ""), 0) << name;
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_NE(errors[0].find("No data source file"), std::string::npos) << errors[0];
  }
  std::set<std::string> after;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    after.insert(entry.path().filename());
  EXPECT_EQ(after, before) << "nothing is loaded or made in the folder";
  ::unsetenv("FERRANT_PATH");
  ::unsetenv("FERRANT_HOME");
}

}  // namespace
