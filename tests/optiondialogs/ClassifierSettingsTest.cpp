// The classifier settings dialog and the loss-matrix editor under Xvfb, opened from the
// classifier panel over our own server with the sales example: options of every kind set by
// clicking and typing reach the record, the option file that the utility reads, and the same
// file when veldrun_batch replays the saved session; Reset and Cancel; a loss matrix edited in
// its grid reaches the loss-matrix file. The utility is wrapped so that each run keeps a copy of
// its option and loss-matrix files; the viewers are stand-ins that note their starts.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/Xm.h>  // before base/Result.h, which then tames X's Status macro
// clang-format on

#include <Xbae/Matrix.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "destinations/DestinationRecord.h"
#include "destinations/FakeForm.h"
#include "destinations/MiningFrame.h"
#include "jobs/DistinctValues.h"
#include "optiondialogs/ClassifierForm.h"
#include "optiondialogs/LossMatrixForm.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "session/SessionWriter.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwCascadeMenu.h"
#include "widgets/VdwXbaeMatrix.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Scratch;
using testing_support::slurp;

// Sets up the whole chain for each test: a server with a wrapped utility, a connection with the
// sales example open, and a window whose classifier panel posts the real settings dialog. Tests
// act through the driver and then look at `form.classify`, at `messages` and at the files in
// `kept`.
class Settings : public ::testing::Test {
 protected:
  // Each directory has one use, so that files cannot be confused: `kept` holds the copies made by
  // the wrapper, `bin` the viewer scripts and their log, `server` the copied server and wrapper,
  // and `batchHome` keeps the replay apart from the `home` used here.
  Scratch home, batchHome, receipt, local, temp, bin, server, kept;
  destinations_test::Answers messages;
  destinations_test::FakeForm form;
  testing_support::GuiDriver driver;
  std::unique_ptr<QwSimpleWindow> window;
  std::unique_ptr<destinations::MiningFrame> frame;
  std::string oldPath;

