// The open-data dialogs and the preferences dialog in the real main window under Xvfb, over our
// server started for this user and its local SQLite DBMS: each source kind is opened through
// its dialog by clicks and typing and its columns appear in the form; Cancel changes nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "mainwin/sources/OpenServerDialog.h"
#include "mainwin/sources/SourceDialogs.h"
#include "platform/kz/Kz.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/PostgresCluster.h"
#include "support/TestSupport.h"
#include "widgets/OpenDialogs.h"

// clang-format off
#include <X11/Xft/Xft.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace {

namespace fs = std::filesystem;
using testing_support::GuiDriver;

// Posts the dialogs from one real main window and works them with simulated clicks and keys. A
// test first queues its steps on the driver, each a condition to wait for and an action, with
// closes() last; then it calls the form method that posts the dialog, and finish() ends the round.
// What a step saw goes into local variables, which are compared afterwards. The window, its
// connection and the open source live in Program and pass from test to test, so several tests
// reconnect at their end to drop a DBMS login, or reset the connection at their start.
const char* kShopSchema =
    "Veldrun 2.0\ninput { file \"shop.data\"; string region; int units; double price; };\n";

/// One main window for the whole program, over scratch home, work and server directories. The
/// one Program goes at exit and removes the directories with it; its window is left to the end
/// of the process, as the display is.
struct Program {
  // home takes the preferences file, work is the current folder with the client files, and server
  // is the home of the server with its own files and sales.db.
  testing_support::Scratch home, work, server;
  std::unique_ptr<mainwin::VeldrunMainWindow> window;

  // The variables come first, because the window and any server started from here take their
  // folders from them.
  Program() {
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", server.path().c_str(), 1);
    work.write("shop.schema", kShopSchema);
    work.write("shop.data", "east\t3\t0.5\nwest\t1\t2.5\n");
    server.write("stock.schema",
                 "Veldrun 2.0\ninput { file \"stock.data\"; string product; int amount; };\n");
    server.write("stock.data", "nail\t100\n");
    testing_support::runProgram({"/usr/bin/sqlite3", server.file("sales.db")},
                                "CREATE TABLE sales(units INTEGER, region TEXT, sold TIMESTAMP);"
                                "INSERT INTO sales VALUES (3, 'east', '2024-02-29 13:05:09');");
    // The file dialog's own files are in this folder, and a server started from here finds data
    // source files put into it.
    fs::current_path(work.path());
    (void)testing_support::guiApp();
    mainwin::FormFrontend::install();
    mainwin::FormParts parts;
    // Adds the dialogs tested here to the parts, which the window then takes over by move.
    mainwin::addSourceParts(parts);
    window = std::make_unique<mainwin::VeldrunMainWindow>("veldrun", std::move(parts));
    window->show();
  }
  // The window stays reachable from here, for the leak check at the very end.
  ~Program() { leftWindow = window.release(); }
  static inline mainwin::VeldrunMainWindow* leftWindow = nullptr;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Built at the first call, so the window appears when the first test of the fixture runs. A run
  // that selects none of those tests opens no display.
  static Program& get() {
    static Program program;
    return program;
  }
};

class SourceDialogs : public ::testing::Test {
 protected:
  // Shared by the fixture's tests: the form, and the connection in it, are as the previous test
  // left them.
  Program& program = Program::get();
  mainwin::TopLevelFormClass& form = program.window->form();

  // Empties the record of open dialogs and waits until the main window's column list is on the
  // screen, as the tests read that list and post their dialogs over the window.
  void SetUp() override {
    open_dialogs.clear();
    ASSERT_TRUE(driver.waitFor([&] { return driver.shown("currentColumns_scrolledList"); }));
  }
  // finish() comes first, so that no step is still waiting. Then any dialog that a failed step
  // left up is taken down and does not stand in the way of the next test.
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
  }
  // The folder is made on demand. A failed ASSERT ends this helper alone, and the step that asked
  // for the picture goes on.
  void shoot(const std::string& path, const std::string& file) {
    fs::create_directories(testing_support::helper("screenshots"));
    ASSERT_TRUE(
        driver.screenshot(driver.find(path), testing_support::helper("screenshots/" + file)));
  }
  /// Resizes the dialog's window, lets it lay out and takes its picture.
  void shootResized(const std::string& path, const std::string& file, int width, int height) {
    // The path names the dialog's inner widget; the window to resize is the shell around it.
    Widget shell = qw::shellOf(driver.find(path));
    EXPECT_TRUE(driver.resize(shell, width, height));
    shoot(path, file);
  }
  /// The items of a list.
  std::vector<std::string> items(const std::string& path) {
    std::vector<std::string> out;
    Widget list = driver.find(path);
    // XmNitems gives the list's own array, which must not be freed. Each text made by
    // XmStringUnparse is a new block and is released with XtFree after the copy.
    XmString* all = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &all, XmNitemCount, &count, nullptr);
    for (int i = 0; i < count; ++i) {
      char* text = static_cast<char*>(XmStringUnparse(all[i], nullptr, XmCHARSET_TEXT,
                                                      XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
      out.emplace_back(text);
      XtFree(text);
    }
    return out;
  }
  /// A real click on row `row` (1-based) of a list.
  void clickRow(const std::string& path, int row, bool twice = false) {
    Widget list = driver.find(path);
    // Scrolls the row to the top of the list. XmListPosToBounds fails for a row that is not
    // visible, and then there would be no place to click.
    XmListSetPos(list, row);
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    ASSERT_TRUE(XmListPosToBounds(list, row, &x, &y, &w, &h)) << path << " row " << row;
    // Ten pixels in from the left edge and half way down the row.
    driver.clickAt(list, x + 10, y + h / 2);
    // Follows at once, so that the two count as a double click.
    if (twice) driver.clickAt(list, x + 10, y + h / 2);
  }
  /// Queues a last step: the dialog is down (else the step fails and takes it down).
  void closes(const std::string& dialog) {
    // The wait is all that matters here; the action is empty.
    driver.when([this, dialog] { return !driver.shown(dialog); }, [] {});
  }
  std::vector<std::string> formColumns() {
    return items("topLevelFormClassUI*currentColumns_scrolledList");
  }
  void connect() {
    // Keeps a connection that is already up, together with any DBMS login on it.
    if (!(form.connection().stateBits & client::kConnected)) {
      ASSERT_EQ(form.connection().ConnectToServer("localhost", "", ""), 1);
    }
  }
  GuiDriver driver;
};

