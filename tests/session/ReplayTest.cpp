// executeHistory against our server: each kind of data source, the logins and their password
// prompts, and the operations that no longer fit the data source.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Capture.h"
#include "session/HistoryParse.h"
#include "session/SessionWriter.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using client::TableType;
using session::HistoryParse;

const char* kSchema =
    "Veldrun 2.0\ninput { file \"shop.data\"; string region; int units; double price; };\n";

class Replay : public ::testing::Test {
 protected:
  testing_support::Scratch home, receipt;
  session_test::Capture capture;

  void SetUp() override {
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    home.write("shop.schema", kSchema);
    home.write("shop.data", "east\t3\t0.5\nwest\t1\t2.5\n");
    auto made = testing_support::runProgram(
        {"/usr/bin/sqlite3", home.file("shop.db")},
        "CREATE TABLE sales(region TEXT, units INTEGER, price REAL);\n"
        "INSERT INTO sales VALUES ('east', 3, 0.5), ('west', 1, 2.5);\n");
    ASSERT_EQ(made.status, 0) << made.err;
  }
  void TearDown() override {
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }
  static void hooks(HistoryParse& p) {
    p.report_error_hook = reportError;
    p.report_warning_hook = reportWarning;
    // One session holds the server at a time: a later one takes it over.
    p.question_hook = [](std::string_view) { return true; };
  }
  /// Parses and replays `text` in a new parser; the parser keeps the connection it made.
  std::unique_ptr<HistoryParse> replay(const std::string& text, std::optional<std::string> server,
                                       std::optional<std::string> dbms, int expected = 1) {
    auto p = std::make_unique<HistoryParse>();
    hooks(*p);
    if (server) p->setServerPassword(*server);
    if (dbms) p->setDBPassword(*dbms);
    EXPECT_TRUE(p->parseString(text)) << capture.allErrors();
    EXPECT_EQ(p->executeHistory(nullptr), expected) << capture.allErrors();
    return p;
  }
};

const std::string kServer = "server { \"localhost\" \"\" }";

TEST_F(Replay, ServerFileWithAndWithoutThePassword) {
  std::string text = "serverfile { " + kServer +
                     " \"shop.schema\" }\ntransformations {\n"
                     "  select { \"units > 1\" { \"units\" } };\n  remove_col { \"price\" };\n}\n";
  auto p = replay(text, std::string(), std::nullopt);
  ASSERT_TRUE(p->history.source);
  EXPECT_EQ(p->history.source->table_type, TableType::serverFile);
  EXPECT_EQ(p->history.ops.size(), 2u);
  EXPECT_EQ(p->history.current_table.columns.size(), 2u);
  ASSERT_NE(p->connection, nullptr);
  std::unique_ptr<client::VdConnection> owned = p->takeConnection();
  EXPECT_EQ(owned.get(), p->connection);

  // A server started here for this user needs no password: nobody is asked.
  auto direct = replay(text, std::nullopt, std::nullopt);
  EXPECT_TRUE(capture.prompts.empty());
  EXPECT_TRUE(direct->history.source);

  // Elsewhere the user is asked once; a cancel opens nothing and tries no login.
  std::string remote = text;
  const std::string here = "\"localhost\" \"\"";
  remote.replace(remote.find(here), here.size(), "\"localhost\" \"nobody-else\"");
  capture.declineLogin = true;
  auto declined = replay(remote, std::nullopt, std::nullopt, 0);
  ASSERT_EQ(capture.prompts.size(), 1u);
  EXPECT_EQ(capture.prompts[0], "Enter password for server \"localhost\", login \"nobody-else\": ");
  EXPECT_FALSE(declined->history.source);
  EXPECT_EQ(declined->connection, nullptr);
  capture.declineLogin = false;

  // A connection already on that server and login is used as it is: no prompt, no restart.
  capture.prompts.clear();
  HistoryParse again;
  hooks(again);
  again.setConnection(owned.get());
  const client::NetConn* link = owned->netConn.get();
  ASSERT_TRUE(again.parseString(text));
  EXPECT_EQ(again.executeHistory(nullptr), 1);
  EXPECT_TRUE(capture.prompts.empty());
  EXPECT_EQ(owned->netConn.get(), link);
  EXPECT_TRUE(again.takeConnection() == nullptr);
}

