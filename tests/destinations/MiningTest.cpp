// The mining page under Xvfb over our own server with the sales example: classifier runs in each
// mode with their viewers, the association run with combined items, and the important columns.
// The viewers are stand-ins on PATH that record how they were started.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/Xm.h>  // before base/Result.h, which then tames X's Status macro
// clang-format on

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "destinations/DestinationRecord.h"
#include "destinations/FakeForm.h"
#include "destinations/FeatureSelectDialog.h"
#include "destinations/MappingDialog.h"
#include "destinations/MiningFrame.h"
#include "jobs/DistinctValues.h"
#include "optiondialogs/AntecedoForm.h"
#include "optiondialogs/AssocForm.h"
#include "optiondialogs/ClassifierForm.h"
#include "platform/host/ViewerPlace.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwCascadeMenu.h"

namespace {

namespace fs = std::filesystem;
using destinations::MiningFrame;
using testing_support::Scratch;
using testing_support::slurp;

// Fixture for the tests below. GoogleTest makes a new object for each test, so the form, page,
// connection and scratch directories start fresh. Tests queue steps with driver.when, trigger the
// action, then let driver.finish or driver.waitFor run the queue before they check the form's
// records.
class Mining : public ::testing::Test {
 protected:
  // home and temp are handed to the programs through the environment, receipt is where files from
  // the server arrive, and bin holds the viewer scripts with their two logs, "started" and
  // "places".
  Scratch home, receipt, local, temp, bin;
  // Declared before form and frame, so it outlives both: members are destroyed in reverse order.
  destinations_test::Answers messages;
  destinations_test::FakeForm form;
  testing_support::GuiDriver driver;
  // The frame's widgets are built inside this window's work area, so the window must outlive the
  // frame.
  std::unique_ptr<QwSimpleWindow> window;
  std::unique_ptr<MiningFrame> frame;
  std::string oldPath;

  // The environment has to be in place before ConnectToServer, and the sales example must be open
  // before the frame reads its columns in update_parent_table. A failed ASSERT returns from here
  // and the test body is skipped, but GoogleTest still calls TearDown.
  void SetUp() override {
    testing_support::guiApp();
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    // Each viewer notes its name and arguments, one line per start.
    for (const char* viewer : {"arborlook", "oddsboard", "pointfield", "antecedo"}) {
      // The log paths are written into the script inside single quotes. A start such as "arborlook
      // x -quiet" appends exactly that text to "started", then the value of VELDRUN_VIEWER_PLACE
      // to "places", so the second log can lag behind the first.
      const std::string script = bin.write(
          viewer, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + bin.file("started") +
                      "'\necho \"$VELDRUN_VIEWER_PLACE\" >> '" + bin.file("places") + "'\n");
      // Without the execute bits a search along PATH would pass over the script.
      ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
    // The hooks are set before connecting, so that trouble during the connection is reported too.
    form.conn.errorHook = reportError;
    form.conn.warningHook = reportWarning;
    form.conn.setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(form.conn.ConnectToServer("localhost", "", ""), 1) << messages.allErrors();
    ASSERT_TRUE(destinations_test::openSalesExample(form, local)) << messages.allErrors();
    form.antecedo.Init();
    form.assoc.Init();

    window = std::make_unique<QwSimpleWindow>("miningWindow");
    frame = std::make_unique<MiningFrame>(window->workArea(), "mining_frame");
    frame->setParent(&form, &form);
    // Reads the page anew at each call, so a run sees the choices of that moment. The tab is set
    // by hand because no destination deck surrounds the frame here. destinationOf also writes into
    // the form's records, which several tests check afterwards.
    form.destination = [this] {
      destinations::DeckReading reading;
      reading.tab = destinations::DeckTab::mining;
      frame->read(reading);
      return destinations::destinationOf(reading, form);
    };
    frame->update_parent_table();
    qw::set(window->shell(), {{XmNwidth, Dimension{620}}, {XmNheight, Dimension{300}}});
    window->addView(frame->baseWidget());
    window->show();
    // Clicks and screenshots need a window that is really on the display, and showing it takes a
    // round trip to the X server.
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(frame->baseWidget()); }));
  }
  // The order matters: pending driver steps finish first, as they refer to this object and its
  // widgets, then the dialogs come down, and the frame goes before the window that holds its
  // widgets.
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
    // The summary context is shared by the whole process, and one test sets it to a function that
    // captures this fixture. Emptying it keeps a later test from calling into a destroyed object.
    jobs::SummaryInfo::instance().setContext({});
    frame.reset();
    window.reset();
    ::setenv("PATH", oldPath.c_str(), 1);
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
    ::unsetenv("TMPDIR");
  }
  destinations::MiningDeck& deck() { return frame->deck(); }
  /// The viewers started so far, once `count` have noted themselves, sorted: they start in the
  /// background, so they note themselves in any order.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    // A line counts once its newline is there. For "a\nb" the result is {"a"}, so a viewer caught
    // halfway through writing is not taken for a finished one.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      out.push_back(text.substr(at, end - at));
    return out;
  }
  // count is a minimum, not a limit: extra starts are returned as well, and after a timeout fewer
  // may come back, which the caller's comparison then shows.
  std::vector<std::string> started(std::size_t count) {
    std::vector<std::string> lines;
    driver.waitFor([&] {
      lines.clear();
      // The log doesn't exist until the first viewer has written to it.
      if (!fs::exists(bin.file("started"))) return false;
      // The local vector hides the static function of the same name, hence the qualified call.
      lines = Mining::lines(slurp(bin.file("started")));
      return lines.size() >= count;
    });
    // The log is removed so that the next call counts from zero; the loop over classifier modes
    // depends on this.
    fs::remove(bin.file("started"));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // Without a widget the whole main window is taken. A failed ASSERT in here returns from this
  // helper and marks the test failed, but the caller carries on.
  void shoot(const std::string& name, Widget w = nullptr) {
    driver.settle();
    fs::create_directories(testing_support::helper("screenshots"));
    ASSERT_TRUE(
        driver.screenshot(w ? w : window->shell(), testing_support::helper("screenshots/" + name)));
  }
  // Runs the item's callbacks directly, without posting the menu. The call returns when they have
  // run, so the record can be checked on the next line.
  void chooseMenuItem(QwOptionMenu& menu, int index) {
    XtCallCallbacks(menu.item(index)->baseWidget(), XmNactivateCallback, nullptr);
  }
};

