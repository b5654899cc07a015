// The destination deck under Xvfb against our own server with the example sales data: each
// visual tool mapped, its options set in its dialog and invoked, its files compared with what
// veldrun_batch writes for the same session, and a stand-in viewer that records its arguments;
// data files made on the client and on the server from the panel.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "FakeForm.h"
#include "destinations/DestinationDeck.h"
#include "destinations/DestinationRecord.h"
#include "destinations/Panels.h"
#include "destinations/TextDisplay.h"
#include "optiondialogs/ArborlookForm.h"
#include "optiondialogs/DensecloudForm.h"
#include "optiondialogs/GeoshadeForm.h"
#include "optiondialogs/PointfieldForm.h"
#include "platform/qwframe/Menus.h"
#include "session/SessionWriter.h"
#include "widgets/WidgetsFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Scratch;
using testing_support::slurp;

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Deck : public WidgetWindow {
 protected:
  Scratch home, batchHome, receipt, data, bin, temp;
  std::string oldPath;
  std::unique_ptr<destinations_test::Answers> messages;
  destinations_test::FakeForm host;
  std::unique_ptr<destinations::DataDestinationTabbedDeck> deck;

  void SetUp() override {
    WidgetWindow::SetUp();
    messages = std::make_unique<destinations_test::Answers>();  // over the dialog frontend
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
    // The stand-in viewers: each appends its arguments, one line per start.
    for (const char* tool : {"pointfield", "geoshade", "densecloud", "arborlook", "rowscope"}) {
      const std::string script =
          bin.write(tool, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" +
                              bin.file(std::string(tool) + ".args") + "\"\n");
      ::chmod(script.c_str(), 0755);
    }
    for (const char* f : {"sales.schema", "sales.data"})
      fs::copy_file(testing_support::sourceDir() + "/examples/sales/" + f, data.file(f));

    host.conn.errorHook = reportError;
    host.conn.warningHook = reportWarning;
    host.conn.setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(host.conn.ConnectToServer("localhost", "", ""), 1) << messages->allErrors();
    client::VdTableInfo info = host.conn.GetClientFileInfo(data.file("sales.schema"));
    ASSERT_TRUE(info.schema) << messages->allErrors();
    (void)host.h.set_data_source(&info, {}, false);
    host.session = "journey";

    deck = destinations::makeDestinationDeck(form);
    qw::set(deck->baseWidget(), {{XmNleftAttachment, XmATTACH_FORM},
                                 {XmNrightAttachment, XmATTACH_FORM},
                                 {XmNtopAttachment, XmATTACH_FORM},
                                 {XmNbottomAttachment, XmATTACH_FORM}});
    host.destination = [this] {
      jobs::VdDataDest dest = destinations::destinationOf(deck->read(), host);
      dest.session_text = session::sessionText;
      return dest;
    };
    deck->setParent(&host, &host);
    (void)deck->update_parent_table();
    open(640, 330);
  }
  void TearDown() override {
    WidgetWindow::TearDown();
    deck.reset();
    ::setenv("PATH", oldPath.c_str(), 1);
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(slurp(data.file("sales.data")),
              slurp(testing_support::sourceDir() + "/examples/sales/sales.data"));
  }

  destinations::VizToolDestPanel& viz() { return deck->vizToolPanel(); }
  destinations::DataFileDestPanel& files() { return deck->dataFilePanel(); }

  /// Maps `column` to `row` as a user does: the column list's selection, then the row.
  void map(int row, const std::string& column) {
    host.select(column);
    XmListSelectPos(viz().list(), row + 1, True);
    ASSERT_EQ(viz().model.currentOptions()->mappings[static_cast<std::size_t>(row)], column)
        << messages->allErrors();
  }
  /// The stand-in's recorded starts.
  std::vector<std::string> starts(const std::string& tool) {
    std::vector<std::string> lines;
    std::ifstream in(bin.file(tool + ".args"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void invoke(const std::string& tool, std::size_t expectStarts) {
    driver.click(viz().form()["invoke_tool_button1"]);
    ASSERT_TRUE(driver.waitFor([&] { return starts(tool).size() >= expectStarts; }))
        << messages->allErrors();
  }
  /// What veldrun_batch writes for the same session: its files in a directory of their own.
  std::string batch(const std::string& dir) {
    jobs::VdDataDest dest = host.getDestInfo();
    std::string text = "Veldrun 2.0\n";
    EXPECT_TRUE(session::write_session_to_file(text, host.nulls, host.binary, &host.h, &host.conn,
                                               &dest, true));
    fs::create_directories(dir);
    std::ofstream(dir + "/journey.veldrun") << text;
    testing_support::ProgramRun run = testing_support::runProgram(
        {"/usr/bin/env", "-C", dir, testing_support::program("veldrun_batch"), "-s", "",
         "journey.veldrun"},
        {}, {"FERRANT_HOME=" + batchHome.path()});  // a server lock of its own
    EXPECT_EQ(run.status, 0) << run.err << run.out << "\n" << text;
    return dir;
  }
};

struct ToolCase {
  const char* tool;
  const char* suffix;
  std::vector<std::pair<int, std::string>> mappings;
  const char* form;
  const char* field;  // a text field of the option form, typed into before OK
  const char* typed;
  QwDialogManager& (*dialog)();
};

TEST_F(Deck, EachToolIsMappedSetAndInvokedAsTheBatchProgramWritesIt) {
  EXPECT_EQ(viz().model.toolName(), "Pointfield");
  // The tool menu's item, as its activation does (XTest does not reach an option menu's pane).
  XtCallCallbacks(viz().menu().findNamedItem("Geoshade")->baseWidget(), XmNactivateCallback,
                  nullptr);
  EXPECT_EQ(viz().model.toolName(), "Geoshade");
  EXPECT_EQ(viz().model.rowTexts().size(), 5u);
  EXPECT_EQ(viz().menu().getIndex(), 0);
  shoot(deck->baseWidget(), "deck-visual-tool.png");
  // Wider and taller: the list takes the room, the buttons stay in their row.
  EXPECT_TRUE(driver.resize(window->shell(), 900, 480));
  shoot(deck->baseWidget(), "deck-visual-tool-resized.png");
  const ToolCase cases[] = {
      {"Pointfield",
       "pointfield",
       {{0, "units"}, {1, "price"}},
       "mDOptions_form",
       "to_axis1_label_textfield",
       "Units sold",
       []() -> QwDialogManager& { return optiondialogs::getTheMDTrailOptionsDialog(); }},
      {"Geoshade",
       "geoshade",
       {{0, "region"}, {1, "units"}},
       "geoshadeOptions_form",
       "geoshadeOptions_misc_title_textfield",
       "\"Units by region\"",
       []() -> QwDialogManager& { return optiondialogs::getTheGeoshadeOptionsDialog(); }},
      {"Densecloud",
       "densecloud",
       {{0, "price"}, {1, "units"}},
       "densecloudOptions_form",
       "to_grid_x_size_textfield2",
       "4",
       []() -> QwDialogManager& { return optiondialogs::getTheDensecloudOptionsDialog(); }},
      {"Arborlook",
       "arborlook",
       {{0, "product"}, {1, "units"}, {8, "region"}},
       "arborlookOptions_form",
       "to_bars_max_height_textfield",
       "2.5",
       []() -> QwDialogManager& { return optiondialogs::getTheArborlookOptionsDialog(); }},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.tool);
    deck->setSelectedTool(c.tool);
    for (const auto& [row, column] : c.mappings) map(row, column);
    // The options: type into one field, look, OK.
    Widget shell = nullptr;
    driver.when([&] { return driver.shown(std::string("*") + c.form); },
                [&] {
                  Widget field = driver.find(std::string("*") + c.form + "*" + c.field);
                  XmTextFieldSetString(field, const_cast<char*>(c.typed));
                  shell = field;
                  shoot(field, std::string(c.suffix) + "-options.png");
                  driver.click(c.dialog().okButton());
                });
    driver.click(viz().form()["change_tool_options_button1"]);
    driver.finish();
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(viz().model.filesStale());

    const std::size_t before = starts(c.suffix).size();
    invoke(c.suffix, before + 1);
    const std::string options = receipt.file(std::string("journey.") + c.suffix);
    EXPECT_EQ(starts(c.suffix).back(), options);
    EXPECT_FALSE(viz().model.filesStale());
    const std::string text = slurp(options);
    EXPECT_NE(text.find(c.typed), std::string::npos) << text;

    const std::string dir = batch(temp.file(c.suffix));
    EXPECT_EQ(slurp(dir + "/journey." + c.suffix), text);
    EXPECT_EQ(slurp(dir + "/journey." + c.suffix + ".data"),
              slurp(receipt.file(std::string("journey.") + c.suffix + ".data")));
  }

  // The record viewer: over a changed table it gets the schema of the data written for it...
  host.h.add_op_to_history(history::table_op::removeColumns(host.h.current_table, {"returned"}));
  (void)deck->update_parent_table();
  deck->setSelectedTool("Record Viewer");
  invoke("rowscope", 1);
  EXPECT_EQ(starts("rowscope").back(), receipt.file("journey.schema"));
  EXPECT_TRUE(fs::exists(receipt.file("journey.data")));
  EXPECT_EQ(slurp(receipt.file("journey.data")).find("\tno\n"), std::string::npos);
  // ...and on the unchanged source the source's own schema file, with no server work.
  host.h.erase_history_after(1);
  (void)deck->update_parent_table();
  host.asIs = true;
  deck->setSelectedTool("Record Viewer");
  const std::vector<std::string> before = filesIn(receipt.path());
  invoke("rowscope", 2);
  EXPECT_EQ(starts("rowscope").back(), data.file("sales.schema"));
  EXPECT_EQ(filesIn(receipt.path()), before);
  // The statistics window is the form's to open.
  deck->setSelectedTool("Tallyview");
  driver.click(viz().form()["invoke_tool_button1"]);
  ASSERT_TRUE(driver.waitFor([&] { return host.statistics == 1; }));
}

// The roles list stays where the user scrolled it while mapping, clearing and invoking: the
// next click lands on the role the user sees, where the list used to jump back to its top.
TEST_F(Deck, MappingKeepsTheRolesListScrolledAndItsRowSelected) {
  deck->setSelectedTool("Arborlook");
  Widget roles = viz().list();
  const int visible = qw::get<int>(roles, XmNvisibleItemCount);
  const int rows = qw::get<int>(roles, XmNitemCount);
  const int top = 7;  // the colour of the base at the top, the first levels below it
  ASSERT_GE(rows, top + visible - 1);
  ASSERT_GE(visible, 4);
  XmListSetPos(roles, top);
  XmUpdateDisplay(roles);
  auto clickRow = [&](int row) {  // 0-based, as the model counts
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    ASSERT_TRUE(XmListPosToBounds(roles, row + 1, &x, &y, &w, &h)) << "row " << row;
    driver.clickAt(roles, x + w / 2, y + h / 2);
  };
  struct Step {
    int row;
    const char* column;
  };
  // Two levels of the hierarchy, then the role at the top.
  for (const Step step : {Step{8, "region"}, Step{9, "product"}, Step{6, "units"}}) {
    SCOPED_TRACE(step.column);
    host.select(step.column);
    // Apart, so that the list takes no two clicks for a double click.
    driver.pastDoubleClick();
    clickRow(step.row);
    ASSERT_TRUE(driver.waitFor([&] {
      return viz().model.currentOptions()->mappings.size() > std::size_t(step.row) &&
             viz().model.currentOptions()->mappings[std::size_t(step.row)] == step.column;
    })) << messages->allErrors();
    EXPECT_EQ(qw::get<int>(roles, XmNtopItemPosition), top);
    int* positions = nullptr;
    int count = 0;
    ASSERT_TRUE(XmListGetSelectedPos(roles, &positions, &count));
    EXPECT_EQ(std::vector<int>(positions, positions + count), std::vector<int>{step.row + 1});
    XtFree(reinterpret_cast<char*>(positions));
  }
  shoot(deck->baseWidget(), "deck-arborlook-scrolled.png");
  driver.click(viz().form()["clear_mapping_button"]);
  driver.waitFor([&] { return !viz().model.currentOptions()->mappings[6]; });
  EXPECT_FALSE(viz().model.currentOptions()->mappings[6]);
  EXPECT_EQ(qw::get<int>(roles, XmNtopItemPosition), top);
  // Another tool starts at the top of its own list.
  deck->setSelectedTool("Pointfield");
  EXPECT_EQ(qw::get<int>(roles, XmNtopItemPosition), 1);
}

TEST_F(Deck, ASliderBinsAndAggregatesAndAnUnchangedFileSendsNoSecondJob) {
  host.asIs = true;
  map(0, "units");
  map(7, "price");  // Slider1 over a plain number: the run bins it and aggregates the rest
  invoke("pointfield", 1);
  std::vector<std::string> first = starts("pointfield");
  ASSERT_EQ(first.size(), 1u);
  const std::string schema = slurp(first[0] + ".schema");
  EXPECT_NE(schema.find("bin"), std::string::npos) << schema;
  EXPECT_NE(schema.find("aggregate"), std::string::npos) << schema;
  EXPECT_TRUE(host.asIs);  // the form's own flag is left alone

  // No slider now: the first start writes only the options file over the source as it is...
  XmListSelectPos(viz().list(), 8, False);
  driver.click(viz().form()["clear_mapping_button"]);
  ASSERT_TRUE(driver.waitFor([&] { return !viz().model.currentOptions()->mappings[7]; }));
  const std::vector<std::string> beforeFiles = filesIn(receipt.path());
  invoke("pointfield", 2);
  const std::string options = receipt.file("sales.pointfield");
  EXPECT_EQ(starts("pointfield")[1], options);
  std::vector<std::string> expected = beforeFiles;
  expected.push_back("sales.pointfield");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(receipt.path()), expected);
  EXPECT_NE(slurp(options).find(data.file("sales")), std::string::npos) << slurp(options);
  // ...and a second start writes nothing at all.
  struct stat was {
  }, is{};
  ASSERT_EQ(::stat(options.c_str(), &was), 0);
  invoke("pointfield", 3);
  ASSERT_EQ(::stat(options.c_str(), &is), 0);
  EXPECT_EQ(was.st_mtim.tv_nsec, is.st_mtim.tv_nsec);
  EXPECT_EQ(was.st_ino, is.st_ino);
  EXPECT_EQ(filesIn(receipt.path()), expected);
  EXPECT_EQ(starts("pointfield")[2], options);
}

TEST_F(Deck, DataFilesAreMadeOnTheClientAndOnTheServer) {
  // Choosing a tab is an edit of the session.
  const int changes = host.sessionChanges;
  deck->selectTab(2, true);
  EXPECT_EQ(host.sessionChanges, changes + 1);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(files().baseWidget()); }));
  EXPECT_EQ(files().form().text("file_name_label"), "sales-out");
  // The two places are one choice, and look it.
  for (const char* t : {"client_toggle", "server_toggle"})
    EXPECT_EQ(qw::get<unsigned char>(files().form()[t], XmNindicatorType), XmONE_OF_MANY) << t;
  shoot(deck->baseWidget(), "deck-data-file.png");

  // On the client: a chosen path, then Create; the form is off for the run.
  ASSERT_TRUE(files().model.clientFileChosen(data.file("copy.schema")));
  files().refresh();
  driver.click(files().form()["button3"]);
  ASSERT_TRUE(driver.waitFor([&] { return fs::exists(data.file("copy.data")); }))
      << messages->allErrors();
  EXPECT_EQ(host.busyRuns, 1);
  const std::string copied = slurp(data.file("copy.data"));
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 522);

  // On the server: the toggle, a typed name with a suffix, Return, Create.
  driver.click(files().form()["server_toggle"]);
  ASSERT_TRUE(driver.waitFor([&] { return files().model.serverFile; }));
  driver.click(files().form()["file_name_textfield"]);
  XmTextFieldSetString(files().form()["file_name_textfield"], const_cast<char*>(""));
  driver.type("served.data");
  driver.key("Return");
  ASSERT_TRUE(driver.waitFor([&] { return files().model.serverName == "served"; }))
      << files().model.serverName;
  EXPECT_EQ(messages->warnings.size(), 1u);
  // The input's own name is refused.
  XmTextFieldSetString(files().form()["file_name_textfield"], const_cast<char*>("sales"));
  files().focusLostCallback();
  EXPECT_EQ(files().form().text("file_name_textfield"), "served");
  shoot(deck->baseWidget(), "deck-server-file.png");
  driver.click(files().form()["button3"]);
  ASSERT_TRUE(driver.waitFor([&] { return host.busyRuns == 2 && host.busy == 0; }));
  bool found = false;
  for (const auto& e : fs::recursive_directory_iterator(home.path()))
    found = found || e.path().filename() == "served.data";
  EXPECT_TRUE(found) << messages->allErrors();
  ASSERT_FALSE(messages->status.empty());
  EXPECT_NE(messages->status.back().find("served"), std::string::npos);
}

}  // namespace

