// The destination panels' logic without widgets: the visual-tool mappings, rows and type sets,
// the data-file names and overwrite guards, and the one run protocol.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FakeForm.h"
#include "destinations/DataFileModel.h"
#include "destinations/RunProtocol.h"
#include "destinations/VizToolModel.h"
#include "platform/host/PathSearch.h"
#include "support/TestSupport.h"

namespace {

using destinations::DataFileModel;
using destinations::VizToolModel;
using destinations_test::Answers;
using destinations_test::FakeForm;
using jobs_test::binned;
using jobs_test::number;
using jobs_test::text;

client::VdTableInfo source(client::TableType type, const char* name, const char* schemaFile,
                           const char* dataFile) {
  client::VdTable table({number("units", client::ColumnType::intType), number("price"),
                         text("region"), binned("grade", {"low", "high"}), text("store"),
                         text("city"), text("state"), text("country")},
                        std::string(name));
  client::VdTableInfo info(
      type, table,
      schemaFile ? std::optional<std::string>(schemaFile) : std::optional<std::string>(name));
  if (dataFile) info.setDataFileName(dataFile);
  return info;
}

class Panels : public ::testing::Test {
 protected:
  Answers messages;
  FakeForm form;
  void SetUp() override {
    client::VdTableInfo info =
        source(client::TableType::clientFile, "sales", "/data/sales.schema", "/data/sales.data");
    (void)form.h.set_data_source(&info, {}, false);
  }
  void removeColumn(const std::string& name) {
    form.h.add_op_to_history(history::table_op::removeColumns(form.h.current_table, {name}));
  }
};

TEST_F(Panels, MappingChecksTypesAndGrowsTheHierarchy) {
  VizToolModel viz;
  EXPECT_EQ(viz.toolName(), "Pointfield");
  EXPECT_EQ(viz.rowTexts().size(), 9u);
  EXPECT_FALSE(viz.anyMapped());
  viz.setParent(&form, &form);
  ASSERT_TRUE(viz.selectTool("Arborlook"));
  EXPECT_EQ(viz.rowTexts().size(), 14u);

  // Nothing selected in the column list: a status, no mapping.
  EXPECT_FALSE(viz.mapSelected(1));
  ASSERT_EQ(messages.status.size(), 1u);
  EXPECT_EQ(messages.status[0],
            "To specify a mapping, you must first select both a current column and a visual "
            "element.");

  // A text column is refused for a height; the allowed types follow, two blanks after each.
  form.select("region");
  EXPECT_FALSE(viz.mapSelected(1));
  ASSERT_EQ(messages.errors.size(), 1u);
  EXPECT_TRUE(
      messages.errors[0].starts_with("The column \"region\" does not match the type for "
                                     "requirement \"Height - Bar\".\n"));
  EXPECT_TRUE(messages.errors[0].ends_with("types: Int  Float  Double  Bin  "))
      << messages.errors[0];

  // Mapping the growing row numbers it and adds a new growing row, each time.
  const int sessionChanges = form.sessionChanges;
  const char* levels[] = {"region", "grade", "store", "city", "state", "country", "price"};
  for (int level = 0; level < 7; ++level) {
    form.select(levels[level]);
    EXPECT_TRUE(viz.mapSelected(8 + level)) << messages.allErrors();
  }
  std::vector<std::string> rows = viz.rowTexts();
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[13], "*Hierarchy Level 6 <-- country");
  EXPECT_EQ(rows[14], "*Hierarchy Level 7 <-- price");
  EXPECT_EQ(rows[15], "*Hierarchy Level...");
  EXPECT_TRUE(viz.filesStale());
  EXPECT_EQ(form.sessionChanges, sessionChanges + 7);  // the logging step after each

  // In the middle of the history: No keeps everything, OK erases the later operations first.
  removeColumn("price");
  form.position = 1;
  messages.answer = false;
  form.select("units");
  EXPECT_FALSE(viz.mapSelected(0));
  EXPECT_EQ(form.h.ops.size(), 1u);
  messages.answer = true;
  EXPECT_TRUE(viz.mapSelected(0)) << messages.allErrors();
  EXPECT_EQ(form.futureCleared, 1);
  EXPECT_TRUE(form.h.ops.empty());
  EXPECT_EQ(messages.questions.back(),
            "You may not specify mappings in the middle of the history.\nDo you want to erase all "
            "subsequent operations?");

