// Jobs through the real client and server, with results checked against SQLite computing the
// same from the same rows.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "client/VdConnection.h"
#include "companions/delvix/Classifier.h"
#include "datalib/io/DvTableReader.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"
#include "fmt/format.h"
#include "history/BinLabels.h"
#include "support/TestSupport.h"

namespace {

using namespace client;
namespace fs = std::filesystem;
using testing_support::slurp;

std::vector<std::string> errors, warnings;
void onError(std::string_view t) { errors.emplace_back(t); }
void onWarning(std::string_view t) { warnings.emplace_back(t); }

// Ints, reals and texts with nulls in each column, and rows out of any order.
const char* kSchema =
    "Veldrun 2.0\ninput { file \"sales.data\"; int units; double price; string region; "
    "dataString note; };\n";
const char* kRows =
    "3\t2.5\teast\tfirst\n"
    "?\t1.25\twest\t?\n"
    "7\t?\t?\tthird one\n"
    "-2\t-0.75\teast\tx\n"
    "5\t9.875\tnorth\ty\n";
const char* kCreate =
    "CREATE TABLE t(units INTEGER, price REAL, region TEXT, note TEXT);\n"
    ".mode tabs\n"
    ".import '{}' t\n"
    "UPDATE t SET units = NULL WHERE units = '?';\n"
    "UPDATE t SET price = NULL WHERE price = '?';\n"
    "UPDATE t SET region = NULL WHERE region = '?';\n"
    "UPDATE t SET note = NULL WHERE note = '?';\n"
    ".nullvalue ?\n";

/// Numbers printed the shortest way, so that both sides' forms of one value compare equal.
std::string normalized(const std::string& text) {
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    bool first = true;
    for (std::string field; std::getline(fields, field, '\t'); first = false) {
      char* end = nullptr;
      double d = std::strtod(field.c_str(), &end);
      out += (first ? "" : "\t");
      out += (!field.empty() && *end == '\0') ? fmt::format("{}", d) : field;
    }
    out += "\n";
  }
  return out;
}

class FerrantJob : public ::testing::Test {
 protected:
  testing_support::Scratch home, receipt, local;
  VdConnection conn;

  void SetUp() override {
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    errors.clear();
    warnings.clear();
    conn.errorHook = onError;
    conn.warningHook = onWarning;
    conn.setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
    ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.schema", kSchema), ""), 1);
    ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", kRows), ""), 1);
  }
  void TearDown() override {
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }

  /// Runs a job on sales.schema with `processing` and a result schema of `columns`; the result
  /// file's text, or none when the run failed.
  std::optional<std::string> run(const std::string& processing, const std::string& columns,
                                 bool keep = false) {
    std::string schema = "Veldrun 2.0\ninput { file \"out.data\"; " + columns + " };\n";
    if (conn.send_data_file_to_server(local.write("out.schema", schema), "") != 1) return {};
    std::string job =
        "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"sales.schema\";\n}\n" +
        (processing.empty() ? ""
                            : "processing {\n    date format = \"%V1\";\n" + processing + "}\n") +
        "output {\n\tascii file \"out.data\";\n" + (keep ? " keep_no_return file;\n" : "") + "}\n";
    fs::remove(receipt.file("out.data"));
    if (conn.send_config_file_to_server(local.write("out.server-query", job)) != 1) return {};
    if (keep) return fs::exists(receipt.file("out.data")) ? std::nullopt : std::optional("");
    return slurp(receipt.file("out.data"));
  }
  /// Connects `limited` to a server of its own, whose address space is held to `bytes`.
  bool connectLimited(VdConnection& limited, std::size_t bytes) {
    rlimit old{};
    if (::getrlimit(RLIMIT_AS, &old) != 0) return false;
    rlimit small = old;
    small.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_AS, &small) != 0) return false;
    conn.netConn.reset();  // one server at a time holds the lock
    limited.errorHook = onError;
    limited.setFileReceiptDirectory(receipt.path());
    bool connected = limited.ConnectToServer("localhost", "", "") == 1;  // inherits the limit
    return ::setrlimit(RLIMIT_AS, &old) == 0 && connected;
  }
  std::string sqlite(const std::string& select) {
    std::string data = local.file("sales.data");
    auto r = testing_support::runProgram({"/usr/bin/sqlite3", ":memory:"},
                                         fmt::format(fmt::runtime(kCreate), data) + select);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

TEST_F(FerrantJob, StatementsAndChainsEqualSqlite) {
  struct Case {
    std::string processing, columns, sql;
  };
  const Case cases[] = {
      {"", "int units; double price; string region; dataString note;",
       "SELECT units, price, region, note FROM t;"},
      {"    drop column `price`, `note`;\n", "int units; string region;",
       "SELECT units, region FROM t;"},
      // Reals cast to int truncate toward zero; a null stays null.
      {"\tcast `price` to int;\n", "int price; int units;",
       "SELECT CAST(price AS INTEGER), units FROM t;"},
      // A null filter result drops the row, as SQL's WHERE does.
      {"    select if units > 2;\n", "int units; double price;",
       "SELECT units, price FROM t WHERE units > 2;"},
      {"    eval double`revenue` = units * price;\n",
       "int units; double price; string region; dataString note; double revenue;",
       "SELECT units, price, region, note, units * price FROM t;"},
      // Integer division truncates toward zero on both sides.
      {"    eval int`half` = units / 2;\n    select if price < 5 || units == 7;\n",
       "int half; double price;", "SELECT units / 2, price FROM t WHERE price < 5 OR units = 7;"},
      {"    select if units > 2;\n    eval double`revenue` = units * price;\n"
       "    drop column `note`, `price`;\n    rename column `revenue` to be `r`;\n",
       "int units; string region; double r;",
       "SELECT units, region, units * price FROM t WHERE units > 2;"},
      // A bin holds its upper threshold; a null stays null.
      {"    key string `units_b` {\"low\", \"mid\", \"high\"};\n"
       "    key `units_b` `ub` = bin `units` thresholds ( -2, 5 );\n",
       "int units; int ub;",
       "SELECT units, CASE WHEN units IS NULL THEN NULL WHEN units <= -2 THEN 0 "
       "WHEN units <= 5 THEN 1 ELSE 2 END FROM t;"},
      // Even bins of 2.5 from -1 to 9: one at or below the start, the steps, one above.
      {"    key `pb` = bin `price` start -1 end 9 binsize 2.5 labels { \"- -1\", \"-1-1.5\", "
       "\"1.5-4\", \"4-6.5\", \"6.5-9\", \"9+\"};\n",
       "double price; int pb;",
       "SELECT price, CASE WHEN price IS NULL THEN NULL WHEN price <= -1 THEN 0 "
       "WHEN price <= 1.5 THEN 1 WHEN price <= 4 THEN 2 WHEN price <= 6.5 THEN 3 "
       "WHEN price <= 9 THEN 4 ELSE 5 END FROM t;"},
      {"\tcast `units` to double;\n    rename column `units` to be `u`;\n"
       "    drop column `note`;\n",
       "double u; string region;", "SELECT units, region FROM t;"},
      // A fixed string keeps as many characters of each value's text as its width; a null
      // stays null. The result's schema declares it a dataString.
      {"\tcast `region` to fixedString(3);\n\tcast `price` to fixedString(1);\n",
       "dataString region; dataString price;",
       "SELECT substr(region, 1, 3), substr(price, 1, 1) FROM t;"},
  };
  for (const Case& c : cases) {
    errors.clear();
    auto got = run(c.processing, c.columns);
    ASSERT_TRUE(got) << c.processing << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(normalized(*got), normalized(sqlite(c.sql))) << c.processing;
  }
}

/// The lines of a text in order, for results whose row order SQL leaves open.
std::string sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST_F(FerrantJob, AggregatesEqualSqliteNullsIncluded) {
  struct Case {
    std::string processing, columns, sql;
  };
  const Case cases[] = {
      // A null key is a group; an integer average truncates; a group without values gives
      // null, and 0 for count.
      {"    {\n    ( `s`) = aggregate `units`sum\n    ( `n`) = aggregate `units`count\n"
       "    ( `a`) = aggregate `units`average\n    ( `lo`) = aggregate `price`min\n"
       "    ( `hi`) = aggregate `price`max\n    ( `ap`) = aggregate `price`average\n"
       "    distribute\n\t}\n\tgroup by (`region`);\n",
       "string region; int s; int n; int a; double lo; double hi; double ap;",
       "SELECT region, SUM(units), COUNT(units), CAST(AVG(units) AS INTEGER), MIN(price), "
       "MAX(price), AVG(price) FROM t GROUP BY region;"},
      {"    {\n    ( `s`) = aggregate `units`sum\n    ( `n`) = aggregate `note`count\n"
       "    distribute\n\t}\n\tgroup by TRUE;\n",
       "int s; int n;", "SELECT SUM(units), COUNT(note) FROM t;"},
      {"    select if units > 2;\n    eval double`revenue` = units * price;\n"
       "    {\n    ( `r`) = aggregate `revenue`sum\n    ( `n`) = aggregate `revenue`count\n"
       "    distribute\n\t}\n\tgroup by (`region`, `note`);\n",
       "string region; dataString note; double r; int n;",
       "SELECT region, note, SUM(units * price), COUNT(units * price) FROM t WHERE units > 2 "
       "GROUP BY region, note;"},
  };
  for (const Case& c : cases) {
    errors.clear();
    auto got = run(c.processing, c.columns);
    ASSERT_TRUE(got) << c.processing << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(sortedLines(normalized(*got)), sortedLines(normalized(sqlite(c.sql))))
        << c.processing;
  }
}

// An aggregate spread over the values of a bin column: as columns named by the job, or as the
// cells of an array (two indexes: the first varies slowest), with the null's place first when
// asked for and none otherwise.
TEST_F(FerrantJob, DistributedAggregatesEqualSqlite) {
  const std::string bins =
      "    key string `units_b` {\"low\", \"mid\", \"high\"};\n"
      "    key `units_b` `ub` = bin `units` thresholds ( -2, 5 );\n"
      "    key string `price_b` {\"cheap\", \"dear\"};\n"
      "    key `price_b` `pb` = bin `price` thresholds ( 2 );\n";
  const std::string keys =
      "enum string `ub_k` {\"low\", \"mid\", \"high\"}; enum string `pb_k` {\"cheap\", "
      "\"dear\"}; ";
  const std::string ub =
      "CASE WHEN units IS NULL THEN NULL WHEN units <= -2 THEN 0 WHEN units <= "
      "5 THEN 1 ELSE 2 END";
  const std::string pb = "CASE WHEN price IS NULL THEN NULL WHEN price <= 2 THEN 0 ELSE 1 END";
  auto cells = [&](const std::string& what, const std::vector<std::string>& conditions) {
    std::string out;
    for (const std::string& c : conditions)
      out += fmt::format(", {}(CASE WHEN {} THEN price END)", what, c);
    return out;
  };
  const std::vector<std::string> byUnits = {"ub = 0", "ub = 1", "ub = 2"};
  const std::string from = fmt::format(" FROM (SELECT *, {} ub, {} pb FROM t)", ub, pb);
  struct Case {
    std::string processing, columns, sql;
  };
  const Case cases[] = {
      {"    {\n    ( `s0`, `s1`, `s2`) = aggregate `price`sum\n"
       "    ( `n0`, `n1`, `n2`) = aggregate `price`count\n    distribute\n"
       "\tcolumns by `ub`, \n\t}\n\tgroup by (`region`);\n",
       "string region; double s0; double s1; double s2; int n0; int n1; int n2;",
       "SELECT region" + cells("SUM", byUnits) + cells("COUNT", byUnits) + from +
           " GROUP BY region;"},
      {"    {\n    ( `sN`, `s0`, `s1`, `s2`) = aggregate `price`max\n    distribute\n"
       "\tcolumns by null `ub`, \n\t}\n\tgroup by TRUE;\n",
       "double sN; double s0; double s1; double s2;",
       "SELECT 1" + cells("MAX", {"ub IS NULL", "ub = 0", "ub = 1", "ub = 2"}) + from + ";"},
      {"    {\n    ( `s[]`) = aggregate `price`sum\n    distribute\n\tindex by `ub`,\n\t}\n"
       "\tgroup by (`region`);\n",
       keys + "string region; double`s[]` [ enum `ub_k` ];",
       "SELECT region" + cells("SUM", byUnits) + from + " GROUP BY region;"},
      {"    {\n    ( `n[]`) = aggregate `price`count\n    distribute\n\tindex by null `ub`, \n"
       "\tindex by `pb`\n,\n\t}\n\tgroup by TRUE;\n",
       keys + "int`n[]` [ null enum `ub_k` ] [ enum `pb_k` ];",
       "SELECT 1" +
           cells("COUNT", {"ub IS NULL AND pb = 0", "ub IS NULL AND pb = 1", "ub = 0 AND pb = 0",
                           "ub = 0 AND pb = 1", "ub = 1 AND pb = 0", "ub = 1 AND pb = 1",
                           "ub = 2 AND pb = 0", "ub = 2 AND pb = 1"}) +
           from + ";"},
  };
  for (const Case& c : cases) {
    errors.clear();
    auto got = run(bins + c.processing, c.columns);
    ASSERT_TRUE(got) << c.processing << (errors.empty() ? "" : errors[0]);
    std::string want = sqlite(c.sql);
    if (c.sql.starts_with("SELECT 1,")) want = want.substr(2);  // the constant only opens the list
    EXPECT_EQ(sortedLines(normalized(*got)), sortedLines(normalized(want))) << c.processing;
  }
  // A column list that does not match the bins, and an index without labels, fail the job.
  const char* bad[] = {
      "    {\n    ( `a`, `b`) = aggregate `price`sum\n    distribute\n\tcolumns by `ub`, \n"
      "\t}\n\tgroup by TRUE;\n",
      "    {\n    ( `s[]`) = aggregate `price`sum\n    distribute\n\tindex by `units`,\n\t}\n"
      "\tgroup by TRUE;\n",
  };
  for (const char* processing : bad) {
    errors.clear();
    EXPECT_FALSE(run(bins + processing, "double a;")) << processing;
    ASSERT_EQ(errors.size(), 1u) << processing;
  }
}

TEST_F(FerrantJob, ASummaryEqualsSqliteAndCutsItsListsAtTheLimit) {
  auto runSummary = [&](int limit) -> std::optional<std::string> {
    std::string job = fmt::format(
        "Veldrun 2.0\ninput {{ Veldrun_schema_file \"sales.schema\"; }}\n"
        "output {{\n\tSummary ValueLimit={} file \"s.tmptallyview\";\n}}\n",
        limit);
    if (conn.send_config_file_to_server(local.write("s.server-query", job)) != 1) return {};
    return slurp(receipt.file("s.tmptallyview"));
  };
  // One row per column from SQLite: the null first among the distinct values, then ascending;
  // past the limit, the number of distinct values only tells that there are more.
  auto expected = [&](const char* column, int type, bool numeric, int limit) {
    std::string c = column;
    std::string lists = fmt::format(
        "(SELECT group_concat(n, ',') FROM (SELECT COUNT(*) n FROM t GROUP BY {0} ORDER BY {0} "
        "LIMIT {1})), (SELECT group_concat(COALESCE({0}, '?'), ',') FROM (SELECT {0} FROM t "
        "GROUP BY {0} ORDER BY {0} LIMIT {1}))",
        c, limit);
    std::string stats =
        numeric ? fmt::format("MIN({0}), MAX({0}), COUNT({0}), SUM({0}), SUM({0} * {0})", c)
                : fmt::format("'?', '?', COUNT({0}), '?', '?'", c);
    return sqlite(
        fmt::format("SELECT '{0}', {1}, COUNT(*), {2}, MIN(COUNT(DISTINCT {0}), {4}) + "
                    "(COUNT(*) > COUNT({0})), {3} FROM t;",
                    c, type, stats, lists, limit + 1));
  };
  for (int limit : {10, 2}) {
    auto got = runSummary(limit);
    ASSERT_TRUE(got) << (errors.empty() ? "" : errors[0]);
    std::string want = expected("units", 0, true, limit) + expected("price", 2, true, limit) +
                       expected("region", 4, false, limit) + expected("note", 3, false, limit);
    EXPECT_EQ(normalized(*got), normalized(want)) << limit;
  }
}

TEST_F(FerrantJob, ACountSampleIsExactOrderedAndFixedByItsSeed) {
  auto all = normalized(sqlite("SELECT units, note FROM t;"));
  for (const char* seed : {"7", "-18", "-2147483647"}) {
    std::string sample = fmt::format("    random select 3 seed {};\n", seed);
    auto a = run(sample, "int units; dataString note;");
    auto b = run(sample, "int units; dataString note;");
    ASSERT_TRUE(a && b) << seed << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(*a, *b);
    std::istringstream lines(*a);
    std::size_t count = 0, from = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      std::size_t at = all.find(line + "\n", from);
      ASSERT_NE(at, std::string::npos) << line;  // a row of the input, in input order
      from = at + line.size();
    }
    EXPECT_EQ(count, 3u);
  }
  auto none = run("    random select percent 0;\n", "int units;");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, "");
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(FerrantJob, AKeptTableIsReplacedOnlyBySuccessAndBadJobsFailAlone) {
  ASSERT_EQ(run("", "int units;", true), "");
  std::string kept = slurp(home.file("out.data"));
  EXPECT_EQ(normalized(kept), normalized(sqlite("SELECT units FROM t;")));
  EXPECT_TRUE(fs::exists(home.file("out.schema")));

  const char* bad[] = {
      "    drop column `nothere`;\n",
      "include \"/etc/passwd\";\n",
      "    random select 2 seed;\n",
      "    eval int`x` = units / 0;\n",
      "    eval int`x` = nosuch + 1;\n",
      "    `c` = classify(\"tree.class\");\n",
      // A text that is not a number fails the cast rather than become a null.
      "\tcast `region` to int;\n",
  };
  for (const char* processing : bad) {
    errors.clear();
    EXPECT_FALSE(run(processing, "int units;", true)) << processing;
    ASSERT_EQ(errors.size(), 1u) << processing;
    EXPECT_NE(errors[0].find("Fatal error"), std::string::npos) << errors[0];
    EXPECT_EQ(slurp(home.file("out.data")), kept) << processing;
  }
  // A malformed row fails with the file, line and the library's text; the server stays up.
  ASSERT_EQ(
      conn.send_data_file_to_server(local.write("sales.data", "1\t2\tx\ty\nz\t1\tx\ty\n"), ""), 1);
  errors.clear();
  EXPECT_FALSE(run("", "int units;"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("sales.data: line 2"), std::string::npos) << errors[0];
  EXPECT_EQ(conn.GetServerFileList(), (std::vector<std::string>{"out.schema"}));
}

// A FIFO in the server directory, under a schema's name or in a job's place, is refused at
// once: a read that waited for a writer would hold the server for good.
TEST_F(FerrantJob, AFifoInPlaceOfASchemaOrAJobIsRefusedNotWaitedOn) {
  ASSERT_EQ(::mkfifo(home.file("pipe.schema").c_str(), 0600), 0);
  ASSERT_EQ(
      conn.send_data_file_to_server(
          local.write("o.schema", "Veldrun 2.0\ninput { file \"o.data\"; int units; };\n"), ""),
      1);
  std::string job =
      "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"pipe.schema\";\n}\n"
      "output {\n\tascii file \"o.data\";\n}\n";
  EXPECT_EQ(conn.send_config_file_to_server(local.write("o.server-query", job)), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("pipe.schema\": it is not a regular file"), std::string::npos)
      << errors[0];
  // The server still answers.
  EXPECT_TRUE(run("", "int units;"));
}

TEST_F(FerrantJob, AnAbortMidJobLeavesKeptTablesWholeAndNoScratchBehind) {
  ASSERT_EQ(run("", "int units;", true), "");
  std::string kept = slurp(home.file("out.data"));
  // A query that streams rows for far longer than the test waits, so the abort arrives while
  // the job runs.
  ASSERT_EQ(
      testing_support::runProgram({"/usr/bin/sqlite3", home.file("x.db")}, "CREATE TABLE z(a);\n")
          .status,
      0);
  ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "", ""), 1);
  ASSERT_FALSE(conn.GetDBtableList(std::string("x.db")).empty());
  std::string job = local.write(
      "out.server-query",
      "Veldrun 2.0\ninput { query \"WITH RECURSIVE c(units) AS (SELECT 1 UNION ALL SELECT "
      "units + 1 FROM c WHERE units < 1000000000) SELECT units FROM c\"; }\n"
      "output { ascii file \"out.data\"; keep_no_return file; }\n");
  // The kept job took the result's schema along: the client sends it again for each job.
  ASSERT_EQ(
      conn.send_data_file_to_server(
          local.write("out.schema", "Veldrun 2.0\ninput { file \"out.data\"; int units; };\n"), ""),
      1);
  ASSERT_EQ(conn.runConfigFileNonBlocking(job), kPollRunning);
  EXPECT_EQ(conn.checkConfigReturnMessages(), kPollRunning);
  ASSERT_EQ(conn.Abort(), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(slurp(home.file("out.data")), kept);
  // Only the new server's scratch area is left, and it is empty.
  std::size_t areas = 0;
  for (const auto& e : fs::directory_iterator(home.path()))
    if (e.path().filename().string().starts_with(".scratch")) {
      ++areas;
      EXPECT_TRUE(fs::is_empty(e.path())) << e.path();
    }
  EXPECT_EQ(areas, 1u);
  // Nor is any part of the result left beside the kept table.
  for (const auto& e : fs::directory_iterator(home.path()))
    EXPECT_FALSE(e.path().extension() == ".new") << e.path();
  ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", kRows), ""), 1);
  ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.schema", kSchema), ""), 1);
  auto again = run("", "int units;");
  ASSERT_TRUE(again) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(normalized(*again), normalized(sqlite("SELECT units FROM t;")));
}