  // The environment and the scripts come before ConnectToServer, so that whatever is started from
  // then on sees them. The window comes last, since its frame reads from the form that was opened.
  void SetUp() override {
    testing_support::guiApp();
    // The server finds the utility beside itself: a copy of the server beside a wrapper that
    // keeps the files of each run (numbered) before it runs the utility.
    const std::string ferrant = testing_support::program("ferrant");
    fs::copy_file(ferrant, server.file("ferrant"));
    ::chmod(server.file("ferrant").c_str(), 0755);
    // The number n is taken before the copy, so the first run is 0, and the loss matrix gets the
    // same number as its options. The -f test covers a run without such a file, where the pattern
    // stays unexpanded. The exec hands the utility's exit status on to the caller.
    const std::string wrapper = server.write(
        "delvix", "#!/bin/sh\nn=$(ls '" + kept.path() + "' | grep -c options)\ncp \"$1\" '" +
                      kept.path() +
                      "'/options.$n\nfor f in *loss-matrix.out; do [ -f \"$f\" ] && cp \"$f\" '" +
                      kept.path() + "'/loss.$n; done\nexec '" + testing_support::program("delvix") +
                      "' \"$@\"\n");
    ASSERT_EQ(::chmod(wrapper.c_str(), 0755), 0);
    ::setenv("FERRANT_PATH", server.path().c_str(), 1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    for (const char* viewer : {"arborlook", "oddsboard", "pointfield"}) {
      // Each start appends one line with the viewer's name and arguments to "started", and
      // starts() counts those lines. Putting `bin` first in PATH makes these scripts win over
      // installed programs.
      const std::string script = bin.write(
          viewer, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + bin.file("started") + "'\n");
      ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }
    // A null from getenv must not reach std::string, hence the test before the value is used.
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
    form.conn.errorHook = reportError;
    form.conn.warningHook = reportWarning;
    form.conn.setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(form.conn.ConnectToServer("localhost", "", ""), 1) << messages.allErrors();
    ASSERT_TRUE(destinations_test::openSalesExample(form, local)) << messages.allErrors();
    // The context is built anew on each call, so it follows the current table and the present
    // number of operations. The lambda holds this and the summary object outlives the fixture, so
    // TearDown has to clear it.
    jobs::SummaryInfo::instance().setContext([this]() -> std::optional<jobs::SummaryContext> {
      return jobs::SummaryContext{
          &form.h, form.h.ops.size() + 1, &form.h.current_table, &form.conn, {}};
    });

    window = std::make_unique<QwSimpleWindow>("settingsWindow");
    frame = std::make_unique<destinations::MiningFrame>(window->workArea(), "mining_frame");
    frame->setParent(&form, &form);
    // The destination is read from the frame whenever it is asked for, so it reflects the panel's
    // present choices. The tab is set by hand because the frame stands alone here.
    form.destination = [this] {
      destinations::DeckReading reading;
      reading.tab = destinations::DeckTab::mining;
      frame->read(reading);
      return destinations::destinationOf(reading, form);
    };
    // Connects the panel's options button to the real dialog, with the label's distinct values
    // fetched from the server.
    frame->deck().classifierPanel().setSettings([](tooloptions::ClassifyOptions& r,
                                                   const std::vector<std::string>& weights,
                                                   std::size_t index, bool fromRun) {
      return optiondialogs::postClassifierSettings(r, jobs::Server_I_O_get_disc_vals, weights,
                                                   index, fromRun);
    });
    frame->update_parent_table();
    qw::set(window->shell(), {{XmNwidth, Dimension{620}}, {XmNheight, Dimension{300}}});
    window->addView(frame->baseWidget());
    window->show();
    // Clicks are aimed at places on the screen, so nothing may be pressed before the frame can be
    // seen.
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(frame->baseWidget()); }));
    frame->deck().selectTab(1, true);
  }
  // The order matters: pending driver steps end first, then the dialogs go down, then the context
  // that points into the form is cleared. The frame goes before the window because its widgets
  // live in the window's work area.
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
    jobs::SummaryInfo::instance().setContext({});
    frame.reset();
    window.reset();
    ::setenv("PATH", oldPath.c_str(), 1);
    // The environment belongs to the process, so values left here would point later tests at
    // deleted directories.
    for (const char* v : {"FERRANT_PATH", "FERRANT_HOME", "TMPDIR"}) ::unsetenv(v);
  }
  destinations::ClassifierDestPanel& panel() { return frame->deck().classifierPanel(); }
  optiondialogs::ClassifyMiningForm& settings() { return optiondialogs::classifyMiningForm(); }
  // The "*" matches at any depth, so a test names a field without knowing the frames and forms
  // around it.
  Widget dialogWidget(const std::string& name) {
    return driver.find("ClassifyMiningDialog*" + name);
  }
  // Reaches the standard buttons that the message box itself makes. Reset is a separate child, so
  // the tests look it up by the name "apply" instead.
  Widget dialogButton(const char* dialog, unsigned char which) {
    return XmMessageBoxGetChild(driver.find(std::string(dialog)), which);
  }
  /// Empties a field and types `text` into it, as a person would.
  void typeInto(Widget field, const std::string& text) {
    // Typed keys go to the widget with the focus, so the helper waits until the click has moved it
    // here. The focus leaving the previous field also runs that field's own check.
    driver.click(field);
    ASSERT_TRUE(driver.waitFor([&] { return XmGetFocusWidget(field) == field; }));
    XmTextFieldSetString(field, const_cast<char*>(""));
    driver.type(text);
    driver.settle();
  }
  /// Clicks and lets the click take effect.
  void press(Widget w) {
    driver.click(w);
    driver.settle();
  }
  void choose(VdwCascadeMenu& menu, const std::string& item) {
    const auto& items = menu.items();
    const auto at = std::find(items.begin(), items.end(), item);
    // Stops before an end iterator could be turned into an index. The position in items() serves
    // as the position in the popup as well.
    ASSERT_NE(at, items.end()) << item;
    // Calls the item's activate callback directly, so the menu is never posted and no pointer grab
    // can disturb the driver. chooseMenuItem does the same for option menus.
    XtCallCallbacks(menu.popup().item(static_cast<int>(at - items.begin()))->baseWidget(),
                    XmNactivateCallback, nullptr);
  }
  void chooseMenuItem(QwOptionMenu& menu, int index) {
    XtCallCallbacks(menu.item(index)->baseWidget(), XmNactivateCallback, nullptr);
  }
  void shoot(Widget w, const std::string& name) {
    // Settling first lets pending layout and redrawing finish, so the picture shows the final
    // state.
    driver.settle();
    fs::create_directories(testing_support::helper("screenshots"));
    ASSERT_TRUE(driver.screenshot(w, testing_support::helper("screenshots/" + name)));
  }
  /// The option file of run `n` as the utility read it.
  std::string keptFile(const char* kind, int n) {
    // The utility runs in another process, so its copied file can appear some time after the click
    // that started it.
    driver.waitFor(
        [&] { return fs::exists(kept.file(kind + std::string(".") + std::to_string(n))); });
    return slurp(kept.file(kind + std::string(".") + std::to_string(n)));
  }
  std::size_t starts() {
    // The log does not exist until a first viewer has started, which counts as none.
    if (!fs::exists(bin.file("started"))) return 0;
    const std::string text = slurp(bin.file("started"));
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  /// Saves the session and replays it with veldrun_batch; its files go to a directory of its own.
  void replay() {
    // The session is written from the form's present state and its text goes into the failure
    // message below, so a replay that fails shows what it was given.
    jobs::VdDataDest dest = form.getDestInfo();
    std::string text = "Veldrun 2.0\n";
    ASSERT_TRUE(session::write_session_to_file(text, form.nulls, form.binary, &form.h, &form.conn,
                                               &dest, true));
    const std::string dir = local.file("batch");
    fs::create_directories(dir);
    std::ofstream(dir + "/settings.veldrun") << text;
    // env -C moves into the batch directory first, so the session file is named without a path and
    // output lands there rather than beside the test. The run still goes through the wrapper,
    // which gives it the next number.
    testing_support::ProgramRun run = testing_support::runProgram(
        {"/usr/bin/env", "-C", dir, testing_support::program("veldrun_batch"), "-s", "",
         "settings.veldrun"},
        {}, {"FERRANT_HOME=" + batchHome.path()});
    EXPECT_EQ(run.status, 0) << run.err << run.out << "\n" << text;
  }
};