  // Another tool and back: the tree keeps what it mapped, its grown levels too.
  viz.selectTool("Pointfield");
  EXPECT_FALSE(viz.anyMapped());
  viz.selectTool("Arborlook");
  rows = viz.rowTexts();
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], "Key - Bars <-- units");
  EXPECT_EQ(rows[14], "*Hierarchy Level 7 <-- price");
}

TEST_F(Panels, EachToolKeepsItsMappingsCheckedAgainstTheTableWhenChosenAgain) {
  VizToolModel viz;
  viz.setParent(&form, &form);
  (void)viz.updateParentTable();
  form.select("units");
  ASSERT_TRUE(viz.mapSelected(0));  // Axis 1
  form.select("price");
  ASSERT_TRUE(viz.mapSelected(3));  // *Entity-size
  form.select("grade");
  ASSERT_TRUE(viz.mapSelected(7));  // *Slider1, a bin
  ASSERT_TRUE(viz.selectTool("Geoshade"));
  form.select("region");
  ASSERT_TRUE(viz.mapSelected(0));  // Entity - Bars
  // While Geoshade is chosen, price goes and grade becomes a text column of the same name.
  removeColumn("price");
  for (client::VdTable_column& c : form.h.current_table.columns.edit())
    if (c.name == "grade") c = text("grade");
  ASSERT_EQ(viz.updateParentTable(), 0);
  EXPECT_EQ(viz.rowTexts()[0], "Entity - Bars <-- region");

  // Back to Pointfield: units stays, price is counted as gone, grade no longer fits a slider.
  const int changes = form.sessionChanges;
  EXPECT_EQ(viz.changeTool(1), 1);
  std::vector<std::string> rows = viz.rowTexts();
  EXPECT_EQ(rows[0], "Axis 1 <-- units");
  EXPECT_EQ(rows[3], "*Entity-size");
  EXPECT_EQ(rows[7], "*Slider1");
  EXPECT_TRUE(viz.filesStale());
  EXPECT_EQ(form.sessionChanges, changes + 1);
  // And Geoshade kept its own.
  viz.selectTool("Geoshade");
  EXPECT_EQ(viz.rowTexts()[0], "Entity - Bars <-- region");

  // A table of another name clears every tool's mappings, not only the chosen one's.
  form.h.current_table.name = "other";
  EXPECT_EQ(viz.updateParentTable(), 0);
  EXPECT_EQ(viz.changeTool(1), 0);
  EXPECT_FALSE(viz.anyMapped());
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
}

TEST_F(Panels, AggregationsDecideTheTypesOfTheArborRows) {
  VizToolModel viz;
  viz.setParent(&form, &form);
  viz.selectTool("Arborlook");
  viz.tree.bars_height_aggr = 5;  // count: any column will do
  viz.optionsClosed(true);
  form.select("region");
  EXPECT_TRUE(viz.mapSelected(1));
  viz.tree.bars_height_aggr = 0;  // back to sum: the text column goes, with the reason
  viz.optionsClosed(true);
  ASSERT_EQ(messages.errors.size(), 1u);
  EXPECT_EQ(messages.errors[0],
            "Error: a change to the aggregation of \"Height - Bar\" means that a number is "
            "required.\n         Mapping from column \"region\" will be cleared.");
  EXPECT_EQ(viz.rowTexts()[1], "Height - Bar");
}

TEST_F(Panels, ACancelledPostCountsOnlyWhenResetChangedTheRecord) {
  VizToolModel viz;
  viz.setParent(&form, &form);
  viz.selectTool("Arborlook");
  // Cancelled with nothing changed: the tool's files stand.
  viz.optionsPosting();
  viz.optionsClosed(false);
  EXPECT_FALSE(viz.filesStale());
  viz.tree.bars_height_aggr = 5;  // count, accepted
  viz.optionsClosed(true);
  form.select("region");
  ASSERT_TRUE(viz.mapSelected(1));
  // Reset puts the sum back into the record, and Cancel keeps it: the text column must go and
  // the files must be written again.
  viz.optionsPosting();
  viz.tree.Init();
  const int changes = form.sessionChanges;
  viz.optionsClosed(false);
  EXPECT_TRUE(viz.filesStale());
  ASSERT_EQ(messages.errors.size(), 1u);
  EXPECT_EQ(viz.rowTexts()[1], "Height - Bar");
  EXPECT_EQ(form.sessionChanges, changes + 1);
}

