// The central form without a display: the texts it shows, the current table and the history
// position, busy state, and the destination record read from the deck.

#include <gtest/gtest.h>

#include "FormFixture.h"
#include "base/Version.h"
#include "mainwin/FormTexts.h"
#include "tooloptions/PointfieldOptions.h"

namespace {

using namespace mainwin;
using mainwin_test::FormTest;

// Builds a column from a name and a type. The description stays unset unless one is passed, which
// lets the tests tell a column without one from a column that has text to show.
client::VdTable_column column(std::string name, client::ColumnType type,
                              std::optional<std::string> description = std::nullopt) {
  client::VdTable_column c(std::move(name), type, {});
  c.description = std::move(description);
  return c;
}

TEST(FormTexts, WordsNamesAndPaths) {
  // One column for each shape of a list line: the type word alone, the type word followed by the
  // description, and a type cast from 42, which has no word of its own and so reads unknown_type.
  client::VdTable table({column("age", client::ColumnType::intType),
                         column("band", client::ColumnType::bin, "(5 bins)"),
                         column("odd", static_cast<client::ColumnType>(42))},
                        "people");
  EXPECT_EQ(
      columnListTexts(table),
      (std::vector<std::string>{"age  -  int", "band  -  bin (5 bins)", "odd  -  unknown_type"}));
  EXPECT_EQ(opWord(history::op_kind::BIN_COLS_OP), "Bin Col(s)");
  EXPECT_EQ(opWord(history::op_kind::RENAME_COL_OP), "Rename Column");
  // Unlike an unknown column type, an operation kind without a word gives an empty text and no
  // placeholder.
  EXPECT_EQ(opWord(static_cast<history::op_kind>(9)), "");

  // The colon is put straight after the version text, so the trailing space of "V 2.01 " stays in
  // front of it. The last argument is the saved state; false adds the asterisk.
  EXPECT_EQ(titleText("V 2.01 ", std::nullopt, true), "V 2.01 : <untitled>");
  EXPECT_EQ(titleText("V", std::string("sales"), false), "V: sales*");

  // A path with the session name and directory expected from it. The suffix is cut only at the
  // very end, so x.veldrun.bak keeps its whole name. A path without a slash lies in ".", and one
  // directly under the root gives "/", not an empty text.
  struct PathCase {
    const char* path;
    const char* name;
    const char* dir;
  } cases[] = {{"/a/b/totals.veldrun", "totals", "/a/b"},
               {"totals.veldrun", "totals", "."},
               {"/x.veldrun.bak", "x.veldrun.bak", "/"},
               {"sub/plain", "plain", "sub"}};
  for (const PathCase& c : cases) {
    EXPECT_EQ(sessionNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(directoryOf(c.path), c.dir) << c.path;
  }
  // The suffix is added once only, so a name that already carries it can be passed again without
  // growing.
  EXPECT_EQ(withSessionSuffix("a"), "a.veldrun");
  EXPECT_EQ(withSessionSuffix("a.veldrun"), "a.veldrun");
  // The word untitled counts as no name, just as an empty text does.
  EXPECT_TRUE(sessionNameAbsent(std::string("untitled")));
  EXPECT_TRUE(sessionNameAbsent(std::string()));
  EXPECT_FALSE(sessionNameAbsent(std::string("sales")));
  // Without a home directory, null or empty, the path is relative and so depends on the current
  // directory. A slash at the end of the home path is not doubled.
  EXPECT_EQ(autoSavePath(nullptr), ".latest.veldrun");
  EXPECT_EQ(autoSavePath(""), ".latest.veldrun");
  EXPECT_EQ(autoSavePath("/home/u"), "/home/u/.latest.veldrun");
  EXPECT_EQ(autoSavePath("/home/u/"), "/home/u/.latest.veldrun");
}

TEST(FormTexts, StatusTextIsReplacedWhenItWouldPassItsLimit) {
  // The limit is inclusive: 3 + 3 characters just fit into 6. One character more makes 7, and then
  // the whole old text is dropped, not trimmed. A new text that is too long by itself keeps its
  // end, here the last 4 of 10 characters.
  EXPECT_EQ(appendStatus("ab\n", "cd\n", 6), "ab\ncd\n");
  EXPECT_EQ(appendStatus("ab\n", "cde\n", 6), "cde\n");
  EXPECT_EQ(appendStatus("", "0123456789", 4), "6789");
}

TEST(FormTexts, TheSourceLabelNamesEachKindOfSource) {
  // The connection is filled in by hand, so the labels can be checked without a server or a DBMS.
  client::VdConnection connection;
  connection.stateBits = client::kLoggedInToDbms;
  connection.dbmsName = "shop";
  connection.dbmsVendor = "SQLite";
  connection.databaseList = {"main", "sales"};
  // An index counted from 0 into databaseList, so 1 selects "sales", the name the labels below
  // must show.
  connection.currentDatabase = 1;
  client::VdTable table({column("units", client::ColumnType::intType)}, "orders");
  struct Case {
    client::TableType type;
    const char* text;
    const char* label;
  } cases[] = {
      {client::TableType::dbmsTable, "orders", "DBMS: shop-SQLite, Database: sales, Table: orders"},
      {client::TableType::sqlQuery, "select 1",
       "DBMS: shop-SQLite, database: sales, SQL: \"select 1\""},
      // The label has one line, whatever lines the query was written on.
      {client::TableType::sqlQuery, "select region,\n\t units\r\nfrom sales\n",
       "DBMS: shop-SQLite, database: sales, SQL: \"select region, units from sales\""},
      {client::TableType::serverFile, "shop.schema", "Server file: shop.schema"},
      {client::TableType::tempServerFile, "t", ""},
      {client::TableType::none, "", "<no data source>"},
  };
  // Each case gets its own history, so no source is left over from the case before. A temporary
  // server file gives an empty label, while having no source gives the placeholder text.
  for (const Case& c : cases) {
    history::manipulation_history h;
    client::VdTableInfo info(c.type, table, std::string(c.text));
    (void)h.set_data_source(&info, {}, false);
    EXPECT_EQ(sourceLabel(h, &connection, "/"), c.label) << c.text;
  }
  // A source whose table has no columns is labelled as no source at all, even though its type is
  // serverFile and it has a name.
  history::manipulation_history noColumns;
  client::VdTableInfo empty(client::TableType::serverFile, client::VdTable({}, "x"), "x");
  (void)noColumns.set_data_source(&empty, {}, false);
  EXPECT_EQ(sourceLabel(noColumns, &connection, "/"), "<no data source>");
  // Being logged in to a DBMS, the only state set above, is not enough to count as connected to a
  // server.
  EXPECT_EQ(serverLabel(&connection), "<not connected to server>");
}

TEST_F(FormTest, StartsEmptyWithTheStartDirectory) {
  // Positions count from 1 and the starting table takes the first one, so an empty history already
  // reads 1 of 1.
  EXPECT_EQ(screen.row, (HistoryRow{1, 1, "", "", false, false}));
  EXPECT_TRUE(screen.columns.empty());
  EXPECT_FALSE(screen.panels);
  EXPECT_TRUE(screen.menus);
  EXPECT_EQ(screen.server, "<not connected to server>");
  EXPECT_EQ(screen.source, "<no data source>");
  // The path is made canonical before the comparison, because the texts would differ if the
  // scratch directory were reached through a symbolic link.
  EXPECT_EQ(screen.directory, std::filesystem::canonical(work.path()).string());
  EXPECT_EQ(form->connection().receiptDirectory, screen.directory);
  EXPECT_TRUE(screen.title.empty()) << "no title before start-up";
  EXPECT_FALSE(std::filesystem::exists(autoSave())) << "no auto-save before start-up";
}

TEST_F(FormTest, ANewSourceAndOperationsMoveThePosition) {
  // The title stays empty until this is set, so the title checks below depend on it.
  form->title_enabled = true;
  client::VdTableInfo info = shop();
  form->change_table(&info);
  EXPECT_TRUE(screen.panels);
  EXPECT_TRUE(form->sourceAsIs());
  EXPECT_EQ(form->session_name, "shop");
  EXPECT_EQ(screen.title, std::string(getVersionString()) + ": shop");
  EXPECT_EQ(screen.columns,
            (std::vector<std::string>{"region  -  string", "units  -  int", "price  -  double"}));
  EXPECT_EQ(screen.source, "Client file: shop.schema");
  EXPECT_EQ(deck.updates, 2) << "start and the new table";

  const client::VdTable start = form->currentTable();
  // Each operation is built from the table the previous one left, so currentTable() has to be read
  // again on each pass. Three removals move the position from 1 to 4 and use up all three columns.
  for (const char* name : {"region", "units", "price"}) {
    form->AddOpToHistory(history::table_op::removeColumns(form->currentTable(), {name}));
    form->update_manipulated_table(true);
  }
  EXPECT_TRUE(form->currentTable().columns.empty());
  EXPECT_EQ(screen.row, (HistoryRow{4, 4, "Remove Col", "", false, true}));
  EXPECT_FALSE(form->saved);
  EXPECT_FALSE(form->sourceAsIs());
  EXPECT_EQ(screen.title.back(), '*');

  // Back at position 2, a new operation replaces the two after it.
  form->history_position = 2;
  // Position p shows the table that ops[p - 1] starts from, so position 2 goes with ops[1]. Both
  // members are set by hand here and must agree: the new operation is added to this table, which
  // still has two columns.
  form->current_table = form->history().ops[1].start_table;
  form->AddOpToHistory(history::table_op::sample(form->currentTable(), true, 1, -1));
  EXPECT_EQ(form->history().ops.size(), 2u);
  EXPECT_EQ(form->historyPosition(), 3);
  EXPECT_EQ(screen.row, (HistoryRow{3, 3, "Sample Records", "", false, true}));
  EXPECT_EQ(form->currentTable().columns.size(), 2u);

  // Only the position is moved this time. ClearFutureHistory drops the operations from there on
  // and also sets the current table back to the one at that position.
  form->history_position = 1;
  form->ClearFutureHistory();
  EXPECT_TRUE(form->history().ops.empty());
  EXPECT_EQ(form->currentTable(), start);
  EXPECT_EQ(screen.row, (HistoryRow{1, 1, "", "", false, false}));

  // No source: the panels go insensitive and the name goes.
  form->change_table(nullptr);
  EXPECT_FALSE(screen.panels);
  EXPECT_EQ(form->session_name, std::nullopt);
  EXPECT_EQ(screen.source, "<no data source>");
  EXPECT_TRUE(form->currentTable().columns.empty());
}

TEST_F(FormTest, AClientFileElsewhereShowsItsPath) {
  // The file lies in a second scratch directory, so its label needs the full path, where the
  // fixture's own shop source is shown as plain shop.schema.
  testing_support::Scratch other;
  other.write("far.schema", mainwin_test::kShopSchema);
  other.write("shop.data", "east\t1\t1\n");
  client::VdTableInfo info = form->connection().GetClientFileInfo(other.file("far.schema"));
  form->change_table(&info);
  EXPECT_EQ(screen.source, "Client file: " + other.file("far.schema"));
}

TEST_F(FormTest, BusyStateNestsAndSurplusEndsDoNoHarm) {
  // A source is needed first: without one the panels are insensitive even when the form is idle,
  // and the checks after the scopes would fail.
  client::VdTableInfo info = shop();
  form->change_table(&info);
  form->enableWhenNoLongerBusy();  // surplus: nothing to end
  EXPECT_EQ(form->busyCount(), 0);
  {
    // Each scope adds one busy level and takes it away when it is destroyed. The panels and menus
    // come back once both levels are gone.
    vd::FormBusyScope outer(*form);
    vd::FormBusyScope inner(*form);
    EXPECT_FALSE(screen.panels);
    EXPECT_FALSE(screen.menus);
  }
  EXPECT_TRUE(screen.panels);
  EXPECT_TRUE(screen.menus);
  // If a surplus end took the count to -1, the next disableWhileBusy() would only bring it to 0
  // and leave the menus active. The count therefore has to stop at 0.
  form->enableWhenNoLongerBusy();
  form->disableWhileBusy();
  EXPECT_FALSE(screen.menus) << "one surplus end must not cancel the next busy state";
}

TEST_F(FormTest, TheDestinationRecordFollowsTheDeck) {
  using destinations::DeckTab;
  using destinations::MiningTab;
  using jobs::dest_kind;
  tooloptions::PointfieldOptions scatter;
  // What the deck reads and the destination expected from it. The options are compared by address:
  // the record must point at the deck's or the form's own object, not at a copy.
  struct Case {
    DeckTab tab;
    std::string tool;
    MiningTab mining;
    dest_kind kind;
    tooloptions::ToolOptions* options;
  } cases[] = {
      {DeckTab::visualTool, "Record Viewer", MiningTab::none, dest_kind::RECORD_VIEWER_DEST,
       nullptr},
      {DeckTab::visualTool, "Text Editor", MiningTab::none, dest_kind::RECORD_VIEWER_DEST, nullptr},
      {DeckTab::visualTool, "Tallyview", MiningTab::none, dest_kind::STATS_DEST, nullptr},
      {DeckTab::visualTool, "Pointfield", MiningTab::none, dest_kind::TOOL_DEST, &scatter},
      {DeckTab::mining, "", MiningTab::classifier, dest_kind::TOOL_DEST, &form->classify_options},
      {DeckTab::mining, "", MiningTab::none, dest_kind::CLIENT_FILE_DEST, nullptr},
      {DeckTab::none, "", MiningTab::none, dest_kind::CLIENT_FILE_DEST, nullptr},
  };
  for (const Case& c : cases) {
    // Reset for each case, so a tab, tool or options pointer from the previous case cannot decide
    // the next one.
    deck.reading = {};
    deck.reading.tab = c.tab;
    deck.reading.tool_name = c.tool;
    deck.reading.tool_options = c.tool == "Pointfield" ? &scatter : nullptr;
    deck.reading.mining_tab = c.mining;
    jobs::VdDataDest d = form->getDestInfo();
    EXPECT_EQ(d.kind, c.kind) << c.tool << int(c.tab);
    EXPECT_EQ(d.tool_options, c.options) << c.tool << int(c.tab);
    if (c.kind == dest_kind::CLIENT_FILE_DEST) {
      // With no data file tab to read a path from, the fallback to a client file has an empty
      // name.
      EXPECT_EQ(d.file_name, "");
    }
  }

  // The important-columns tab sets auto-select, and the mode stays on the classifier tab.
  deck.reading = {};
  deck.reading.tab = DeckTab::mining;
  deck.reading.mining_tab = MiningTab::importantColumns;
  // The call counts for more than its result: getDestInfo() also writes to the form's
  // classify_options, which last from one call to the next. The mode is checked only after a
  // second call with the classifier tab.
  EXPECT_EQ(form->getDestInfo().tool_options, &form->classify_options);
  deck.reading.mining_tab = MiningTab::classifier;
  (void)form->getDestInfo();
  EXPECT_EQ(form->classify_options.mode, 6);

  // Associations: the rule name lands in five places; the item lists are copied.
  deck.reading.mining_tab = MiningTab::associations;
  deck.reading.rule_name = "fruit";
  deck.reading.item_names = {"product"};
  deck.reading.item_columns = {"`product`"};
  deck.reading.item_column_indices = {{1}};
  jobs::VdDataDest a = form->getDestInfo();
  EXPECT_EQ(a.kind, dest_kind::ASSOC_DEST);
  EXPECT_EQ(a.tool_options, &form->assoc_options);
  EXPECT_EQ(a.antecedo_options, &form->antecedo_options);
  EXPECT_EQ(a.bin_file, "fruit");
  EXPECT_EQ(a.rule_file, "fruit");
  EXPECT_EQ(form->assoc_options.bin_file_name, "fruit");
  EXPECT_EQ(form->assoc_options.output_file_name, "fruit");
  EXPECT_EQ(form->antecedo_options.rule_file_prefix, "fruit");
  EXPECT_EQ(a.item_names, deck.reading.item_names);
  EXPECT_EQ(a.item_column_indices, deck.reading.item_column_indices);
  // Adding the four flags checks them together; the sum is 0 only if none is set.
  EXPECT_EQ(a.use_bin_file + a.use_rule_file + a.convert_only + a.rules_only, 0);
  // The option objects outlive each reading, so an emptied rule name must overwrite the "fruit"
  // stored by the last call. The next getDestInfo() does that, and so has to run before
  // output_file_name is checked.
  deck.reading.rule_name.clear();
  EXPECT_EQ(form->getDestInfo().bin_file, "");
  EXPECT_EQ(form->assoc_options.output_file_name, "");

  // Data file: the toggle chooses the server's name or the client's path, empty or not.
  deck.reading = {};
  deck.reading.tab = DeckTab::dataFile;
  deck.reading.client_path = "/tmp/out";
  EXPECT_EQ(form->getDestInfo().kind, dest_kind::CLIENT_FILE_DEST);
  EXPECT_EQ(form->getDestInfo().file_name, "/tmp/out");
  // client_path is still "/tmp/out" here. The server's name is empty, and it must be used as it
  // is, without falling back to the client's path.
  deck.reading.server_file = true;
  EXPECT_EQ(form->getDestInfo().kind, dest_kind::SERVER_FILE_DEST);
  EXPECT_EQ(form->getDestInfo().file_name, "");
}

// With no deck to read, getDestInfo() answers from the record the form holds: an unnamed client
// file at first, then the one the session file brought in.
TEST_F(FormTest, WithoutADeckALoadedDestinationIsKept) {
  form->setDeck(nullptr);
  jobs::VdDataDest d = form->getDestInfo();
  EXPECT_EQ(d.kind, jobs::dest_kind::CLIENT_FILE_DEST);
  EXPECT_EQ(d.file_name, "");

  // Saving a loaded session must not lose where it goes.
  const std::string file = work.write("s.veldrun", session(" sample count 2 -1;\n"));
  form->init_session_file(file, std::nullopt);
  ASSERT_TRUE(recorder.errors.empty()) << recorder.all();
  EXPECT_EQ(form->getDestInfo().file_name, "out");
  form->sessionChanged();
  ASSERT_TRUE(form->save_dig());
  // The file is read back from disk, since a correct record in memory would not prove that the
  // destination was written out.
  EXPECT_NE(testing_support::slurp(file).find("datafile client \"out\""), std::string::npos);
}

}  // namespace