/// The lines of an option file that carry `keys`, in the file's order.
std::vector<std::string> linesOf(const std::string& file, const std::vector<std::string>& keys) {
  // The "=" is part of the match, so WEIGHT does not also pick up the line WEIGHT_IS_ATTRIBUTE=No.
  // rfind from position 0 tests only the start of the line.
  std::vector<std::string> out;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);)
    for (const std::string& k : keys)
      if (line.rfind(k + "=", 0) == 0) out.push_back(line);
  return out;
}

// Follows one set of options through four places: the dialog's fields, the record after OK, the
// option file of a run, and the option file of the same session replayed.
TEST_F(Settings, EveryKindOfOptionReachesTheRecordTheRunAndTheReplay) {
  chooseMenuItem(panel().modeMenu(), 0);     // classifier and error: the holdout frame
  chooseMenuItem(panel().inducerMenu(), 1);  // option tree
  ASSERT_TRUE(XtIsSensitive(panel().form()["classifier_options_button"]));
  // The steps are handed over before the click that posts the dialog, so that they are waiting
  // when the field appears; finish() then sees them through. The other tests use the same pattern.
  driver.when(
      [&] { return driver.shown("ClassifyMiningDialog*opt_tree_pruning_textfield"); },
      [&] {
        Widget box = driver.find("ClassifyMiningDialog");
        shoot(box, "classifier-settings.png");
        // Integer and real fields through their key filters: a refused paste, a letter dropped.
        Widget levels = dialogWidget("opt_tree_num_levels_textfield");
        press(dialogWidget("opt_tree_limitTreeLevelsToggle"));
        EXPECT_TRUE(XtIsSensitive(levels));
        XmTextFieldSetString(levels, const_cast<char*>(""));
        // The two pastes end differently: "25x" is refused whole and leaves the field empty, while
        // "x5" loses its letter and leaves 5.
        XmTextFieldInsert(levels, 0, const_cast<char*>("25x"));
        EXPECT_EQ(settings().fields().text("opt_tree_num_levels_textfield"), "");
        XmTextFieldInsert(levels, 0, const_cast<char*>("x5"));
        EXPECT_EQ(settings().fields().text("opt_tree_num_levels_textfield"), "5");
        typeInto(dialogWidget("opt_tree_split_low_bound_textfield"), "4");
        typeInto(dialogWidget("opt_tree_pruning_textfield"), "0.3a5");  // the letter is refused
        // The maximum lowered to 3 in its field: a decrease of 3 is corrected on leaving.
        typeInto(dialogWidget("odt_multi_split_max_size_text_field"), "3");
        typeInto(dialogWidget("odt_multi_split_width_change_text_field"), "3");
        // Clicking the seed field takes the focus from the decrease, and that runs the decrease's
        // check: 3 is not below the maximum of 3, so it becomes 2 with a warning.
        typeInto(dialogWidget("to_holdout_seed_textfield"), "4242");
        EXPECT_EQ(settings().fields().text("odt_multi_split_width_change_text_field"), "2");
        EXPECT_EQ(settings().fields().text("odt_multi_split_max_size_text_field"), "3");
        chooseMenuItem(*settings().menu("opt_tree_decision_splitting_optionMenu"),
                       2);  // gain ratio
        // Toggles and the two item menus.
        press(dialogWidget("useWeightToggle_cmd"));
        choose(settings().weightMenu(), "price");
        press(dialogWidget("dupWeightToggle_cmd"));
        press(dialogWidget("displayConfusionMatrix"));
        press(dialogWidget("displayLiftCurve"));  // fetches the label's values
        // The menu is filled only once the values are there; choosing earlier would find no "yes"
        // in it.
        driver.waitFor([&] { return !settings().liftCurveMenu().items().empty(); });
        EXPECT_EQ(settings().liftCurveMenu().items(), (std::vector<std::string>{"no", "yes"}));
        choose(settings().liftCurveMenu(), "yes");
        // The size is set on the box's parent, the dialog's shell, so the form inside is laid out
        // again as when a user drags the border.
        qw::set(XtParent(box), {{XmNwidth, Dimension{760}}, {XmNheight, Dimension{720}}});
        shoot(box, "classifier-settings-resized.png");
        driver.click(dialogButton("ClassifyMiningDialog", XmDIALOG_OK_BUTTON));
      });
  driver.click(panel().form()["classifier_options_button"]);
  driver.finish();
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
  // Exactly one, so the refused paste and the dropped letters gave no message.
  ASSERT_EQ(messages.warnings.size(), 1u) << messages.allErrors();  // the decrease
  const tooloptions::ClassifyOptions& r = form.classify;
  EXPECT_EQ(r.odt_max_num_levels, 5);
  EXPECT_EQ(r.odt_split_lower_bound, 4);
  EXPECT_EQ(r.odt_pruning_factor, 0.35);
  EXPECT_EQ(r.odt_multi_split_max_size, 3);
  EXPECT_EQ(r.odt_multi_split_width_change, 2);
  EXPECT_EQ(r.odt_split_by, 2);
  EXPECT_EQ(r.random_seed, 4242);
  EXPECT_EQ(r.use_weight, 1);
  EXPECT_EQ(r.weight, "price");
  // The press on dupWeightToggle_cmd leaves 0 here, which the option file below writes as No.
  EXPECT_EQ(r.weight_is_attribute, 0);
  EXPECT_EQ(r.disp_confusion_mat, 1);
  EXPECT_EQ(r.disp_lift_curve, 1);
  EXPECT_EQ(r.lift_curve_label_value, "yes");
  EXPECT_EQ(r.holdout_percent, 0.6666667);  // untouched, so not rounded to what it showed
  EXPECT_GT(form.sessionChanges, 0);

  // The run's option file, as the utility read it.
  driver.click(panel().form()["create_classifier_button1"]);
  // This run starts several viewers. By the third start the utility has long read its options, so
  // the kept copy is there to compare.
  driver.waitFor([&] { return starts() >= 3; });
  // LIFT_CURVE_LABEL_VALUE is collected but not among the expected lines, so it is compared only
  // between the run and its replay.
  const std::vector<std::string> keys = {"WEIGHT",
                                         "WEIGHT_IS_ATTRIBUTE",
                                         "ALGORITHM",
                                         "ODT_SPLIT_BY",
                                         "ODT_LBOUND_MIN_SPLIT",
                                         "ODT_PRUNING_FACTOR",
                                         "ODT_MAX_LEVEL",
                                         "ODT_MULTI_SPLIT_MAX_SIZE",
                                         "ODT_MULTI_SPLIT_WIDTH_CHANGE",
                                         "RANDOM_SEED",
                                         "DISP_CONFUSION_MAT",
                                         "DISP_LIFT_CURVE",
                                         "LIFT_CURVE_LABEL_VALUE"};
  // The file uses words where the record has numbers: split 2 is gain-ratio and algorithm 1 is
  // option-tree. The decrease is held as 2 in the record and written as -2.
  const std::vector<std::string> expected = {"WEIGHT=price",
                                             "WEIGHT_IS_ATTRIBUTE=No",
                                             "ALGORITHM=option-tree",
                                             "ODT_SPLIT_BY=gain-ratio",
                                             "ODT_LBOUND_MIN_SPLIT=4",
                                             "ODT_PRUNING_FACTOR=0.35",
                                             "ODT_MAX_LEVEL=5",
                                             "ODT_MULTI_SPLIT_MAX_SIZE=3",
                                             "ODT_MULTI_SPLIT_WIDTH_CHANGE=-2",
                                             "RANDOM_SEED=4242",
                                             "DISP_CONFUSION_MAT=Yes",
                                             "DISP_LIFT_CURVE=Yes"};
  const std::vector<std::string> run = linesOf(keptFile("options", 0), keys);
  // Each expected line is looked for on its own, so the order of the file does not matter here.
  for (const std::string& line : expected)
    EXPECT_NE(std::find(run.begin(), run.end(), line), run.end()) << line << "\n"
                                                                  << keptFile("options", 0);
  // The saved session replayed by the batch program runs with the same options.
  replay();
  // The replay is the second run through the wrapper, hence number 1. Here the lines must agree in
  // number, order and value.
  EXPECT_EQ(linesOf(keptFile("options", 1), keys), run);
}

