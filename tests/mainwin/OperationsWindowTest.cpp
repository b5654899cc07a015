// veldrun's window with the real table-operation dialogs, driven as a user would: every kind
// of operation added through its dialog over the example sales, then the session saved and
// replayed by veldrun_batch; screenshots of every dialog.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "SalesWindow.h"
#include "destinations/TallyviewWin.h"
#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "tabledialogs/Builders.h"
#include "tabledialogs/Lists.h"
#include "widgets/OpenDialogs.h"

// After the window's headers, which settle Xlib's Status macro.
#include "jobs/JobText.h"

// clang-format off
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/TabStack.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

class OperationsWindow : public SalesWindow {
 protected:
  void SetUp() override {
    enterSalesWork(true);
    ASSERT_NO_FATAL_FAILURE(serveWithHeldRuns());
    ASSERT_NO_FATAL_FAILURE(showWindow(realOperations()));
    ASSERT_EQ(form().connection().ConnectToServer("localhost", "", "unused"), 1);
    openSales();
  }
  /// The build's server, started from a directory of the test's own, whose delvix is the
  /// build's until `hold` exists. From then on a run of delvix notes in `held` that it began and
  /// holds until the server's abort ends it, so a run can be cancelled while it is still going.
  void serveWithHeldRuns() {
    const fs::path built = fs::path(testing_support::program("ferrant")).parent_path();
    for (const auto& e : fs::directory_iterator(built))
      if (e.path().filename() != "ferrant" && e.path().filename() != "delvix")
        fs::create_symlink(e.path(), bin.file(e.path().filename()));
    // The server finds delvix beside its own file, which a symbolic link would not move.
    std::error_code linked;
    fs::create_hard_link(built / "ferrant", bin.file("ferrant"), linked);
    if (linked) fs::copy_file(built / "ferrant", bin.file("ferrant"));
    hold = bin.file("hold");
    held = bin.file("held");
    bin.write("delvix", "#!/bin/sh\nif [ -e '" + hold + "' ]; then : > '" + held +
                            "'; exec sleep 600; fi\nexec '" + (built / "delvix").string() +
                            "' \"$@\"\n");
    fs::permissions(bin.file("delvix"), fs::perms::owner_all);
    ::setenv("FERRANT_PATH", bin.path().c_str(), 1);
  }
  testing_support::Scratch bin;
  std::string hold, held;
  /// Queues: when `dialog` shows a message, note it and press its OK.
  void answer(QwDialogManager* dialog, std::string* text = nullptr) {
    driver.when([dialog] { return dialog->showing() > 0 && qw::isViewable(dialog->okButton()); },
                [this, dialog, text] {
                  if (text) {
                    *text = qw::getLabel(
                        XmMessageBoxGetChild(dialog->lastPosted(), XmDIALOG_MESSAGE_LABEL),
                        XmNlabelString);
                  }
                  driver.click(dialog->okButton());
                });
  }
  /// Queues: once `path` shows, click it and type `text` over what it holds. Typing serves
  /// events, so later steps wait for `typed()`.
  void typeInto(const std::string& path, const std::string& text) {
    driver.when([this, path] { return up(path); },
                [this, path, text] {
                  typing_.push_back({path, text});
                  Widget w = driver.find(path);
                  qw::set(w, {{XmNvalue, ""}});
                  EXPECT_TRUE(driver.focus(w)) << path;
                  driver.type(text);
                });
  }
  void clickWhen(const std::string& path) {
    driver.when([this, path] { return up(path) && typed(); },
                [this, path] { driver.click(driver.find(path)); });
  }
  /// Every text that a typeInto step began to type is in its field.
  bool typed() {
    while (!typing_.empty()) {
      Widget w = driver.find(typing_.front().first);
      if (!w) return false;
      char* now = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
      bool done = now && typing_.front().second == now;
      XtFree(now);
      if (!done) return false;
      typing_.pop_front();
    }
    return true;
  }
  std::deque<std::pair<std::string, std::string>> typing_;
  void selectRow(const std::string& list, int row) {
    driver.when([this, list] { return up(list); }, [this, list, row] { selectRows(list, {row}); });
  }
  /// Opens the automatic bins of Bin Columns on `rows` of its column list and presses Apply,
  /// once the dialog is up.
  void askForAutomaticBins(const std::vector<int>& rows) {
    driver.when([this] { return up(kBinColumnList); },
                [this, rows] {
                  selectRows(kBinColumnList, rows);
                  // The tab of the automatic bins, as a click on it chooses it.
                  XmTabStackSelectTab(driver.find("BinColumnDialog*automaticBin_form"), True);
                });
    clickWhen("BinColumnDialog*auto_bins_toggle");
    clickWhen("BinColumnDialog*apply");
  }
  static constexpr const char* kBinColumnList = "BinColumnDialog*columns_scrolledList3";
  /// Selects `rows` of the list at `path` as a user's extended selection does.
  void selectRows(const std::string& path, const std::vector<int>& rows) {
    Widget l = driver.find(path);
    tabledialogs::selectRows(l, rows);
    XmListCallbackStruct cb{};
    cb.reason = XmCR_EXTENDED_SELECT;
    XtCallCallbacks(l, XmNextendedSelectionCallback, &cb);
  }
  std::vector<std::string> rowsOf(const std::string& dataFile) {
    std::vector<std::string> rows;
    std::ifstream in(dataFile);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
};

TEST_F(OperationsWindow, EveryKindThroughItsDialogReplaysInBatch) {
  // Add a column.
  typeInto("AddColDialog*new_col_name_textfield", "revenue");
  typeInto("AddColDialog*expression_scrolledText", "`units` * `price`");
  driver.when([this] { return up("AddColDialog*button2"); },
              [this] {
                shoot("AddColDialog", "add-column.png");
                // Larger, the expression and the lists take the room; the buttons stay whole.
                Widget shell = qw::shellOf(driver.find("AddColDialog"));
                qw::set(shell, {{XmNwidth, static_cast<Dimension>(900)},
                                {XmNheight, static_cast<Dimension>(650)}});
              });
  driver.when(
      [this] {
        Widget text = driver.find("AddColDialog*expression_scrolledText");
        return qw::get<Dimension>(XtParent(text), XmNheight) > 400;
      },
      [this] { shoot("AddColDialog", "add-column-resized.png"); });
  clickWhen("AddColDialog*OK");
  driver.click(panel("add_column_button"));
  driver.finish();
  ASSERT_EQ(form().history().ops.size(), 1u);

  // Filter rows.
  typeInto("FilterDialog*expression_scrolledText", "units >= 2");
  driver.when([this] { return up("FilterDialog*button2"); },
              [this] { shoot("FilterDialog", "filter.png"); });
  clickWhen("FilterDialog*OK");
  driver.click(panel("filter_button"));
  driver.finish();
  ASSERT_EQ(form().history().ops.size(), 2u);

  // Bin units by thresholds of its own (units is row 0 of the binnable columns).
  selectRow("BinColumnDialog*columns_scrolledList3", 0);
  clickWhen("BinColumnDialog*user_specified_bin_toggle");
  typeInto("BinColumnDialog*user_specified_bins_textfield", "3, 6, 9");
  clickWhen("BinColumnDialog*apply");
  driver.when(
      [this] {
        return up("BinColumnDialog*Close") ||
               qw::getLabel(driver.find("BinColumnDialog*Cancel")) == "Close";
      },
      [this] {
        shoot("BinColumnDialog", "bin-columns.png");
        driver.click(driver.find("BinColumnDialog*Cancel"));
      });
  driver.click(panel("bin_column_button1"));
  driver.finish();
  ASSERT_EQ(form().history().ops.size(), 3u);

  // Rename price (the fifth column).
  selectRow("ChangeTypesDialog*columns_scrolledList1", 3);
  typeInto("ChangeTypesDialog*newNameText", "unit_price");
  clickWhen("ChangeTypesDialog*apply");
  driver.when(
      [this] {
        return up("ChangeTypesDialog") &&
               qw::getLabel(driver.find("ChangeTypesDialog*Cancel")) == "Close";
      },
      [this] {
        shoot("ChangeTypesDialog", "change-types.png");
        driver.click(driver.find("ChangeTypesDialog*Cancel"));
      });
  driver.click(panel("change_types_button1"));
  driver.finish();
  ASSERT_EQ(form().history().ops.size(), 4u);

  // Sample half the rows with a seed.
  driver.when([this] { return up("Sampling*percentText"); },
              [this] { EXPECT_FALSE(XtIsSensitive(driver.find("Sampling*OK"))); });
  typeInto("Sampling*percentText", "50");
  typeInto("Sampling*seedText", "7");
  driver.when([this] { return typed() && XtIsSensitive(driver.find("Sampling*OK")); },
              [this] {
                shoot("Sampling", "sample.png");
                driver.click(driver.find("Sampling*OK"));
              });
  driver.click(panel("sampleButton"));
  driver.finish();
  ASSERT_EQ(form().history().ops.size(), 5u);

  // Remove the customer column: select it in the column list.
  XmListDeselectAllItems(panel("currentColumns_scrolledList"));
  XmListSelectPos(panel("currentColumns_scrolledList"), 3, True);
  ASSERT_TRUE(XtIsSensitive(panel("remove_columns_button1")));
  driver.click(panel("remove_columns_button1"));
  driver.waitFor([this] { return form().history().ops.size() == 6u; });
  ASSERT_EQ(form().history().ops.size(), 6u);
  // Nothing is selected after the removal, and a second click removes nothing.
  EXPECT_TRUE(tabledialogs::selectedRows(panel("currentColumns_scrolledList")).empty());
  EXPECT_FALSE(XtIsSensitive(panel("remove_columns_button1")));
  driver.click(panel("remove_columns_button1"));
  driver.finish();
  EXPECT_EQ(form().history().ops.size(), 6u);

  // Aggregate: revenue summed by region and product (the rest removed).
  // Group-by rows now: region product units sold returned revenue units_bin.
  driver.when([this] { return up("AggregateDialog*columns_scrolledList"); },
              [this] {
                Widget g = driver.find("AggregateDialog*columns_scrolledList");
                XmListSelectPos(g, 6, True);
                driver.click(driver.find("AggregateDialog*move_center_to_left_arrow"));
              });
  driver.when(
      [this] {
        return qw::get<int>(driver.find("AggregateDialog*left_scrolledList"), XmNitemCount) == 1;
      },
      [this] {
        Widget g = driver.find("AggregateDialog*columns_scrolledList");
        tabledialogs::selectRows(g, {2, 3, 4, 5});
        driver.click(driver.find("AggregateDialog*move_center_to_right_arrow"));
      });
  driver.when(
      [this] {
        return qw::get<int>(driver.find("AggregateDialog*right_scrolledList"), XmNitemCount) == 4;
      },
      [this] {
        shoot("AggregateDialog", "aggregate.png");
        driver.click(driver.find("AggregateDialog*OK"));
      });
  driver.click(panel("aggregate_button1"));
  driver.finish();
  ASSERT_EQ(form().history().ops.size(), 7u);

  // Saved and replayed in batch: the rows of the same history written by hand. The window
  // has no destination deck here, so the test names the output file.
  ASSERT_TRUE(form().writeSession(work.file("all.veldrun")));
  std::string session = testing_support::slurp(work.file("all.veldrun"));
  auto named = [](std::string text, const std::string& name) {
    const std::string unnamed = "datafile client \"\"";
    std::size_t at = text.rfind(unnamed);
    if (at != std::string::npos)
      text.replace(at, unnamed.size(), "datafile client \"" + name + "\"");
    return text;
  };
  work.write("all.veldrun", named(session, "dialogs"));
  const std::string kByHand =
      "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
      "datafile { server { \"localhost\" \"\" } \"" +
      work.file("sales.schema") +
      "\" }\n"
      "transformations {\n"
      " add_col { double \"revenue\" = \"units * price\" { \"units\", \"price\" } };\n"
      " select { \"units >= 2\" { \"units\" } };\n"
      " bin_col { bin custom \"units\" \"units_bin\" delete_original \"3, 6, 9\", bin none,"
      " bin none, bin none };\n"
      " change_types { string, string, string, double, date_col, string, double, bin }\n"
      "  { \"region\", \"product\", \"customer\", \"price\", \"sold\", \"returned\", \"revenue\","
      " \"units_bin\" }\n"
      "  { \"region\", \"product\", \"customer\", \"unit_price\", \"sold\", \"returned\","
      " \"revenue\", \"units_bin\" };\n"
      " sample percentage 50.0 7;\n"
      " remove_col { \"customer\" };\n"
      " aggregate { \"region\" key { none } none none none, \"product\" key { none } none none"
      " none, \"unit_price\" remove { none } none none none, \"sold\" remove { none } none none"
      " none, \"returned\" remove { none } none none none, \"revenue\" break_into_cols { sum }"
      " none none none, \"units_bin\" remove { none } none none none };\n"
      "}\ndatafile client \"byhand\"\n";
  work.write("byhand.veldrun", kByHand);
  std::string prefs = "preferences { dont_include_nulls, dont_use_binary_files }";
  std::string ours = testing_support::slurp(work.file("all.veldrun"));
  std::size_t p0 = ours.find("preferences {");
  ours.replace(p0, ours.find('}', p0) + 1 - p0, prefs);
  work.write("all.veldrun", ours);
  form().set_conn(std::make_unique<client::VdConnection>());  // the server's lock goes
  for (const char* s : {"all.veldrun", "byhand.veldrun"}) {
    testing_support::ProgramRun run =
        testing_support::runProgram({testing_support::program("veldrun_batch"), work.file(s)});
    ASSERT_EQ(run.status, 0) << s << "\n"
                             << run.out << run.err << "\n"
                             << testing_support::slurp(work.file(s));
  }
  std::vector<std::string> rows = rowsOf(work.file("dialogs.data"));
  EXPECT_GT(rows.size(), 3u);
  EXPECT_EQ(rows, rowsOf(work.file("byhand.data")));
  EXPECT_EQ(
      testing_support::slurp(work.file("dialogs.schema")).find("revenue") != std::string::npos,
      true);
}

// In the middle of the history: No keeps everything and shows no dialog; OK erases the later
// operations before the dialog, and they stay erased after its Cancel.
TEST_F(OperationsWindow, AskingBeforeLaterOperationsAreErased) {
  XmListSelectPos(panel("currentColumns_scrolledList"), 3, True);
  driver.click(panel("remove_columns_button1"));
  ASSERT_TRUE(driver.waitFor([this] { return form().history().ops.size() == 1u; }));
  form().back_history_callback();  // the window here has no history arrows bound
  ASSERT_EQ(form().historyPosition(), 1);

  QwDialogManager* question = getTheQuestionDialog();
  std::string noLabel, text;
  driver.when(
      [question] { return question->showing() > 0 && qw::isViewable(question->cancelButton()); },
      [&, question] {
        noLabel = qw::getLabel(question->cancelButton());
        text = qw::getLabel(XmMessageBoxGetChild(question->lastPosted(), XmDIALOG_MESSAGE_LABEL),
                            XmNlabelString);
        shoot("questionDialog", "interrupt-history.png");
        driver.click(question->cancelButton());
      });
  driver.click(panel("filter_button"));
  driver.finish();
  driver.settle();
  EXPECT_FALSE(up("FilterDialog"));
  EXPECT_EQ(noLabel, "No");
  EXPECT_EQ(text,
            "You are in the middle of the table history. Any\nmodification will erase later "
            "operations.  Continue?");
  EXPECT_EQ(form().history().ops.size(), 1u);
  EXPECT_EQ(form().historyPosition(), 1);

  answer(question);
  driver.when([this] { return up("FilterDialog*Cancel"); },
              [this] { driver.click(driver.find("FilterDialog*Cancel")); });
  driver.click(panel("filter_button"));
  driver.finish();
  EXPECT_TRUE(form().history().ops.empty());
  EXPECT_EQ(form().historyPosition(), 1);
  EXPECT_EQ(qw::getLabel(question->cancelButton()), "Cancel");  // the shared labels come back
}

// Journey 1: a clashing name, then a text expression typed as double, then accepted; the job
// that the next run sends computes the column.
TEST_F(OperationsWindow, AddingAColumnExplainsEachRefusal) {
  std::string clash, typeWarning;
  typeInto("AddColDialog*new_col_name_textfield", "units");
  typeInto("AddColDialog*expression_scrolledText", "`region` + \"-\" + `product`");
  clickWhen("AddColDialog*OK");
  answer(getTheErrorDialog(), &clash);
  driver.when([] { return !getTheErrorDialog()->showing(); }, [] {});
  typeInto("AddColDialog*new_col_name_textfield", "label");
  clickWhen("AddColDialog*OK");
  answer(getTheWarningDialog(), &typeWarning);
  driver.when(
      [this] { return up("AddColDialog*OK") && typed() && !getTheWarningDialog()->showing(); },
      [this] {
        shoot("AddColDialog", "add-column-corrected.png");
        driver.click(driver.find("AddColDialog*OK"));
      });
  driver.click(panel("add_column_button"));
  driver.finish();
  EXPECT_EQ(clash, "Sorry, the new column name must not be the name of an existing column.");
  EXPECT_EQ(typeWarning,
            "String-valued expression is not compatible with new column numeric type.\nSetting "
            "new column type to string.");
  ASSERT_EQ(form().history().ops.size(), 1u);
  const history::AddColumnParams* p = form().history().ops[0].get<history::AddColumnParams>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->new_name, "label");
  EXPECT_EQ(p->new_type, client::ColumnType::dataString);
  jobs::OutputSpec spec;
  spec.name = "out";
  base::Result<std::string> job = jobs::writeJob(form().history(), spec);
  ASSERT_TRUE(job) << job.message();
  EXPECT_NE(job->find("label"), std::string::npos) << *job;
  EXPECT_NE(job->find("product"), std::string::npos) << *job;
}

