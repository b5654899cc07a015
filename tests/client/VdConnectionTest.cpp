/*
 * Runs a VdConnection through whole sessions: connecting, DBMS login, jobs, aborts, lost servers
 * and schema reading. Most tests start the helper program fake_ferrant as the server; it logs the
 * requests it gets, so a test can check both what the session returns and what it asked for. The
 * hooks collect errors and warnings in two shared vectors and answer questions from a shared flag,
 * which SetUp resets. HandSession replaces the child process with a socket pair for replies the
 * test lays out itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "Peer.h"
#include "client/VdConnection.h"
#include "client/VdStringBlob.h"
#include "support/TestSupport.h"

namespace {

using namespace client;

// Filled by the hooks below. Tests clear errors again before a step whose exact messages they
// count, because earlier steps may have left some.
std::vector<std::string> errors, warnings;
bool answerYes = true;
// Stores a copy, so the text stays readable after the hook returns.
void onError(std::string_view t) { errors.emplace_back(t); }
void onWarning(std::string_view t) { warnings.emplace_back(t); }
// The flag decides for the user; a test sets it before the call that may ask.
bool onQuestion(std::string_view) { return answerYes; }

/// A session against the stand-in server, started as a child of the test.
class Session : public ::testing::Test {
 protected:
  // The directories hold the server link and job files, the server's log and data, and the files
  // received. They are declared before conn, so conn is destroyed while they still exist.
  testing_support::Scratch bin, server, receipt;
  VdConnection conn;

  // The environment must be complete before a test connects, because the server is a child process
  // and inherits it at its start. Two variables are removed because single tests set them and
  // TearDown leaves them in place.
  void SetUp() override {
    std::filesystem::create_symlink(testing_support::helper("fake_ferrant"), bin.file("ferrant"));
    ::setenv("FERRANT_PATH", bin.path().c_str(), 1);
    ::setenv("FAKE_FERRANT_LOG", server.file("log").c_str(), 1);
    ::setenv("FAKE_FERRANT_DIR", server.path().c_str(), 1);
    ::unsetenv("FAKE_FERRANT_LOCKED");
    ::unsetenv("FERRANT_ABORT_CHAR");
    errors.clear();
    warnings.clear();
    answerYes = true;
    conn.errorHook = onError;
    conn.warningHook = onWarning;
    conn.questionHook = onQuestion;
    conn.setFileReceiptDirectory(receipt.path());
  }
  void TearDown() override { ::unsetenv("FERRANT_PATH"); }

  // Reads the file afresh on each call and gives the lines in the order they were written, so
  // back() is the latest request logged.
  std::vector<std::string> log() const {
    std::ifstream in(server.file("log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Numbers the files so that each job has a path of its own. The text tells the server which
  // course to take, for example "warn" or "fail".
  std::string job(const std::string& text) {
    return bin.write("job" + std::to_string(++jobs_), text);
  }
  // Gives up after 100 polls and then returns kPollRunning, so a job that does not end fails the
  // caller's comparison instead of hanging the test. classify picks the polling call that belongs
  // to the way the job was started.
  int pollToEnd(bool classify = false) {
    int r = kPollRunning;
    for (int i = 0; i < 100 && r == kPollRunning; ++i)
      r = classify ? conn.checkClassifyConfigReturnMessages() : conn.checkConfigReturnMessages();
    return r;
  }

 private:
  int jobs_ = 0;
};

TEST_F(Session, ConnectLogInAndList) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(conn.stateBits, kConnected);
  EXPECT_EQ(conn.GetDBMSList(), (std::vector<VdDBMSinfo>{{"pg", "postgres"}, {"ifx", "Informix"}}));
  // The session passes on the USER variable, or UNKNOWN when it is not set, so the expected line
  // is built by the same rule.
  std::string who = std::getenv("USER") ? std::getenv("USER") : "UNKNOWN";
  EXPECT_EQ(log(), (std::vector<std::string>{"start -s -remoteuser " + who, "lock", "dbms list"}));

  // A refused login reports one error and leaves no current DBMS, but the connection goes on
  // working for the next attempt.
  EXPECT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "scott", "wrong"), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Fatal error from server while connecting to DBMS:\n\nlogin refused");
  EXPECT_EQ(conn.GetCurrentDBMS(), VdDBMSinfo{});

  ASSERT_EQ(conn.LogInToDBMS({"ifx", "Informix"}, "scott", "right"), 1);
  // This DBMS lists its tables without database names. The 2 in the log line is the type code for
  // Informix.
  EXPECT_EQ(conn.GetDBtableList(std::nullopt),
            (std::vector<VdDBTableNamePair>{{std::nullopt, "t1"}, {std::nullopt, "t2"}}));
  EXPECT_EQ(log().back(), "login scott ifx type 2");

  ASSERT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "scott", "right"), 1);
  EXPECT_EQ(conn.stateBits, kConnected | kLoggedInToDbms);
  EXPECT_EQ(conn.databaseList, (std::vector<std::string>{"db1", "db2", "db3"}));
  // For this DBMS the login brings the databases; tables come once one of them is selected.
  EXPECT_TRUE(conn.tableList.empty());
  EXPECT_EQ(conn.GetCurrentDBMS(), (VdDBMSinfo{"pg", "postgres"}));
  // The tables of each call are added to those already held, so asking twice for db2 gives its two
  // tables twice. currentDatabase is an index into databaseList, hence 1.
  conn.GetDBtableList("db2");
  EXPECT_EQ(conn.GetDBtableList("db2"),
            (std::vector<VdDBTableNamePair>{
                {"db2", "db2_a"}, {"db2", "db2_b"}, {"db2", "db2_a"}, {"db2", "db2_b"}}));
  EXPECT_EQ(conn.currentDatabase, 1);

  EXPECT_EQ(conn.get_assoc_bin_files_on_server(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(conn.GetServerFileList().size(), 4u);
  EXPECT_EQ(log().back(), "file list 1");

  // A refused selection leaves no database selected and ends the DBMS login.
  errors.clear();
  // The index goes to -1, the login bit is cleared and the password is dropped.
  EXPECT_TRUE(conn.GetDBtableList("bad").empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(conn.currentDatabase, -1);
  EXPECT_EQ(conn.stateBits, kConnected);
  EXPECT_FALSE(conn.dbmsPassword);
}

TEST_F(Session, AHeldLockIsTakenOnlyWhenTheUserAgrees) {
  // The file's path goes to the server through the environment and marks the lock as held by
  // another process.
  std::string lock = server.write("locked", "");
  ::setenv("FAKE_FERRANT_LOCKED", lock.c_str(), 1);
  answerYes = false;
  EXPECT_EQ(conn.ConnectToServer("localhost", "", ""), 0);
  // Declining makes the connect fail with the holder named, and no state bit remains. The next
  // attempt therefore starts from an unconnected session.
  EXPECT_EQ(errors, std::vector<std::string>{"held by process 42; not killed."});
  EXPECT_EQ(conn.stateBits, 0);
  answerYes = true;
  EXPECT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  EXPECT_NE(std::find(log().begin(), log().end(), "stop other"), log().end());
}

TEST_F(Session, FailedStartAndLostConnectionAreReported) {
  ::setenv("FERRANT_PATH", "/nonexistent", 1);
  EXPECT_EQ(conn.ConnectToServer("localhost", "", ""), 0);
  // An assertion that stops the test comes first, because errors[0] must not be read from an empty
  // vector.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "Error opening a connection to: \"localhost\", either the server\ndoes not exist, or "
            "the login/password were invalid.\n\nNo Socket\n");

  ::setenv("FERRANT_PATH", bin.path().c_str(), 1);
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  errors.clear();
  // The stand-in ends on a request it does not know: the session notices the loss.
  ASSERT_EQ(conn.netConn->send_message(makeMessage(99)), kMsgOk);
  EXPECT_FALSE(conn.getReturnMessage("testing"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "Connection to server lost.  Please reconnect.\nThe server ended the connection.");
  EXPECT_EQ(conn.stateBits, 0);
  // A request on a lost connection returns empty at once. The loss was reported already, so the
  // number of errors stays at 1.
  EXPECT_TRUE(conn.GetServerFileList().empty());
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Session, BlockingRuns) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  // A file that cannot be read is said to be one, and the connection stays.
  const std::string folder = receipt.file("folder");
  std::filesystem::create_directory(folder);
  // A directory exists but cannot be read as a file, and the other path does not exist. Both must
  // be reported as a local reading fault and not as a lost server.
  for (const std::string& unreadable : {folder, receipt.file("absent")}) {
    errors.clear();
    EXPECT_EQ(conn.send_data_file_to_server(unreadable, "table.dat"), 0);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests for a prefix; the system's reason that follows is left open.
    EXPECT_EQ(
        errors[0].rfind("Error sending data file \"" + unreadable +
                            "\" to Veldrun server (ferrant).\ncannot read \"" + unreadable + "\": ",
                        0),
        0u)
        << errors[0];
    EXPECT_TRUE(conn.stateBits & client::kConnected);
  }
  errors.clear();
  EXPECT_EQ(conn.send_data_file_to_server(job("rows"), "table.dat"), 1);
  EXPECT_EQ(log().back(), "data table.dat rows");
  EXPECT_EQ(conn.send_config_file_to_server(job("ok")), 1);
  // A warning goes to the warning hook and the job still counts as done; a fatal error gives 0.
  EXPECT_EQ(conn.send_config_file_to_server(job("warn")), 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Warning from server while sending config file to Ferrant:\n\ncareful");
  EXPECT_EQ(conn.send_config_file_to_server(job("fail")), 0);
  EXPECT_EQ(errors.back(),
            "Fatal error from server while sending config file to Ferrant:\n\nit broke");
  // The job sends back a file, which lands in the receipt directory under the name the server gave
  // it.
  EXPECT_EQ(conn.send_config_file_to_server(job("file")), 1);
  EXPECT_EQ(testing_support::slurp(receipt.file("result.txt")), "file");

  // The second argument is the number of files the caller needs back. With enough of them the call
  // returns the utility's text.
  EXPECT_EQ(conn.send_classify_config_file_to_server(job("classify 2 2"), 2), "Delvix says hello");
  EXPECT_TRUE(std::filesystem::exists(receipt.file("out1")));
  errors.clear();
  // Both runs need 3 files and fall short, with different texts. The job with the numbers 3 and 2
  // ends in "received", the one with 2 and 2 in "returned".
  EXPECT_EQ(conn.send_classify_config_file_to_server(job("classify 3 2"), 3), std::nullopt);
  EXPECT_EQ(conn.send_classify_config_file_to_server(job("classify 2 2"), 3), std::nullopt);
  EXPECT_EQ(errors, (std::vector<std::string>{"Error running Delvixer, too few files received.",
                                              "Error running Delvixer, too few files returned."}));
}

TEST_F(Session, PolledRuns) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  int first = conn.runConfigFileNonBlocking(job("warn"));
  // The starting call may already see the end of a short job, so polling goes on just when it
  // answered kPollRunning.
  EXPECT_EQ(first == kPollRunning ? pollToEnd() : first, kPollFinished);
  EXPECT_EQ(warnings, std::vector<std::string>{"Warning from server: careful"});
  EXPECT_EQ(conn.stateBits & kJobRunning, 0);
  first = conn.runConfigFileNonBlocking(job("fail"));
  EXPECT_EQ(first == kPollRunning ? pollToEnd() : first, kPollFailed);
  EXPECT_EQ(errors.back(), "Fatal error on server: it broke");

  first = conn.runClassifyConfigFileNonBlocking(job("classify 1 1"), 1);
  EXPECT_EQ(first == kPollRunning ? pollToEnd(true) : first, kPollFinished);
  EXPECT_EQ(conn.utilityOutput, "Delvix says hello");
  // A job file that cannot be read fails in the starting call. No running bit is left behind, and
  // the connection stays.
  EXPECT_EQ(conn.runConfigFileNonBlocking("/nonexistent/job"), kPollFailed);
  EXPECT_EQ(conn.stateBits, kConnected);
}

// A job whose result must come back succeeds only when that file came under its name, in the
// blocking form and polled alike.
TEST_F(Session, AJobSucceedsOnlyWhenItsResultFileArrives) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  struct Case {
    const char* course;
    std::optional<std::string> resultFile;
    const char* error;  // null: the job finishes
  };
  // The cases are the right file, no file asked for, a file under another name, and no file at
  // all. The last two must fail although the server itself reported no error.
  const Case cases[] = {
      {"file", "result.txt", nullptr},
      {"ok", std::nullopt, nullptr},
      {"file", "out.data",
       "The server sent the file \"result.txt\" in place of the result "
       "\"out.data\"."},
      {"ok", "out.data", "The server sent no result file \"out.data\"."},
  };
  for (bool polled : {false, true}) {
    for (const Case& c : cases) {
      errors.clear();
      client::JobRequest request;
      request.path = job(c.course);
      request.resultFile = c.resultFile;
      int end;
      if (polled) {
        // The polled form takes just a path, so the expected name is set on the connection before
        // the start. It is reset after the last poll, or it would also apply to the next job.
        conn.expectedResultFile = c.resultFile;
        int first = conn.runConfigFileNonBlocking(request.path);
        end = first == kPollRunning ? pollToEnd() : first;
        conn.expectedResultFile.reset();
        // Brings the poll result to the 1 and 0 of the blocking form, so one expectation serves
        // both.
        end = end == kPollFinished ? 1 : 0;
      } else {
        end = conn.runJob(request) == client::JobEnd::finished ? 1 : 0;
      }
      EXPECT_EQ(end, c.error ? 0 : 1) << c.course << polled;
      if (c.error) {
        ASSERT_EQ(errors.size(), 1u) << c.course << polled;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
      }
    }
  }
}

TEST_F(Session, ALostServerStartedAgainGetsBackItsDbmsLoginAndDatabase) {
  // The stand-in ends on a request it does not know, as a server that went away.
  auto lose = [&] {
    ASSERT_EQ(conn.netConn->send_message(makeMessage(99)), kMsgOk);
    EXPECT_FALSE(conn.getReturnMessage("testing"));
    ASSERT_TRUE(conn.lost());
  };
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  ASSERT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "scott", "right"), 1);
  conn.GetDBtableList("db3");
  lose();
  EXPECT_EQ(conn.stateBits, 0);
  // The restart connects first, then repeats the login, then selects the database, since each step
  // needs the one before. The log therefore ends with the selection of db3, index 2.
  ASSERT_TRUE(conn.restartLost()) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(conn.stateBits, kConnected | kLoggedInToDbms);
  EXPECT_EQ(conn.GetCurrentDBMS(), (VdDBMSinfo{"pg", "postgres"}));
  EXPECT_EQ(conn.dbmsLogin, "scott");
  EXPECT_EQ(conn.currentDatabase, 2);
  EXPECT_EQ(log().back(), "select db3");

  // A login the DBMS no longer takes: the server is up again, without a DBMS login.
  conn.dbmsPassword = "changed";
  lose();
  errors.clear();
  // The restart still counts as a success when the login is refused: the server is back, one error
  // tells of the login, and just the connected bit is set.
  ASSERT_TRUE(conn.restartLost());
  EXPECT_EQ(conn.stateBits, kConnected);
  EXPECT_EQ(errors.size(), 1u);

  // Without a DBMS login nothing is logged in to; a connection made by hand forgets the loss.
  lose();
  ASSERT_TRUE(conn.restartLost());
  EXPECT_EQ(conn.stateBits, kConnected);
  ASSERT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "scott", "right"), 1);
  lose();
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  EXPECT_FALSE(conn.lost());
  // With no loss on record there is nothing to restart. The call returns true and leaves the
  // session as it is, without a DBMS login.
  EXPECT_TRUE(conn.restartLost());
  EXPECT_EQ(conn.stateBits, kConnected);
}

TEST_F(Session, AbortRestartsTheServerAndRestoresLoginAndDatabase) {
  ::setenv("FERRANT_ABORT_CHAR", "ab", 1);
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  ASSERT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "scott", "right"), 1);
  conn.GetDBtableList("db3");
  // The job has to be running still, so that the abort has something to interrupt.
  ASSERT_EQ(conn.runConfigFileNonBlocking(job("sleep")), kPollRunning);
  EXPECT_EQ(conn.stateBits & kJobRunning, kJobRunning);
  // Kept to show that the abort reuses the same NetConn object, so a pointer to it held elsewhere
  // stays good.
  NetConn* same = conn.netConn.get();
  ASSERT_EQ(conn.Abort(), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(conn.netConn.get(), same);
  EXPECT_EQ(conn.stateBits, kConnected | kLoggedInToDbms);
  EXPECT_EQ(conn.currentDatabase, 2);
  auto lines = log();
  // 97 is the code of "a", the first character of the value set for FERRANT_ABORT_CHAR; the second
  // one has no effect here.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "interrupted 2 97"), lines.end());
  EXPECT_EQ(lines.back(), "select db3");
  // A job sent afterwards must get its own reply and nothing left over from the aborted one.
  EXPECT_EQ(conn.send_config_file_to_server(job("ok")), 1);

  // A DBMS that no longer takes the login: not logged in, and the abort says so.
  conn.dbmsPassword = "changed";
  // Unlike restartLost, the abort returns 0 when the login cannot be restored, although the server
  // is connected again.
  EXPECT_EQ(conn.Abort(), 0);
  EXPECT_EQ(conn.stateBits, kConnected);
}

TEST_F(Session, ConnectingElsewhereDropsTheDbmsCredentials) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  ASSERT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "scott", "right"), 1);
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  EXPECT_EQ(conn.dbmsPassword, "right");  // same server and login: kept for an abort
  // Another host and login drop the credentials even though this connect fails. Names under
  // .invalid are reserved and do not resolve, so the test reaches no real server.
  EXPECT_EQ(conn.ConnectToServer("no-such-host.invalid", "someone", "pw"), 0);
  EXPECT_FALSE(conn.dbmsPassword);
  EXPECT_FALSE(conn.dbmsLogin);
}

TEST_F(Session, SchemasOfQueriesTablesAndClassifiers) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  ASSERT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "scott", "right"), 1);
  VdTableInfo info = conn.GetTableForSQLQuery({"db2", ""}, "select 1");
  // The database has to be selected before the query is described, so the selection is the last
  // line but one.
  EXPECT_EQ(log().end()[-2], "select db2");
  EXPECT_EQ(log().back(), "schema 0 select 1");
  EXPECT_EQ(conn.currentDatabase, 1);
  ASSERT_TRUE(info.schema);
  EXPECT_EQ(info.table_type, TableType::sqlQuery);
  EXPECT_EQ(info.database_name, "db2");
  EXPECT_EQ(info.schema->name, "SQL_query_result");
  std::vector<ColumnType> types;
  for (const auto& c : info.schema->columns) types.push_back(c.type);
  // The four columns cover each outcome of the type mapping seen here, including a type the client
  // does not support. The DBMS's own type number is kept beside it, as 13 for the second column.
  EXPECT_EQ(types, (std::vector<ColumnType>{ColumnType::intType, ColumnType::floatType,
                                            ColumnType::dataString, ColumnType::unsupported}));
  EXPECT_EQ(info.schema->columns[1].compat.dv_type, 13);

  // The database is already selected: no second selection.
  (void)conn.GetTableForSQLQuery({"db2", ""}, "select 2");
  // The line before the newest one is the earlier query, which shows that no selection came in
  // between.
  EXPECT_EQ(log().end()[-2], "schema 0 select 1");

  // A table name from outside never adds SQL of its own.
  info = conn.GetDBMSTableInfo({"db2", "t; drop table x"});
  // A name with other characters than a plain table name is put in double quotes as a whole, so
  // the semicolon is part of the name. A name like sales.orders passes unquoted, or the dot would
  // no longer separate schema and table.
  EXPECT_EQ(log().back(), "schema 0 select * from \"t; drop table x\"");
  EXPECT_EQ(info.table_type, TableType::dbmsTable);
  EXPECT_EQ(info.source_text, "t; drop table x");
  (void)conn.GetDBMSTableInfo({"db2", "sales.orders"});
  EXPECT_EQ(log().back(), "schema 0 select * from sales.orders");

  // A reply that uses a column name twice gives a schema without columns and an error. A caller
  // must look at the columns and not just at whether a schema is there.
  info = conn.GetTableForSQLQuery({std::nullopt, ""}, "dup");
  ASSERT_TRUE(info.schema);
  EXPECT_TRUE(info.schema->columns.empty());
  EXPECT_EQ(errors.back(), "Error processing schema, column name \"a\" is used more than once.");

  std::optional<std::string> target;
  std::int32_t count, extra1, extra2;
  std::optional<std::vector<std::string>> classes;
  // The reply fills the target, the classes and the numbers through the reference arguments, while
  // the columns come back as the table.
  VdTable table = conn.get_schema_for_classifier("tree", target, count, classes, extra1, extra2);
  EXPECT_EQ(log().back(), "schema 2 tree");
  EXPECT_EQ(table.columns.size(), 4u);
  EXPECT_EQ(target, "label");
  EXPECT_EQ(classes, (std::vector<std::string>{"yes", "no"}));
  EXPECT_EQ(extra2, 12);
}

TEST_F(Session, SchemaFilesOnTheServerAndHere) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  ASSERT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "scott", "right"), 1);
  VdTableInfo info = conn.GetServerFileInfo("sales.schema");
  EXPECT_EQ(conn.stateBits, kConnected);  // opening a file ends the DBMS session's lists
  ASSERT_TRUE(info.schema);
  EXPECT_EQ(info.table_type, TableType::serverFile);
  // The table takes the file's name without its extension. The text sent by the server gives one
  // column, where the plain message would give four.
  EXPECT_EQ(info.schema->name, "sales");
  EXPECT_EQ(info.data_file_name, "d.txt");
  ASSERT_EQ(info.schema->columns.size(), 1u);
  EXPECT_EQ(info.schema->columns[0].name, "x");
  info = conn.GetServerFileInfo(".schema");  // no schema text: the message's columns
  // Here nothing stands before the extension, so the full name is kept.
  EXPECT_EQ(info.schema->name, ".schema");
  EXPECT_EQ(info.schema->columns.size(), 4u);

  testing_support::Scratch files;
  files.write("data.txt", "1\n");
  std::filesystem::create_directory(files.file("sub"));
  struct Case {
    const char* schema;
    std::optional<std::string> error;
  };
  // An error text is a part to be found in the last error reported; no text means the schema must
  // load. Some texts contain the scratch directory's path and so are put together at run time.
  const Case cases[] = {
      {"input { file \"data.txt\"; int a; };", std::nullopt},
      {"input { int a; };", "Unable to find data file specification in schema file."},
      {"input { file \"sub/data.txt\"; int a; };",
       "refers to its data file using an explicit path"},
      // Both refusals say where the data file belongs and was looked for.
      {"input { file \"../data.txt\"; int a; };",
       "\n\nThe schema names its data file \"../data.txt\". A data file is looked for only beside "
       "its schema file, in\n" +
           files.path() + "\nPut the data file there and name it without a directory, as in\n" +
           "file \"data.txt\";"},
      {"input { file \"missing.txt\"; int a; };",
       "could not be opened, or was not a regular file.\nNo such file or directory\nIt was looked "
       "for beside the schema file, as\n" +
           files.file("missing.txt")},
      {"input { file \"sub\"; int a; };",
       "could not be opened, or was not a regular file.\nit is a directory"},
      {"input { int a ; ", "End of input: syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schema);
    errors.clear();
    // Each case overwrites the same t.schema, so the table is named "t" throughout and its data
    // file is looked for in the same directory.
    std::string path = files.write("t.schema", c.schema);
    info = conn.GetClientFileInfo(path);
    if (!c.error) {
      ASSERT_TRUE(info.schema) << (errors.empty() ? "" : errors[0]);
      EXPECT_EQ(info.table_type, TableType::clientFile);
      EXPECT_EQ(info.schema->name, "t");
      // The bare name in the schema comes back as a full path beside the schema file.
      EXPECT_EQ(info.data_file_name, files.file("data.txt"));
      EXPECT_EQ(info.source_text, path);
      continue;
    }
    EXPECT_FALSE(info.schema);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find(*c.error), std::string::npos) << errors.back();
  }
  errors.clear();
  // A directory can be opened on some systems but is no schema file, so it is refused with the
  // same message as an unreadable one.
  EXPECT_FALSE(conn.GetClientFileInfo(files.path()).schema);
  EXPECT_EQ(errors.back(), "The .schema file \"" + files.path() +
                               "\"\ncould not be opened, or was not a regular file.\n"
                               "it is a directory");
}

class CancellingFrontend : public ConsoleFrontend {
 public:
  // Counts the questions of all waits together, while each Wait counts its own to decide when to
  // cancel.
  int polls = 0;
  bool offerWait = true;
  std::unique_ptr<CancellableWait> beginWait(const std::string&) override {
    // Each wait is cancelled at its second question, however many came before it.
    struct Wait : CancellableWait {
      // Points to the frontend's counter because a Wait belongs to its caller and ends earlier.
      // The frontend must outlive it.
      int* polls;
      int asked = 0;
      explicit Wait(int* p) : polls(p) {}
      bool cancelled() override {
        ++*polls;
        return ++asked >= 2;
      }
    };
    // Null means that no wait can be offered; the job must then run to its end without being
    // cancellable.
    if (!offerWait) return nullptr;
    return std::make_unique<Wait>(&polls);
  }
};

TEST_F(Session, RunConfigFileWaitsThroughTheFrontend) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  CancellingFrontend front;
  // The frontend is a local object, so the previous one is put back before the test ends.
  Frontend* previous = setFrontend(&front);
  EXPECT_FALSE(conn.runConfigFile(job("sleep"), "Running"));
  // Asked while the job went out, cancelled at the first poll; events once more while aborting.
  EXPECT_EQ(front.polls, 3);
  auto lines = log();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "interrupted 1 2"), lines.end());
  // After the cancelled job the connection must be usable again, and a new job succeeds.
  EXPECT_TRUE(conn.runConfigFile(job("ok"), "Running"));
  front.offerWait = false;
  EXPECT_TRUE(conn.runConfigFile(job("ok"), "Running"));
  setFrontend(previous);
}

}  // namespace

namespace {

/// A session whose server is the far end of a socket pair, answered by hand.
struct HandSession {
  // Declared before conn, so the connection is destroyed first and the far end is closed after it.
  peer::Pair pair;
  VdConnection conn;
  HandSession() {
    errors.clear();
    conn.errorHook = onError;
    conn.warningHook = onWarning;
    // The session takes over the near end, and the pair keeps the far one. No server was started,
    // so the connected bit is set by hand to let requests through.
    conn.netConn = std::move(pair.conn);
    conn.stateBits = kConnected;
  }
};

TEST(HandSession, AClassCountPastTheListIsRefused) {
  HandSession s;
  StringBlob list;
  // Index 0 and 1 are the column's name and type, 2 is the single class and 3 the target. One
  // column record takes 12 bytes, so the list starts at offset 12.
  for (const char* text : {"a", "int", "yes", "label"}) list.addString(text);
  std::vector<std::uint8_t> data(12, 0);
  auto packed = list.serialize();
  data.insert(data.end(), packed.begin(), packed.end());
  // The classes start at index 2 of 4 texts, so 2 + 5 = 7 runs past the list. With 0x7fffffff a
  // 32-bit sum would overflow, so the check has to hold for that too.
  for (std::int32_t count : {0x7fffffff, 5}) {
    // The reply is sent before the request. It waits in the socket's buffer until the call reads
    // it, so one thread is enough.
    s.pair.sendFrame(encodeBody(makeMessage(kSchemaMsg, {0, 1, -1, 2, count, 3, 0, 0, 12}, data)));
    std::optional<std::string> target;
    // Starting at -1 shows that the refusal itself writes the 0.
    std::int32_t classes = -1, extra1, extra2;
    std::optional<std::vector<std::string>> names;
    VdTable table =
        s.conn.get_schema_for_classifier("tree", target, classes, names, extra1, extra2);
    EXPECT_TRUE(table.columns.empty());
    EXPECT_EQ(classes, 0);
    EXPECT_FALSE(names);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(),
              "Error processing schema: the classifier names more classes than it sends.");
  }
  // The same data with a count of 1 is accepted, which ties the refusals to the count and shows
  // that they left the connection usable.
  s.pair.sendFrame(encodeBody(makeMessage(kSchemaMsg, {0, 1, -1, 2, 1, 3, 0, 0, 12}, data)));
  std::optional<std::string> target;
  std::int32_t classes = -1, extra1, extra2;
  std::optional<std::vector<std::string>> names;
  VdTable table = s.conn.get_schema_for_classifier("tree", target, classes, names, extra1, extra2);
  EXPECT_EQ(table.columns.size(), 1u);
  EXPECT_EQ(names, std::vector<std::string>{"yes"});
  EXPECT_EQ(target, "label");
}

}  // namespace