TEST_F(Settings, ResetStaysAfterCancelAndCancelAloneChangesNothing) {
  chooseMenuItem(panel().modeMenu(), 2);     // cross validation
  chooseMenuItem(panel().inducerMenu(), 0);  // decision tree
  // These values differ from the defaults, 0.7 for pruning and 10 folds, so that a kept value and
  // a reset one can be told apart.
  form.classify.dt_pruning_factor = 0.25;
  form.classify.cv_folds = 4;
  form.classify.use_weight = 1;
  form.classify.weight = "units";
  // Cancel after typing: nothing taken.
  driver.when([&] { return driver.shown("ClassifyMiningDialog*to_cv_folds_textfield"); },
              [&] {
                EXPECT_EQ(settings().fields().text("to_pruning_textfield"), "0.25");
                shoot(driver.find("ClassifyMiningDialog"),
                      "classifier-settings-cross-validation.png");
                typeInto(dialogWidget("to_cv_folds_textfield"), "7");
                typeInto(dialogWidget("to_pruning_textfield"), "0.5");
                // A paste over the whole text: its point replaces the one selected.
                Widget pruning = dialogWidget("to_pruning_textfield");
                XmTextFieldReplace(pruning, 0, 3, const_cast<char*>("0.45"));
                EXPECT_EQ(settings().fields().text("to_pruning_textfield"), "0.45");
                // Replacing the "0" of "0.45" by "1." would give "1..45", so the change is refused
                // and the text stays as it was.
                XmTextFieldReplace(pruning, 0, 1, const_cast<char*>("1."));  // a second point
                EXPECT_EQ(settings().fields().text("to_pruning_textfield"), "0.45");
                driver.click(dialogButton("ClassifyMiningDialog", XmDIALOG_CANCEL_BUTTON));
              });
  driver.click(panel().form()["classifier_options_button"]);
  driver.finish();
  // Both fields had been typed over, so the old values show that typing reaches the record only
  // through OK.
  EXPECT_EQ(form.classify.cv_folds, 4);
  EXPECT_EQ(form.classify.dt_pruning_factor, 0.25);
  // Reset, then Cancel: the defaults stay, the run's choices too.
  driver.when(
      [&] { return driver.shown("ClassifyMiningDialog*to_cv_folds_textfield"); },
      [&] {
        EXPECT_EQ(settings().fields().text("to_cv_folds_textfield"), "4");  // filled anew
        press(XtNameToWidget(driver.find("ClassifyMiningDialog"), "apply"));
        EXPECT_EQ(settings().fields().text("to_cv_folds_textfield"), "10");
        EXPECT_FALSE(settings().fields().state("useWeightToggle_cmd"));
        EXPECT_TRUE(driver.shown("ClassifyMiningDialog*to_cv_folds_textfield"));  // still up
        driver.click(dialogButton("ClassifyMiningDialog", XmDIALOG_CANCEL_BUTTON));
      });
  driver.click(panel().form()["classifier_options_button"]);
  driver.finish();
  // Reset wrote the defaults into the record at once, so the Cancel after it had only the fields
  // to drop.
  EXPECT_EQ(form.classify.cv_folds, 10);
  EXPECT_EQ(form.classify.dt_pruning_factor, 0.7);
  EXPECT_EQ(form.classify.use_weight, 0);
  EXPECT_EQ(form.classify.mode, 2);
  // The name of the weight column survives the reset although its use was switched off: only the
  // parameters go back.
  EXPECT_EQ(form.classify.weight, "units");
  // Asked from a run's warning, the dialog offers no Cancel. Evidence with a learning curve here.
  form.classify.algorithm = 2;
  form.classify.mode = 3;
  driver.when(
      [&] { return driver.shown("ClassifyMiningDialog*lc_num_points_textfield"); },
      [&] {
        shoot(driver.find("ClassifyMiningDialog"), "classifier-settings-evidence.png");
        EXPECT_EQ(settings().fields().text("to_mode_label"), "Learning Curve");
        // The same dialog is used again, and the cross-validation frame of the earlier postings
        // must have given way to the learning curve.
        EXPECT_FALSE(driver.shown("ClassifyMiningDialog*to_cv_folds_textfield"));
        EXPECT_FALSE(XtIsManaged(dialogButton("ClassifyMiningDialog", XmDIALOG_CANCEL_BUTTON)));
        driver.click(dialogButton("ClassifyMiningDialog", XmDIALOG_OK_BUTTON));
      });
  // Called without the panel, with the last argument true for a request from a run. The result is
  // true because the steps above press OK.
  EXPECT_TRUE(optiondialogs::postClassifierSettings(form.classify, jobs::Server_I_O_get_disc_vals,
                                                    {"units"}, 0, true));
  driver.finish();
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
}

