// The models behind the open-data dialogs, without a display: the file browser over a scratch
// tree and our server, and the data-source browser over the server's local SQLite DBMS.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/Messages.h"
#include "mainwin/sources/FileBrowser.h"
#include "mainwin/sources/SourceBrowser.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using client::TableType;
using mainwin::FileBrowser;
using mainwin::SourceBrowser;

// Runs the two browser models against a scratch tree and a server reached through ConnectToServer,
// and checks what they would show and hand back. The fixture prepares the environment and the
// files before each test; tests that need the server call connect() themselves, so the rest run
// unconnected. After a change to the connection or the folders a test calls update() on the model
// and then reads its lists. Error texts arrive by two ways in one list: the models report to the
// current front end, which Errors replaces, and the connection's errorHook forwards to the same
// place.
struct Errors : ConsoleFrontend {
  std::vector<std::string> seen;
  Frontend* previous;
  // setFrontend returns the front end it replaces. The destructor puts that one back, or the
  // message layer would be left with a pointer to a destroyed object.
  Errors() { previous = setFrontend(this); }
  ~Errors() override { setFrontend(previous); }
  void showError(const std::string& text) override { seen.push_back(text); }
};

// Joins the connection's hook to the message layer, so that what the connection reports is
// collected in errors.seen too.
void onError(std::string_view text) { reportError(text); }

// Members are destroyed from the last to the first: the front end is put back, then the connection
// goes, and the two scratch directories go after it.
class Models : public ::testing::Test {
 protected:
  testing_support::Scratch tree, server;
  client::VdConnection connection;
  Errors errors;
  std::string root;

  // The variables must be set before connect(): they name the folder of the built server program
  // and make the scratch directory the server's home. A fatal failure in here keeps the test body
  // from running.
  void SetUp() override {
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", server.path().c_str(), 1);
    connection.errorHook = onError;
    root = tree.path();
    // This makes sub as well, which the files written below need.
    fs::create_directories(root + "/sub/deeper");
    tree.write("sub/a.schema",
               "Veldrun 2.0\ninput { file \"a.data\"; string region; int units; };\n");
    tree.write("sub/a.data", "east\t1\n");
    tree.write("b.schema", "Veldrun 2.0\ninput { file \"b.data\"; int units; };\n");  // no data
    tree.write("notes.txt", "x");
    // The status is asserted so that a missing sqlite3 program stops the test here and not later
    // as an empty database list.
    ASSERT_EQ(testing_support::runProgram({"/usr/bin/sqlite3", server.file("sales.db")},
                                          "CREATE TABLE sales(units INTEGER, region TEXT);")
                  .status,
              0);
  }
  // The variables would otherwise name a removed scratch directory for whatever runs next in this
  // process.
  void TearDown() override {
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }
  // ConnectToServer gives 1 for success. A failed ASSERT leaves this helper alone, and the calling
  // test goes on.
  void connect() { ASSERT_EQ(connection.ConnectToServer("localhost", "", ""), 1); }
};