TEST_F(Panels, ALoadedArborSessionKeepsItsCountMappingsAndLevels) {
  // As the session reader gives it: a count height over a text column, and two added levels.
  tooloptions::ArborlookOptions saved;
  saved.Init();
  saved.bars_height_aggr = 5;
  saved.mappings.resize(16);
  saved.mappings[0] = "region";
  saved.mappings[1] = "region";
  saved.mappings[8] = "grade";
  saved.mappings[14] = "units";
  saved.table_name = "sales";

  VizToolModel viz;
  viz.setParent(&form, &form);
  (void)viz.updateParentTable();  // the form's table is known before a session loads
  viz.selectTool("Arborlook");
  EXPECT_EQ(viz.restore(saved), 0);
  std::vector<std::string> rows = viz.rowTexts();
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[1], "Height - Bar <-- region");
  EXPECT_EQ(rows[13], "*Hierarchy Level 6");
  EXPECT_EQ(rows[14], "*Hierarchy Level 7 <-- units");
  EXPECT_EQ(rows[15], "*Hierarchy Level...");
  EXPECT_EQ(viz.nextHierarchyRow(), 16);
  EXPECT_EQ(viz.tree.bars_height_aggr, 5);
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
}

TEST_F(Panels, TableChangesKeepWhatStillFits) {
  VizToolModel viz;
  viz.setParent(&form, &form);
  EXPECT_EQ(viz.updateParentTable(), 0);
  form.select("units");
  ASSERT_TRUE(viz.mapSelected(0));
  form.select("price");
  ASSERT_TRUE(viz.mapSelected(3));  // *Entity-size, a number
  // The same table less a mapped column: one dropped and counted.
  removeColumn("price");
  EXPECT_EQ(viz.updateParentTable(), 1);
  EXPECT_EQ(viz.rowTexts()[3], "*Entity-size");
  EXPECT_EQ(viz.rowTexts()[0], "Axis 1 <-- units");
  // Another table: every mapping goes, none counted.
  form.h.current_table.name = "other";
  EXPECT_EQ(viz.updateParentTable(), 0);
  EXPECT_FALSE(viz.anyMapped());
}

TEST_F(Panels, ArrayedIndexNamesAreSharedOrNone) {
  client::VdTable table({number("a"), number("b"), number("c")}, std::string("t"));
  EXPECT_EQ(destinations::GetArrayedColumnNames(table), std::vector<std::string>{});
  table.columns.at_mut(0).dims = {2, 3};
  table.columns.at_mut(0).index_names = {"year", "month", "year"};
  table.columns.at_mut(2).dims = {2, 3};
  table.columns.at_mut(2).index_names = {"year", "month", "year"};
  EXPECT_EQ(destinations::GetArrayedColumnNames(table),
            (std::vector<std::string>{"year", "month"}));
  table.columns.at_mut(2).index_names = {"month", "year"};
  EXPECT_EQ(destinations::GetArrayedColumnNames(table), std::nullopt);
}

TEST_F(Panels, DataFileNamesAreProposedAndGuarded) {
  DataFileModel file;
  file.setParent(&form, &form);
  file.updateParentTable();
  EXPECT_EQ(file.clientName, "sales-out");
  EXPECT_EQ(file.serverName, "sales-out");
  EXPECT_TRUE(file.canCreate());

  // A typed server name: the path and the suffix warn and go.
  file.changeFileType(true);
  EXPECT_EQ(file.serverNameTyped("/tmp/dir/summer.data"), "summer");
  ASSERT_EQ(messages.warnings.size(), 2u);
  EXPECT_EQ(file.serverName, "summer");
  // It survives a later operation on the same source, not another source.
  removeColumn("price");
  file.updateParentTable();
  EXPECT_EQ(file.serverName, "summer");
  client::VdTableInfo db = source(client::TableType::dbmsTable, "orders", nullptr, nullptr);
  (void)form.h.set_data_source(&db, {}, false);
  file.updateParentTable();
  EXPECT_EQ(file.serverName, "orders");
  EXPECT_EQ(file.clientName, "orders");
}