TEST_F(SourceDialogs, AClientFileTypedIntoTheFinderOpensWithReturn) {
  const std::string path = program.work.file("shop.schema");
  std::vector<std::string> preview;
  driver.when([&] { return driver.shown("OpenDataFileDialog*finder"); },
              [&] {
                // Child 0 of the finder is its text field.
                Widget field = KzFinderGetChild(driver.find("OpenDataFileDialog*finder"), 0);
                // Emptied first, since the field may hold a path from before and the keys would be
                // added to it.
                XmTextFieldSetString(field, const_cast<char*>(""));
                EXPECT_TRUE(driver.focus(field));
                driver.type(path);
              });
  // Typing previews; Return opens.
  int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR;
  // The three columns appear once the whole path has been typed and the schema read. The slant and
  // weight above start as plain, so the checks at the end fail if the face is not looked up.
  driver.when([&] { return items("OpenDataFileDialog*previewCols_scrolledList1").size() == 3; },
              [&] {
                preview = items("OpenDataFileDialog*previewCols_scrolledList1");
                // Folders are drawn in a bold italic face, which the font lookup found.
                XmRenderTable table = nullptr;
                XtVaGetValues(driver.find("OpenDataFileDialog*file_name_scrolledList"),
                              XmNrenderTable, &table, nullptr);
                // Gives a copy of the rendition, which has to be freed below.
                XmRendition folders = XmRenderTableGetRendition(table, const_cast<char*>("bold"));
                // Ends this step alone if it fails; the dialog then stays up until the driver or
                // TearDown takes it down.
                ASSERT_NE(folders, nullptr);
                XftFont* face = nullptr;
                Arg arg;
                XtSetArg(arg, XmNxftFont, &face);
                XmRenditionRetrieve(folders, &arg, 1);
                ASSERT_NE(face, nullptr);
                // Read from the pattern of the font that was opened, not from the one asked for,
                // so a plain substitute would show.
                FcPatternGetInteger(face->pattern, FC_SLANT, 0, &slant);
                FcPatternGetInteger(face->pattern, FC_WEIGHT, 0, &weight);
                XmRenditionFree(folders);
                shoot("OpenDataFileDialog", "open-data-file.png");
                shootResized("OpenDataFileDialog", "open-data-file-large.png", 760, 560);
                driver.click(KzFinderGetChild(driver.find("OpenDataFileDialog*finder"), 0));
                // The click may have put the cursor in the middle of the text; End moves it behind
                // the last character.
                driver.key("End");
                driver.key("Return");
              });
  closes("OpenDataFileDialog");
  // The steps above were queued before this call, as they have to run while the dialog is up.
  form.open_data_file();
  driver.finish();
  EXPECT_EQ(preview, (std::vector<std::string>{"region", "units", "price"}));
  EXPECT_NE(slant, FC_SLANT_ROMAN);
  EXPECT_GE(weight, FC_WEIGHT_BOLD);
  // The form shows each column as its name and type, in the order of the schema.
  EXPECT_EQ(formColumns(),
            (std::vector<std::string>{"region  -  string", "units  -  int", "price  -  double"}));
  EXPECT_EQ(form.history().source->table_type, client::TableType::clientFile);

  // Posted again, it shows what its field still names; Cancel after browsing elsewhere
  // changes nothing.
  std::string named;
  bool okLive = false;
  preview.clear();
  driver.when([&] { return driver.shown("OpenDataFileDialog*finder"); },
              [&] {
                Widget field = KzFinderGetChild(driver.find("OpenDataFileDialog*finder"), 0);
                // Read before anything is typed: the finder kept its path from the first posting,
                // and the preview and the OK button have to agree with it.
                named = KzFinderGetTextString(driver.find("OpenDataFileDialog*finder"));
                preview = items("OpenDataFileDialog*previewCols_scrolledList1");
                okLive = XtIsSensitive(driver.find("OpenDataFileDialog*OK"));
                XmTextFieldSetString(field, const_cast<char*>("/"));
              });
  // More than three rows tell that the root folder has been read. The work folder shows its parent
  // row and shop.schema, and one folder more at most.
  driver.when([&] { return items("OpenDataFileDialog*file_name_scrolledList").size() > 3; },
              [&] { driver.click(driver.find("OpenDataFileDialog*Cancel")); });
  closes("OpenDataFileDialog");
  form.open_data_file();
  driver.finish();
  EXPECT_EQ(named, path);
  EXPECT_EQ(preview, (std::vector<std::string>{"region", "units", "price"}));
  EXPECT_TRUE(okLive);
  // The dialog had moved to another folder, and Cancel still left the form's columns and source
  // alone.
  EXPECT_EQ(formColumns().size(), 3u);
  EXPECT_EQ(form.history().source->table_type, client::TableType::clientFile);
}