// A server killed outright mid-job cannot clean up after itself: the next server removes the
// scratch area it left, and the kept table, the lock and the next run are as before.
TEST_F(FerrantJob, AServerKilledMidJobLeavesNothingTheNextServerKeeps) {
  ASSERT_EQ(run("", "int units;", true), "");
  std::string kept = slurp(home.file("out.data"));
  ASSERT_EQ(
      testing_support::runProgram({"/usr/bin/sqlite3", home.file("x.db")}, "CREATE TABLE z(a);\n")
          .status,
      0);
  ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "", ""), 1);
  ASSERT_FALSE(conn.GetDBtableList(std::string("x.db")).empty());
  ASSERT_EQ(
      conn.send_data_file_to_server(
          local.write("out.schema", "Veldrun 2.0\ninput { file \"out.data\"; int units; };\n"), ""),
      1);
  std::string job = local.write(
      "out.server-query",
      "Veldrun 2.0\ninput { query \"WITH RECURSIVE c(units) AS (SELECT 1 UNION ALL SELECT "
      "units + 1 FROM c WHERE units < 1000000000) SELECT units FROM c\"; }\n"
      "output { ascii file \"out.data\"; keep_no_return file; }\n");
  ASSERT_EQ(conn.runConfigFileNonBlocking(job), kPollRunning);
  EXPECT_EQ(conn.checkConfigReturnMessages(), kPollRunning);
  int holder = std::atoi(slurp(home.file(".lock")).c_str());
  ASSERT_GT(holder, 0);
  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  conn.netConn.reset();
  EXPECT_EQ(slurp(home.file("out.data")), kept);

  VdConnection next;
  next.errorHook = onError;
  next.setFileReceiptDirectory(receipt.path());
  errors.clear();
  ASSERT_EQ(next.ConnectToServer("localhost", "", ""), 1) << (errors.empty() ? "" : errors[0]);
  std::size_t areas = 0;
  for (const auto& e : fs::directory_iterator(home.path())) {
    std::string name = e.path().filename().string();
    EXPECT_NE(e.path().extension(), ".new") << name;
    if (name.starts_with(".scratch")) {
      ++areas;
      EXPECT_TRUE(fs::is_empty(e.path())) << name;
    }
  }
  EXPECT_EQ(areas, 1u);
  EXPECT_EQ(next.GetServerFileList(), (std::vector<std::string>{"out.schema"}));
}

TEST_F(FerrantJob, RunFlatKeepsOneTransactionPerRowWithNamedItems) {
  std::string job = local.write(
      "f.server-query",
      "Veldrun 2.0\ninput { Veldrun_schema_file \"sales.schema\"; }\n"
      "processing { date format = \"%V1\"; select if units > -5; }\n"
      "run_flat ifile = tmpfile, ofile = \"B.bin\", fmtfile = tmpfile, namesfile = \"B.names\", "
      "isize = 4 {\n    item `where` (bins=0) = `region`;\n    item `u` (bins=0) = `units`;\n}\n");
  ASSERT_EQ(conn.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(conn.get_assoc_bin_files_on_server(), std::vector<std::string>{"B"});
  std::vector<std::string> names;
  std::istringstream lines(slurp(home.file("B.names")));
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  // Each transaction as the sorted names of its items.
  std::string bin = slurp(home.file("B.bin"));
  ASSERT_GE(bin.size(), 64u);
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(bin[at]) << 24 | static_cast<unsigned char>(bin[at + 1]) << 16 |
        static_cast<unsigned char>(bin[at + 2]) << 8 | static_cast<unsigned char>(bin[at + 3]));
  };
  std::string got;
  for (std::size_t at = 64; at + 4 <= bin.size();) {
    std::uint32_t count = word(at);
    at += 4;
    std::vector<std::string> items;
    for (std::uint32_t i = 0; i < count; ++i, at += 4) items.push_back(names.at(word(at)));
    std::sort(items.begin(), items.end());
    for (const std::string& item : items) got += item + " ";
    got += "\n";
  }
  std::string want = sqlite(
      "SELECT trim(COALESCE('u=' || units || ' ', '') || COALESCE('where=' || region || ' ', '')) "
      "|| ' ' FROM t WHERE units > -5;");
  EXPECT_EQ(got, want);
}

TEST_F(FerrantJob, RunFlatNamesTheItemsOfABinByItsLabels) {
  std::string job = local.write(
      "f.server-query",
      "Veldrun 2.0\ninput { Veldrun_schema_file \"sales.schema\"; }\n"
      "processing { key string `K` {\"few\", \"many\"}; key `K` `units_bin` = bin `units` "
      "thresholds ( 4 ); }\n"
      "run_flat ifile = tmpfile, ofile = \"B.bin\", fmtfile = tmpfile, namesfile = \"B.names\", "
      "isize = 4 {\n    item `units_bin` (bins=0) = `units_bin`;\n}\n");
  ASSERT_EQ(conn.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  std::vector<std::string> names;
  std::istringstream lines(slurp(home.file("B.names")));
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"units_bin=few", "units_bin=many"}));
}