// Each case gets a browser of its own starting at the root, so no folder or choice carries over
// from one row to the next.
TEST_F(Models, TheFinderFollowsTypedPaths) {
  struct Case {
    std::string text;
    // True for an entry that is finished, false for one still being typed.
    bool full;
    std::string directory;  // after, relative to the tree
    // The text that the result carries for the field, or nullopt when it carries none. A folder
    // entered without its slash gets it: /sub comes back as /sub/.
    std::optional<std::string> finderText;
    // Whether the entry counts as OK as well. A finished path to a usable schema does; the same
    // path while typing chooses the file but leaves this false.
    bool pressOk;
    bool chosen;
    std::string error;  // the start of the one error reported, or empty for none
  };
  // Pairs of rows give the same path finished and unfinished. For /notes.txt the finished entry
  // reports an error and the unfinished one is silent, since a half-typed path is often not yet
  // right.
  const Case cases[] = {
      {root + "/sub", true, "/sub/", root + "/sub/", false, false, ""},
      {root + "/sub", false, "/", std::nullopt, false, false, ""},  // typing: not entered yet
      {root + "/sub/", false, "/sub/", std::nullopt, false, false, ""},
      {root + "/sub/a.schema", true, "/sub/", std::nullopt, true, true, ""},
      {root + "/sub/a.schema", false, "/sub/", std::nullopt, false, true, ""},
      {root + "/sub/deeper/../a.schema", false, "/sub/", std::nullopt, false, true, ""},
      {root + "/notes.txt", true, "/", root + "/notes.txt", false, false,
       root + "/notes.txt: Not a schema file"},
      {root + "/notes.txt", false, "/", std::nullopt, false, false, ""},
      {root + "/gone/", true, "/", std::nullopt, false, false,
       root + "/gone: No such file or directory"},
      {root + "/b.schema", true, "/", std::nullopt, false, false, "The data file"},
  };
  for (const Case& c : cases) {
    FileBrowser browser(root);
    browser.update(connection);
    // Cleared after update(), so that the count below covers finder() alone.
    errors.seen.clear();
    FileBrowser::FinderResult r = browser.finder(c.text, c.full, connection);
    EXPECT_EQ(browser.directory(), root + c.directory) << c.text;
    EXPECT_EQ(r.text, c.finderText) << c.text;
    EXPECT_EQ(r.pressOk, c.pressOk) << c.text;
    EXPECT_EQ(browser.chosen().has_value(), c.chosen) << c.text;
    if (c.error.empty()) {
      // The streamed part is evaluated on failure, when the list does have a front element.
      EXPECT_TRUE(errors.seen.empty()) << c.text << ": " << errors.seen.front();
    } else {
      // Fatal, because the next line indexes the list.
      ASSERT_EQ(errors.seen.size(), 1u) << c.text;
      // rfind with position 0 can match at the start alone, so this tests for a prefix.
      EXPECT_EQ(errors.seen[0].rfind(c.error, 0), 0u) << errors.seen[0];
    }
  }
  // A quiet preview selects the file's row: after the directories.
  FileBrowser browser(root);
  (void)browser.finder(root + "/sub/a.schema", false, connection);
  // The first call entered sub; this one finds the row in its list: the parent row is 0, deeper is
  // 1 and a.schema is 2. The file a.data has no row.
  EXPECT_EQ(browser.finder(root + "/sub/a.schema", false, connection).selectRow, 2);
  EXPECT_EQ(browser.previewColumns(), (std::vector<std::string>{"region", "units"}));
  std::optional<client::VdTableInfo> chosen = browser.ok();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->table_type, TableType::clientFile);
  errors.seen.clear();
  // The first ok() used up the choice, so a second one without a new choice gives nothing and
  // reports why.
  EXPECT_FALSE(browser.ok());
  EXPECT_EQ(errors.seen, std::vector<std::string>{"Error: You have not selected a data file."});
}

TEST_F(Models, DirectoriesListAndMoveUpAndDown) {
  FileBrowser browser(root);
  browser.update(connection);
  // The flag is true for folders. notes.txt has no row as it is not a schema, while b.schema is
  // listed although its data file is missing: that shows when the schema is opened.
  EXPECT_EQ(browser.rows(), (std::vector<FileBrowser::Row>{
                                {mainwin::kParentRow, true}, {"sub", true}, {"b.schema", false}}));
  // A click yields a path for the finder, with the dots still in it.
  EXPECT_EQ(browser.localClickText(0), root + "/..");
  EXPECT_EQ(browser.localClickText(2), root + "/b.schema");
  // Going up removes the last part and keeps the closing slash: /a/b/c/ becomes /a/b/. At the root
  // there is nothing to remove and the directory stays.
  const std::pair<const char*, const char*> moves[] = {
      {"/a/b/c/", "/a/b/"}, {"/a/", "/"}, {"/", "/"}};
  for (const auto& [from, to] : moves) {
    FileBrowser b(from);
    b.ChangeDirectory("..");
    EXPECT_EQ(b.directory(), to) << from;
  }
  // Worked out part by part: a is kept, the single dot is dropped, b is cancelled by the two dots,
  // and c is added, which gives /a/c/.
  browser.BuildCDFromPath("/a/./b/../c/");
  EXPECT_EQ(browser.directory(), "/a/c/");
}

