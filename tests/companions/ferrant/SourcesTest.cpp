// Every statement gives the same rows whatever holds the data: a file the client sends, a table
// kept on the server, a DBMS table and an SQL query, on the local SQLite and on a real
// PostgreSQL. The steps that fetch a column and then remove or replace it are the ones that
// once went astray on the DBMS paths.

#include <gtest/gtest.h>

#include <filesystem>

#include "client/VdConnection.h"
#include "fmt/format.h"
#include "support/PostgresCluster.h"
#include "support/TestSupport.h"

namespace {

using namespace client;
namespace fs = std::filesystem;

// The error hook adds its messages here, and run() and logIn() read the first one to say why a
// call failed. SetUp and run() empty the list, so a message from one job is not reported for the
// next.
std::vector<std::string> errors;
void onError(std::string_view t) { errors.emplace_back(t); }
void onWarning(std::string_view) {}

const char* kSchema =
    "Veldrun 2.0\ninput { file \"sales.data\"; int units; double price; dataString region; "
    "date sold; };\n";
// Tab-separated in the column order of kSchema, with ? for a null. These rows must stay equal to
// those of kInsert, in the same order, since the test compares results across the two; 02/29/2024
// here is '2024-02-29' there.
const char* kRows =
    "3\t2.5\teast\t02/29/2024 13:05:09\n"
    "?\t1.25\twest\t?\n"
    "7\t?\t?\t12/31/1999 23:59:59\n"
    "-2\t-0.75\teast\t01/01/2001 00:00:00\n"
    "5\t4\tnorth\t06/30/2010 12:00:00\n";
// One statement serves both SQLite and PostgreSQL. It names no columns, so both CREATE TABLE
// statements must keep the order units, price, region, sold.
const char* kInsert =
    "INSERT INTO sales VALUES (3, 2.5, 'east', '2024-02-29 13:05:09'), "
    "(NULL, 1.25, 'west', NULL), (7, NULL, NULL, '1999-12-31 23:59:59'), "
    "(-2, -0.75, 'east', '2001-01-01 00:00:00'), (5, 4, 'north', '2010-06-30 12:00:00');";

class FerrantSources : public ::testing::Test {
 protected:
  testing_support::PostgresCluster cluster;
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
    // The same rows as a kept table of the server and as a table of the local SQLite.
    home.write("kept.schema",
               std::string(kSchema).replace(std::string(kSchema).find("sales"), 5, "kept"));
    // The name matches the schema above, where the first "sales", the one in the file name, was
    // replaced by "kept".
    home.write("kept.data", kRows);
    auto made = testing_support::runProgram(
        {"/usr/bin/sqlite3", home.file("shop.db")},
        std::string("CREATE TABLE sales(units INTEGER, price REAL, region TEXT, sold TIMESTAMP);") +
            kInsert);
    ASSERT_EQ(made.status, 0) << made.err;
    // Without PostgreSQL the test is not skipped: it still compares the sent file, the kept table
    // and the local SQLite.
    if (cluster.available()) {
      ASSERT_EQ(cluster.start(local), "");
      auto pg = cluster.psql(
          std::string("CREATE TABLE sales(units integer, price double precision, region text, "
                      "sold timestamp); ") +
          kInsert);
      ASSERT_EQ(pg.status, 0) << pg.err;
    }
    ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
    ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.schema", kSchema), ""), 1);
    ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", kRows), ""), 1);
  }
  void TearDown() override {
    conn.netConn.reset();
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }

  /// Logs in to the DBMS called `name` (and for the local one opens shop.db).
  void logIn(const std::string& name) {
    auto offered = conn.GetDBMSList();
    auto dbms = std::find_if(offered.begin(), offered.end(),
                             [&](const VdDBMSinfo& d) { return d.name == name; });
    ASSERT_NE(dbms, offered.end()) << name;
    ASSERT_EQ(conn.LogInToDBMS(*dbms, "veld", "secret"), 1) << (errors.empty() ? "" : errors[0]);
    // The local DBMS needs its database file chosen as well; an empty table list would mean that
    // shop.db was not opened or holds no tables.
    if (name == "local") {
      ASSERT_FALSE(conn.GetDBtableList(std::string("shop.db")).empty());
    }
  }

  /// The result text of `processing` over the rows that `input` names, or the error.
  std::string run(const std::string& input, const std::string& processing,
                  const std::string& columns) {
    // The columns of the result are sent first as a schema for out.data, then the job that writes
    // that file. A failure comes back as text beginning with "failed", which the caller tells from
    // rows by that prefix.
    errors.clear();
    std::string schema = "Veldrun 2.0\ninput { file \"out.data\"; " + columns + " };\n";
    if (conn.send_data_file_to_server(local.write("out.schema", schema), "") != 1)
      return "no schema sent";
    std::string job = "Veldrun 2.0\ninput {\n\t" + input +
                      "\n}\nprocessing {\n    date format = \"%V1\";\n" + processing +
                      "}\noutput {\n\tascii file \"out.data\";\n}\n";
    // The result of the run before is removed, so a job that reports success without writing
    // anything cannot pass by leaving the old rows to be read.
    fs::remove(receipt.file("out.data"));
    if (conn.send_config_file_to_server(local.write("out.server-query", job)) != 1)
      return "failed: " + (errors.empty() ? std::string() : errors[0]);
    return testing_support::slurp(receipt.file("out.data"));
  }
};