// A filter longer than a session reads back is refused in the dialog, which keeps the text:
// accepted, it made a session (and the auto-saved one) that no later start could load.
TEST_F(OperationsWindow, AFilterASessionCannotReadBackIsRefusedInTheDialog) {
  std::string filter = "`units` == 1";
  while (filter.size() <= 40959) filter += " || `units` == 1";
  std::string refusal;
  driver.when([this] { return up("FilterDialog*expression_scrolledText"); },
              [&] {
                // As a paste puts it there.
                XmTextSetString(driver.find("FilterDialog*expression_scrolledText"), filter.data());
                driver.click(driver.find("FilterDialog*OK"));
              });
  answer(getTheErrorDialog(), &refusal);
  driver.when([this] { return up("FilterDialog*Cancel") && !getTheErrorDialog()->showing(); },
              [&] {
                char* kept = XmTextGetString(driver.find("FilterDialog*expression_scrolledText"));
                EXPECT_EQ(std::string(kept), filter);
                XtFree(kept);
                driver.click(driver.find("FilterDialog*Cancel"));
              });
  driver.click(panel("filter_button"));
  driver.finish();
  EXPECT_EQ(refusal, "The filter is " + std::to_string(filter.size()) +
                         " characters long.\nA session can read back at most 40959 characters "
                         "of it.");
  EXPECT_TRUE(form().history().ops.empty());
}