TEST_F(Settings, ALossMatrixSetInItsGridReachesTheRun) {
  chooseMenuItem(panel().modeMenu(), 1);  // classifier only
  chooseMenuItem(panel().inducerMenu(), 0);
  driver.when(
      [&] { return driver.shown("ClassifyMiningDialog*useLossMatrix_cmd"); },
      [&] {
        // Nothing can be edited before a matrix is loaded, so the button waits for the toggle.
        EXPECT_FALSE(XtIsSensitive(dialogWidget("editMatrix_cmd")));
        // Under a limit of one label value the label's two are refused, and the toggle goes off.
        Scratch user;
        // The limit is read from the home directory when the toggle is pressed, so HOME is changed
        // only around that press. It is put back before the first ASSERT, which could leave the
        // lambda early.
        const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        (void)user.write(".veldrun-classopt", "MAX_LABEL_VALS=1\n");
        ::setenv("HOME", user.path().c_str(), 1);
        press(dialogWidget("useLossMatrix_cmd"));
        ::setenv("HOME", oldHome.c_str(), 1);
        ASSERT_EQ(messages.errors.size(), 1u);
        EXPECT_NE(messages.errors[0].find("current limit of 1"), std::string::npos);
        // Cleared because this error was expected; the check at the end of the test wants none at
        // all.
        messages.errors.clear();
        EXPECT_FALSE(settings().fields().state("useLossMatrix_cmd"));
        EXPECT_EQ(form.classify.use_loss_matrix, 0);
        // A refused load leaves the record without a matrix, not with a partial one.
        EXPECT_TRUE(form.classify.loss_rows.empty());
        press(dialogWidget("useLossMatrix_cmd"));  // loads the default matrix at once
        EXPECT_EQ(form.classify.use_loss_matrix, 1);
        EXPECT_EQ(form.classify.loss_labels, (std::vector<std::string>{"no", "yes"}));
        EXPECT_TRUE(XtIsSensitive(dialogWidget("editMatrix_cmd")));
        // These steps are nested because the editor opens over the settings dialog, and they must
        // be waiting before Edit Matrix is clicked below.
        driver.when(
            [&] { return driver.shown("LossMatrixDialog*xBaeLossMatrix"); },
            [&] {
              Widget box = driver.find("LossMatrixDialog");
              Widget m = optiondialogs::lossMatrixForm().matrix().baseWidget();
              shoot(box, "loss-matrix.png");
              // Row "no", column "yes": the loss of predicting yes when it is no.
              int x = 0, y = 0;
              // The grid has a fixed row of labels and a column of labels, so its cell (1, 3) is
              // `loss_rows[0][2]`: after the label come the leading cell, "no" and "yes".
              ASSERT_TRUE(XbaeMatrixRowColToXY(m, 1, 3, &x, &y));
              // The data cells lie in the matrix's clip window, below the fixed row.
              driver.clickAt(XtNameToWidget(m, "clip"), x + 6, y + 4);
              driver.settle();
              // Removes the default "1" first, so that the typed text stands alone in the cell.
              driver.key("End");
              driver.key("BackSpace");
              driver.type("2.5x-");  // the letter and the late sign are refused
              driver.settle();
              // Text being edited sits in the matrix's text field until it is committed; before
              // that, XbaeMatrixGetCell would still return the old cell.
              XbaeMatrixCommitEdit(m, False);
              EXPECT_EQ(std::string(XbaeMatrixGetCell(m, 1, 3)), "2.5");
              qw::set(XtParent(box), {{XmNwidth, Dimension{640}}, {XmNheight, Dimension{420}}});
              shoot(box, "loss-matrix-resized.png");
              driver.click(dialogButton("LossMatrixDialog", XmDIALOG_OK_BUTTON));
            });
        driver.click(dialogWidget("editMatrix_cmd"));
        // Once the editor's OK stored the matrix: Reset puts the default losses into the cells
        // only, so a Cancel after it keeps the stored matrix.
        driver.when(
            [&] { return !driver.shown("LossMatrixDialog*xBaeLossMatrix"); },
            [&] {
              // Only the edited loss differs from the default matrix, so the other cells went
              // through the editor unchanged.
              EXPECT_EQ(form.classify.loss_rows,
                        (std::vector<std::vector<double>>{{1, 0, 2.5}, {1, 1, 0}}));
              driver.when([&] { return driver.shown("LossMatrixDialog*xBaeLossMatrix"); },
                          [&] {
                            Widget m = optiondialogs::lossMatrixForm().matrix().baseWidget();
                            // Opening the editor again shows the stored 2.5, since the labels
                            // still fit and no default matrix is put in its place.
                            EXPECT_EQ(std::string(XbaeMatrixGetCell(m, 1, 3)), "2.5");
                            press(XtNameToWidget(driver.find("LossMatrixDialog"), "apply"));
                            // Back to the default loss in the cell; the record is looked at once
                            // the editor is closed.
                            EXPECT_EQ(std::string(XbaeMatrixGetCell(m, 1, 3)), "1");
                            EXPECT_TRUE(driver.shown("LossMatrixDialog*xBaeLossMatrix"));
                            driver.click(dialogButton("LossMatrixDialog", XmDIALOG_CANCEL_BUTTON));
                          });
              driver.when([&] { return !driver.shown("LossMatrixDialog*xBaeLossMatrix"); },
                          [&] {
                            EXPECT_EQ(form.classify.loss_rows,
                                      (std::vector<std::vector<double>>{{1, 0, 2.5}, {1, 1, 0}}));
                            // The settings are accepted only after the editor has gone, so the run
                            // below uses the matrix as it is in the record.
                            driver.click(dialogButton("ClassifyMiningDialog", XmDIALOG_OK_BUTTON));
                          });
              driver.click(dialogWidget("editMatrix_cmd"));
            });
      });
  driver.click(panel().form()["classifier_options_button"]);
  driver.finish();
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
  driver.click(panel().form()["create_classifier_button1"]);
  // One start is enough here, as this run builds a classifier only.
  driver.waitFor([&] { return starts() >= 1; });
  EXPECT_NE(keptFile("options", 0).find("LOSS_FILE="), std::string::npos) << keptFile("options", 0);
  // The matrix travels in a file of its own, named by LOSS_FILE, and the wrapper kept it under the
  // number of its run.
  const std::string loss = keptFile("loss", 0);
  EXPECT_NE(loss.find("2.5"), std::string::npos) << loss;
}