// Another program in the same home stopped the server (veldrun_batch beside the window): a
// session saved then still names the server that its next action starts again, where it was
// written without one and veldrun_batch then had no server to run it on.
TEST_F(Replay, AFileSourceWhoseServerWentAwayIsSavedWithThatServer) {
  client::VdConnection live;
  live.errorHook = reportError;
  ASSERT_EQ(live.ConnectToServer("localhost", "", ""), 1) << capture.allErrors();
  {
    client::VdConnection beside;
    beside.errorHook = reportError;
    beside.questionHook = [](std::string_view) { return true; };  // takes the server over
    ASSERT_EQ(beside.ConnectToServer("localhost", "", ""), 1) << capture.allErrors();
  }
  (void)live.GetServerFileList();
  ASSERT_TRUE(live.lost()) << capture.allErrors();
  ASSERT_FALSE(live.stateBits & client::kConnected);

  for (const TableType kind : {TableType::clientFile, TableType::serverFile}) {
    client::VdTable table({client::VdTable_column("units", client::ColumnType::intType, {})},
                          "shop");
    client::VdTableInfo info(kind, table, home.file("shop.schema"));
    history::manipulation_history h;
    h.set_data_source(&info, {}, false);
    std::string text = "Veldrun 2.0\n";
    ASSERT_TRUE(session::write_session_to_file(text, false, true, &h, &live, nullptr, true).ok())
        << static_cast<int>(kind);
    EXPECT_NE(text.find("server { \"localhost\" \"\"}"), std::string::npos) << text;
  }
  // Without a server to start again the client file is still saved, naming none.
  client::VdConnection never;
  client::VdTable table({client::VdTable_column("units", client::ColumnType::intType, {})}, "shop");
  client::VdTableInfo info(TableType::clientFile, table, home.file("shop.schema"));
  history::manipulation_history h;
  h.set_data_source(&info, {}, false);
  std::string text;
  ASSERT_TRUE(session::write_session_to_file(text, false, true, &h, &never, nullptr, true).ok());
  EXPECT_EQ(text.find("server"), std::string::npos) << text;
}

TEST_F(Replay, DbmsTableAndQueryWrittenFromALiveConnectionReplay) {
  client::VdConnection live;
  live.errorHook = reportError;
  ASSERT_EQ(live.ConnectToServer("localhost", "", ""), 1) << capture.allErrors();
  ASSERT_EQ(live.LogInToDBMS(live.GetDBMSList().at(0), "me", ""), 1) << capture.allErrors();
  client::VdDBTableNamePair pair{std::string("shop.db"), "sales"};
  std::vector<std::pair<client::VdTableInfo, std::string>> sessions;
  for (bool query : {false, true}) {
    client::VdTableInfo info = query ? live.GetTableForSQLQuery(pair,
                                                                "select region,\n units\n"
                                                                "-- no price\n from sales")
                                     : live.GetDBMSTableInfo(pair);
    ASSERT_TRUE(info.schema) << capture.allErrors();
    info.database_name = "shop.db";
    history::manipulation_history h;
    h.set_data_source(&info, {}, false);
    h.add_op_to_history(history::table_op::select(h.current_table, "units >= 2", {}));
    std::string text = "Veldrun 2.0\n";
    ASSERT_TRUE(session::write_session_to_file(text, false, true, &h, &live, nullptr, true).ok());
    sessions.emplace_back(info, text);
  }
  for (const auto& [info, text] : sessions) {
    bool query = info.table_type == TableType::sqlQuery;
    SCOPED_TRACE(query ? "query" : "table");
    capture.prompts.clear();
    auto p = replay(text, std::string(), std::nullopt);
    ASSERT_EQ(capture.prompts.size(), 1u) << text;
    EXPECT_EQ(capture.prompts[0], "Enter password for DBMS \"local\", login \"me\": ");
    ASSERT_TRUE(p->history.source) << capture.allErrors() << text;
    EXPECT_EQ(p->history.source->table_type, query ? TableType::sqlQuery : TableType::dbmsTable);
    EXPECT_EQ(p->history.source->source_text, info.source_text);
    EXPECT_EQ(p->history.current_table.columns.size(), query ? 2u : 3u);
    EXPECT_EQ(p->history.ops.size(), 1u);

    // With the DBMS password given nobody is asked.
    capture.prompts.clear();
    auto given = replay(text, std::string(), std::string("pw"));
    EXPECT_TRUE(capture.prompts.empty());
    EXPECT_TRUE(given->history.source);
  }
}