TEST_F(SourceDialogs, AClientFileRefusedAndMendedIsReadAgainWhenItsRowIsClickedAgain) {
  // A first schema of one's own names its data file in another folder; once it is mended, a
  // click on its row, which the finder already names, reads it again.
  const std::string dir = program.work.file("mend");
  fs::create_directories(dir);
  // The data file does exist, so what is refused is the way the first schema names it.
  program.work.write("mend/mend.data", "east\t3\t0.5\n");
  program.work.write("mend/mend.schema",
                     "Veldrun 2.0\ninput { file \"../mend/mend.data\"; string region; int units; "
                     "double price; };\n");
  const std::string list = "OpenDataFileDialog*file_name_scrolledList";
  const std::string preview = "OpenDataFileDialog*previewCols_scrolledList1";
  std::string error;
  std::vector<std::string> before, after;
  driver.when([&] { return driver.shown("OpenDataFileDialog*finder"); },
              [&] {
                Widget field = KzFinderGetChild(driver.find("OpenDataFileDialog*finder"), 0);
                XmTextFieldSetString(field, const_cast<char*>((dir + "/").c_str()));
              });
  // Two rows are the parent and mend.schema. Rows count from 1 here, so the schema is row 2.
  driver.when([&] { return items(list).size() == 2; }, [&] { clickRow(list, 2); });
  driver.when([&] { return driver.shown("errorDialog"); },
              [&] {
                error = qw::getLabel(driver.find("errorDialog"), XmNmessageString);
                driver.click(driver.find("errorDialog*OK"));
              });
  // The file is mended once the error is gone, as the list takes no clicks beneath it.
  driver.when([&] { return !driver.shown("errorDialog"); },
              [&] {
                // Taken before the second click, to show that the refused schema left no columns
                // behind.
                before = items(preview);
                program.work.write("mend/mend.schema",
                                   "Veldrun 2.0\ninput { file \"mend.data\"; string region; int "
                                   "units; double price; };\n");
                driver.pastDoubleClick();  // a click of its own, not a double click
                clickRow(list, 2);
              });
  driver.when(
      [&] {
        // XmListGetSelectedPos allocates the array of positions, so it is freed on each poll. When
        // nothing is selected the pointer stays null, which XtFree accepts.
        int* selected = nullptr;
        int count = 0;
        bool clicked = XmListGetSelectedPos(driver.find(list), &selected, &count) && count == 1 &&
                       selected[0] == 2;
        XtFree(reinterpret_cast<char*>(selected));
        return clicked;
      },
      [&] {
        after = items(preview);
        EXPECT_TRUE(XtIsSensitive(driver.find("OpenDataFileDialog*OK")));
      });
  driver.when([&] { return driver.shown("OpenDataFileDialog*OK"); },
              [&] { driver.click(driver.find("OpenDataFileDialog*OK")); });
  closes("OpenDataFileDialog");
  form.open_data_file();
  driver.finish();
  // The message quotes the name as the schema has it.
  EXPECT_NE(error.find("The schema names its data file \"../mend/mend.data\""), std::string::npos)
      << error;
  EXPECT_EQ(before, std::vector<std::string>{});
  EXPECT_EQ(after, (std::vector<std::string>{"region", "units", "price"}));
  EXPECT_EQ(formColumns(),
            (std::vector<std::string>{"region  -  string", "units  -  int", "price  -  double"}));
}

TEST_F(SourceDialogs, AServerFileIsListedClickedAndOpened) {
  // Connected before the posting, so that the dialog has a server whose files it can list.
  connect();
  driver.clickWhenShown("OpenDataFileDialog*use_remote_file_toggle");
  // Waits for exactly this list: it shows that the local files have been replaced by the server's,
  // and that sales.db is not among them.
  driver.when(
      [&] {
        return items("OpenDataFileDialog*file_name_scrolledList") ==
               std::vector<std::string>{"stock.schema"};
      },
      [&] { clickRow("OpenDataFileDialog*file_name_scrolledList", 1); });
  // The schema's two columns arrive from the server; OK is clicked after they are there.
  driver.when([&] { return items("OpenDataFileDialog*previewCols_scrolledList1").size() == 2; },
              [&] {
                shoot("OpenDataFileDialog", "open-server-file.png");
                driver.click(driver.find("OpenDataFileDialog*OK"));
              });
  closes("OpenDataFileDialog");
  form.open_data_file();
  driver.finish();
  EXPECT_EQ(formColumns(), (std::vector<std::string>{"product  -  string", "amount  -  int"}));
  EXPECT_EQ(form.history().source->table_type, client::TableType::serverFile);
  // Back to local files for the next posting.
  driver.clickWhenShown("OpenDataFileDialog*use_local_file_toggle");
  driver.clickWhenShown("OpenDataFileDialog*Cancel");
  closes("OpenDataFileDialog");
  form.open_data_file();
  driver.finish();
  // Switching back to the local files and cancelling leaves the server's file as the open source.
  EXPECT_EQ(form.history().source->table_type, client::TableType::serverFile);
}