TEST_F(OperationsWindow, ANewNameWithAControlCharacterIsRefusedWithTheReason) {
  // A control character that reaches the name field (pasted, say: Ctrl+A moves the cursor)
  // is put in at the cursor, and the typing goes on after it.
  std::string refusal;
  selectRow("ChangeTypesDialog*columns_scrolledList1", 3);
  typeInto("ChangeTypesDialog*newNameText", "unit");
  driver.when([this] { return typed(); },
              [this] {
                Widget field = driver.find("ChangeTypesDialog*newNameText");
                XmTextFieldInsert(field, XmTextFieldGetLastPosition(field),
                                  const_cast<char*>("\001"));
                XmTextFieldSetInsertionPosition(field, XmTextFieldGetLastPosition(field));
                driver.type("x");
              });
  driver.when([this] { return up("ChangeTypesDialog*apply"); },
              [this] {
                char* name = XmTextFieldGetString(driver.find("ChangeTypesDialog*newNameText"));
                EXPECT_STREQ(name, "unit\001x");
                XtFree(name);
                driver.click(driver.find("ChangeTypesDialog*apply"));
              });
  answer(getTheErrorDialog(), &refusal);
  driver.when([this] { return up("ChangeTypesDialog*Cancel") && !getTheErrorDialog()->showing(); },
              [this] {
                // Refused: the list still shows the old name, and nothing is to be closed.
                EXPECT_EQ(qw::getLabel(driver.find("ChangeTypesDialog*Cancel")), "Cancel");
                driver.click(driver.find("ChangeTypesDialog*Cancel"));
              });
  driver.click(panel("change_types_button1"));
  driver.finish();
  EXPECT_EQ(refusal,
            "The column name \"unit\\001x\" holds a control character (\\001) at position "
            "5.\nA column name may hold only printable characters.");
  EXPECT_TRUE(form().history().ops.empty());
}