TEST_F(FerrantJob, RunAssocSendsTheRulesOfAKeptTransactionFile) {
  // Every east row has units 3 or -2, each once: "u=3 -> where=east" holds always.
  std::string job = local.write(
      "f.server-query",
      "Veldrun 2.0\ninput { Veldrun_schema_file \"sales.schema\"; }\n"
      "run_flat ifile = tmpfile, ofile = \"B.bin\", fmtfile = tmpfile, namesfile = \"B.names\", "
      "isize = 4 {\n    item `where` (bins=0) = `region`;\n    item `u` (bins=0) = `units`;\n}\n");
  ASSERT_EQ(conn.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  std::string rules = local.write(
      "B.server-query",
      "Veldrun 2.0\nrun_assoc {\n    input_binary = \"B.bin\";\n    input_names = \"B.names\";\n"
      "    prevalence = 10;\n    predictability = 50;\n"
      "    sort_order = \"4 RHS Pred Prev LHS \";\n    output_rule_file = \"R.rules\";\n}\n");
  ASSERT_EQ(conn.send_config_file_to_server(rules), 1) << (errors.empty() ? "" : errors[0]);
  // The same rules from SQLite: every pair of items of a row, kept at 10% prevalence and 50%
  // confidence when the confidence is at least the right side's own prevalence.
  std::string want = sqlite(
      "CREATE TABLE items AS SELECT rowid tid, 'u=' || units item FROM t WHERE units IS NOT NULL "
      "UNION ALL SELECT rowid, 'where=' || region FROM t WHERE region IS NOT NULL;\n"
      "CREATE TABLE one AS SELECT item, COUNT(*) c FROM items GROUP BY item;\n"
      "CREATE TABLE n AS SELECT COUNT(DISTINCT tid) n FROM items;\n"
      "SELECT 1, 1, printf('%.4f', 100.0 * p.c / n), printf('%6.2f', 100.0 * p.c / l.c), "
      "printf('%6.2f', 100.0 * r.c / n), p.lhs, p.rhs FROM (SELECT a.item lhs, b.item rhs, "
      "COUNT(*) c FROM items a JOIN items b ON a.tid = b.tid AND a.item <> b.item "
      "GROUP BY lhs, rhs) p JOIN one l ON l.item = p.lhs JOIN one r ON r.item = p.rhs, n "
      "WHERE 100.0 * p.c / n >= 10 AND 100.0 * p.c / l.c >= 50 AND p.c * n >= l.c * r.c;");
  EXPECT_EQ(sortedLines(slurp(receipt.file("R.rules"))), sortedLines(want));
  EXPECT_FALSE(want.empty());
  // Only the rule file went anywhere; the scratch area is clean again.
  EXPECT_FALSE(fs::exists(home.file("R.rules")));
}

// Reals are written so that they read back to the very values computed: a thirds' digits go
// beyond what a fixed number of significant digits can carry.
TEST_F(FerrantJob, ATextResultReadsBackToTheSameReals) {
  auto got = run("    eval double`x` = price / 3;\n    eval float`f` = price / 3;\n",
                 "double x; float f;");
  ASSERT_TRUE(got) << (errors.empty() ? "" : errors[0]);
  std::istringstream lines(*got);
  for (double price : {2.5, 1.25, -0.75, 9.875}) {
    std::string line;
    std::getline(lines, line);
    if (line == "?\t?") std::getline(lines, line);  // the row without a price
    SCOPED_TRACE(line);
    char* end = nullptr;
    EXPECT_EQ(std::strtod(line.c_str(), &end), price / 3);
    EXPECT_EQ(std::strtof(end + 1, nullptr), static_cast<float>(price / 3));
  }
  // So are a summary's listed values: two reals that differ only in their last digits stay two.
  ASSERT_EQ(
      conn.send_data_file_to_server(
          local.write("r.schema", "Veldrun 2.0\ninput { file \"r.data\"; double p; };\n"), ""),
      1);
  ASSERT_EQ(
      conn.send_data_file_to_server(local.write("r.data", "0.3\n0.30000000000000004\n0.3\n"), ""),
      1);
  ASSERT_EQ(conn.send_config_file_to_server(
                local.write("r.server-query",
                            "Veldrun 2.0\ninput { Veldrun_schema_file \"r.schema\"; }\n"
                            "output { Summary ValueLimit=10 file \"r.tmptallyview\"; }\n")),
            1);
  EXPECT_TRUE(
      slurp(receipt.file("r.tmptallyview")).ends_with("\t2\t2,1\t0.3,0.30000000000000004\n"))
      << slurp(receipt.file("r.tmptallyview"));
}

TEST_F(FerrantJob, ATextHoldingATabFailsRatherThanShiftItsColumns) {
  ASSERT_EQ(conn.send_data_file_to_server(
                local.write("sales.schema",
                            "Veldrun 2.0\ninput { options separator ','; file \"sales.data\"; "
                            "int units; double price; string region; dataString note; };\n"),
                ""),
            1);
  ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", "1,2,a\tb,c\n"), ""), 1);
  EXPECT_FALSE(run("", "string region;"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("tab"), std::string::npos) << errors[0];
  auto plain = run("", "int units; dataString note;");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "1\tc\n");
}

}  // namespace

// run_inducer: delvix induces a tree from the job's binary output and the server keeps it; in a
// later job classify() and score() give each row the class that the stored classifier
// predicts for it, and the probability of "hi".
TEST_F(FerrantJob, AnInducedClassifierIsKeptAndServesClassifyAndScore) {
  std::string rows;
  const char* regions[] = {"east", "west", "north"};
  for (int i = 0; i < 300; ++i) {
    int units = (i * 37) % 11;
    const char* region = regions[(i * 7) % 3];
    bool hi = units > 5 || std::string_view(region) == "east";
    rows +=
        fmt::format("{}\t{}\t{}\t{}\n", i % 23 == 0 ? std::string("?") : fmt::format("{}", units),
                    (i % 5) * 1.5, region, hi ? "hi" : "lo");
  }
  ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", rows), ""), 1);
  auto induce = [&](const std::string& options, int announced,
                    const std::string& dataFile = "o.data") {
    std::string schema = "Veldrun 2.0\ninput { file \"" + dataFile +
                         "\"; int units; double price; string region; dataString note; };\n";
    EXPECT_EQ(conn.send_data_file_to_server(local.write("o.schema", schema), ""), 1);
    EXPECT_EQ(conn.send_data_file_to_server(local.write("o.classify-opt", options), ""), 1);
    std::string job =
        "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"sales.schema\";\n}\n"
        "output {\n\tbinary file \"o.data\";\n}\n\n# run classifier section\n\nrun_inducer\n"
        "\tVeldrun_schema_file = \"o.schema\",\n\tclassifier_file = \"t\",\n"
        "\tofile = \"o.classify-opt\",\n"
        "\toutput_files = {\"t.arborlook\", \"t.arborlook.data\"}\n\n";
    return conn.send_classify_config_file_to_server(local.write("t.server-query", job), announced);
  };
  auto report = induce(
      "MODE=classify-and-error\nLABEL=note\nALGORITHM=decision-tree\n"
      "VIZ_NAME=t.arborlook\nCLASSIFIER_NAME=t\n",
      2);
  ASSERT_TRUE(report) << (errors.empty() ? "" : errors[0]);
  EXPECT_NE(report->find("Data: 300 rows, 4 columns"), std::string::npos) << *report;
  EXPECT_NE(report->find("Estimated error: "), std::string::npos) << *report;
  EXPECT_NE(slurp(receipt.file("t.arborlook")).find("t.arborlook.data"), std::string::npos);
  EXPECT_FALSE(slurp(receipt.file("t.arborlook.data")).empty());
  EXPECT_FALSE(fs::exists(receipt.file("o.data")));  // delvix's input is not sent back
  std::string stored = slurp(home.file("t.class"));
  auto classifier = delvix::readClassifier(stored);
  ASSERT_TRUE(classifier) << classifier.message();

  // A failing run reports delvix's failure line and leaves the kept classifier alone (a client
  // that waits for files fails the run on their absence instead).
  auto failed = induce("MODE=classify-only\nLABEL=nothere\n", 0);
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->find("Delvix exited with status"), std::string::npos) << *failed;
  EXPECT_EQ(slurp(home.file("t.class")), stored);
  // Testing reads the kept classifier; an option naming a file outside the server fails.
  auto tested = induce(
      "MODE=test-classifier\nLABEL=note\nTEST_CLASSIFIER_IN=t.class\n"
      "TEST_SHOW_VIZ=No\n",
      0);
  ASSERT_TRUE(tested) << (errors.empty() ? "" : errors[0]);
  EXPECT_NE(tested->find("Test error: "), std::string::npos) << *tested;
  EXPECT_EQ(tested->find("Delvix exited with status"), std::string::npos) << *tested;
  EXPECT_EQ(slurp(home.file("t.class")), stored);
  errors.clear();
  EXPECT_FALSE(induce("MODE=classify-only\nLABEL=note\nVIZ_NAME=../t.arborlook\n", 0));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("outside the server's directory"), std::string::npos) << errors[0];
  // delvix reads the data file that the result's schema names: only one beside it.
  testing_support::Scratch outside;
  outside.write("victim.data", "1\t2\teast\thi\n");
  for (const std::string& named : {outside.file("victim.data"), std::string("../../x.data")}) {
    errors.clear();
    EXPECT_FALSE(induce("MODE=classify-only\nLABEL=note\n", 0, named)) << named;
    ASSERT_EQ(errors.size(), 1u) << named;
    EXPECT_NE(errors[0].find("must lie beside its schema"), std::string::npos) << errors[0];
  }

  auto out =
      run("    `p` = classify(\"t.class\");\n    `s` = score(\"t.class\") label_val \"hi\";\n",
          "int units; double price; string region; dataString note; dataString p; "
          "double s;");
  ASSERT_TRUE(out) << (errors.empty() ? "" : errors[0]);
  std::istringstream lines(*out);
  int count = 0, right = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    ASSERT_EQ(f.size(), 6u) << line;
    double units = f[0] == "?" ? delvix::kMissing : std::stod(f[0]);
    std::vector<double> row = {units, std::stod(f[1]), classifier->attributes[2].valueIndex(f[2])};
    ASSERT_EQ(classifier->attributes.size(), 3u);
    EXPECT_EQ(f[4], classifier->classes[classifier->classify(row)]) << line;
    double s = std::stod(f[5]);
    EXPECT_EQ(s > 0.5, f[4] == "hi") << line;
    right += f[4] == f[3];
  }
  EXPECT_EQ(count, 300);
  EXPECT_GT(right, 280);

  const char* bad[][2] = {
      {"    `s` = score(\"t.class\") label_val \"nope\";\n", "not a class"},
      {"    drop column `region`;\n    `p` = classify(\"t.class\");\n", "\"region\""},
      {"    `p` = classify(\"../t.class\");\n", "not a file name"},
  };
  for (auto [processing, message] : bad) {
    errors.clear();
    EXPECT_FALSE(run(processing, "int units;")) << processing;
    ASSERT_EQ(errors.size(), 1u) << processing;
    EXPECT_NE(errors[0].find(message), std::string::npos) << errors[0];
  }
}