TEST_F(Mining, AClassifierInEachModeStartsItsViewers) {
  deck().selectTab(1, true);
  destinations::ClassifierDestPanel& panel = deck().classifierPanel();
  EXPECT_EQ(panel.labelMenu().items(),
            (std::vector<std::string>{"region", "product", "customer", "units", "returned"}));
  EXPECT_EQ(form.classify.label, "returned");
  EXPECT_FALSE(XtIsSensitive(panel.form()["classifier_options_button"]));  // no settings form
  shoot("mining-classifier.png");
  const std::string r = receipt.path();
  // mode and inducer are positions in the two option menus. viewers must be in sorted order,
  // because started() sorts what it returns.
  struct Case {
    int mode, inducer;
    std::vector<std::string> viewers;
  };
  const Case cases[] = {
      {0, 0, {"arborlook " + r + "/sales-dt.arborlook -quiet"}},
      {1, 2, {"oddsboard " + r + "/sales-evi.oddsboard -quiet"}},
      {2, 1, {"arborlook " + r + "/sales-odt.arborlook -quiet"}},
      {3, 0, {"pointfield " + r + "/sales-dt-lc.pointfield -quiet"}},
  };
  // The inducer decides the file's stem: 0 gives sales-dt, 1 gives sales-odt and 2 gives
  // sales-evi. Mode 3 adds "-lc" and opens pointfield instead.
  for (const Case& c : cases) {
    chooseMenuItem(panel.modeMenu(), c.mode);
    chooseMenuItem(panel.inducerMenu(), c.inducer);
    EXPECT_EQ(form.classify.mode, c.mode);
    // Counters on the form run on through the loop, so the value from before this case is kept for
    // the comparison. The status text is cleared for the same reason: what is found later must
    // come from this run.
    const int changes = form.sessionChanges;
    messages.window.clear();
    if (c.inducer == 2) {
      // The evidence inducer asks about the number columns first: No runs nothing, Yes runs.
      QwDialogManager* question = getTheQuestionDialog();
      // The steps run after this block has ended: they keep the dialog by value.
      auto answer = [this, question](bool yes) {
        // This queues the step and returns. The click that brings up the question comes
        // afterwards, so the step is already waiting when the dialog appears.
        driver.when(
            [question] {
              return question->showing() > 0 && qw::isViewable(question->messageBox());
            },
            [this, question, yes] {
              const std::string text = qw::getLabel(question->messageBox(), XmNmessageString);
              if (yes) shoot("mining-evidence-question.png", question->messageBox());
              EXPECT_NE(text.find("unbinned number columns (units, price, sold)"),
                        std::string::npos)
                  << text;
              driver.click(yes ? question->okButton() : question->cancelButton());
            });
      };
      const int runs = form.busyRuns;
      // In the middle of the history the question comes before the later operations go, so
      // that a No leaves them, where they were erased first and the run then given up.
      form.h.add_op_to_history(history::table_op::select(form.h.current_table, "units >= 2", {}));
      form.position = 1;
      // The count of questions that went through messages must stay the same: after a No to the
      // evidence question, nothing more may be asked, such as about dropping the later operation.
      const std::size_t asked = messages.questions.size();
      answer(false);
      driver.click(panel.form()["create_classifier_button1"]);
      driver.finish();
      // The dialog must be gone before the Yes step is queued, or that step's condition could
      // match the question that was just answered.
      driver.waitFor([&] { return question->showing() == 0; });
      EXPECT_EQ(form.busyRuns, runs);
      EXPECT_EQ(form.futureCleared, 0);
      EXPECT_EQ(form.h.ops.size(), 1u);
      EXPECT_EQ(messages.questions.size(), asked);
      // Takes the added operation out again and puts the position back, so the Yes run starts from
      // the same history as the other cases.
      form.h.erase_history_after(1);
      form.position = 0;
      answer(true);
    }
    driver.click(panel.form()["create_classifier_button1"]);
    EXPECT_EQ(started(c.viewers.size()), c.viewers) << c.mode << messages.allErrors();
    // The utility's output showed in the status pane as it ran.
    EXPECT_FALSE(messages.window.empty()) << c.mode;
    // busy is back at 0 once the run has ended, while busyRuns keeps counting over the cases,
    // hence the "at least" below.
    EXPECT_EQ(form.busy, 0);
    EXPECT_GE(form.busyRuns, 1);
    EXPECT_GT(form.sessionChanges, changes);
    // The viewer's file is there to read.
    const std::string file = c.viewers[0].substr(
        c.viewers[0].find(' ') + 1, c.viewers[0].rfind(' ') - c.viewers[0].find(' ') - 1);
    // The path is what stands between the first and the last space of the noted line: "arborlook
    // R/sales-dt.arborlook -quiet" gives "R/sales-dt.arborlook".
    EXPECT_TRUE(fs::exists(file)) << file;
  }
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
}