TEST_F(SourceDialogs, TheExampleDatabaseOpensThroughItsDataSourceFileAsTheGuideShows) {
  // The examples' database with its data source file: a server started in their folder offers
  // it, after "local". It has no databases, so its table is listed as soon as the login is made.
  struct Beside {
    // Puts the two files into the work folder for this test alone. They are removed at its end
    // because a server started later would offer this data source too, and the test with the wrong
    // password counts exactly two.
    const Program& program;
    Beside(const Program& p) : program(p) {
      for (const char* file : {"sales.db", "sales.dsn"})
        fs::copy_file(testing_support::sourceDir() + "/examples/sales/" + file,
                      program.work.file(file));
    }
    ~Beside() {
      for (const char* file : {"sales.db", "sales.dsn"}) fs::remove(program.work.file(file));
    }
  } beside(program);
  // Connects anew even if a connection is up: the copied files must be there when the server
  // starts.
  ASSERT_EQ(form.connection().ConnectToServer("localhost", "", ""), 1);
  // The label is waited for as well as the button, so the click comes when the dialog shows the
  // new connection without a login.
  driver.when(
      [&] {
        return driver.shown("OpenDataSourceDialog*dBMS_LogInButton") &&
               qw::getLabel(driver.find("OpenDataSourceDialog*current_DBMS_label")) ==
                   "<not logged in to DBMS>";
      },
      [&] {
        shoot("OpenDataSourceDialog", "open-data-source.png");
        driver.click(driver.find("OpenDataSourceDialog*dBMS_LogInButton"));
      });
  driver.when(
      [&] { return driver.shown("DatabaseLoginDialog*username_textfield"); },
      [&] {
        // The entries are numbered from 0: the local DBMS is dbms0 and the data source file dbms1.
        Widget choice = driver.find("DatabaseLoginDialog*dbms1");
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(qw::getLabel(choice), "sales.dsn - SQLite3");
        // Chooses the entry by setting the menu's history, without opening the menu.
        qw::set(driver.find("DatabaseLoginDialog*dBMS_optionMenu1"), {{XmNmenuHistory, choice}});
        shoot("DatabaseLoginDialog", "dbms-login.png");
        driver.click(driver.find("DatabaseLoginDialog*OK"));
      });
  // No database is clicked before this, unlike in the test with the local DBMS below.
  driver.when(
      [&] {
        return items("OpenDataSourceDialog*table_scrolledList") ==
               std::vector<std::string>{"orders"};
      },
      [&] { clickRow("OpenDataSourceDialog*table_scrolledList", 1); });
  driver.when([&] { return items("OpenDataSourceDialog*previewCols_scrolledList").size() == 7; },
              [&] {
                shoot("OpenDataSourceDialog", "open-dbms-table.png");
                driver.click(driver.find("OpenDataSourceDialog*OK"));
              });
  closes("OpenDataSourceDialog");
  form.open_db_table();
  driver.finish();
  ASSERT_EQ(form.history().source->table_type, client::TableType::dbmsTable);
  ASSERT_EQ(formColumns().size(), 7u);
  // The fourth of the seven columns; its type comes from the DBMS.
  EXPECT_EQ(formColumns()[3], "units  -  int");

  // A query of the guide's, submitted: its two columns open.
  driver.when([&] { return driver.shown("OpenDataSourceDialog*submit_sql_button"); },
              [&] {
                // Replaces whatever text the field holds, so it does not matter what an earlier
                // posting left there.
                XmTextSetString(driver.find("OpenDataSourceDialog*sQL_query_scrolledText"),
                                const_cast<char*>("select region, sum(units) as units\n"
                                                  "from orders\nwhere returned = 'no'\n"
                                                  "group by region"));
                driver.click(driver.find("OpenDataSourceDialog*submit_sql_button"));
              });
  // The query has a preview list of its own, apart from the one for tables.
  driver.when(
      [&] { return items("OpenDataSourceDialog*query_previewCols_scrolledList").size() == 2; },
      [&] {
        shoot("OpenDataSourceDialog", "open-sql-query.png");
        driver.click(driver.find("OpenDataSourceDialog*OK"));
      });
  closes("OpenDataSourceDialog");
  form.open_db_query();
  driver.finish();
  ASSERT_EQ(form.history().source->table_type, client::TableType::sqlQuery);
  // A text column of a query has the type dataString, where the client file's was string. The sum
  // keeps the name given to it in the query.
  EXPECT_EQ(formColumns(), (std::vector<std::string>{"region  -  dataString", "units  -  int"}));
  // The tests after this one start from a server without a DBMS login, as they would alone.
  EXPECT_EQ(form.connection().ConnectToServer("localhost", "", ""), 1);
}