TEST_F(Models, ServerModeShowsNoticesAndAPreviewKeepsTheDbmsLogin) {
  FileBrowser browser(root);
  ASSERT_TRUE(browser.setLocalMode(false));
  browser.update(connection);
  // A notice takes the place of the file rows and carries the same flag as a folder; listUsable()
  // tells that it is not a row to pick.
  EXPECT_EQ(browser.rows(), (std::vector<FileBrowser::Row>{{"Not Connected To Server", true}}));
  EXPECT_FALSE(browser.listUsable());
  connect();
  browser.update(connection);
  // The server's home holds sales.db at this point, which is not a schema and so not listed.
  EXPECT_EQ(browser.rows(), (std::vector<FileBrowser::Row>{{"No Server Files", true}}));
  server.write("stock.schema", "Veldrun 2.0\ninput { file \"stock.data\"; int units; };\n");
  server.write("stock.data", "1\n");
  // Files written while connected appear at the next update.
  browser.update(connection);
  ASSERT_EQ(browser.rows(), (std::vector<FileBrowser::Row>{{"stock.schema", false}}));

  // Logged in to the DBMS with a database chosen: describing files leaves all of that as it was.
  ASSERT_EQ(connection.LogInToDBMS(connection.GetDBMSList().at(0), "anyone", ""), 1);
  // Asking for a database's tables also makes it the current one, here index 0.
  ASSERT_EQ(connection.GetDBtableList(std::string("sales.db")).size(), 1u);
  const std::int32_t database = connection.currentDatabase;
  // Without this check, the comparisons below would also hold if no database had been chosen
  // before and after.
  ASSERT_EQ(database, 0);
  // The click describes the file over the connection that holds the DBMS login, which is where the
  // login, database and table list could get lost.
  browser.serverClick(0, connection);
  EXPECT_EQ(browser.chosen(), "stock.schema");
  EXPECT_TRUE(connection.stateBits & client::kLoggedInToDbms);
  EXPECT_EQ(connection.currentDatabase, database);
  EXPECT_EQ(connection.tableList.size(), 1u);
  ASSERT_TRUE(browser.setLocalMode(true));
  browser.update(connection);
  (void)browser.finder(root + "/sub/a.schema", false, connection);
  // Shows that the local file really was described, so that the checks after it mean something.
  ASSERT_TRUE(browser.chosen());
  EXPECT_TRUE(connection.stateBits & client::kLoggedInToDbms);
  EXPECT_EQ(connection.databaseList, std::vector<std::string>{"sales.db"});
  EXPECT_EQ(connection.currentDatabase, database);
}

TEST(DbmsLogin, TheLoginResourceIsOfferedOnlyForTheServerThatItsServerResourceNames) {
  client::VdConnection connection;
  // The host is set by hand; no server is needed, as the function is given the connection's fields
  // and the two resources.
  connection.host = "mines";
  connection.dbmsLogin = "last";
  const std::optional<std::string> none;
  struct Case {
    std::optional<std::string> server, login;
    // The expected login. The resource counts when both resources are there and the server one
    // equals the host, mines; in the other rows the last login is used.
    const char* offered;
  } cases[] = {
      {"mines", "scott", "scott"},  // the named server: the resource
      {"other", "scott", "last"},   // another server: the last DBMS login
      {none, "scott", "last"},      // no server resource
      {"mines", none, "last"},      // no login resource
  };
  for (const Case& c : cases)
    EXPECT_EQ(mainwin::offeredDbmsLogin(connection, c.server, c.login), c.offered)
        << c.server.value_or("-") << " " << c.login.value_or("-");
  connection.dbmsLogin.reset();
  // The resource belongs to another server and there is no last login, so an empty string is
  // offered and not scott.
  EXPECT_EQ(mainwin::offeredDbmsLogin(connection, "other", "scott"), "");
}