TEST_F(Mining, WeightLiftCurveAndConfusionMatrixSurviveATabSwitchAndRun) {
  deck().selectTab(1, true);
  destinations::ClassifierDestPanel& panel = deck().classifierPanel();
  // The classifier settings dialog itself, asking our server for the label's values.
  jobs::SummaryInfo::instance().setContext([this]() -> std::optional<jobs::SummaryContext> {
    // The context points into the form rather than copying it, so it is valid just as long as the
    // fixture lives. TearDown clears it.
    return jobs::SummaryContext{
        &form.h, form.h.ops.size() + 1, &form.h.current_table, &form.conn, {}};
  });
  panel.setSettings([](tooloptions::ClassifyOptions& r, const std::vector<std::string>& weights,
                       std::size_t index, bool fromRun) {
    // With "returned" as the label both units and price are offered. When the label is units
    // itself, as in the next test, price alone is left.
    EXPECT_EQ(weights, (std::vector<std::string>{"units", "price"}));
    return optiondialogs::postClassifierSettings(r, jobs::Server_I_O_get_disc_vals, weights, index,
                                                 fromRun);
  });
  EXPECT_TRUE(XtIsSensitive(panel.form()["classifier_options_button"]));
  // Queued before the options button is clicked. The condition names a widget inside the dialog,
  // so the step waits until the dialog's contents are up.
  driver.when(
      [&] { return driver.shown("ClassifyMiningDialog*useWeightToggle_cmd"); },
      [&] {
        optiondialogs::ClassifyMiningForm& settings = optiondialogs::classifyMiningForm();
        auto choose = [](VdwCascadeMenu& menu, const std::string& item) {
          // The menu's texts and its popup entries run in parallel, so the position of the text
          // picks the entry to activate. A missing text ends this lambda through ASSERT_NE, before
          // an index past the end could be used.
          const auto& items = menu.items();
          const auto at = std::find(items.begin(), items.end(), item);
          ASSERT_NE(at, items.end()) << item;
          XtCallCallbacks(menu.popup().item(static_cast<int>(at - items.begin()))->baseWidget(),
                          XmNactivateCallback, nullptr);
        };
        // Each click is waited for: the lift curve's values come from the server.
        driver.click(driver.find("ClassifyMiningDialog*useWeightToggle_cmd"));
        driver.waitFor([&] { return settings.fields().state("useWeightToggle_cmd"); });
        choose(settings.weightMenu(), "price");
        driver.click(driver.find("ClassifyMiningDialog*displayConfusionMatrix"));
        driver.waitFor([&] { return settings.fields().state("displayConfusionMatrix"); });
        driver.click(driver.find("ClassifyMiningDialog*displayLiftCurve"));
        // The menu stays empty until the server has sent the label's values, so a choice made
        // earlier would find no "yes".
        driver.waitFor([&] { return !settings.liftCurveMenu().items().empty(); });
        choose(settings.liftCurveMenu(), "yes");
        driver.click(XmMessageBoxGetChild(driver.find("ClassifyMiningDialog"), XmDIALOG_OK_BUTTON));
      });
  driver.click(panel.form()["classifier_options_button"]);
  // Runs the queued step through to the dialog's OK; the record holds the settings after that.
  driver.finish();
  EXPECT_EQ(form.classify.use_weight, 1);
  EXPECT_EQ(form.classify.lift_curve_label_value, "yes");
  // Leaving the page and coming back makes the panel show its state again, and the weight must not
  // fall back to a default on the way.
  deck().selectTab(0, true);
  deck().selectTab(1, true);
  EXPECT_EQ(form.classify.weight, "price");
  EXPECT_EQ(form.classify.use_weight, 1);
  // The run's three windows each at a place of their own: the main window's first, then on.
  host::setViewerPlacement([](int nth) { return host::Point{300 + nth, 40}; });
  driver.click(panel.form()["create_classifier_button1"]);
  const std::string r = receipt.path();
  // One run starts three viewers. The confusion matrix and the lift curve add their own part to
  // the stem sales-dt, and sorting puts conf_matrix before lift_curve.
  EXPECT_EQ(started(3), (std::vector<std::string>{
                            "arborlook " + r + "/sales-dt.arborlook -quiet",
                            "pointfield " + r + "/sales-dt.conf_matrix.pointfield -quiet",
                            "pointfield " + r + "/sales-dt.lift_curve.pointfield -quiet"}))
      << messages.allErrors();
  // The placement function is global to the process, so it is emptied again for the tests that
  // follow.
  host::setViewerPlacement({});
  std::vector<std::string> places;
  // A viewer writes its place after its start line, so started(3) can return while the last place
  // is still to come.
  driver.waitFor([&] {
    places = lines(slurp(bin.file("places")));
    return places.size() >= 3;
  });
  std::sort(places.begin(), places.end());
  // The function gets 0, 1 and 2 as nth, so x runs from 300 to 302 while y stays at 40.
  EXPECT_EQ(places, (std::vector<std::string>{"+300+40", "+301+40", "+302+40"}));
  // The option file that the run sent, as the record writes it (the run removes its copy).
  std::ostringstream written;
  ASSERT_TRUE(form.classify.WriteOptions(written));
  const std::string options = written.str();
  EXPECT_NE(options.find("WEIGHT"), std::string::npos) << options;
  EXPECT_NE(options.find("price"), std::string::npos) << options;
}