TEST_F(Replay, ADbmsTheServerDoesNotOfferOpensNothing) {
  std::string text =
      "database_table { " + kServer + " dbms { Oracle \"prod\" \"me\" \"\" } table \"sales\" }\n";
  auto p = replay(text, std::string(), std::string("pw"));
  EXPECT_FALSE(p->history.source);
  ASSERT_EQ(capture.errors.size(), 1u);
  EXPECT_NE(capture.errors[0].find("does not offer the DBMS \"prod\""), std::string::npos);
}

TEST_F(Replay, AVendorKeywordMatchesTheServersVendorWhateverItsCase) {
  // The server offers "prod" of the vendor "ORACLE"; the session spells it as the keyword.
  ::setenv("ODBCINI", home.write("odbc.ini", "[prod]\nDriver = ORACLE\n").c_str(), 1);
  std::string text =
      "database_table { " + kServer + " dbms { Oracle \"prod\" \"me\" \"\" } table \"sales\" }\n";
  auto p = replay(text, std::string(), std::nullopt);
  ::unsetenv("ODBCINI");
  ASSERT_EQ(capture.preselected.size(), 1u) << capture.allErrors();
  EXPECT_EQ(capture.preselected[0], 1);  // after "local"
  for (const std::string& e : capture.errors)
    EXPECT_EQ(e.find("does not offer"), std::string::npos) << e;
}

TEST_F(Replay, MissingSourcesAndStepsThatNoLongerFitAreReported) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"serverfile { " + kServer + " \"missing.schema\" }", "Unable to read schema file"},
      {"database_table { " + kServer +
           " dbms { \"sqlite\" \"local\" \"\" \"\" } db { \"shop.db\" }"
           " table \"nothing\" }",
       "Error getting specified table from database."},
      {"database_table { " + kServer + " dbms { \"sqlite\" \"local\" \"\" \"\" } sql \"\" }",
       "History file contained empty SQL query."},
  };
  for (const Case& c : cases) {
    capture.errors.clear();
    auto p = replay(c.text, std::string(), std::string("pw"));
    EXPECT_FALSE(p->history.source) << c.text;
    bool found = false;
    for (const std::string& e : capture.errors)
      found = found || e.find(c.error) != std::string::npos;
    EXPECT_TRUE(found) << capture.allErrors();
  }

  // Each step is judged on the schema the kept steps before it leave; one warning for all.
  std::string text = "serverfile { " + kServer +
                     " \"shop.schema\" }\ntransformations {\n"
                     "  select { \"nothing > 1\" { } };\n  remove_col { \"price\" };\n"
                     "  add_col { double \"p2\" = \"price * 2\" { } };\n"
                     "  change_types { string } { \"units\" } { \"units\" };\n}\n";
  capture.warnings.clear();
  auto p = replay(text, std::string(), std::nullopt);
  EXPECT_EQ(p->dropped_ops, 2);
  ASSERT_EQ(p->history.ops.size(), 2u);
  EXPECT_EQ(p->history.ops[0].kind(), history::op_kind::REMOVE_COL_OP);
  EXPECT_EQ(capture.warnings.size(), 1u);
}

