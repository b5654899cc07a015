// veldrun's window with the scoring dialog installed as the program installs it: a classifier
// that an earlier run stored is applied through the form's button, edited through Edit
// Operation, and the saved session replayed by veldrun_batch with binary files gives the same
// rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SalesWindow.h"
#include "destinations/ScoringDialog.h"
#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "tabledialogs/Builders.h"
#include "widgets/OpenDialogs.h"

// After the window's headers, which settle Xlib's Status macro.
#include "jobs/Runs.h"

// clang-format off
#include <Xm/List.h>
#include <Xm/TextF.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

using testing_support::Scratch;

class ScoringWindow : public SalesWindow {
 protected:
  Scratch receipt;

  void SetUp() override {
    enterSalesWork(true);
    mainwin::FormParts parts;
    parts.operations = [](vd::FormHost& host) -> std::unique_ptr<tabledialogs::OperationDialogs> {
      auto dialogs = std::make_unique<tabledialogs::TableDialogs>(host);
      dialogs->setClassifierDialog(destinations::postScoringDialog);
      return dialogs;
    };
    parts.actions["edit_op_button"] = [](mainwin::TopLevelFormClass& f) {
      f.edit_prev_op_callback();
    };
    ASSERT_NO_FATAL_FAILURE(showWindow(std::move(parts)));
    ASSERT_EQ(form().connection().ConnectToServer("localhost", "", "unused"), 1);
    form().connection().setFileReceiptDirectory(receipt.path());
    openSales();
  }
  Widget find(const std::string& path) { return driver.find(path); }
  static std::vector<std::string> rowsOf(const std::string& dataFile) {
    std::vector<std::string> rows;
    std::ifstream in(dataFile);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
};

TEST_F(ScoringWindow, AStoredClassifierIsAppliedEditedAndReplayedInBatch) {
  // An earlier run stores sales-dt.class on the server.
  {
    tooloptions::ClassifyOptions record;
    record.Init();
    record.mode = 1;
    record.label = "returned";
    jobs::VdDataDest dest(jobs::dest_kind::TOOL_DEST, &record, std::nullopt);
    std::optional<std::string> status, output;
    ASSERT_EQ(jobs::run_history(form().history(), dest, form().connection(), status, output,
                                std::string("sales"), true, false, nullptr),
              1);
  }
  ASSERT_TRUE(XtIsSensitive(panel("run_classifier_button1")));

  const std::string list = "ScoringDialog*classifiers_scrolledList";
  driver.when([&] { return up(list) && qw::get<int>(find(list), XmNitemCount) == 1; },
              [&] {
                EXPECT_FALSE(XtIsSensitive(find("ScoringDialog*OK")));
                Position x = 0, y = 0;
                Dimension w = 0, h = 0;
                ASSERT_TRUE(XmListPosToBounds(find(list), 1, &x, &y, &w, &h));
                driver.clickAt(find(list), x + w / 2, y + h / 2);
              });
  driver.when([&] { return XtIsSensitive(find("ScoringDialog*OK")); },
              [&] {
                EXPECT_EQ(qw::getLabel(find("ScoringDialog*scoringLabel")),
                          "Selected table has correct columns for selected classifier.");
                shoot("ScoringDialog", "scoring-from-form.png");
                driver.click(find("ScoringDialog*OK"));
              });
  driver.click(panel("run_classifier_button1"));
  driver.finish();
  ASSERT_EQ(form().history().ops.size(), 1u);
  const history::ClassifierParams* p = form().history().ops[0].get<history::ClassifierParams>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->expression, "sales-dt.class");
  EXPECT_EQ(p->new_name, "returned_1");
  EXPECT_EQ(p->label_value, std::nullopt);
  EXPECT_EQ(form().current_table.columns.back().name, "returned_1");

  // Edited: the dialog opens on the operation's classifier, checked, with OK live. A name typed
  // keeps OK live, and choosing the classifier again keeps that name; OK takes it.
  const std::string name = "ScoringDialog*new_col_name_textfield2";
  const auto shownName = [&] {
    char* text = XmTextFieldGetString(find(name));
    std::string out = text ? text : "";
    XtFree(text);
    return out;
  };
  driver.when([&] { return up(list) && qw::get<int>(find(list), XmNselectedItemCount) == 1; },
              [&] {
                EXPECT_TRUE(XtIsSensitive(find("ScoringDialog*OK")));
                EXPECT_EQ(qw::getLabel(find("ScoringDialog*scoringLabel")),
                          "Selected table has correct columns for selected classifier.");
                EXPECT_GT(
                    qw::get<int>(find("ScoringDialog*classifier_needs_scrolledList"), XmNitemCount),
                    0);
                EXPECT_EQ(shownName(), "returned_1");
                driver.click(find(name));
                XmTextFieldSetString(find(name), const_cast<char*>(""));
                driver.type("scored");
                Position x = 0, y = 0;
                Dimension w = 0, h = 0;
                ASSERT_TRUE(XmListPosToBounds(find(list), 1, &x, &y, &w, &h));
                driver.clickAt(find(list), x + w / 2, y + h / 2);
              });
  driver.when([&] { return shownName() == "scored" && XtIsSensitive(find("ScoringDialog*OK")); },
              [&] {
                driver.settle();
                EXPECT_EQ(shownName(), "scored");
                driver.click(find("ScoringDialog*OK"));
              });
  driver.click(panel("edit_op_button"));
  driver.finish();
  ASSERT_EQ(form().history().ops.size(), 1u);
  EXPECT_EQ(form().history().ops[0].get<history::ClassifierParams>()->new_name, "scored");

  // Saved and replayed: the window has no destination deck here, so the test names the output.
  ASSERT_TRUE(form().writeSession(work.file("scored.veldrun")));
  std::string session = testing_support::slurp(work.file("scored.veldrun"));
  const std::string unnamed = "datafile client \"\"";
  const std::size_t at = session.rfind(unnamed);
  ASSERT_NE(at, std::string::npos) << session;
  session.replace(at, unnamed.size(), "datafile client \"batch\"");
  // The window's preference, binary files, stays in the session.
  ASSERT_TRUE(form().useBinaryFiles());
  ASSERT_NE(session.find("preferences { dont_include_nulls, use_binary_files}"), std::string::npos)
      << session;
  work.write("scored.veldrun", session);
  // The same history by the window's own road: a binary file, and a text one to read.
  for (const bool binary : {true, false}) {
    const std::string output = binary ? "window" : "window-text";
    EXPECT_EQ(jobs::get_data(false, form().history(), form().connection(), std::nullopt, output,
                             nullptr, binary, false),
              output);
  }
  form().set_conn(std::make_unique<client::VdConnection>());  // the server's lock goes
  testing_support::ProgramRun run = testing_support::runProgram(
      {testing_support::program("veldrun_batch"), work.file("scored.veldrun")});
  ASSERT_EQ(run.status, 0) << run.out << run.err << "\n" << session;
  const std::string replayed = testing_support::slurp(work.file("batch.data"));
  EXPECT_EQ(replayed.rfind("$Veldrun", 0), 0u);  // a binary data file
  EXPECT_EQ(replayed, testing_support::slurp(receipt.file("window.data")));
  const std::vector<std::string> rows = rowsOf(receipt.file("window-text.data"));
  EXPECT_EQ(rows.size(), 522u);
  // Each row ends in the predicted label.
  for (const std::string& row : rows) {
    const std::string last = row.substr(row.rfind('\t') + 1);
    EXPECT_TRUE(last == "no" || last == "yes") << row;
  }
}

}  // namespace