TEST_F(Mining, ALoadedClassifierSessionShowsItsChoicesAndTheWeightsOfItsLabel) {
  destinations::ClassifierDestPanel& panel = deck().classifierPanel();
  std::vector<std::string> offered;
  // 99 can't be a position in so short a list. It marks that the settings function has not been
  // called yet, and the wait further down relies on it.
  std::size_t chosen = 99;
  panel.setSettings([&](tooloptions::ClassifyOptions&, const std::vector<std::string>& weights,
                        std::size_t index, bool) {
    offered = weights;
    chosen = index;
    return false;
  });
  // As the session loader leaves it: the saved record copied into the form's.
  form.classify.label = "units";
  form.classify.weight = "price";
  form.classify.use_weight = 1;
  form.classify.mode = 2;
  form.classify.algorithm = 2;
  // The destination carries a pointer to the form's own record, not a copy. A change to
  // form.classify below therefore shows in the next restore without building a new destination.
  jobs::VdDataDest dest(jobs::dest_kind::TOOL_DEST, &form.classify, std::nullopt);
  frame->restore(dest);
  EXPECT_EQ(deck().selectedTab(), 1);
  EXPECT_EQ(panel.labelMenu().items()[static_cast<std::size_t>(panel.labelMenu().selectedIndex)],
            "units");
  EXPECT_EQ(panel.modeMenu().getIndex(), 2);
  EXPECT_EQ(panel.inducerMenu().getIndex(), 2);
  EXPECT_EQ(form.classify.label, "units");
  EXPECT_EQ(form.classify.use_weight, 1);
  driver.click(panel.form()["classifier_options_button"]);
  driver.waitFor([&] { return chosen != 99; });
  // The label is no weight of its own; the saved weight is the one chosen.
  EXPECT_EQ(offered, (std::vector<std::string>{"price"}));
  EXPECT_EQ(chosen, 0U);

  // A search for important columns shows its page and leaves the record's mode; the rule
  // viewer's session shows the rules' page.
  form.classify.mode = 6;
  frame->restore(dest);
  EXPECT_EQ(deck().selectedTab(), 2);
  EXPECT_EQ(form.classify.mode, 6);
  // The kind is TOOL_DEST for this record too; the page shown follows from which options record
  // the destination points to.
  frame->restore(jobs::VdDataDest(jobs::dest_kind::TOOL_DEST, &form.antecedo, std::nullopt));
  EXPECT_EQ(deck().selectedTab(), 0);
  EXPECT_TRUE(messages.warnings.empty());
}