namespace {

class TextDisplay : public WidgetWindow {};

TEST_F(TextDisplay, AppendedTextKeepsTheViewAtTheEnd) {
  open(200, 100);
  auto& dialog = destinations::getTheTextDisplayDialog();
  dialog.initialText = "First line\n";
  (void)dialog.post("");
  ASSERT_TRUE(
      driver.waitFor([&] { return dialog.form() && qw::isViewable(dialog.form()->text()); }));
  Widget text = dialog.form()->text();
  for (int i = 0; i < 200; ++i) dialog.form()->AddText("row " + std::to_string(i) + "\n");
  EXPECT_EQ(XmTextGetInsertionPosition(text), XmTextGetLastPosition(text));
  char* all = XmTextGetString(text);
  const std::string shown = all;
  XtFree(all);
  EXPECT_TRUE(shown.starts_with("First line\nrow 0\n"));
  EXPECT_TRUE(shown.ends_with("row 199\n"));
  dialog.form()->Init("again\n");
  EXPECT_EQ(XmTextGetLastPosition(text), 6);
  shoot(dialog.messageBox(), "text-display.png");
  driver.click(dialog.okButton());
  ASSERT_TRUE(driver.waitFor([&] { return dialog.done; }));
}

}  // namespace

namespace {

TEST_F(Deck, RestoresEachKindOfDestination) {
  using jobs::dest_kind;
  using jobs::VdDataDest;
  tooloptions::ArborlookOptions tree;
  tree.Init();
  tree.mappings[0] = "product";
  tree.mappings[1] = "units";
  tooloptions::ToolOptions plain;
  struct Case {
    VdDataDest destination;
    destinations::DeckTab tab;
    const char* tool;
  };
  const Case cases[] = {
      {VdDataDest(dest_kind::TOOL_DEST, &tree, std::nullopt), destinations::DeckTab::visualTool,
       "Arborlook"},
      {VdDataDest(dest_kind::RECORD_VIEWER_DEST, nullptr, std::nullopt),
       destinations::DeckTab::visualTool, "Record Viewer"},
      {VdDataDest(dest_kind::STATS_DEST, nullptr, std::nullopt), destinations::DeckTab::visualTool,
       "Tallyview"},
      {VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, std::string("kept")),
       destinations::DeckTab::dataFile, nullptr},
      {VdDataDest(dest_kind::ASSOC_DEST, &plain, std::nullopt), destinations::DeckTab::mining,
       nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deck->restore(c.destination), 0);
    const destinations::DeckReading r = deck->read();
    EXPECT_EQ(r.tab, c.tab);
    if (c.tool) {
      EXPECT_EQ(r.tool_name, c.tool);
    }
  }
  // The arbor-look record came over member by member, its mappings with it.
  // Choosing the tool again shows them as the record kept them.
  deck->setSelectedTool("Arborlook");
  EXPECT_EQ(viz().model.rowTexts()[0], "Key - Bars <-- product");
  EXPECT_EQ(deck->restore(VdDataDest(dest_kind::TOOL_DEST, &tree, std::nullopt)), 0);
  EXPECT_EQ(viz().model.rowTexts()[1], "Height - Bar <-- units");
  EXPECT_EQ(deck->read().tool_options, &viz().model.tree);
  // A server file comes back with its toggle.
  (void)deck->restore(VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, std::string("kept")));
  EXPECT_TRUE(deck->read().server_file);
  EXPECT_EQ(deck->read().server_name, "kept");
  EXPECT_EQ(files().form().text("file_name_textfield"), "kept");
  // A mapped column the table lacks is dropped and counted; the deck leaves the warning to the
  // central form, which gives it once for the whole session.
  tree.mappings[1] = "gone";
  messages->warnings.clear();
  EXPECT_EQ(deck->restore(VdDataDest(dest_kind::TOOL_DEST, &tree, std::nullopt)), 1);
  EXPECT_EQ(viz().model.rowTexts()[1], "Height - Bar");
  EXPECT_TRUE(messages->warnings.empty());
}

}  // namespace