TEST_F(Settings, AMatrixThatEditMatrixCannotLoadIsNoLongerUsed) {
  chooseMenuItem(panel().modeMenu(), 1);
  chooseMenuItem(panel().inducerMenu(), 0);
  // Set in the record before the dialog opens, so this matrix comes from opening the settings and
  // not from a press on the toggle.
  form.classify.use_loss_matrix = 1;  // loaded when the settings open
  driver.when([&] { return driver.shown("ClassifyMiningDialog*useLossMatrix_cmd"); },
              [&] {
                EXPECT_TRUE(XtIsSensitive(dialogWidget("editMatrix_cmd")));
                EXPECT_EQ(form.classify.loss_labels, (std::vector<std::string>{"no", "yes"}));
                // The limit falls below the label's two values before Edit Matrix is pressed.
                Scratch user;
                const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
                (void)user.write(".veldrun-classopt", "MAX_LABEL_VALS=1\n");
                ::setenv("HOME", user.path().c_str(), 1);
                press(dialogWidget("editMatrix_cmd"));
                ::setenv("HOME", oldHome.c_str(), 1);
                // One failure, two messages: the load gives the reason first, then the button's
                // handler reports that the matrix could not be set up.
                ASSERT_EQ(messages.errors.size(), 2u) << messages.allErrors();
                EXPECT_NE(messages.errors[0].find("current limit of 1"), std::string::npos);
                EXPECT_EQ(messages.errors[1], "Error initializing loss matrix");
                // The toggle, the button and the record's flag must change together; a flag left
                // at 1 would ask the run for a matrix that the dialog no longer offers.
                EXPECT_FALSE(settings().fields().state("useLossMatrix_cmd"));
                EXPECT_FALSE(XtIsSensitive(dialogWidget("editMatrix_cmd")));
                EXPECT_EQ(form.classify.use_loss_matrix, 0);
                EXPECT_FALSE(driver.shown("LossMatrixDialog*xBaeLossMatrix"));
                driver.click(dialogButton("ClassifyMiningDialog", XmDIALOG_OK_BUTTON));
              });
  driver.click(panel().form()["classifier_options_button"]);
  driver.finish();
  // OK stored the toggle as it was after the failure, so the 1 set at the start does not come
  // back.
  EXPECT_EQ(form.classify.use_loss_matrix, 0);
}