// The client's helper runs name their results ".tempfile...": such a result may come back from
// the scratch area, but is never kept in the server directory, whose own files begin with a dot.
// A kept table's schema comes from a client, its data file line included: read from the server
// directory it names only a table of the server, never one of the server's own dot files.
TEST_F(FerrantJob, AKeptSchemaReadsNoFileOfTheServerItself) {
  home.write("secret.schema", "Veldrun 2.0\ninput { file \".secret\"; int units; };\n");
  home.write(".secret", "42\n");
  ASSERT_EQ(
      conn.send_data_file_to_server(
          local.write("out.schema", "Veldrun 2.0\ninput { file \"out.data\"; int units; };\n"), ""),
      1);
  for (const char* source : {"secret.schema", "out.schema"}) {
    if (std::string_view(source) == "out.schema") {
      // Kept by a job with a result schema whose data file is a dot file.
      ASSERT_EQ(
          conn.send_data_file_to_server(
              local.write("out.schema", "Veldrun 2.0\ninput { file \".secret\"; int units; };\n"),
              ""),
          1);
      std::string keep =
          "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"sales.schema\";\n}\n"
          "processing {\n    drop column `price`, `region`, `note`;\n}\n"
          "output {\n\tascii file \"out.data\";\n keep_no_return file;\n}\n";
      ASSERT_EQ(conn.send_config_file_to_server(local.write("keep.server-query", keep)), 1)
          << (errors.empty() ? "" : errors[0]);
      ASSERT_NE(slurp(home.file("out.schema")).find(".secret"), std::string::npos);
    }
    errors.clear();
    fs::remove(receipt.file("o.data"));
    ASSERT_EQ(
        conn.send_data_file_to_server(
            local.write("o.schema", "Veldrun 2.0\ninput { file \"o.data\"; int units; };\n"), ""),
        1);
    std::string job = fmt::format(
        "Veldrun 2.0\ninput {{\n\tVeldrun_schema_file \"{}\";\n}}\noutput {{\n\tascii file "
        "\"o.data\";\n}}\n",
        source);
    EXPECT_EQ(conn.send_config_file_to_server(local.write("o.server-query", job)), 0) << source;
    EXPECT_EQ(errors.size(), 1u) << source;
    if (!errors.empty()) {
      EXPECT_NE(errors[0].find("\".secret\""), std::string::npos) << errors[0];
    }
    EXPECT_FALSE(fs::exists(receipt.file("o.data"))) << source;
  }
}