TEST_F(Mining, ALoadedAssociationSessionKeepsItsItems) {
  destinations::AssocDestPanel& panel = deck().assocPanel();
  jobs::VdDataDest dest(jobs::dest_kind::ASSOC_DEST, &form.assoc, std::nullopt);
  dest.rule_file = "rules";
  // The three lists run in parallel, one entry per item. Column numbers count from 0, so {1, 2} is
  // product and customer, which matches the quoted names in item_columns and the joined name
  // product_customer.
  dest.item_names = {"product_customer", "region"};
  dest.item_columns = {"`product`, `customer`", "`region`"};
  dest.item_column_indices = {{1, 2}, {0}};
  frame->restore(dest);
  EXPECT_EQ(deck().selectedTab(), 0);
  EXPECT_EQ(panel.ruleName(), "rules");
  EXPECT_EQ(panel.model.items().item_names, dest.item_names);
  EXPECT_EQ(panel.model.items().item_columns, dest.item_columns);
  // A spare item follows, for the item dialog to add one.
  EXPECT_EQ(panel.model.items().item_column_indices, (destinations::IndexLists{{1, 2}, {0}, {}}));
  // region, product and customer all hold text, so no item brings in a number column.
  EXPECT_FALSE(panel.model.items().has_numeric_items);
  destinations::DeckReading reading;
  frame->read(reading);
  // The spare item stays out of the reading: two names come back although the model holds three
  // index lists.
  EXPECT_EQ(reading.item_names, dest.item_names);

  // Indices that name other columns now: the default, each column an item.
  dest.item_column_indices = {{3}, {0}};
  frame->update_parent_table();
  frame->restore(dest);
  EXPECT_EQ(panel.model.items().item_names.size(), 7u);
  // An empty index list stands for the default mapping, in which the table's seven columns are an
  // item each.
  EXPECT_TRUE(panel.model.items().item_column_indices.empty());
}

TEST_F(Mining, CombinedItemsGoIntoTheJobAndTheImportantColumnsAreListed) {
  deck().selectTab(0, true);
  destinations::AssocDestPanel& panel = deck().assocPanel();
  const std::string rule = panel.ruleName();
  ASSERT_FALSE(rule.empty());
  shoot("mining-associations.png");
  // Region and product become one item; product's own item is cleared.
  driver.when(
      [&] { return driver.shown("ItemMappingDialog*mapping_right_scrolledList"); },
      [&] {
        Widget sources = driver.find("ItemMappingDialog*mapping_left_scrolledList");
        Widget targets = driver.find("ItemMappingDialog*mapping_right_scrolledList");
        // List positions count from 1, so 1 and 2 are region and product. False selects without
        // telling the dialog; the True on target 1 runs the selection callback, which maps both
        // selected sources to that item. Target 2 is then selected silently for the clear button
        // to act on.
        XmListSelectPos(sources, 1, False);
        XmListSelectPos(sources, 2, False);
        XmListSelectPos(targets, 1, True);
        XmListSelectPos(targets, 2, False);
        XtCallCallbacks(driver.find("ItemMappingDialog*clear_mapping_button2"), XmNactivateCallback,
                        nullptr);
        shoot("mining-item-mapping.png", driver.find("ItemMappingDialog"));
        driver.click(XmMessageBoxGetChild(driver.find("ItemMappingDialog"), XmDIALOG_OK_BUTTON));
      });
  // The step above was queued first, so it is ready when this posts the dialog.
  panel.assoc_convert_options_callback();
  driver.finish();
  const destinations::AssocItems& items = panel.model.items();
  // Columns 0 and 1 share the first item and the second is left empty, not removed, so the items
  // after it keep their places. The last empty list is the spare one.
  EXPECT_EQ(items.item_column_indices,
            (destinations::IndexLists{{0, 1}, {}, {2}, {3}, {4}, {5}, {6}, {}}));
  EXPECT_EQ(items.item_names[0], "region_product");
  EXPECT_EQ(items.item_columns[0], "`region`, `product`");
  EXPECT_GT(form.sessionChanges, 0);

  // Numbers among the items: asked first, then run with the form held insensitive.
  QwDialogManager* question = getTheQuestionDialog();
  // The question is expected because units and price are still items of their own.
  driver.when([&] { return question->showing() > 0 && qw::isViewable(question->messageBox()); },
              [&] {
                EXPECT_EQ(qw::getLabel(question->okButton()), "Yes");
                driver.click(question->okButton());
              });
  driver.click(panel.form()["mining_tool_options_button6"]);
  EXPECT_EQ(started(1), (std::vector<std::string>{"antecedo " + receipt.file(rule + ".antecedo")}))
      << messages.allErrors();
  EXPECT_EQ(form.busyRuns, 1);
  EXPECT_EQ(form.antecedo.rule_file_prefix, rule);
  // The combined item reached the job: the rules name it.
  bool named = false;
  // Looks through the files that arrived for the joined name, without relying on which of them
  // holds the rules.
  for (const auto& e : fs::directory_iterator(receipt.path()))
    if (e.is_regular_file() && slurp(e.path()).find("region_product") != std::string::npos)
      named = true;
  EXPECT_TRUE(named);

  // The important columns for the label shown, listed; the result file goes.
  deck().selectTab(2, true);
  EXPECT_EQ(deck().labelMenu().items().back(), "returned");
  deck().importantPage().setText("num_attrs_textfield", "2");
  shoot("mining-important.png");
  driver.click(deck().importantPage()["create_classifier_button2"]);
  // The listing arrives as a status message when the run is over, so a non-empty status is the
  // sign to go on. The ASSERT after it guards the call to back().
  driver.waitFor([&] { return !messages.status.empty(); });
  ASSERT_FALSE(messages.status.empty()) << messages.allErrors();
  const std::string listing = messages.status.back();

  EXPECT_TRUE(listing.starts_with("Important columns for determining label: returned\n\n1. "))
      << listing;
  EXPECT_NE(listing.find("\nCumulative purity: "), std::string::npos) << listing;
  EXPECT_FALSE(fs::exists(receipt.file("feature.fss")));
  // Nor does anything of the run's own stay.
  for (const auto& e : fs::directory_iterator(receipt.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".tempfile")) << e.path();
  EXPECT_EQ(form.classify.mode, 6);
  // The number typed into the text field above has reached the record.
  EXPECT_EQ(form.classify.select_n, 2);
  EXPECT_TRUE(XtIsSensitive(deck().importantPage()["create_classifier_button2"]));
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
}