TEST_F(Settings, AMatrixOfMoreThan200ValuesIsBuiltUnderABusyText) {
  // A limit of 300 lets both sizes load, so that only the busy text tells them apart.
  Scratch user;
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  (void)user.write(".veldrun-classopt", "MAX_LABEL_VALS=300\n");
  ::setenv("HOME", user.path().c_str(), 1);
  // A record of its own, because the form is called directly and the settings dialog takes no
  // part.
  tooloptions::ClassifyOptions record;
  record.Init();
  record.label = "id";
  const std::string text = "Initializing large loss matrix.  Please be patient...";
  // The two sizes lie on either side of the threshold: 200 values show no busy text, 201 do.
  for (int n : {200, 201}) {
    SCOPED_TRACE(n);
    std::vector<std::string> values;
    for (int i = 0; i < n; ++i) values.push_back("v" + std::to_string(i));
    // Cleared in each round, so that a text from one size cannot count for the other.
    messages.busyTexts.clear();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(optiondialogs::lossMatrixForm().set_options(&record, values));
    const auto took = std::chrono::steady_clock::now() - start;
    // A wide bound for a grid of 201 rows with 202 losses each, about 40,600 cells: it catches a
    // build that redraws or lays out again for each cell, not small differences in speed.
    EXPECT_LT(took, std::chrono::seconds(10));
    const bool shown = std::find(messages.busyTexts.begin(), messages.busyTexts.end(), text) !=
                       messages.busyTexts.end();
    EXPECT_EQ(shown, n > 200);
    // Each busy text that was begun has also been ended, so the window does not stay blocked.
    EXPECT_EQ(messages.busyDepth, 0);
    // Read back from the widget rather than from the record, so the last row and column are known
    // to have reached the grid.
    const optiondialogs::LossGrid grid = optiondialogs::lossMatrixForm().shown();
    ASSERT_EQ(grid.labels.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(grid.labels.back(), values.back());
    EXPECT_EQ(grid.cells.back().back(), "0");  // the last diagonal cell
    EXPECT_EQ(grid.cells.back().front(), "1");
  }
  ::setenv("HOME", oldHome.c_str(), 1);
  EXPECT_EQ(messages.warnings.size(), 2u);  // above the recommended 25
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
}

}  // namespace