TEST_F(FerrantJob, AResultNamedWithADotReturnsButIsNeverKept) {
  ASSERT_EQ(
      conn.send_data_file_to_server(local.write(".tempfile.schema",
                                                "Veldrun 2.0\ninput { file \".tempfile.data\"; "
                                                "int units; };\n"),
                                    ""),
      1);
  for (bool keep : {false, true}) {
    std::string job =
        "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"sales.schema\";\n}\n"
        "output {\n\tascii file \".tempfile.data\";\n" +
        std::string(keep ? " keep_no_return file;\n" : "") + "}\n";
    errors.clear();
    EXPECT_EQ(conn.send_config_file_to_server(local.write("dot.server-query", job)), keep ? 0 : 1)
        << keep;
  }
  EXPECT_EQ(slurp(receipt.file(".tempfile.data")), "3\n?\n7\n-2\n5\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("not a data file name"), std::string::npos) << errors[0];
  EXPECT_FALSE(fs::exists(home.file(".tempfile.data")));
}

// A binary result reads back, with the data library's reader, to the values of the text one,
// nulls included; a column of another type than its schema declares fails the job.
TEST_F(FerrantJob, ABinaryResultHoldsTheValuesOfTheTextOne) {
  const std::string columns = "int units; double price; string region; dataString note;";
  auto text = run("", columns);
  ASSERT_TRUE(text);
  auto binary = [&](const std::string& declared) {
    std::string schema = "Veldrun 2.0\ninput { file \"out.data\"; " + declared + " };\n";
    EXPECT_EQ(conn.send_data_file_to_server(local.write("out.schema", schema), ""), 1);
    std::string job =
        "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"sales.schema\";\n}\n"
        "output {\n\tbinary file \"out.data\";\n}\n";
    fs::remove(receipt.file("out.data"));
    return conn.send_config_file_to_server(local.write("out.server-query", job)) == 1;
  };
  ASSERT_TRUE(binary(columns));
  auto reader = dvMake<DvFileTableReader>();
  reader->addColumn("units", dvMake<DvIntType>().get());
  reader->addColumn("price", dvMake<DvDoubleType>().get());
  reader->addColumn("region", dvMake<DvUniqueStringType>().get());
  reader->addColumn("note", dvMake<DvStringType>().get());
  reader->input.setFile(receipt.file("out.data"));
  DvPtr<DvTable> table = reader->read(nullptr);
  ASSERT_TRUE(table);
  std::string back;
  for (std::uint32_t r = 0; r < table->nRows(); ++r) {
    for (unsigned c = 0; c < table->nColumns(); ++c) {
      DvColumn* column = table->column(c);
      const void* v = column->storage()->datap(r);
      back += (c ? "\t" : "");
      back += column->type()->isNull(v) ? "?" : column->type()->stringValue(v);
    }
    back += "\n";
  }
  EXPECT_EQ(normalized(back), normalized(*text));

  // The binary file serves as a job's input as the text one does; a cut one fails the job.
  testing_support::Scratch other;
  std::string bytes = slurp(receipt.file("out.data"));
  ASSERT_EQ(conn.send_data_file_to_server(other.write("sales.data", bytes), ""), 1);
  auto fromBinary = run("    select if units > 2;\n    eval double`r` = units * price;\n",
                        columns + " double r;");
  ASSERT_TRUE(fromBinary) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(normalized(*fromBinary),
            normalized(sqlite("SELECT units, price, region, note, units * price FROM t "
                              "WHERE units > 2;")));
  ASSERT_EQ(conn.send_data_file_to_server(
                other.write("sales.data", bytes.substr(0, bytes.size() - 9)), ""),
            1);
  errors.clear();
  EXPECT_FALSE(run("", columns));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("binary"), std::string::npos) << errors[0];

  errors.clear();
  EXPECT_FALSE(binary("int units; double price; dataString region; dataString note;"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"region\""), std::string::npos) << errors[0];

  // Numbers declared as bins must name bins of their key: units holds 3, 7 and -2, and the key
  // has two, so the reader would find no label for them.
  ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", kRows), ""), 1);
  errors.clear();
  EXPECT_FALSE(
      binary("enum string `K` {\"a\", \"b\"}; enum `K` units; double price; "
             "string region; dataString note;"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("holds the bin 3"), std::string::npos) << errors[0];
  EXPECT_FALSE(fs::exists(receipt.file("out.data")));
}

// Rows travel in blocks of a few thousand: a table of several blocks, with texts that must
// outlive their block in groups and samples, gives SQLite's answers.
TEST_F(FerrantJob, RowsAcrossManyBlocksGiveTheSameResults) {
  std::string rows;
  for (int i = 0; i < 10000; ++i)
    rows += fmt::format("{}\t{}\t{}\tnote {}\n",
                        i % 13 == 0 ? std::string("?") : fmt::format("{}", i % 11), (i % 17) * 0.5,
                        i % 101 == 0 ? std::string("?") : fmt::format("r{}", i % 9), i % 23);
  ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", rows), ""), 1);
  struct Case {
    std::string processing, columns, sql;
    bool ordered;
  };
  const Case cases[] = {
      {"    select if units > 3;\n", "int units; string region; dataString note;",
       "SELECT units, region, note FROM t WHERE units > 3;", true},
      // A column as the condition: a number other than 0, a text that is not null.
      {"    select if price;\n    select if units;\n", "int units; double price;",
       "SELECT units, price FROM t WHERE price <> 0 AND units <> 0;", true},
      {"    select if region;\n    select if note;\n", "string region; dataString note;",
       "SELECT region, note FROM t WHERE region IS NOT NULL AND note IS NOT NULL;", true},
      {"    {\n    ( `s`) = aggregate `price`sum\n    ( `n`) = aggregate `units`count\n"
       "    distribute\n\t}\n\tgroup by (`note`, `region`);\n",
       "dataString note; string region; double s; int n;",
       "SELECT note, region, SUM(price), COUNT(units) FROM t GROUP BY note, region;", false},
      // Keys of one text, whose codes number them, and of one number; outputs sharing a column.
      {"    {\n    ( `s`) = aggregate `price`sum\n    ( `lo`) = aggregate `price`min\n"
       "    ( `hi`) = aggregate `price`max\n    ( `n`) = aggregate `units`count\n"
       "    distribute\n\t}\n\tgroup by (`region`);\n",
       "string region; double s; double lo; double hi; int n;",
       "SELECT region, SUM(price), MIN(price), MAX(price), COUNT(units) FROM t GROUP BY region;",
       false},
      {"    {\n    ( `s`) = aggregate `price`sum\n    ( `n`) = aggregate `note`count\n"
       "    distribute\n\t}\n\tgroup by (`units`);\n",
       "int units; double s; int n;",
       "SELECT units, SUM(price), COUNT(note) FROM t GROUP BY units;", false},
  };
  for (const Case& c : cases) {
    errors.clear();
    auto got = run(c.processing, c.columns);
    ASSERT_TRUE(got) << c.processing << (errors.empty() ? "" : errors[0]);
    std::string want = normalized(sqlite(c.sql));
    EXPECT_EQ(c.ordered ? normalized(*got) : sortedLines(normalized(*got)),
              c.ordered ? want : sortedLines(want))
        << c.processing;
  }
  // A count sample of more than a block is exact, in the input's order, and fixed by its seed.
  auto a = run("    random select 5000 seed 3;\n", "int units; dataString note;");
  auto b = run("    random select 5000 seed 3;\n", "int units; dataString note;");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  std::string all = normalized(sqlite("SELECT units, note FROM t;"));
  std::istringstream lines(*a);
  std::size_t count = 0, from = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::size_t at = all.find(line + "\n", from);
    ASSERT_NE(at, std::string::npos) << line;
    from = at + line.size();
  }
  EXPECT_EQ(count, 5000u);

  // The same table as a binary file, read back in blocks, gives the same rows.
  const std::string columns = "int units; double price; string region; dataString note;";
  auto text = run("", columns);
  ASSERT_TRUE(text);
  ASSERT_EQ(
      conn.send_data_file_to_server(
          local.write("out.schema", "Veldrun 2.0\ninput { file \"out.data\"; " + columns + " };\n"),
          ""),
      1);
  fs::remove(receipt.file("out.data"));
  ASSERT_EQ(conn.send_config_file_to_server(
                local.write("out.server-query",
                            "Veldrun 2.0\ninput { Veldrun_schema_file \"sales.schema\"; }\n"
                            "output { binary file \"out.data\"; }\n")),
            1);
  testing_support::Scratch other;
  ASSERT_EQ(
      conn.send_data_file_to_server(other.write("sales.data", slurp(receipt.file("out.data"))), ""),
      1);
  auto back = run("", columns);
  ASSERT_TRUE(back) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(*back, *text);
}