TEST_F(FerrantSources, EveryStatementGivesTheSameRowsFromEverySource) {
  struct Case {
    std::string processing, columns;
  };
  // Each case pairs statements with the columns they leave, in order, so the two strings must
  // change together. Some values sit at the edges: units 3 lies exactly on the threshold 3,
  // 12/31/1999 falls just before the first date bin, and price -0.75 belongs under "- 0". The
  // price bins end at 4, not a multiple of 1.5, so by the labels the last full bin is 3-4.5, which
  // takes the price 4. Summing price by region gives east 2.5 - 0.75 = 1.75. The random selections
  // carry a seed, so every source must yield the same rows.
  const Case cases[] = {
      {"    select if units > 2;\n    drop column `region`;\n",
       "int units; double price; date sold;"},
      {"    drop column `price`;\n", "int units; dataString region; date sold;"},
      {"    key `b` = bin `sold` start \"01/01/2000 00:00:00\" end \"01/01/2020 00:00:00\" "
       "binsize 10 years labels { \"a\", \"b\", \"c\", \"d\"};\n    drop column `sold`;\n",
       "int units; double price; dataString region; int b;"},
      {"    key string `units_b` {\"lo\", \"hi\"};\n"
       "    key `units_b` `u` = bin `units` thresholds ( 3 );\n    drop column `units`;\n",
       "double price; dataString region; date sold; int u;"},
      {"    eval double`r` = units * price;\n    rename column `r` to be `rev`;\n"
       "\tcast `units` to double;\n",
       "double units; double price; dataString region; date sold; double rev;"},
      {"    eval dataString`c` = `region`;\n    eval date`d` = `sold`;\n"
       "    drop column `region`, `sold`;\n",
       "int units; double price; dataString c; date d;"},
      {"    {\n    ( `s`) = aggregate `price`sum\n    ( `n`) = aggregate `units`count\n"
       "    distribute\n\t}\n\tgroup by (`region`);\n",
       "dataString region; double s; int n;"},
      {"    random select 3 seed -18;\n", "int units; double price; dataString region; date sold;"},
      {"    random select percent 50 seed 7;\n", "int units; dataString region;"},
      {"    key `pb` = bin `price` start 0 end 4 binsize 1.5 labels { \"- 0\", \"0-1.5\", "
       "\"1.5-3\", \"3-4.5\", \"4.5+\"};\n    drop column `price`;\n",
       "int units; dataString region; int pb;"},
      {"    key string `units_b` {\"lo\", \"hi\"};\n"
       "    key `units_b` `ub` = bin `units` thresholds ( 3 );\n"
       "    {\n    ( `lo`, `hi`) = aggregate `price`sum\n    distribute\n\tcolumns by `ub`, \n"
       "\t}\n\tgroup by (`region`);\n",
       "dataString region; double lo; double hi;"},
  };
  // An empty dbms stands for a table kept on the server, which needs no login.
  struct Source {
    std::string dbms, input;
  };
  // Sources of the same DBMS stand next to each other, because the loop below logs in only when
  // the name changes.
  std::vector<Source> sources = {
      {"", "Veldrun_schema_file \"kept.schema\";"},
      {"local", "query \"select units, price, region, sold from sales \";"},
      // The local driver calls an expression's values text; they read as the numbers they are.
      {"local", "query \"select units, price + 0 as price, region, sold from sales\";"},
  };
  if (cluster.available()) {
    sources.push_back({"pgtest", "query \"select units, price, region, sold from sales \";"});
    sources.push_back({"pgtest", "query \"select * from sales where true\";"});
  }
  for (const Case& c : cases) {
    // The rows from the sent file are the reference for every other source. They are checked for
    // failure first, since two runs failing with the same message would otherwise compare as
    // equal.
    std::string fromFile = run("Veldrun_schema_file \"sales.schema\";", c.processing, c.columns);
    ASSERT_FALSE(fromFile.starts_with("failed")) << c.processing << fromFile;
    std::string dbms;
    for (const Source& s : sources) {
      // With PostgreSQL present the names run "", local, local, pgtest, pgtest, giving two logins
      // a case: one at the first local and one at the first pgtest. The name starts empty again
      // for each case, so the next case logs in to local anew.
      if (s.dbms != dbms && !s.dbms.empty()) logIn(s.dbms);
      dbms = s.dbms;
      EXPECT_EQ(run(s.input, c.processing, c.columns), fromFile) << s.input << "\n" << c.processing;
      // Differing rows are only noted and the loop goes on, but a lost connection ends the test,
      // as the remaining runs all need it.
      ASSERT_TRUE(conn.netConn) << s.input << "\n" << c.processing;
    }
  }
}

}  // namespace