TEST_F(Replay, ATypeChangeFollowsItsColumnByNameWhenTheSourceIsReordered) {
  // Written when units came first; the source now has it second.
  std::string text =
      "serverfile { " + kServer +
      " \"shop.schema\" }\ntransformations {\n"
      "  change_types { double, dataString, double }\n"
      "    { \"units\", \"region\", \"price\" } { \"units\", \"region\", \"price\" };\n"
      "}\n";
  auto p = replay(text, std::string(), std::nullopt);
  ASSERT_EQ(p->history.ops.size(), 1u) << capture.allErrors();
  EXPECT_EQ(p->history.current_table.get_column("units")->type, client::ColumnType::doubleType);
}

}  // namespace

TEST_F(Replay, AClassifiersSelectionComparesItsIntegerLabelAsAnInteger) {
  // The classifier reads the integer label as text; its results send selections back that way.
  std::string schema = home.write(
      "kinds.schema", "Veldrun 2.0\ninput { file \"kinds.data\"; int kind; double x; };\n");
  home.write("kinds.data", "1\t0.5\n2\t1.5\n");
  auto request = [&](const std::string& selection) {
    return "history { datafile { \"" + schema +
           "\" }\ntransformations { }\nclassify classify_only decision_tree \"kind\" \"c\"\n"
           "options { options_list \"label:kind\" } } drillThru \"" +
           selection + "\"";
  };
  struct Case {
    const char* selection;
    bool toClassifier;
    std::optional<std::string> replayed;  // none: the selection is dropped
  } cases[] = {
      {R"(kind == \"1\" && x < 1)", true, "((`kind`==1)&&(`x`<1))"},
      {R"(\"2\" != kind)", true, "(2!=`kind`)"},
      {"kind == 1", true, "kind == 1"},
      {R"(kind == \"1\")", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    HistoryParse p;
    hooks(p);
    ASSERT_TRUE(p.parseString(request(c.selection))) << capture.allErrors();
    ASSERT_TRUE(p.destination);
    jobs::VdDataDest dest = *p.destination;
    ASSERT_EQ(p.executeHistory(c.toClassifier ? &dest : nullptr), 1) << capture.allErrors();
    EXPECT_EQ(p.dropped_ops, c.replayed ? 0 : 1) << capture.allErrors();
    ASSERT_TRUE(p.history.source) << capture.allErrors();
    if (!c.replayed) continue;
    ASSERT_EQ(p.history.ops.size(), 1u);
    EXPECT_EQ(p.history.ops[0].get<history::SelectParams>()->where_expr, *c.replayed);
  }
}

TEST_F(Replay, TheParallelListAggregateBindsItsEntriesToTheColumnsByPlace) {
  const std::string source = "datafile { \"" + home.file("shop.schema") + "\" }\n";
  auto replayed = [&](const std::string& lists) {
    return replay(source + "transformations { aggregate { " + lists + " }; }\n", std::nullopt,
                  std::nullopt);
  };
  // region, units and price: group by region, sum the units, leave the price out.
  auto p = replayed(
      "( key, make_array, remove ) ( -1, -1, -1 ) ( -1, -1, -1 ) ( -1, -1, -1 ) "
      "( 16, 1, 16 )");
  EXPECT_EQ(p->dropped_ops, 0) << capture.allErrors();
  ASSERT_EQ(p->history.ops.size(), 1u);
  const auto& entries = p->history.ops[0].get<history::AggregateParams>()->entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].aggregation, history::aggregation_ops::groupBy);
  EXPECT_EQ(entries[1].aggregation, history::aggregation_ops::makeArray);
  EXPECT_EQ(entries[1].rows, 1u);
  EXPECT_EQ(entries[2].aggregation, history::aggregation_ops::remove);
  EXPECT_EQ(p->history.current_table.columns.size(), 2u);

  // Lists for another number of columns cannot be placed: the step is dropped.
  p = replayed("( key, make_array ) ( -1, -1 ) ( -1, -1 ) ( -1, -1 ) ( 16, 1 )");
  EXPECT_EQ(p->dropped_ops, 1);
}