// Journey 2: two columns binned on the server, then a retry cancelled in the busy dialog.
// Over the few rows of the example the server finds no cut point for the price: the dialog
// says so and leaves the column unbinned, where it kept a step without thresholds on which
// every later run of the session failed.
TEST_F(OperationsWindow, AutomaticBinningWithoutACutPointLeavesTheColumnUnbinned) {
  const std::string list = kBinColumnList;
  std::string warning;
  askForAutomaticBins({1});  // price
  answer(getTheWarningDialog(), &warning);
  driver.when(
      [this] {
        return up("BinColumnDialog*Cancel") && !getTheWarningDialog()->showing() &&
               XtIsSensitive(driver.find("BinColumnDialog*apply"));
      },
      [this, list] {
        XmStringTable items = qw::get<XmStringTable>(driver.find(list), XmNitems);
        EXPECT_EQ(qw::plain(items[1]).find("- bin"), std::string::npos) << qw::plain(items[1]);
        shoot("BinColumnDialog", "bin-no-cut-point.png");
        driver.click(driver.find("BinColumnDialog*Cancel"));
      });
  driver.click(panel("bin_column_button1"));
  driver.finish();
  EXPECT_EQ(warning,
            "Warning: No cut point was found for the column \"price\", so it is left "
            "unbinned.");
  EXPECT_TRUE(form().history().ops.empty());
}