// The question about numbers that are not binned asks only about the columns the items use.
TEST_F(Mining, FindRulesAsksAboutNumbersOnlyWhenTheItemsUseThem) {
  deck().selectTab(0, true);
  destinations::AssocDestPanel& panel = deck().assocPanel();
  // columns holds list positions counted from 1, and the i-th of them goes to item i + 1. For {2,
  // 4}, product is mapped to the first item and units to the second. All mappings are cleared
  // first, so nothing is left from an earlier call.
  auto mapItems = [&](std::vector<int> columns) {
    driver.when(
        [&] { return driver.shown("ItemMappingDialog*mapping_right_scrolledList"); },
        [&, columns] {
          Widget sources = driver.find("ItemMappingDialog*mapping_left_scrolledList");
          Widget targets = driver.find("ItemMappingDialog*mapping_right_scrolledList");
          XtCallCallbacks(driver.find("ItemMappingDialog*clear_all_mappings_button2"),
                          XmNactivateCallback, nullptr);
          for (std::size_t i = 0; i < columns.size(); ++i) {
            XmListSelectPos(sources, columns[i], False);
            // True runs the selection callback, which does the mapping; the source has to be
            // selected before it.
            XmListSelectPos(targets, static_cast<int>(i) + 1, True);
          }
          driver.click(XmMessageBoxGetChild(driver.find("ItemMappingDialog"), XmDIALOG_OK_BUTTON));
        });
    panel.assoc_convert_options_callback();
    driver.finish();
  };
  QwDialogManager* question = getTheQuestionDialog();
  std::vector<std::string> asked;
  // With asks false no step is queued, so an unexpected question would stay unanswered and the
  // count of started viewers would show it.
  auto findRules = [&](bool asks) {
    if (asks)
      driver.when([&] { return question->showing() > 0 && qw::isViewable(question->messageBox()); },
                  [&] {
                    asked.push_back(qw::getLabel(question->messageBox(), XmNmessageString));
                    driver.click(question->okButton());
                  });
    driver.click(panel.form()["mining_tool_options_button6"]);
    EXPECT_EQ(started(1).size(), 1U) << messages.allErrors();
    driver.finish();
  };
  mapItems({1, 2});  // region and product
  EXPECT_EQ(panel.model.items().item_names, (std::vector<std::string>{"region", "product"}));
  findRules(false);
  EXPECT_TRUE(asked.empty());
  mapItems({2, 4});  // product and units
  findRules(true);
  // One question over both runs: the first, with region and product, asked nothing.
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_NE(asked[0].find("unbinned"), std::string::npos) << asked[0];
}

TEST_F(Mining, TheDestinationDeckHoldsTheMiningPage) {
  QwSimpleWindow other("deckWindow");
  // Builds the whole deck in a window of its own, declared after that window and so destroyed
  // before it. The settings function given here just returns false.
  auto made = destinations::makeDestinationDeck(
      other.workArea(), destinations::miningFrameWith([](tooloptions::ClassifyOptions&,
                                                         const std::vector<std::string>&,
                                                         std::size_t, bool) { return false; }));
  made->setParent(&form, &form);
  (void)made->update_parent_table();
  made->selectTab(1, true);
  destinations::DeckReading reading = made->read();
  EXPECT_EQ(reading.tab, destinations::DeckTab::mining);
  EXPECT_EQ(reading.mining_tab, destinations::MiningTab::associations);
  EXPECT_EQ(reading.item_names.size(), 7u);
  jobs::VdDataDest dest = destinations::destinationOf(reading, form);
  EXPECT_EQ(dest.kind, jobs::dest_kind::ASSOC_DEST);
  EXPECT_EQ(dest.rule_file, reading.rule_name);
  // destinationOf does more than return a value: it also writes the rule name into the form's
  // association record.
  EXPECT_EQ(form.assoc.output_file_name, reading.rule_name);
  EXPECT_EQ(dest.tool_options, &form.assoc);
  auto& page = static_cast<destinations::MiningFrame&>(made->miningPage());
  // The button is sensitive because a settings function was supplied; the fixture's own frame has
  // none and shows it insensitive.
  EXPECT_TRUE(XtIsSensitive(page.deck().classifierPanel().form()["classifier_options_button"]));
  page.deck().selectTab(2, true);
  reading = made->read();
  // Set to 0 after the reading was taken, so that the 6 found at the end must come from
  // destinationOf.
  form.classify.mode = 0;
  dest = destinations::destinationOf(reading, form);
  EXPECT_EQ(dest.kind, jobs::dest_kind::TOOL_DEST);
  EXPECT_EQ(dest.tool_options, &form.classify);
  EXPECT_EQ(form.classify.mode, 6);
}