TEST_F(SourceDialogs, ADbmsTableAndAnSqlQueryOpenThroughTheSourceDialog) {
  connect();
  // Table mode: log in to the local DBMS, pick the database and the table.
  driver.clickWhenShown("OpenDataSourceDialog*dBMS_LogInButton");
  driver.when([&] { return driver.shown("DatabaseLoginDialog*username_textfield"); },
              [&] {
                // The login form is accepted as it comes up, with nothing typed into it.
                shoot("DatabaseLoginDialog", "dbms-login-local.png");
                driver.click(driver.find("DatabaseLoginDialog*OK"));
              });
  // The database list fills after the login. A database must be clicked before its tables are
  // listed.
  driver.when(
      [&] {
        return items("OpenDataSourceDialog*database_scrolledList") ==
               std::vector<std::string>{"sales.db"};
      },
      [&] { clickRow("OpenDataSourceDialog*database_scrolledList", 1); });
  driver.when([&] { return items("OpenDataSourceDialog*table_scrolledList").size() == 1; },
              [&] { clickRow("OpenDataSourceDialog*table_scrolledList", 1); });
  // The three columns of sales: units, region and sold.
  driver.when([&] { return items("OpenDataSourceDialog*previewCols_scrolledList").size() == 3; },
              [&] {
                shoot("OpenDataSourceDialog", "open-dbms-table-local.png");
                driver.click(driver.find("OpenDataSourceDialog*OK"));
              });
  closes("OpenDataSourceDialog");
  form.open_db_table();
  driver.finish();
  ASSERT_EQ(form.history().source->table_type, client::TableType::dbmsTable);
  EXPECT_EQ(formColumns().size(), 3u);
  EXPECT_EQ(formColumns()[0], "units  -  int");

  // Query mode: the database stays selected; a query is written and submitted.
  driver.when([&] { return driver.shown("OpenDataSourceDialog*submit_sql_button"); },
              [&] {
                Widget text = driver.find("OpenDataSourceDialog*sQL_query_scrolledText");
                XmTextSetString(text,
                                const_cast<char*>("select region, units * 2 as twice from sales"));
                driver.click(driver.find("OpenDataSourceDialog*submit_sql_button"));
              });
  driver.when(
      [&] { return items("OpenDataSourceDialog*query_previewCols_scrolledList").size() == 2; },
      [&] {
        // It fits the screen, its table and column panes share the width, and neither closes
        // up when the dialog is made small.
        Widget shell = qw::shellOf(driver.find("OpenDataSourceDialog"));
        // Limits of 1000 by 700 pixels for the whole window, checked with its lists filled.
        EXPECT_LE(qw::get<Dimension>(shell, XmNwidth), 1000);
        EXPECT_LE(qw::get<Dimension>(shell, XmNheight), 700);
        // Looks the pane up anew at each call, so that it gives the width after the resize too.
        auto width = [&](const char* pane) {
          return static_cast<int>(qw::get<Dimension>(driver.find(pane), XmNwidth));
        };
        const int tables = width("OpenDataSourceDialog*table_form");
        const int columns = width("OpenDataSourceDialog*preview_form");
        // The two panes may differ by less than 100 pixels.
        EXPECT_LT(std::abs(tables - columns), 100) << tables << " " << columns;
        shoot("OpenDataSourceDialog", "open-sql-query-local.png");
        shootResized("OpenDataSourceDialog", "open-sql-query-small.png", 560, 640);
        // At a window width of 560 each pane must still have at least 150 pixels.
        EXPECT_GE(width("OpenDataSourceDialog*table_form"), 150);
        EXPECT_GE(width("OpenDataSourceDialog*preview_form"), 150);
        driver.click(driver.find("OpenDataSourceDialog*OK"));
      });
  closes("OpenDataSourceDialog");
  form.open_db_query();
  driver.finish();
  ASSERT_EQ(form.history().source->table_type, client::TableType::sqlQuery);
  EXPECT_EQ(formColumns().size(), 2u);
  // Just the name is checked, as the type of a computed column is left to the DBMS.
  EXPECT_EQ(formColumns()[1].rfind("twice  -  ", 0), 0u);

  // Cancel in either mode keeps the query.
  driver.clickWhenShown("OpenDataSourceDialog*Cancel");
  closes("OpenDataSourceDialog");
  // Posted for tables while the open source is a query, so Cancel is tried across the two modes.
  form.open_db_table();
  driver.finish();
  EXPECT_EQ(form.history().source->table_type, client::TableType::sqlQuery);
  // OK with nothing previewed in this posting is a Cancel: the source stays.
  driver.when([&] { return driver.shown("OpenDataSourceDialog*OK"); },
              [&] { driver.click(driver.find("OpenDataSourceDialog*OK")); });
  closes("OpenDataSourceDialog");
  form.open_db_query();
  driver.finish();
  EXPECT_EQ(form.history().source->table_type, client::TableType::sqlQuery);
}