// A batch run beside the window stops its server, and a request of the window meets the loss:
// the next automatic binning and the statistics window start the server again, where they said
// that one must log in first.
TEST_F(OperationsWindow, AfterItsServerWasStoppedAutomaticBinsAndStatisticsStartItAgain) {
  auto stopTheServer = [this] {
    testing_support::Scratch beside;
    for (const char* f : {"sales.schema", "sales.data"})
      fs::copy_file(work.file(f), beside.file(f));
    beside.write("stop.veldrun",
                 "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
                 "datafile {\n server { \"localhost\" \"\" }\n \"sales.schema\"\n}\n"
                 "transformations {\n}\ndatafile client \"out\"\n");
    testing_support::ProgramRun batch =
        testing_support::runProgram({"/usr/bin/env", "-C", beside.path(),
                                     testing_support::program("veldrun_batch"), "stop.veldrun"},
                                    "");
    ASSERT_EQ(batch.status, 0) << batch.err;
    client::VdConnection& c = form().connection();
    const MessageHook said = c.errorHook;
    c.errorHook = [](std::string_view) {};
    (void)c.GetServerFileList();
    c.errorHook = said;
    ASSERT_EQ(qw::getLabel(driver.find("server_name_label")), "<not connected to server>");
  };
  // Notes the text of the first message shown, of `dialogs`, and presses its OK.
  auto noteMessage = [this](std::vector<QwDialogManager*> dialogs, std::string& text) {
    auto showing = [dialogs]() -> QwDialogManager* {
      for (QwDialogManager* d : dialogs)
        if (d->showing() > 0 && qw::isViewable(d->okButton())) return d;
      return nullptr;
    };
    driver.when([showing] { return showing() != nullptr; },
                [showing, &text, this] {
                  QwDialogManager* d = showing();
                  text = qw::getLabel(XmMessageBoxGetChild(d->lastPosted(), XmDIALOG_MESSAGE_LABEL),
                                      XmNlabelString);
                  driver.click(d->okButton());
                });
  };

  ASSERT_NO_FATAL_FAILURE(stopTheServer());
  const std::string list = kBinColumnList;
  std::string said;
  askForAutomaticBins({1});  // price
  noteMessage({getTheWarningDialog(), getTheErrorDialog()}, said);
  driver.when(
      [this] {
        return up("BinColumnDialog*Cancel") && !getTheWarningDialog()->showing() &&
               !getTheErrorDialog()->showing() &&
               XtIsSensitive(driver.find("BinColumnDialog*apply"));
      },
      [this] { driver.click(driver.find("BinColumnDialog*Cancel")); });
  driver.click(panel("bin_column_button1"));
  driver.finish();
  EXPECT_EQ(said,
            "Warning: No cut point was found for the column \"price\", so it is left "
            "unbinned.");
  EXPECT_EQ(qw::getLabel(driver.find("server_name_label")), "localhost");

  ASSERT_NO_FATAL_FAILURE(stopTheServer());
  said.clear();
  bool opened = false;
  driver.when(
      [&] { return !TallyviewWin::openWindows().empty() || getTheErrorDialog()->showing() > 0; },
      [&] {
        opened = !TallyviewWin::openWindows().empty();
        if (!opened)
          said = qw::getLabel(
              XmMessageBoxGetChild(getTheErrorDialog()->lastPosted(), XmDIALOG_MESSAGE_LABEL),
              XmNlabelString);
        if (!opened) driver.click(getTheErrorDialog()->okButton());
      });
  ASSERT_TRUE(driver.pressAndReleaseOn(window->menu("filePane3")->cascade(),
                                       [this] { return driver.find("exitButton19"); }));
  driver.finish();
  EXPECT_TRUE(opened) << said;
  EXPECT_EQ(qw::getLabel(driver.find("server_name_label")), "localhost");
  for (TallyviewWin* w : TallyviewWin::openWindows()) w->close();
}