TEST_F(Mining, TheRuleSearchAndViewerOptions) {
  deck().selectTab(0, true);
  destinations::AssocDestPanel& panel = deck().assocPanel();
  auto& rules = optiondialogs::getTheAssocOptionsDialog();
  // The panel hands the dialog's form its binary files and the flag on every post.
  panel.bin_files = {"basket"};
  // The dialog's form may not exist before the first post, so the condition tests it before using
  // its widget.
  driver.when([&] { return rules.form() && qw::isViewable(rules.form()->baseWidget()); },
              [&] {
                shoot("mining-rule-options.png", rules.messageBox());
                EXPECT_STREQ(qw::get<char*>(XtParent(rules.messageBox()), XmNtitle),
                             "Association Rule Generation Options : sales");
                EXPECT_TRUE(rules.form()->binEntryFlag);
                EXPECT_EQ(rules.form()->binFileNames, panel.bin_files);
                driver.click(XmMessageBoxGetChild(rules.messageBox(), XmDIALOG_HELP_BUTTON));
              });
  // Help tells what the options do, in the program's own words.
  auto helpShown = [&](std::string& text) {
    driver.when([&] { return getTheInfoDialog()->showing() > 0; },
                [&] {
                  text = qw::getLabel(XmMessageBoxGetChild(getTheInfoDialog()->lastPosted(),
                                                           XmDIALOG_MESSAGE_LABEL));
                  getTheInfoDialog()->unpost();
                });
  };
  std::string rulesHelp, viewerHelp;
  helpShown(rulesHelp);
  driver.when([&] { return !rulesHelp.empty(); },
              [&] {
                rules.form()->fields().setText("to_prevelence_textfield", "0.005");
                // Calls the callback directly instead of clicking, so the refusal has happened by
                // the time the next lines check it.
                XtCallCallbacks(rules.okButton(), XmNactivateCallback, nullptr);
                // Refused: the dialog stays, the error says why.
                EXPECT_GT(rules.showing(), 0);
                EXPECT_GT(getTheErrorDialog()->showing(), 0);
                getTheErrorDialog()->unpostAll();
                rules.form()->fields().setText("to_prevelence_textfield", "2.5");
                driver.click(rules.okButton());
              });
  const int changes = form.sessionChanges;
  driver.click(panel.form()["assoc_options_button"]);
  driver.finish();
  // 2.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(form.assoc.prevelance, 2.5F);
  // OK was pressed twice, but the refused press doesn't count as a change to the session.
  EXPECT_EQ(form.sessionChanges, changes + 1);
  EXPECT_EQ(rulesHelp, optiondialogs::AssocOptions_form::helpText());
  EXPECT_NE(rulesHelp.find("Predictability: "), std::string::npos);

  auto& viewer = optiondialogs::getTheAntecedoOptionsDialog();
  driver.when([&] { return viewer.form() && qw::isViewable(viewer.form()->baseWidget()); },
              [&] {
                shoot("mining-viewer-options.png", viewer.messageBox());
                EXPECT_STREQ(qw::get<char*>(XtParent(viewer.messageBox()), XmNtitle),
                             "Antecedo Options : sales");
                viewer.form()->fields().setText("to_message_textfield1", "Fruit rules");
                driver.click(XmMessageBoxGetChild(viewer.messageBox(), XmDIALOG_HELP_BUTTON));
              });
  helpShown(viewerHelp);
  driver.when([&] { return !viewerHelp.empty(); }, [&] { driver.click(viewer.okButton()); });
  driver.click(panel.form()["mining_tool_options_button4"]);
  driver.finish();
  EXPECT_EQ(viewerHelp, optiondialogs::AntecedoOptions_form::helpText());
  EXPECT_EQ(form.antecedo.message, "Fruit rules");
  EXPECT_EQ(form.sessionChanges, changes + 2);

  // The viewer's mapping without bar height: refused and asked again; Cancel keeps the record.
  const std::vector<std::optional<std::string>> slots = form.antecedo.mappings;
  driver.when([&] { return driver.shown("AntecedoMappingDialog*mapping_right_scrolledList"); },
              [&] {
                Widget targets = driver.find("AntecedoMappingDialog*mapping_right_scrolledList");
                XmListSelectPos(targets, 1, False);
                XtCallCallbacks(driver.find("AntecedoMappingDialog*clear_mapping_button2"),
                                XmNactivateCallback, nullptr);
                shoot("mining-viewer-mapping.png", driver.find("AntecedoMappingDialog"));
                driver.click(
                    XmMessageBoxGetChild(driver.find("AntecedoMappingDialog"), XmDIALOG_OK_BUTTON));
              });
  // Waiting for the error as well as the dialog keeps this step from matching the first post,
  // before the mapping was refused.
  driver.when(
      [&] {
        return !messages.errors.empty() &&
               driver.shown("AntecedoMappingDialog*mapping_right_scrolledList");
      },
      [&] {
        // Asked again with the user's mapping: bar height still has none.
        Widget targets = driver.find("AntecedoMappingDialog*mapping_right_scrolledList");
        XmString first = nullptr;
        XmStringTable items = nullptr;
        // Motif hands out the list's own array here, not a copy, so it must not be freed.
        XtVaGetValues(targets, XmNitems, &items, nullptr);
        first = items[0];
        EXPECT_EQ(qw::plain(first), "Height - Bars");
        driver.click(
            XmMessageBoxGetChild(driver.find("AntecedoMappingDialog"), XmDIALOG_CANCEL_BUTTON));
      });
  panel.antecedo_mappings_callback();
  driver.finish();
  // Exactly one error: the first OK was refused, and Cancel on the second post reports nothing.
  EXPECT_EQ(messages.errors, (std::vector<std::string>{destinations::kNeedBarHeight}));
  EXPECT_EQ(form.antecedo.mappings, slots);
  EXPECT_EQ(form.sessionChanges, changes + 2);

  // Both mapping dialogs share one form, yet each one's Help tells of its own use.
  auto mappingHelp = [&](const std::string& name, void (destinations::AssocDestPanel::*post)()) {
    std::string text;
    driver.when(
        [&] { return driver.shown(name + "*mapping_right_scrolledList"); },
        [&] { driver.click(XmMessageBoxGetChild(driver.find(name), XmDIALOG_HELP_BUTTON)); });
    helpShown(text);
    driver.when(
        [&] { return !text.empty(); },
        [&] { driver.click(XmMessageBoxGetChild(driver.find(name), XmDIALOG_CANCEL_BUTTON)); });
    (panel.*post)();
    driver.finish();
    return text;
  };
  EXPECT_EQ(mappingHelp("ItemMappingDialog",
                        &destinations::AssocDestPanel::assoc_convert_options_callback),
            vd::dialogHelpText(vd::HelpTopic::itemMapping));
  EXPECT_EQ(mappingHelp("AntecedoMappingDialog",
                        &destinations::AssocDestPanel::antecedo_mappings_callback),
            vd::dialogHelpText(vd::HelpTopic::ruleViewerMapping));
  EXPECT_EQ(form.antecedo.mappings, slots);
  EXPECT_EQ(form.sessionChanges, changes + 2);
}