TEST_F(Panels, NoOutputNameMayBeOneOfTheSourceFiles) {
  // The schema names a data file of another base name: both are guarded.
  client::VdTableInfo info =
      source(client::TableType::serverFile, "sales", "sales.schema", "raw-2024.data");
  (void)form.h.set_data_source(&info, {}, false);
  DataFileModel file;
  file.setParent(&form, &form);
  file.updateParentTable();
  file.changeFileType(true);
  struct Case {
    const char* typed;
    bool refused;
  };
  const Case cases[] = {{"sales", true},    {"sales.data", true},    {"dir/sales.schema", true},
                        {"raw-2024", true}, {"raw-2024.data", true}, {"sales-copy", false}};
  for (const Case& c : cases) {
    messages.errors.clear();
    const std::string before = file.serverName;
    const std::string shown = file.serverNameTyped(c.typed);
    EXPECT_EQ(!messages.errors.empty(), c.refused) << c.typed;
    if (c.refused) {
      EXPECT_EQ(shown, before) << c.typed;
      EXPECT_EQ(file.serverName, before) << c.typed;
    }
  }
  // A name longer than a session reads back is refused with its length, where it was taken and
  // the auto-saved session no longer loaded.
  messages.errors.clear();
  const std::string before = file.serverName;
  EXPECT_EQ(file.serverNameTyped(std::string(40960, 'n')), before);
  EXPECT_EQ(file.serverName, before);
  EXPECT_EQ(messages.errors, std::vector<std::string>{"The server file name is 40960 characters "
                                                      "long.\nA session can read back at most "
                                                      "40959 characters of it."});
  messages.errors.clear();
  EXPECT_FALSE(file.clientFileChosen("/elsewhere/raw-2024.schema"));
  EXPECT_EQ(messages.errors.size(), 1u);
  EXPECT_FALSE(file.clientFileChosen("/"));  // not a regular file
  EXPECT_TRUE(file.clientFileChosen("/not/yet/there.schema"));
  EXPECT_EQ(file.clientLabel(), "there.schema");
}

TEST_F(Panels, AServerNameIsCheckedOnceWhileItsMessagesAreUp) {
  // Each message takes the focus from the field, whose focus-lost action runs again with the
  // text still in it; that must not start the checks over.
  DataFileModel file;
  file.setParent(&form, &form);
  file.updateParentTable();
  file.changeFileType(true);
  struct Refocusing : jobs_test::Recorder {
    DataFileModel* file = nullptr;
    std::string typed;
    int nested = 0;
    void refocus() {
      if (++nested > 20) return;  // without the guard: a bounded stand-in for the endless loop
      (void)file->serverNameTyped(typed);
    }
    void showWarning(const std::string& t) override {
      warnings.push_back(t);
      refocus();
    }
    void showError(const std::string& t) override {
      errors.push_back(t);
      refocus();
    }
  };
  for (const char* typed : {"dir/sales.data", "dir/summer.data"}) {
    SCOPED_TRACE(typed);
    Refocusing messages;
    messages.file = &file;
    messages.typed = typed;
    const std::string before = file.serverName;
    const std::string shown = file.serverNameTyped(typed);
    EXPECT_EQ(messages.warnings.size(), 2u);
    if (std::string_view(typed).starts_with("dir/sales")) {
      EXPECT_EQ(messages.errors.size(), 1u);
      EXPECT_EQ(shown, before);
    } else {
      EXPECT_TRUE(messages.errors.empty());
      EXPECT_EQ(shown, "summer");
    }
    EXPECT_EQ(file.serverName, shown);
  }
}

TEST_F(Panels, EveryRunDisablesTheFormAndAsksInTheMiddle) {
  // The data-file run, with no server: refused before anything is disabled.
  DataFileModel file;
  file.setParent(&form, &form);
  file.updateParentTable();
  file.create();
  ASSERT_EQ(messages.errors.size(), 1u);
  EXPECT_EQ(messages.errors[0], "Sorry, you must be logged in to a server to create files.");
  EXPECT_EQ(form.busyRuns, 0);

  // The protocol: No in the middle stops silently; OK erases, then runs with the form off.
  removeColumn("price");
  form.position = 1;
  form.conn.stateBits = client::kConnected;
  destinations::RunSteps steps;
  steps.connection_message = "no server";
  steps.position_question = "continue?";
  steps.log = true;
  int ran = 0;
  auto run = [&](jobs::VdDataDest&) {
    ++ran;
    EXPECT_EQ(form.busy, 1);
    return true;
  };
  messages.answer = false;
  EXPECT_FALSE(destinations::runDestination(form, form, steps, run));
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(form.h.ops.size(), 1u);
  messages.answer = true;
  const int changes = form.sessionChanges;
  EXPECT_TRUE(destinations::runDestination(form, form, steps, run));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(form.futureCleared, 1);
  EXPECT_EQ(form.busy, 0);
  EXPECT_EQ(form.busyRuns, 1);
  EXPECT_EQ(form.sessionChanges, changes + 1);
  // At the end of the history no question is asked.
  const std::size_t asked = messages.questions.size();
  EXPECT_TRUE(destinations::runDestination(form, form, steps, run));
  EXPECT_EQ(messages.questions.size(), asked);
  form.conn.stateBits = 0;
}

}  // namespace