TEST_F(OperationsWindow, AutomaticBinningShowsThresholdsAndACancelUnbins) {
  // Enough rows that the utility finds cut points in both columns.
  {
    std::string rows = testing_support::slurp(work.file("sales.data"));
    std::ofstream big(work.file("sales.data"), std::ios::app);
    for (int i = 0; i < 20; ++i) big << rows;
  }
  const std::string list = kBinColumnList;
  std::string shown;
  askForAutomaticBins({0, 1});
  driver.when(
      [this] {
        return up("BinColumnDialog") &&
               qw::getLabel(driver.find("BinColumnDialog*Cancel")) == "Close";
      },
      [this, list, &shown] {
        // One column selected shows its thresholds.
        selectRows(list, {1});
        char* text = XmTextFieldGetString(driver.find("BinColumnDialog*suggested_bins_textfield"));
        shown = text;
        XtFree(text);
        // The utility's output of the run stays readable.
        char* progress = XmTextGetString(driver.find("BinColumnDialog*binningScrolledText"));
        EXPECT_STRNE(progress, "");
        XtFree(progress);
        shoot("BinColumnDialog", "bin-automatic.png");
        selectRows(list, {0, 1});
        // The second run holds until it is cancelled.
        bin.write("hold", "");
      });
  // The reselection counts as a change; the busy dialog of the first run is gone.
  driver.when(
      [this] {
        return up("BinColumnDialog*apply") && getTheBusyDialogWithCancel()->showing() == 0 &&
               !up("BusyDialogWithCancel");
      },
      [this] {
        driver.settle();
        driver.click(driver.find("BinColumnDialog*apply"));
      });
  driver.when([this] { return getTheBusyDialogWithCancel()->showing() > 0 && fs::exists(held); },
              [this] {
                // The settings are off during the run, its progress stays readable.
                EXPECT_FALSE(XtIsSensitive(driver.find("BinColumnDialog*automaticColumn")));
                EXPECT_TRUE(XtIsSensitive(driver.find("BinColumnDialog*binningScrolledText")));
                shoot("BusyDialogWithCancel", "bin-busy.png");
                driver.click(getTheBusyDialogWithCancel()->cancelButton());
              });
  std::vector<std::string> disc;
  driver.when(
      [this] {
        return getTheBusyDialogWithCancel()->showing() == 0 &&
               XtIsSensitive(driver.find("BinColumnDialog*apply"));
      },
      [this, list] {
        shoot("BinColumnDialog", "bin-cancelled.png");
        // Both columns unbinned, every control live again.
        Widget l = driver.find(list);
        XmStringTable items = qw::get<XmStringTable>(l, XmNitems);
        for (int i = 0; i < 2; ++i)
          EXPECT_EQ(qw::plain(items[i]).find("- bin"), std::string::npos) << qw::plain(items[i]);
        for (const char* w : {"apply", "Cancel", "Help", "columns_scrolledList3",
                              "automaticBin_form", "automaticColumn", "userSpecifiedBin_form",
                              "auto_bins_toggle", "delete_original_toggle"})
          EXPECT_TRUE(XtIsSensitive(driver.find(std::string("BinColumnDialog*") + w))) << w;
        driver.click(driver.find("BinColumnDialog*Cancel"));
      });
  driver.click(panel("bin_column_button1"));
  driver.finish();
  EXPECT_FALSE(shown.empty());
  for (const auto& e : fs::directory_iterator(work.path()))
    EXPECT_NE(e.path().extension(), ".disc") << e.path();
  EXPECT_TRUE(form().history().ops.empty());  // nothing is left binned
  EXPECT_EQ(form().busyCount(), 0);
}
}  // namespace