TEST_F(Models, AQueryOnADbmsWithoutItsDatabasesSaysWhatIsMissing) {
  // Removed before the server is asked, so that the login succeeds but finds no databases.
  fs::remove(server.file("sales.db"));
  connect();
  ASSERT_EQ(connection.LogInToDBMS(connection.GetDBMSList().at(0), "anyone", ""), 1);
  SourceBrowser browser;
  browser.setQueryMode(true);
  browser.update(&connection);
  ASSERT_TRUE(browser.databases().empty());
  // The message differs from the one for databases that exist with none selected, since here the
  // user has nothing to select.
  EXPECT_FALSE(browser.submit("select 1", connection));
  EXPECT_EQ(errors.seen, std::vector<std::string>{
                             "This DBMS has no database to which the SQL query could be applied."});
}

// The session holds the query as one text: a query it could not read back is refused when it is
// submitted, where it was taken and the saved and auto-saved sessions no longer opened.
TEST_F(Models, AQueryLongerThanASessionReadsBackIsRefusedWithItsLength) {
  connect();
  ASSERT_EQ(connection.LogInToDBMS(connection.GetDBMSList().at(0), "anyone", ""), 1);
  SourceBrowser browser;
  browser.setQueryMode(true);
  browser.update(&connection);
  ASSERT_TRUE(browser.selectDatabase(0, connection).tables);
  // The longest that reads back: the query padded by blanks to 40,959 characters.
  std::string longest = "select region from sales";
  // The text has 24 characters, so 40,935 blanks are added.
  longest += std::string(40959 - longest.size(), ' ');
  ASSERT_TRUE(browser.submit(longest, connection)) << ::testing::PrintToString(errors.seen);
  EXPECT_EQ(browser.columns(), std::vector<std::string>{"region"});
  EXPECT_TRUE(errors.seen.empty());
  // The prefix has 13 characters: 40,959 + 13 = 40,972, the length that the message gives.
  EXPECT_FALSE(browser.submit("select units " + longest, connection));
  EXPECT_EQ(errors.seen, std::vector<std::string>{"The SQL query is 40972 characters long.\nA "
                                                  "session can read back at most 40959 "
                                                  "characters of it."});
  // The last query that was taken stays the one handed back.
  EXPECT_EQ(browser.columns(), std::vector<std::string>{"region"});
}