namespace {

struct Started {
  std::string program;
  std::vector<std::string> args;
};
std::vector<Started> started;
bool startRefused = false;
bool recordStart(const std::string& program, const std::vector<std::string>& args) {
  started.push_back({program, args});
  return !startRefused;
}

TEST_F(Panels, InvokeFindsTheProgramAndStartsItOrSaysWhy) {
  testing_support::Scratch bin;
  const std::string tool = bin.write("pointfield", "#!/bin/sh\n");
  ::chmod(tool.c_str(), 0755);
  const std::string empty = bin.write("geoshade", "");  // an empty file is no program
  ::chmod(empty.c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  const std::string kept = oldPath ? oldPath : "";
  ::setenv("PATH", bin.path().c_str(), 1);
  started.clear();

  VizToolModel viz;
  viz.setParent(&form, &form);
  (void)viz.updateParentTable();
  struct Case {
    const char* tool;
    bool answer;
    bool refused;
    std::size_t starts;
    const char* error;  // the last error, or null for none
  };
  // Nothing mapped: asked first; No starts nothing, OK starts the program with no argument;
  // a refused start says so; an empty or missing program is not found.
  const Case cases[] = {
      {"Pointfield", false, false, 0, nullptr},
      {"Pointfield", true, false, 1, nullptr},
      {"Pointfield", true, true, 2, "Error launching the tool 'pointfield'"},
      {"Geoshade", true, false, 2, "Cannot find the tool 'geoshade'"},
      {"Arborlook", true, false, 2, "Cannot find the tool 'arborlook'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    messages.errors.clear();
    messages.answer = c.answer;
    startRefused = c.refused;
    viz.selectTool(c.tool);
    viz.invoke(recordStart);
    EXPECT_EQ(started.size(), c.starts);
    if (c.error) {
      ASSERT_EQ(messages.errors.size(), 1u);
      EXPECT_EQ(messages.errors[0], c.error);
    } else {
      EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
    }
  }
  EXPECT_EQ(messages.questions.back(), "There is no current mapping.  Invoke tool with no file?");
  EXPECT_EQ(started[0].program, tool);
  EXPECT_TRUE(started[0].args.empty());

  // A mandatory row unmapped: refused before any server work.
  viz.selectTool("Pointfield");
  form.select("price");
  ASSERT_TRUE(viz.mapSelected(1));
  messages.errors.clear();
  startRefused = false;
  viz.invoke(recordStart);
  ASSERT_EQ(messages.errors.size(), 1u);
  EXPECT_EQ(messages.errors[0],
            "Not all mandatory requirements have been specified (items that don't start with "
            "\"*\")");
  EXPECT_EQ(form.busyRuns, 0);
  ::setenv("PATH", kept.c_str(), 1);
}

// The suite's viewers lie beside veldrun, which a user's search path need not name.
TEST(Starter, AViewerBesideTheProgramStartsWithoutTheSearchPath) {
  testing_support::Scratch out;
  const std::string name = "stand-in-viewer-" + std::to_string(::getpid());
  const std::string beside = host::programDirectory() + "/" + name;
  {
    std::ofstream script(beside);
    script << "#!/bin/sh\necho \"$*\" > '" << out.file("started") << "'\n";
  }
  ASSERT_EQ(::chmod(beside.c_str(), 0755), 0);
  const char* oldPath = std::getenv("PATH");
  const std::string kept = oldPath ? oldPath : "";
  ::setenv("PATH", out.path().c_str(), 1);
  const bool ran = destinations::startInBackground(name, {"a file", "-quiet"});
  const bool missing = destinations::startInBackground("no-such-viewer-at-all", {});
  ::setenv("PATH", kept.c_str(), 1);
  auto written = [&] {
    std::error_code error;
    const auto size = std::filesystem::file_size(out.file("started"), error);
    return !error && size > 0;
  };
  for (int i = 0; i < 300 && !written(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::filesystem::remove(beside);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(missing);
  EXPECT_EQ(testing_support::slurp(out.file("started")), "a file -quiet\n");
}

}  // namespace