TEST_F(Mining, TheImportanceDialogRatesEveryColumnAndPicksMore) {
  deck().selectTab(2, true);
  destinations::FeatureSelectDialog& dialog = destinations::getTheFeatureSelectDialog();
  auto press = [&](const char* name) {
    XtCallCallbacks(dialog.form()[name], XmNactivateCallback, nullptr);
  };
  // Filled while the dialog is open and checked after it has closed.
  std::vector<std::string> rated, picked;
  driver.when([&] { return driver.shown("FeatureSelectDialog*columns_scrolledList4"); },
              [&] {
                shoot("mining-importance-open.png", dialog.messageBox());
                // The deck's label, "returned", after region, product, customer, units, sold.
                EXPECT_EQ(dialog.model.label(), 5u);
                // The table's seven columns without the label leave six to choose from.
                EXPECT_EQ(dialog.model.candidates().size(), 6u);
                // Region and product held fixed, then every column rated.
                Widget candidates = dialog.form()["columns_scrolledList4"];
                XmListSelectPos(candidates, 1, False);
                XmListSelectPos(candidates, 2, False);
                // Moves the two selected columns to the fixed list, where rating and picking then
                // work on them.
                press("arrow2");
                dialog.kind().set(1);
                press("button");
                rated = dialog.model.fixedTexts();
                shoot("mining-importance-dialog.png", dialog.messageBox());
                // Then two more columns picked.
                dialog.kind().set(0);
                // The number is how many columns to add: the two held fixed plus two more give the
                // four checked below.
                dialog.form().setText("textfield1", "2");
                press("button");
                picked = dialog.model.fixedTexts();
                driver.click(dialog.cancelButton());
              });
  driver.click(deck().importantPage()["button1"]);
  driver.finish();
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
  ASSERT_EQ(rated.size(), 2u);
  // A rated column reads as its name, a colon and its rating.
  EXPECT_TRUE(rated[0].starts_with("region: ")) << rated[0];
  EXPECT_TRUE(rated[1].starts_with("product: ")) << rated[1];
  ASSERT_EQ(picked.size(), 4u);
  EXPECT_NE(picked[2].find(": "), std::string::npos);
  EXPECT_FALSE(fs::exists(receipt.file("feature.fss")));
  for (const auto& e : fs::directory_iterator(receipt.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".tempfile")) << e.path();
  EXPECT_EQ(dialog.record().mode, 6);
  // The columns held fixed and picked in the dialog are not left in its record after Cancel.
  EXPECT_TRUE(dialog.record().column_names.empty());
  EXPECT_EQ(form.classify.mode, 6);  // asking for the destination set it
}

}  // namespace