// Date bins by thresholds and by even steps of a calendar unit, each bin holding its upper
// threshold, against SQLite comparing the same times as ISO texts.
TEST_F(FerrantJob, DateBinsEqualSqlite) {
  const char* times[][2] = {{"01/31/2000 00:00:00", "2000-01-31 00:00:00"},
                            {"03/31/2000 00:00:00", "2000-03-31 00:00:00"},
                            {"03/31/2000 00:00:01", "2000-03-31 00:00:01"},
                            {"07/04/2001 12:30:00", "2001-07-04 12:30:00"},
                            {"12/31/1999 23:59:59", "1999-12-31 23:59:59"},
                            {"?", ""},
                            {"02/29/2004 06:00:00", "2004-02-29 06:00:00"},
                            {"05/01/2000 00:00:00", "2000-05-01 00:00:00"}};
  std::string rows, inserts = "CREATE TABLE d(i INTEGER, at TEXT);\n";
  for (std::size_t i = 0; i < std::size(times); ++i) {
    rows += fmt::format("{}\t{}\n", i, times[i][0]);
    inserts += *times[i][1] ? fmt::format("INSERT INTO d VALUES ({}, '{}');\n", i, times[i][1])
                            : fmt::format("INSERT INTO d VALUES ({}, NULL);\n", i);
  }
  ASSERT_EQ(conn.send_data_file_to_server(
                local.write("sales.schema",
                            "Veldrun 2.0\ninput { file \"sales.data\"; int i; date at; };\n"),
                ""),
            1);
  ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", rows), ""), 1);
  auto bins = [](const std::vector<std::string>& upper) {
    std::string sql = "CASE WHEN at IS NULL THEN NULL";
    for (std::size_t k = 0; k < upper.size(); ++k)
      sql += fmt::format(" WHEN at <= '{}' THEN {}", upper[k], k);
    return sql + fmt::format(" ELSE {} END", upper.size());
  };
  struct Case {
    std::string statement, sql;
  };
  const Case cases[] = {
      {"    key string `at_b` {\"early\", \"q1\", \"later\"};\n"
       "    key `at_b` `b` = bin `at` thresholds ( \"12/31/1999 23:59:59\", \"03/31/2000 "
       "00:00:00\" );\n",
       bins({"1999-12-31 23:59:59", "2000-03-31 00:00:00"})},
      // Two months from the end of January: March 31, May 31, then July 31 past the end.
      {"    key `b` = bin `at` start \"01/31/2000 00:00:00\" end \"06/30/2000 00:00:00\" "
       "binsize 2 months labels { \"a\", \"b\", \"c\", \"d\", \"e\"};\n",
       bins({"2000-01-31 00:00:00", "2000-03-31 00:00:00", "2000-05-31 00:00:00",
             "2000-07-31 00:00:00"})},
      {"    key `b` = bin `at` start \"01/01/2000 00:00:00\" end \"01/01/2003 00:00:00\" "
       "binsize 1 years labels { \"a\", \"b\", \"c\", \"d\", \"e\"};\n",
       bins({"2000-01-01 00:00:00", "2001-01-01 00:00:00", "2002-01-01 00:00:00",
             "2003-01-01 00:00:00"})},
      {"    key `b` = bin `at` start \"03/30/2000 00:00:00\" end \"04/02/2000 00:00:00\" "
       "binsize 1.5 days labels { \"a\", \"b\", \"c\", \"d\"};\n",
       bins({"2000-03-30 00:00:00", "2000-03-31 12:00:00", "2000-04-02 00:00:00"})},
  };
  for (const Case& c : cases) {
    errors.clear();
    auto got = run(c.statement, "int i; int b;");
    ASSERT_TRUE(got) << c.statement << (errors.empty() ? "" : errors[0]);
    auto want = testing_support::runProgram(
        {"/usr/bin/sqlite3", ":memory:"},
        inserts + ".mode tabs\n.nullvalue ?\nSELECT i, " + c.sql + " FROM d;\n");
    EXPECT_EQ(*got, want.out) << c.statement;
  }
  errors.clear();
  EXPECT_FALSE(
      run("    key `b` = bin `at` start \"01/01/2000 00:00:00\" end \"01/01/2003 "
          "00:00:00\" binsize 1 fortnights labels { \"a\"};\n",
          "int i; int b;"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("fortnights"), std::string::npos) << errors[0];
}

// A result that cannot be written (here: the file size limit, which the server meets as a full
// disk) fails its job, leaves the kept table whole and no partial file, and the server goes on.
TEST_F(FerrantJob, AResultThatCannotBeWrittenLeavesTheKeptTableWhole) {
  ASSERT_EQ(run("", "int units;", true), "");
  std::string kept = slurp(home.file("out.data"));
  ASSERT_EQ(
      testing_support::runProgram({"/usr/bin/sqlite3", home.file("x.db")}, "CREATE TABLE z(a);\n")
          .status,
      0);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  conn.netConn.reset();  // one server at a time holds the lock
  VdConnection limited;  // its server inherits the limit
  limited.errorHook = onError;
  limited.setFileReceiptDirectory(receipt.path());
  bool connected = limited.ConnectToServer("localhost", "", "") == 1;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  ::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(connected);
  ASSERT_EQ(limited.LogInToDBMS(limited.GetDBMSList()[0], "", ""), 1);
  ASSERT_FALSE(limited.GetDBtableList(std::string("x.db")).empty());
  auto query = [&](int rows) {
    EXPECT_EQ(limited.send_data_file_to_server(local.write("out.schema",
                                                           "Veldrun 2.0\ninput { "
                                                           "file \"out.data\"; int "
                                                           "units; };\n"),
                                               ""),
              1);
    std::string job = local.write(
        "out.server-query",
        fmt::format("Veldrun 2.0\ninput {{ query \"WITH RECURSIVE c(units) AS (SELECT 1 UNION ALL "
                    "SELECT units + 1 FROM c WHERE units < {}) SELECT units FROM c\"; }}\n"
                    "output {{ ascii file \"out.data\"; keep_no_return file; }}\n",
                    rows));
    return limited.send_config_file_to_server(job);
  };
  errors.clear();
  EXPECT_EQ(query(100000), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("File too large"), std::string::npos) << errors[0];
  EXPECT_EQ(slurp(home.file("out.data")), kept);
  for (const auto& e : fs::directory_iterator(home.path()))
    EXPECT_TRUE(e.path().filename().string().starts_with(".") || e.path().extension() == ".data" ||
                e.path().extension() == ".schema" || e.path().extension() == ".db")
        << e.path();
  EXPECT_EQ(limited.GetServerFileList(), (std::vector<std::string>{"out.schema"}));
  // The same server runs the next job that fits.
  errors.clear();
  EXPECT_EQ(query(3), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(slurp(home.file("out.data")), "1\n2\n3\n");
}

// A block makes room for the records its bytes can hold: blank lines hold none, and a record of
// 5,000 columns at least 4,999 separators. Here 200,000 blank lines between two records made
// room for as many rows of 40 KB, some 6 GB a piece of the file, and the server died.
TEST_F(FerrantJob, BlankLinesMakeNoRoomForTheRowsOfAWideTable) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit the address limit that shows it";
#endif
  std::string columns, row;
  for (int i = 0; i < 5000; ++i) {
    columns += fmt::format(" double c{};", i);
    row += fmt::format("{}{}", i ? "\t" : "", i);
  }
  VdConnection limited;
  ASSERT_TRUE(connectLimited(limited, std::size_t{3} << 30));
  for (const auto& [name, text] :
       {std::pair{"wide.schema", "Veldrun 2.0\ninput { file \"wide.data\";" + columns + " };\n"},
        std::pair{"wide.data", row + "\n" + std::string(200000, '\n') + row + "\n"},
        std::pair{"out.schema", "Veldrun 2.0\ninput { file \"out.data\";" + columns + " };\n"}})
    ASSERT_EQ(limited.send_data_file_to_server(local.write(name, text), ""), 1);
  errors.clear();
  const std::string job =
      local.write("out.server-query",
                  "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"wide.schema\";\n}\n"
                  "output {\n\tascii file \"out.data\";\n}\n");
  ASSERT_EQ(limited.send_config_file_to_server(job), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(normalized(slurp(receipt.file("out.data"))), normalized(row + "\n" + row + "\n"));
}

// A block of rows of very wide fixed texts holds only the rows that fit its bytes, from a text
// file as from a binary one: here a piece of 4,096 records of 100 empty fields of 40 KB made room
// for 1,310 rows of 4 MB, and a binary file of one such row for 4,096, and the server died.
TEST_F(FerrantJob, RowsOfVeryWideFixedTextsTakeBlocksOfBoundedBytes) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit the address limit that shows it";
#endif
  std::string columns, row(99, '\t');
  for (int i = 0; i < 100; ++i) columns += fmt::format(" fixedString(40959) c{};", i);
  std::string rows;
  for (int i = 0; i < 4096; ++i)
    rows += (i % 1000 == 0 ? "x" + std::to_string(i) : "") + row + "\n";
  VdConnection limited;
  ASSERT_TRUE(connectLimited(limited, std::size_t{3} << 30));
  auto schema = [&](const char* file) {
    return fmt::format("Veldrun 2.0\ninput {{ file \"{}\";{} }};\n", file, columns);
  };
  for (const auto& [name, text] :
       {std::pair{"wide.schema", schema("wide.data")}, std::pair{"wide.data", rows},
        std::pair{"out.schema", schema("out.data")}, std::pair{"one.schema", schema("one.data")},
        std::pair{"one.data", "one" + row + "\n"}, std::pair{"bin.schema", schema("bin.data")}})
    ASSERT_EQ(limited.send_data_file_to_server(local.write(name, text), ""), 1);
  auto job = [&](const char* input, const char* output) {
    errors.clear();
    return limited.send_config_file_to_server(local.write(
        "out.server-query", fmt::format("Veldrun 2.0\ninput {{\n\tVeldrun_schema_file \"{}\";\n}}\n"
                                        "output {{\n\t{};\n}}\n",
                                        input, output)));
  };
  ASSERT_EQ(job("wide.schema", "ascii file \"out.data\""), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(normalized(slurp(receipt.file("out.data"))), normalized(rows));
  ASSERT_EQ(job("one.schema", "binary file \"bin.data\"; keep_no_return file"), 1)
      << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(job("bin.schema", "ascii file \"out.data\""), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(normalized(slurp(receipt.file("out.data"))), normalized("one" + row + "\n"));
}

// A row wider than a job can hold is refused, saying so, where it ended the server.
TEST_F(FerrantJob, ARowWiderThanAJobCanHoldIsRefused) {
  std::string columns;
  for (int i = 0; i < 30000; ++i) columns += fmt::format(" fixedString(40959) c{};", i);
  for (const auto& [name, text] :
       {std::pair{"huge.schema", "Veldrun 2.0\ninput { file \"huge.data\";" + columns + " };\n"},
        std::pair{"huge.data", std::string("x\n")},
        std::pair{"out.schema", "Veldrun 2.0\ninput { file \"out.data\";" + columns + " };\n"}})
    ASSERT_EQ(conn.send_data_file_to_server(local.write(name, text), ""), 1);
  errors.clear();
  EXPECT_EQ(conn.send_config_file_to_server(
                local.write("out.server-query",
                            "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"huge.schema\";\n}\n"
                            "output {\n\tascii file \"out.data\";\n}\n")),
            0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("huge.data: a row of its columns takes 1172 MB, more than the 1024 MB"),
            std::string::npos)
      << errors[0];
}

// An enumeration column of the input is written as its numbers, and its labels spread an
// aggregate as a bin statement's do.
TEST_F(FerrantJob, AnEnumerationColumnKeepsItsNumbersAndSpreadsAnAggregate) {
  const std::string keys = "enum string `k` {\"lo\", \"hi\"}; ";
  ASSERT_EQ(conn.send_data_file_to_server(
                local.write("sales.schema", "Veldrun 2.0\ninput { file \"sales.data\"; " + keys +
                                                "enum `k` level; double price; };\n"),
                ""),
            1);
  ASSERT_EQ(
      conn.send_data_file_to_server(local.write("sales.data", "1\t2\n0\t3.5\n?\t1\n1\t4\n"), ""),
      1);
  auto plain = run("", keys + "enum `k` level; double price;");
  ASSERT_TRUE(plain) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(*plain, "1\t2\n0\t3.5\n?\t1\n1\t4\n");
  auto spread = run(
      "    {\n    ( `lo`, `hi`) = aggregate `price`sum\n    distribute\n\tcolumns by `level`, \n"
      "\t}\n\tgroup by TRUE;\n",
      "double lo; double hi;");
  ASSERT_TRUE(spread) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(*spread, "3.5\t6\n");
  // A summary names an enumeration's and a bin's values by their labels, in bin order, and
  // types both as bin columns, without the figures of a number.
  ASSERT_EQ(conn.send_config_file_to_server(local.write(
                "s.server-query",
                "Veldrun 2.0\ninput { Veldrun_schema_file \"sales.schema\"; }\n"
                "processing {\n    key string `pk` {\"dear\", \"cheap\"};\n"
                "    key `pk` `pb` = bin `price` thresholds ( 2 );\n    drop column `price`;\n}\n"
                "output { Summary ValueLimit=10 file \"s.tmptallyview\"; }\n")),
            1)
      << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(slurp(receipt.file("s.tmptallyview")),
            "level\t7\t4\t?\t?\t3\t?\t?\t3\t1,1,2\t?,lo,hi\n"
            "pb\t7\t4\t?\t?\t4\t?\t?\t2\t2,2\tdear,cheap\n");
}

// An added column that copies another, for each type to each type: the value as the new type
// holds it, or a failed job with a message; never the server's end.
TEST_F(FerrantJob, AnAddedColumnCopiesAColumnOfEveryTypeToEveryType) {
  ASSERT_EQ(conn.send_data_file_to_server(
                local.write("sales.schema",
                            "Veldrun 2.0\ninput { file \"sales.data\"; int i; float f; double d; "
                            "dataString t; string s; date w; };\n"),
                ""),
            1);
  ASSERT_EQ(conn.send_data_file_to_server(
                local.write("sales.data",
                            "3\t2.5\t-1.25\t7\t01/02/2024 12:00:00\t01/02/2024 00:00:00\n"
                            "?\t?\t?\t?\t?\t?\n"),
                ""),
            1);
  const char* columns[] = {"i", "f", "d", "t", "s", "w"};
  struct Case {
    const char* type;
    const char* values[6];  // from each column; null: the job fails
  };
  const char* kDate = "01/02/2024 00:00:00";
  const char* kDateText = "01/02/2024 12:00:00";
  const Case cases[] = {
      {"int", {"3", "2", "-1", "7", nullptr, nullptr}},
      {"float", {"3", "2.5", "-1.25", "7", nullptr, nullptr}},
      {"double", {"3", "2.5", "-1.25", "7", nullptr, nullptr}},
      {"dataString", {"3", "2.5", "-1.25", "7", kDateText, kDate}},
      {"string", {"3", "2.5", "-1.25", "7", kDateText, kDate}},
      {"date", {nullptr, nullptr, nullptr, nullptr, kDateText, kDate}},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < std::size(columns); ++k) {
      errors.clear();
      std::string statement = fmt::format("    eval {}`c` = `{}`;\n", c.type, columns[k]);
      auto got = run(statement, fmt::format("{} c;", c.type));
      ASSERT_TRUE(conn.netConn) << statement;
      if (!c.values[k]) {
        EXPECT_FALSE(got) << statement;
        EXPECT_EQ(errors.size(), 1u) << statement;
        continue;
      }
      ASSERT_TRUE(got) << statement << (errors.empty() ? "" : errors[0]);
      EXPECT_EQ(*got, std::string(c.values[k]) + "\n?\n") << statement;
    }
  }
}

namespace {

/// The bounds that an even bin's label names: "- b" (at or below b), "a-b" (above a, up to b),
/// "a+" (above a); for dates "- b", "a - b" and "a -". Absent bounds are none.
struct LabelBounds {
  std::optional<double> above, upTo;
};
LabelBounds boundsOf(const std::string& label, bool dates) {
  auto read = [&](std::string_view text) {
    if (!dates) return std::strtod(std::string(text).c_str(), nullptr);
    long long seconds = 0;
    EXPECT_EQ(DvDateTimeType::setTimeFromString(&seconds, text, "%V1", false), 0) << text;
    return static_cast<double>(seconds);
  };
  std::string_view l = label;
  if (l.starts_with("- ")) return {std::nullopt, read(l.substr(2))};
  if (dates && l.ends_with(" -")) return {read(l.substr(0, l.size() - 2)), std::nullopt};
  if (!dates && l.ends_with("+")) return {read(l.substr(0, l.size() - 1)), std::nullopt};
  std::size_t dash = dates ? l.find(" - ") : l.find('-', 1);
  return {read(l.substr(0, dash)), read(l.substr(dash + (dates ? 3 : 1)))};
}

}  // namespace

// Even bins, numbers and dates: each value lands in the bin whose label (as the client makes
// them) holds it, checked by reading the labels back, on both sides of every bound.
TEST_F(FerrantJob, EvenBinsHoldTheValuesTheirLabelsName) {
  struct Case {
    const char *start, *end, *size;
    int unit;  // 0 numbers, else years, quarters, months, days, hours, minutes, seconds
  };
  const Case cases[] = {
      {"0", "10", "3", 0},  // integer labels, the last bin past the end
      {"-5", "5", "5", 0},
      {"0", "1", "0.25", 0},  // real labels
      {"0", "1", "0.1", 0},   // the sum of the steps strays from the labels' bounds
      {"-1", "9", "2.5", 0},
      {"01/01/2024 00:00:00", "03/01/2024 00:00:00", "1", 3},
      {"01/31/2000 00:00:00", "06/15/2000 00:00:00", "1", 3},  // month ends carry over
      {"02/29/2000 00:00:00", "02/28/2004 00:00:00", "2", 1},
      {"11/15/1999 00:00:00", "07/01/2000 00:00:00", "1", 2},
      {"01/01/2024 00:00:00", "01/03/2024 12:00:00", "1", 4},
      {"01/01/2024 23:00:00", "01/02/2024 02:00:00", "1", 5},
      {"01/01/2024 00:00:00", "01/01/2024 00:10:00", "3", 6},
      {"01/01/2024 00:00:00", "01/01/2024 00:00:10", "4", 7},
      {"5", "5", "1", 0},  // no range: below and above the start
      {"0", "10", "0", 0},
      {"0", "10", "-2", 0},
      {"10", "0", "2.5", 0},
      {"01/01/2024 00:00:00", "01/01/2024 00:00:00", "1", 4},
  };
  const char* units[] = {"", "years", "quarters", "months", "days", "hours", "minutes", "seconds"};
  for (const Case& c : cases) {
    const bool dates = c.unit != 0;
    history::BinningDescript bin;
    bin.method = 3;
    bin.date_unit = c.unit;
    bin.range_start = c.start;
    bin.range_end = c.end;
    bin.bin_size = c.size;
    ASSERT_TRUE(history::BuildBinColumnNames(bin)) << c.start;
    std::vector<LabelBounds> bounds;
    std::vector<double> edges;
    for (const std::string& label : bin.bin_labels) {
      bounds.push_back(boundsOf(label, dates));
      if (bounds.back().upTo) edges.push_back(*bounds.back().upTo);
    }
    // Every bound, a step below and above it, and values far outside.
    std::vector<double> values{edges.front() - 1e6, edges.back() + 1e6};
    for (double e : edges)
      for (double v :
           {dates ? e - 1 : std::nextafter(e, -1e300), e, dates ? e + 1 : std::nextafter(e, 1e300)})
        values.push_back(v);
    std::string rows, want;
    for (double v : values) {
      std::string text = fmt::format("{}", v);
      if (dates) {
        EXPECT_TRUE(DvDateTimeType::formatTime(static_cast<long long>(v), "%V1", text));
      }
      // A date range that is empty gets the one label of its start: its one bin holds all.
      int expected = bounds.size() == 1 ? 0 : -1;
      for (std::size_t b = 0; b < bounds.size(); ++b)
        if ((!bounds[b].above || v > *bounds[b].above) && (!bounds[b].upTo || v <= *bounds[b].upTo))
          expected = static_cast<int>(b);
      ASSERT_GE(expected, 0) << text;
      rows += text + "\n";
      want += fmt::format("{}\t{}\n", text, expected);
    }
    rows += "?\n";
    want += "?\t?\n";
    const char* type = dates ? "date" : "double";
    ASSERT_EQ(conn.send_data_file_to_server(
                  local.write(
                      "sales.schema",
                      fmt::format("Veldrun 2.0\ninput {{ file \"sales.data\"; {} v; }};\n", type)),
                  ""),
              1);
    ASSERT_EQ(conn.send_data_file_to_server(local.write("sales.data", rows), ""), 1);
    std::string labels;
    for (const std::string& l : bin.bin_labels)
      labels += (labels.empty() ? "\"" : ", \"") + l + "\"";
    std::string range = dates ? fmt::format("\"{}\" end \"{}\" binsize {} {}", c.start, c.end,
                                            c.size, units[c.unit])
                              : fmt::format("{} end {} binsize {}", c.start, c.end, c.size);
    std::string statement =
        fmt::format("    key `b` = bin `v` start {} labels {{ {}}};\n", range, labels);
    errors.clear();
    auto got = run(statement, fmt::format("{} v; int b;", type));
    ASSERT_TRUE(got) << statement << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(normalized(*got), normalized(want)) << statement;
  }
}

namespace {

// A long job runs in constant stack: every statement's stage is started, fed and finished from
// one loop, and a count sample or an aggregate on the way passes its rows on from there too.
TEST_F(FerrantJob, AJobOfManyStatementsRuns) {
  for (int statements : {50000, 1000000}) {
    std::string processing;
    for (int i = 0; i < statements / 4; ++i)
      processing += i % 1000 == 0 ? "    random select 5;\n    eval int`x` = units;\n"
                                    "    rename column `x` to be `y`;\n    drop column `y`;\n"
                                  : "    select if units > -100;\n"
                                    "    eval int`x` = units;\n"
                                    "    rename column `x` to be `y`;\n    drop column `y`;\n";
    auto got = run(processing, "int units; dataString note;");
    ASSERT_TRUE(got) << statements << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(*got, "3\tfirst\n7\tthird one\n-2\tx\n5\ty\n") << statements;
  }
}

}  // namespace
