// The central form's data sources, server login, receipt directory and preferences, on the
// fakes with our server started for this user and its local SQLite DBMS.

#include <sys/stat.h>

#include <functional>

#include "FormFixture.h"
#include "base/StringList.h"
#include "mainwin/sources/SourceSurvival.h"

namespace {

using client::TableType;
using client::VdTableInfo;
using mainwin_test::FormTest;
using vd::SourceDialog;

/// Open-data dialogs whose posting runs `inside` (what the user did in the dialog) and then
/// answers with what it returns.
class ActingSources : public mainwin::SourceDialogs {
 public:
  std::function<std::optional<VdTableInfo>()> inside;
  std::optional<VdTableInfo> choose(SourceDialog) override {
    return inside ? inside() : std::nullopt;
  }
};

/// A login answer given by the user: the texts typed, or a decline.
class LoginAnswers : public mainwin_test::Recorder {
 public:
  std::optional<LoginRequest> answer;
  std::vector<LoginRequest> asked;
  bool askLogin(LoginRequest& request) override {
    asked.push_back(request);
    if (!answer) return false;
    request = *answer;
    return true;
  }
};

class FormSources : public FormTest {
 protected:
  ActingSources sources;
  void SetUp() override {
    FormTest::SetUp();
    form->setSourceDialogs(&sources);
  }
  void connect() { ASSERT_EQ(form->connection().ConnectToServer("localhost", "", ""), 1); }
  /// The server's shop file as a source.
  VdTableInfo serverShop() {
    server.write("shop.schema", mainwin_test::kShopSchema);
    server.write("shop.data", "east\t3\t0.5\n");
    return form->connection().GetServerFileInfo("shop.schema");
  }
  void sqlite() {
    ASSERT_EQ(
        testing_support::runProgram(
            {"/usr/bin/sqlite3", server.file("sales.db")},
            "CREATE TABLE sales(units INTEGER, region TEXT); INSERT INTO sales VALUES (1,'a');")
            .status,
        0);
  }
  bool loginToLocal() {
    return form->connection().LogInToDBMS(form->connection().GetDBMSList().at(0), "anyone", "") ==
           1;
  }
};

TEST_F(FormSources, OkInstallsTheChoiceAndCancelKeepsWhatStillReaches) {
  // OK on a client file: the new source, an empty history, the tool files written anew.
  sources.inside = [&] { return shop(); };
  form->open_data_file();
  EXPECT_EQ(form->history().source->table_type, TableType::clientFile);
  EXPECT_EQ(screen.columns.size(), 3u);
  EXPECT_EQ(deck.staleMarks, 1);
  EXPECT_TRUE(form->source_as_is);

  // Cancel after another login keeps a client file whatever happened.
  sources.inside = [&]() -> std::optional<VdTableInfo> {
    connect();
    return std::nullopt;
  };
  form->open_data_file();
  form->open_db_table();
  EXPECT_EQ(form->history().source->table_type, TableType::clientFile);
  EXPECT_TRUE(recorder.warnings.empty());

  // A server file survives a Cancel on the same server, and goes (with the warning) once the
  // connection inside the dialog went to another login.
  connect();
  VdTableInfo file = serverShop();
  sources.inside = [&] { return file; };
  form->open_data_file();
  ASSERT_EQ(form->history().source->table_type, TableType::serverFile);
  sources.inside = [] { return std::nullopt; };
  form->open_data_file();
  EXPECT_EQ(form->history().source->table_type, TableType::serverFile);
  sources.inside = [&]() -> std::optional<VdTableInfo> {
    form->connection().netConn.reset();  // the server went away while the dialog was up
    form->connection().stateBits = 0;
    return std::nullopt;
  };
  form->open_data_file();
  EXPECT_FALSE(form->history().data_source_specified() &&
               form->history().source->table_type != TableType::none);
  EXPECT_EQ(recorder.warnings, std::vector<std::string>{mainwin::kSourceInvalidated});
  EXPECT_TRUE(screen.columns.empty());

  // Cancel while no server is connected warns even with no source to lose; on an unchanged
  // connection it says nothing.
  recorder.warnings.clear();
  form->open_data_file();
  EXPECT_EQ(recorder.warnings, std::vector<std::string>{mainwin::kSourceInvalidated});
  connect();
  sources.inside = [] { return std::nullopt; };
  recorder.warnings.clear();
  form->open_data_file();
  EXPECT_TRUE(recorder.warnings.empty());
}

TEST_F(FormSources, ANewSourceOverUnsavedChangesAsksFirstAndCancelKeepsTheHistory) {
  sources.inside = [&] { return shop(); };
  struct Case {
    mainwin::SaveAnswer answer;
    bool replaced;
  } cases[] = {{mainwin::SaveAnswer::cancel, false},
               {mainwin::SaveAnswer::dontSave, true},
               {mainwin::SaveAnswer::save, true}};
  for (const Case& c : cases) {
    const std::string trace = std::to_string(static_cast<int>(c.answer));
    std::filesystem::remove(work.file("shop.veldrun"));
    screen.saveAnswers = {mainwin::SaveAnswer::dontSave};  // after the Cancel before
    form->open_data_file();
    ASSERT_TRUE(form->saved) << trace;
    form->AddOpToHistory(history::table_op::sample(form->currentTable(), true, 1, -1));
    ASSERT_FALSE(form->saved) << trace;
    screen.saveAnswers = {c.answer};
    const int asked = screen.saveQuestions;
    form->open_data_file();
    EXPECT_EQ(screen.saveQuestions, asked + 1) << trace;
    EXPECT_EQ(form->history().ops.size(), c.replaced ? 0u : 1u) << trace;
    EXPECT_EQ(form->saved, c.replaced) << trace;
    EXPECT_EQ(std::filesystem::exists(work.file("shop.veldrun")),
              c.answer == mainwin::SaveAnswer::save)
        << trace;
  }
  // Nothing unsaved: nothing is asked.
  const int asked = screen.saveQuestions;
  form->open_data_file();
  EXPECT_EQ(screen.saveQuestions, asked);
}

TEST_F(FormSources, ADbmsSourceGoesWhenTheDbmsOrDatabaseChangesInTheDialog) {
  sqlite();
  connect();
  ASSERT_TRUE(loginToLocal());
  auto tables = form->connection().GetDBtableList(std::string("sales.db"));
  ASSERT_EQ(tables.size(), 1u);
  VdTableInfo table = form->connection().GetDBMSTableInfo(tables[0]);
  ASSERT_EQ(table.table_type, TableType::dbmsTable);
  sources.inside = [&] { return table; };
  form->open_db_table();
  ASSERT_EQ(form->history().source->table_type, TableType::dbmsTable);
  EXPECT_NE(screen.source.find("Table: sales"), std::string::npos) << screen.source;

  // Unchanged: kept. A new DBMS login (the database forgotten): dropped with the warning.
  sources.inside = [] { return std::nullopt; };
  form->open_db_query();
  EXPECT_EQ(form->history().source->table_type, TableType::dbmsTable);
  sources.inside = [&]() -> std::optional<VdTableInfo> {
    EXPECT_TRUE(loginToLocal());
    return std::nullopt;
  };
  form->open_db_table();
  EXPECT_FALSE(form->history().source && form->history().source->schema);
  EXPECT_EQ(recorder.warnings.size(), 1u);

  // A DBMS login made where none was keeps a server file.
  connect();
  VdTableInfo file = serverShop();
  sources.inside = [&] { return file; };
  form->open_data_file();
  sources.inside = [&]() -> std::optional<VdTableInfo> {
    EXPECT_TRUE(loginToLocal());
    return std::nullopt;
  };
  form->open_db_table();
  EXPECT_EQ(form->history().source->table_type, TableType::serverFile);
}

TEST_F(FormSources, ConnectingOffersTheDefaultsAndKeepsTheSourceForTheSameServer) {
  LoginAnswers logins;
  form->default_server_name = "localhost";
  form->default_server_login = "";
  logins.answer = LoginRequest{};
  logins.answer->server = "localhost";
  form->connect_to_server();
  ASSERT_EQ(logins.asked.size(), 1u);
  EXPECT_EQ(logins.asked[0].server, "localhost");
  EXPECT_EQ(logins.asked[0].prompt, "Enter server name, login name and password:");
  EXPECT_EQ(logins.asked[0].message, "Enter server username and password:");
  EXPECT_EQ(logins.asked[0].password, "");  // no password is ever offered here
  EXPECT_EQ(screen.server, "localhost");
  EXPECT_EQ(deck.serverChanges, 2);  // at start and now

  VdTableInfo file = serverShop();
  sources.inside = [&] { return file; };
  form->open_data_file();
  client::VdConnection* before = &form->connection();
  // The same server and login: nothing reconnects and the source stays.
  form->connect_to_server();
  EXPECT_EQ(&form->connection(), before);
  EXPECT_EQ(form->history().source->table_type, TableType::serverFile);
  EXPECT_TRUE(logins.warnings.empty());
  // A declined login changes nothing.
  logins.answer.reset();
  form->connect_to_server();
  EXPECT_EQ(form->history().source->table_type, TableType::serverFile);
  // Another server: the connection fails, the source goes with the warning, and the strip
  // says so.
  logins.answer = LoginRequest{};
  logins.answer->server = "no-such-host.invalid";
  logins.answer->login = "anna";
  logins.answer->password = "pw";
  form->connect_to_server();
  EXPECT_EQ(logins.warnings, std::vector<std::string>{mainwin::kSourceInvalidated});
  EXPECT_FALSE(logins.errors.empty());
  EXPECT_EQ(screen.server, "<not connected to server>");
  EXPECT_EQ(screen.source, "<no data source>");
}

TEST_F(FormSources, TheDirectoryDialogsChoiceBecomesTheReceiptDirectory) {
  std::string sub = work.path() + "/sub";
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  work.write("sub/file.txt", "x");
  const std::pair<std::string, std::string> cases[] = {
      {sub, sub},
      {work.path(), work.path()},
      {sub + "/file.txt", sub},  // a file: its directory
      {"sub", sub},              // relative: stored absolute
  };
  for (const auto& [chosen, expected] : cases) {
    std::filesystem::current_path(work.path());
    ASSERT_TRUE(form->change_current_directory(chosen)) << chosen;
    EXPECT_EQ(form->get_file_receipt_directory(), expected);
    EXPECT_EQ(screen.directory, expected);
    EXPECT_EQ(std::filesystem::current_path().string(), expected);
  }
  EXPECT_FALSE(form->change_current_directory(work.path() + "/gone"));
  EXPECT_EQ(recorder.errors, std::vector<std::string>{"Unable to open selected directory."});
  EXPECT_EQ(form->get_file_receipt_directory(), sub);
}

TEST_F(FormSources, PreferencesAreReadAtStartAndWrittenOnOk) {
  home.write(".veldrun",
             "Veldrun 2.0\nrestore_session_on_startup:false\ndefault_server_name:localhost\n"
             "default_server_login:anna\ndefault_server_password:from:file\n");
  form->loadPrefs();
  EXPECT_FALSE(form->restore_on_startup);
  EXPECT_EQ(form->default_server_name, "localhost");
  EXPECT_EQ(form->default_server_password, "from:file");

  form->change_table(nullptr);
  VdTableInfo info = shop();
  form->change_table(&info);
  deck.reading.tab = destinations::DeckTab::visualTool;
  form->set_preferences({true, true, false});
  EXPECT_TRUE(form->include_nulls);
  EXPECT_FALSE(form->use_binary_files);
  EXPECT_FALSE(form->source_as_is);
  EXPECT_EQ(deck.staleMarks, 1);
  EXPECT_FALSE(form->saved);
  // The file now says restore; the password the user put there is written back as it was.
  EXPECT_EQ(testing_support::slurp(home.file(".veldrun")),
            "Veldrun 2.0\nrestore_session_on_startup:true\ndefault_server_name:localhost\n"
            "default_server_login:anna\ndefault_server_password:from:file\n");
  struct stat st {};
  ASSERT_EQ(::stat(home.file(".veldrun").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FormSources, PreferencesOkThatDropsLaterStepsWarnsAndKeepsThePositionInRange) {
  VdTableInfo info = shop();
  form->change_table(&info);
  const client::VdTable start = form->current_table;
  using namespace history;
  table_op aggregate = table_op::aggregate(start,
                                           {{aggregation_ops::groupBy, 0, -1, -1, -1, ""},
                                            {aggregation_ops::sum, 1, -1, -1, -1, ""},
                                            {aggregation_ops::remove, 0, -1, -1, -1, ""}},
                                           false);
  form->AddOpToHistory(aggregate);
  // A step that the aggregation's result cannot carry (it filters on the removed price), as an
  // older session may hold: re-applying the aggregation drops it.
  StringList used;
  used.Append("price");
  form->AddOpToHistory(table_op::select(start, "price > 1", used));
  ASSERT_EQ(form->history().ops.size(), 2u);
  ASSERT_EQ(form->historyPosition(), 3);

  form->set_preferences({true, true, true});
  EXPECT_EQ(form->history().ops.size(), 1u);
  EXPECT_EQ(recorder.warnings,
            std::vector<std::string>{"Warning, the last change made 1 later operation(s) "
                                     "invalid.\nThose operations were removed."});
  EXPECT_EQ(form->historyPosition(), 2);
  EXPECT_EQ(form->currentTable(), form->history().current_table);
  EXPECT_EQ(screen.row.position, 2);
  EXPECT_EQ(screen.row.count, 2);
  EXPECT_EQ(form->history().ops[0].get<AggregateParams>()->include_nulls, 1);
}

}  // namespace