TEST_F(Models, TheSourceBrowserFollowsTheConnectionAndHandsBackItsLastPreview) {
  SourceBrowser browser;
  browser.setQueryMode(true);
  browser.update(&connection);
  EXPECT_EQ(browser.state(), SourceBrowser::State::notConnected);
  EXPECT_EQ(browser.serverText(&connection), "<not connected to server>");
  connect();
  browser.update(&connection);
  EXPECT_EQ(browser.state(), SourceBrowser::State::connected);
  EXPECT_EQ(browser.dbmsText(&connection), "<not logged in to DBMS>");
  ASSERT_FALSE(browser.dbmsNames().empty());
  EXPECT_EQ(browser.dbmsNames()[0], "local - sqlite");
  ASSERT_EQ(connection.LogInToDBMS(connection.GetDBMSList().at(0), "anyone", ""), 1);
  // The returned flags tell the dialog which lists have changed and need to be filled again.
  SourceBrowser::Changes changes = browser.update(&connection);
  EXPECT_TRUE(changes.databases);
  EXPECT_EQ(browser.databases(), std::vector<std::string>{"sales.db"});
  EXPECT_TRUE(browser.tables().empty());  // none until a database is chosen

  // A query needs a database first.
  EXPECT_FALSE(browser.submit("select * from sales", connection));
  EXPECT_EQ(errors.seen,
            std::vector<std::string>{"You must select a database to which the SQL query will be "
                                     "applied."});
  // Selecting the database brings its tables, and the flag reports the new list.
  EXPECT_TRUE(browser.selectDatabase(0, connection).tables);
  EXPECT_EQ(browser.tables(), std::vector<std::string>{"sales"});
  EXPECT_FALSE(browser.ok());  // nothing previewed: nothing to hand back

  browser.selectTable(0, connection);
  EXPECT_EQ(browser.columns(), (std::vector<std::string>{"units", "region"}));
  // Unlike the file browser's, this ok() can be asked repeatedly and hands back the same preview.
  ASSERT_TRUE(browser.ok());
  EXPECT_EQ(browser.ok()->table_type, TableType::dbmsTable);
  // Both inserts end in a blank, so that the next word put into the query does not run into them.
  // The column carries its table's name.
  EXPECT_EQ(browser.tableInsert(), "sales ");
  EXPECT_EQ(browser.columnInsert(1), "sales.region ");

  ASSERT_TRUE(browser.submit("select region from sales", connection));
  EXPECT_EQ(browser.columns(), std::vector<std::string>{"region"});
  EXPECT_EQ(browser.ok()->table_type, TableType::sqlQuery);
  // The same lists again keep the selection and the preview.
  EXPECT_FALSE(browser.update(&connection).tables);
  EXPECT_TRUE(browser.ok());
  // The next posting opens a table: the query is not handed back for it, nor is the table
  // selection it was made beside kept; a table clicked then is. A table preview stays.
  EXPECT_TRUE(browser.setQueryMode(false));
  EXPECT_FALSE(browser.ok());
  EXPECT_EQ(browser.selectedTable(), -1);
  EXPECT_FALSE(browser.setQueryMode(false));
  browser.selectTable(0, connection);
  EXPECT_FALSE(browser.setQueryMode(true));
  EXPECT_FALSE(browser.setQueryMode(false));
  ASSERT_TRUE(browser.ok());
  EXPECT_EQ(browser.ok()->table_type, TableType::dbmsTable);
  // Gives the browser a preview to lose in the step that follows.
  ASSERT_TRUE(browser.submit("select region from sales", connection));
  // A lost connection empties everything: nothing to hand back.
  connection.netConn.reset();
  // The link and the state bits are cleared by hand, to stand for a server that has gone.
  connection.stateBits = 0;
  (void)browser.update(&connection);
  EXPECT_EQ(browser.state(), SourceBrowser::State::notConnected);
  EXPECT_FALSE(browser.ok());

  // Without an earlier query the field starts with a skeleton to fill in; a source that is a query
  // gives its own text.
  EXPECT_EQ(mainwin::initialQueryText(std::nullopt), "select \nfrom \nwhere ");
  client::VdTableInfo query(TableType::sqlQuery, client::VdTable{}, std::string("select 1"));
  EXPECT_EQ(mainwin::initialQueryText(query), "select 1");
  errors.seen.clear();
  EXPECT_FALSE(mainwin::readQueryFile(root + "/none.sql"));
  EXPECT_EQ(errors.seen, std::vector<std::string>{root + "/none.sql: No such file or directory"});
  // A FIFO is refused at once, never waited on for a writer.
  const std::string fifo = tree.file("pipe.sql");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  errors.seen.clear();
  EXPECT_FALSE(mainwin::readQueryFile(fifo));
  EXPECT_EQ(errors.seen, std::vector<std::string>{fifo + ": it is not a regular file"});
  EXPECT_EQ(mainwin::readQueryFile(tree.write("q.sql", "select units\nfrom sales")),
            "select units\nfrom sales");
}

}  // namespace