TEST_F(SourceDialogs, AServerLostUnderTheDialogIsShownThereAtTheRequestThatMeetsIt) {
  // The request that meets the loss says so, and the dialog then shows no server, no DBMS and
  // no lists, where it went on showing the server and the tables of a login that was gone.
  struct Case {
    const char* what;
    bool query;
    // The request that first meets the dead server. It is stored and called later, from inside a
    // queued step.
    std::function<void()> request;
  } cases[] = {
      {"Submit Query", true,
       [&] { driver.click(driver.find("OpenDataSourceDialog*submit_sql_button")); }},
      {"a click on a table", false,
       [&] { clickRow("OpenDataSourceDialog*table_scrolledList", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the open source, so that the loss of the server has no source to take away.
    form.change_table(nullptr);
    // The first round may use a connection left by an earlier test; the second has to make a new
    // one, as the first round ended with its server killed.
    connect();
    driver.clickWhenShown("OpenDataSourceDialog*dBMS_LogInButton");
    driver.clickWhenShown("DatabaseLoginDialog*OK");
    driver.when(
        [&] {
          return items("OpenDataSourceDialog*database_scrolledList") ==
                 std::vector<std::string>{"sales.db"};
        },
        [&] {
          // The list comes with the login, and the dialog grows to show it: the click waits.
          EXPECT_TRUE(driver.settle());
          // Keeps this click from being counted together with the one on the login dialog's OK, as
          // a double click.
          driver.pastDoubleClick();
          clickRow("OpenDataSourceDialog*database_scrolledList", 1);
        });
    std::string error;
    driver.when([&] { return items("OpenDataSourceDialog*table_scrolledList").size() == 1; },
                [&] {
                  // The server ends as a killed one does.
                  const pid_t server =
                      std::stoi(testing_support::slurp(program.server.file(".lock")));
                  // Checked before the kill: 0 would reach this process's own group, negative
                  // numbers whole groups, and 1 is the init process.
                  ASSERT_GT(server, 1);
                  ASSERT_EQ(::kill(server, SIGKILL), 0);
                  // kill returns before the process is gone, and a request sent too early might
                  // still be answered.
                  ASSERT_TRUE(driver.waitFor([&] {
                    const std::string stat =
                        testing_support::slurp("/proc/" + std::to_string(server) + "/stat");
                    // The state letter stands two places after the closing bracket of the name, as
                    // in "12 (name) Z". The name may contain brackets itself, so the last one is
                    // looked for. Z is a process that has ended but has not been reaped; an empty
                    // text means that the entry is gone.
                    const std::size_t end = stat.rfind(')');
                    return end == std::string::npos || stat.compare(end + 2, 1, "Z") == 0;
                  }));
                  c.request();
                });
    driver.when([&] { return driver.shown("errorDialog*OK"); },
                [&] {
                  error = qw::getLabel(driver.find("errorDialog"), XmNmessageString);
                  driver.click(driver.find("errorDialog*OK"));
                });
    // The dialog must survive its own error message, and it is looked at after that message is
    // closed.
    driver.when(
        [&] { return !driver.shown("errorDialog") && driver.shown("OpenDataSourceDialog"); },
        [&] {
          EXPECT_EQ(qw::getLabel(driver.find("OpenDataSourceDialog*server_label")),
                    "<not connected to server>");
          EXPECT_EQ(qw::getLabel(driver.find("OpenDataSourceDialog*current_DBMS_label")),
                    "<not logged in to DBMS>");
          // With no server there is nothing to log in to, so the button is off.
          EXPECT_FALSE(XtIsSensitive(driver.find("OpenDataSourceDialog*dBMS_LogInButton")));
          EXPECT_TRUE(items("OpenDataSourceDialog*table_scrolledList").empty());
          EXPECT_TRUE(items("OpenDataSourceDialog*database_scrolledList").empty());
          driver.click(driver.find("OpenDataSourceDialog*Cancel"));
        });
    // A data source read from the server does not outlive it; here there was none to lose.
    driver.clickWhenShown("warningDialog*OK");
    closes("OpenDataSourceDialog");
    // The same loss is met once in query mode and once in table mode, each through its own form
    // method.
    if (c.query)
      form.open_db_query();
    else
      form.open_db_table();
    driver.finish();
    // Compared at the start, as details may follow.
    EXPECT_TRUE(error.starts_with("Connection to server lost.")) << error;
    EXPECT_FALSE(form.connection().stateBits & client::kConnected);
  }
  // The tests after this one start from a server without a DBMS login, as they would alone.
  EXPECT_EQ(form.connection().ConnectToServer("localhost", "", ""), 1);
}

TEST_F(SourceDialogs, PreferencesDialogShowsAndStoresTheSettings) {
  // The tests compare with this value and not with a fixed one, since the setting belongs to the
  // shared form.
  const bool before = form.include_nulls;
  driver.when([&] { return driver.shown("Preferences*toggle"); },
              [&] {
                shoot("Preferences", "preferences.png");
                driver.click(driver.find("Preferences*toggle"));
              });
  // The click takes effect a little later. Waiting for the changed state keeps OK from storing the
  // old one.
  driver.when([&] { return XmToggleButtonGetState(driver.find("Preferences*toggle")) != before; },
              [&] { driver.click(driver.find("Preferences*OK")); });
  closes("Preferences");
  mainwin::postPreferences(form);
  driver.finish();
  EXPECT_NE(form.include_nulls, before);
  // OK also writes the file, in the scratch home.
  EXPECT_NE(
      testing_support::slurp(program.home.file(".veldrun")).find("restore_session_on_startup:"),
      std::string::npos);
  // Cancel changes nothing.
  driver.when([&] { return driver.shown("Preferences*toggle"); },
              [&] {
                driver.click(driver.find("Preferences*toggle"));
                driver.click(driver.find("Preferences*Cancel"));
              });
  closes("Preferences");
  mainwin::postPreferences(form);
  driver.finish();
  // Still the value that the first posting stored: the second click on the toggle was dropped by
  // Cancel.
  EXPECT_NE(form.include_nulls, before);
}

TEST_F(SourceDialogs, AWrongDbmsPasswordGivesTheMessageAndLeavesTheFormAsItWas) {
  testing_support::PostgresCluster pg;
  // start() returns a text that is empty on success. Without a PostgreSQL, or if it does not
  // start, the test is skipped and does not fail.
  if (!pg.available() || !pg.start(program.home).empty()) GTEST_SKIP() << "no PostgreSQL here";
  // A server started now sees the data source.
  ASSERT_EQ(form.connection().ConnectToServer("localhost", "", ""), 1);
  // The local DBMS and the cluster. The second becomes dbms1 in the login dialog below.
  ASSERT_EQ(form.connection().GetDBMSList().size(), 2u);
  program.server.write(
      "stock.schema", "Veldrun 2.0\ninput { file \"stock.data\"; string product; int amount; };\n");
  // Opens a server file first, so that there is a source which the failed login could disturb.
  client::VdTableInfo file = form.connection().GetServerFileInfo("stock.schema");
  form.change_table(&file);
  const std::vector<std::string> before = formColumns();
  ASSERT_EQ(before.size(), 2u);

  std::string error;
  driver.clickWhenShown("OpenDataSourceDialog*dBMS_LogInButton");
  driver.when([&] { return driver.shown("DatabaseLoginDialog*password_textfield"); },
              [&] {
                // The second DBMS (the option menu's own pointer grab is not what is tested).
                qw::set(driver.find("DatabaseLoginDialog*dBMS_optionMenu1"),
                        {{XmNmenuHistory, driver.find("dBMS_optionMenu1Pane*dbms1")}});
                // Each field is given the focus before its text, as the keys go to the widget that
                // has it.
                EXPECT_TRUE(driver.focus(driver.find("DatabaseLoginDialog*username_textfield")));
                driver.type("veld");
                EXPECT_TRUE(driver.focus(driver.find("DatabaseLoginDialog*password_textfield")));
                driver.type("wrong");
              });
  // OK waits until the menu holds the second entry; otherwise the login could go to the local
  // DBMS.
  driver.when(
      [&] {
        return qw::get<Widget>(driver.find("DatabaseLoginDialog*dBMS_optionMenu1"),
                               XmNmenuHistory) == driver.find("dBMS_optionMenu1Pane*dbms1");
      },
      [&] { driver.click(driver.find("DatabaseLoginDialog*OK")); });
  driver.when([&] { return driver.shown("errorDialog"); },
              [&] {
                error = qw::getLabel(driver.find("errorDialog"), XmNmessageString);
                shoot("errorDialog", "dbms-wrong-password.png");
                driver.click(driver.find("errorDialog*OK"));
              });
  // After the refusal the source dialog is up again, and Cancel leaves it.
  driver.when([&] { return !driver.shown("errorDialog") && driver.shown("OpenDataSourceDialog"); },
              [&] { driver.click(driver.find("OpenDataSourceDialog*Cancel")); });
  closes("OpenDataSourceDialog");
  form.open_db_table();
  driver.finish();
  ::unsetenv("ODBCINI");
  // One word is looked for, because the rest of the message comes from the DBMS.
  EXPECT_NE(error.find("password"), std::string::npos) << error;
  EXPECT_EQ(formColumns(), before);
  EXPECT_EQ(form.history().source->table_type, client::TableType::serverFile);
  // The refused login must leave no trace in the state bits.
  EXPECT_FALSE(form.connection().stateBits & client::kLoggedInToDbms);
}

TEST_F(SourceDialogs, TheStandAloneServerDialogConnectsToTheHostTheLoginDialogShows) {
  const std::optional<std::string> none;
  // The login in the third argument counts when the server in the second is the host asked for:
  // far equals far gives bo. With near it is passed over and the fourth argument, x, is used; with
  // none of them the result is empty.
  EXPECT_EQ(mainwin::standAloneLogin("far", std::string("far"), std::string("bo"), none), "bo");
  EXPECT_EQ(
      mainwin::standAloneLogin("far", std::string("near"), std::string("bo"), std::string("x")),
      "x");
  EXPECT_EQ(mainwin::standAloneLogin("far", none, none, none), "");

  // Starts without a connection, so that the state bit waited for below can come from this dialog
  // alone.
  form.connection().netConn.reset();
  form.connection().stateBits = 0;
  mainwin::OpenServerDialog dialog(form);
  driver.when([&] { return driver.shown("OpenServerDialog*server_name_textfield2"); },
              [&] {
                EXPECT_TRUE(driver.focus(driver.find("OpenServerDialog*server_name_textfield2")));
                // The ending .invalid is reserved and belongs to no real host, so a connection to
                // localhost shows that the corrected name was used.
                driver.type("nohost.invalid");
              });
  driver.when(
      [&] {
        // The name has 14 characters; the button is clicked once all the keys have arrived.
        return XmTextFieldGetLastPosition(driver.find("OpenServerDialog*server_name_textfield2")) ==
               14;
      },
      [&] {
        shoot("OpenServerDialog", "open-server.png");
        driver.click(driver.find("OpenServerDialog*server_login_button1"));
      });
  // The user corrects the host in the login dialog: that host is the one connected to.
  driver.when([&] { return driver.shown("ServerLoginDialog*server_name_textfield3"); },
              [&] {
                Widget host = driver.find("ServerLoginDialog*server_name_textfield3");
                driver.click(host);
                // Emptied so that the typed name replaces the old one and is not added to it.
                XmTextFieldSetString(host, const_cast<char*>(""));
                driver.type("localhost");
              });
  driver.when(
      [&] {
        // The text is a copy that belongs to the caller, so each poll frees it.
        char* text = XmTextFieldGetString(driver.find("ServerLoginDialog*server_name_textfield3"));
        bool typed = std::string(text) == "localhost";
        XtFree(text);
        return typed;
      },
      [&] { driver.click(driver.find("ServerLoginDialog*OK")); });
  // The stand-alone dialog stays up after the login. Cancel takes it down and does not undo the
  // connection, as the checks at the end show.
  driver.when([&] { return (form.connection().stateBits & client::kConnected) != 0; },
              [&] { driver.click(driver.find("OpenServerDialog*Cancel")); });
  closes("OpenServerDialog");
  dialog.post();
  driver.finish();
  EXPECT_EQ(form.connection().host, "localhost");
  EXPECT_TRUE(form.connection().stateBits & client::kConnected);
}

TEST_F(SourceDialogs, ConnectingAsksThroughTheLoginDialogWithThePreferencesDefaults) {
  form.change_table(nullptr);  // no source to lose
  form.connection().netConn.reset();
  form.connection().stateBits = 0;
  // The connection was cleared behind the form's back, so its display has to be brought into line
  // by hand.
  form.UpdateDataSourceDisplay();
  // These two would come from the preferences file; the login dialog takes its first values from
  // them.
  form.default_server_name = "localhost";
  form.default_server_login = "";
  // Cancel: nothing happens.
  driver.clickWhenShown("ServerLoginDialog*Cancel");
  closes("ServerLoginDialog");
  form.connect_to_server();
  driver.finish();
  // Cancel came before any attempt to connect, so the state bit must be off.
  EXPECT_FALSE(form.connection().stateBits & client::kConnected);
  // OK on the offered server: connected, and the strip says where.
  std::string offered, message;
  driver.when([&] { return driver.shown("ServerLoginDialog*server_name_textfield3"); },
              [&] {
                char* text =
                    XmTextFieldGetString(driver.find("ServerLoginDialog*server_name_textfield3"));
                // Copied before the free below, because the comparison comes after the dialog has
                // closed.
                offered = text;
                XtFree(text);
                message = qw::getLabel(driver.find("ServerLoginDialog*Message"));
                driver.click(driver.find("ServerLoginDialog*OK"));
              });
  closes("ServerLoginDialog");
  form.connect_to_server();
  driver.finish();
  // Nothing was typed, so the name in the field is the default set above.
  EXPECT_EQ(offered, "localhost");
  EXPECT_EQ(message, "Enter server username and password:");
  EXPECT_TRUE(form.connection().stateBits & client::kConnected);
  EXPECT_EQ(qw::getLabel(driver.find("topLevelFormClassUI*server_name_label")), "localhost");
}

// The window lives to the end of the process; its scratch folders go then all the same.
TEST(SourceDialogsProgram, LeavesNoScratchFolderBehind) {
  // Uses the plain TEST and not the fixture, so this process opens no window for it; the program
  // started below does.
  testing_support::Scratch dir;
  // A folder within the scratch one, given to the child as its TMPDIR, so that anything left in it
  // comes from the child.
  const std::string tmp = dir.file("tmp");
  ASSERT_TRUE(fs::create_directory(tmp));
  // Starts this same test program again. The filter names one test of the fixture, enough to build
  // the Program there, and leaves this test out, so the child starts no further one.
  auto run = testing_support::runProgram(
      {fs::read_symlink("/proc/self/exe").string(),
       "--gtest_filter=SourceDialogs.PreferencesDialogShowsAndStoresTheSettings"},
      {}, {"TMPDIR=" + tmp});
  // Comes first: a child that failed early might have made no folders at all, and the check for an
  // empty folder would pass without proving anything.
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
