// The scoring dialog under Xvfb over our own server with the sales example: a classifier made
// by the mining deck's classifier panel is fitted, the fitted one tested, then applied; and a
// table without one of its input columns shows that column highlighted. The viewers are
// stand-ins on PATH that note how they were started and whether their file was there.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/Xm.h>  // before base/Result.h, which then tames X's Status macro
// clang-format on

#include <Xm/List.h>
#include <Xm/TabStack.h>
#include <Xm/Text.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "destinations/DestinationRecord.h"
#include "destinations/FakeForm.h"
#include "destinations/MiningFrame.h"
#include "destinations/ScoringDialog.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Deck.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwCascadeMenu.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Scratch;
using testing_support::slurp;
using Strings = std::vector<std::string>;

class ScoringWindow : public ::testing::Test {
 protected:
  Scratch home, receipt, local, temp, bin;
  destinations_test::Answers messages;
  destinations_test::FakeForm form;
  testing_support::GuiDriver driver;
  std::unique_ptr<QwSimpleWindow> window;
  std::unique_ptr<destinations::MiningFrame> frame;
  std::string oldPath;

  void SetUp() override {
    testing_support::guiApp();
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    // Each viewer notes its name, its arguments and whether its file exists, one line a start.
    for (const char* viewer : {"arborlook", "oddsboard", "pointfield"}) {
      const std::string script =
          bin.write(viewer,
                    "#!/bin/sh\nif [ -s \"$1\" ]; then there=exists; else there=missing; "
                    "fi\necho \"$(basename \"$0\") $* $there\" >> '" +
                        bin.file("started") + "'\n");
      ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
    form.conn.errorHook = reportError;
    form.conn.warningHook = reportWarning;
    form.conn.setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(form.conn.ConnectToServer("localhost", "", ""), 1) << messages.allErrors();
    ASSERT_TRUE(destinations_test::openSalesExample(form, local)) << messages.allErrors();

    window = std::make_unique<QwSimpleWindow>("miningWindow");
    frame = std::make_unique<destinations::MiningFrame>(window->workArea(), "mining_frame");
    frame->setParent(&form, &form);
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
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(frame->baseWidget()); }));
  }
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
    frame.reset();
    window.reset();
    ::setenv("PATH", oldPath.c_str(), 1);
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
    ::unsetenv("TMPDIR");
  }

  /// The classifier panel of the mining deck makes sales-dt.class, as a user would.
  void makeClassifier() {
    frame->deck().selectTab(1, true);
    driver.click(frame->deck().classifierPanel().form()["create_classifier_button1"]);
    ASSERT_EQ(started(1),
              Strings{"arborlook " + receipt.path() + "/sales-dt.arborlook -quiet exists"})
        << messages.allErrors();
  }
  /// The viewer starts noted so far, once there are `count`, sorted (they start in the
  /// background, in any order); the note is then cleared.
  Strings started(std::size_t count) {
    Strings lines;
    driver.waitFor([&] {
      lines = noted();
      return lines.size() >= count;
    });
    fs::remove(bin.file("started"));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  Strings noted() {
    Strings lines;
    if (!fs::exists(bin.file("started"))) return lines;
    const std::string text = slurp(bin.file("started"));
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  void shoot(Widget w, const std::string& name) {
    XmUpdateDisplay(w);
    fs::create_directories(testing_support::helper("screenshots"));
    EXPECT_TRUE(driver.screenshot(w, testing_support::helper("screenshots/" + name)));
  }
  static Strings items(Widget list) {
    XmStringTable table = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &table, XmNitemCount, &count, nullptr);
    Strings out;
    for (int i = 0; i < count; ++i) {
      char* t = nullptr;
      if (XmStringGetLtoR(table[i], const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &t))
        out.push_back(t);
      XtFree(t);
    }
    return out;
  }
  static std::vector<int> selectedPositions(Widget list) {
    int* positions = nullptr;
    int count = 0;
    std::vector<int> out;
    if (XmListGetSelectedPos(list, &positions, &count)) out.assign(positions, positions + count);
    XtFree(reinterpret_cast<char*>(positions));
    return out;
  }
  /// A real click on the list entry that reads `text`.
  void clickItem(Widget list, const std::string& text) {
    Strings all = items(list);
    auto at = std::find(all.begin(), all.end(), text);
    ASSERT_NE(at, all.end()) << text;
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    ASSERT_TRUE(XmListPosToBounds(list, static_cast<int>(at - all.begin()) + 1, &x, &y, &w, &h));
    driver.clickAt(list, x + w / 2, y + h / 2);
  }
  /// The list's own choice of the entry that reads `text`, as after a click. Under the test
  /// server a Motif list takes only the first of several clicks (a plain list too), so later
  /// choices go this way.
  void chooseItem(Widget list, const std::string& text) {
    Strings all = items(list);
    auto at = std::find(all.begin(), all.end(), text);
    ASSERT_NE(at, all.end()) << text;
    XmListSelectPos(list, static_cast<int>(at - all.begin()) + 1, True);
  }
  /// A real choice of item `index` through the menu's popup.
  void choose(VdwCascadeMenu& menu, int index) {
    driver.click(menu.baseWidget());
    Widget entry = menu.popup().item(index)->baseWidget();
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(entry); }));
    driver.click(entry);
  }
  static std::string textOf(Widget w) {
    char* t = XmTextGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
  }
};

TEST_F(ScoringWindow, AClassifierOfTheMiningDeckIsFittedTestedAndApplied) {
  makeClassifier();
  destinations::ScoringDialog dialog(form, form.currentTable(), {},
                                     destinations::scoringServer(form));
  const std::string r = receipt.path();
  auto main = [&](const char* name) { return dialog.page(0)[name]; };
  auto ok = [&] { return dialog.okButton(); };
  auto list = [&] { return main("classifiers_scrolledList"); };

  // Opened: the server's classifier, nothing chosen, nothing to press.
  driver.when([&] { return dialog.built() && qw::isViewable(list()) && !items(list()).empty(); },
              [&] {
                EXPECT_EQ(items(list()), Strings{"sales-dt.class"});
                EXPECT_FALSE(XtIsSensitive(ok()));
                EXPECT_FALSE(XtIsSensitive(dialog.page(1)["new_col_name_textfield2"]));
                EXPECT_EQ(qw::getLabel(main("scoringLabel")), "Select a classifier.");
                shoot(dialog.page(0).root(), "scoring.png");
                clickItem(list(), "sales-dt.class");
              });
  // Chosen: every input column is there, and the new column is named after the label.
  driver.when([&] { return dialog.model.columns_ok(); },
              [&] {
                EXPECT_EQ(qw::getLabel(main("scoringLabel")),
                          "Selected table has correct columns for selected classifier.");
                const Strings needs = items(main("classifier_needs_scrolledList"));
                EXPECT_EQ(needs.size(), 6u);
                EXPECT_NE(std::find(needs.begin(), needs.end(), "units - double"), needs.end());
                EXPECT_TRUE(selectedPositions(main("classifier_needs_scrolledList")).empty());
                EXPECT_EQ(dialog.page(1).text("new_col_name_textfield2"), "returned_1");
                EXPECT_TRUE(XtIsSensitive(ok()));
                EXPECT_EQ(dialog.labelValueMenu().items(), (Strings{"no", "yes"}));
                EXPECT_EQ(dialog.testWeightMenu().items(), (Strings{"units", "price"}));
                shoot(dialog.page(0).root(), "scoring-chosen.png");
                dialog.deck().selectTab(2, true);
              });
  // Fit it under the proposed name; the fitted one opens in its viewer and joins the list.
  driver.when([&] { return qw::getLabel(ok()) == "Fit Data"; },
              [&] {
                EXPECT_EQ(dialog.page(3).text("newClassifierNameTextfield"), "sales-dt_1");
                shoot(dialog.page(0).root(), "scoring-fit.png");
                driver.click(ok());
              });
  driver.when([&] { return items(list()).size() == 2 && !noted().empty(); },
              [&] {
                EXPECT_EQ(started(1), Strings{"arborlook " + r + "/sales-dt_1.arborlook exists"});
                EXPECT_EQ(selectedPositions(list()), std::vector<int>{1});  // still the old one
                // The new list leaves the two lists their halves of the width (the gap aside).
                const int left = qw::get<Dimension>(XtParent(list()), XmNwidth);
                const int right =
                    qw::get<Dimension>(XtParent(main("classifier_needs_scrolledList")), XmNwidth);
                EXPECT_LE(std::abs(left - right), 8) << left << " " << right;
                EXPECT_EQ(dialog.page(3).text("newClassifierNameTextfield"), "sales-dt_2");
                EXPECT_NE(textOf(dialog.page(3)["applyClassifierDribbleText1"])
                              .find("stored in sales-dt_1.class"),
                          std::string::npos);
                EXPECT_EQ(form.busy, 0);
              });
  driver.when([&] { return true; }, [&] { chooseItem(list(), "sales-dt_1.class"); });

  // Test the fitted one with every display: each viewer finds its file.
  driver.when([&] { return dialog.model.selected_classifier() == "sales-dt_1.class"; },
              [&] { dialog.deck().selectTab(1, true); });
  driver.when([&] { return qw::isViewable(dialog.page(2)["showConfusionMatToggle"]); },
              [&] { driver.click(dialog.page(2)["showConfusionMatToggle"]); });
  driver.when([&] { return dialog.page(2).state("showConfusionMatToggle"); },
              [&] { driver.click(dialog.page(2)["showLiftCurveToggle"]); });
  driver.when(
      [&] {
        return qw::getLabel(ok()) == "Run Test" && dialog.page(2).state("showLiftCurveToggle") &&
               XtIsSensitive(dialog.liftMenu().baseWidget());
      },
      [&] {
        EXPECT_TRUE(dialog.page(2).state("testShowVizToolToggle"));
        EXPECT_EQ(dialog.page(2).text("testVizNameTextfield"), "sales-dt_1-test");
        choose(dialog.liftMenu(), 1);
        shoot(dialog.page(0).root(), "scoring-test.png");
        driver.click(ok());
      });
  driver.when([&] { return noted().size() >= 3; },
              [&] {
                // Named after the run (sales-dt), not after the classifier (sales-dt_1).
                EXPECT_EQ(
                    started(3),
                    (Strings{"arborlook " + r + "/sales-dt_1-test.arborlook -quiet exists",
                             "pointfield " + r + "/sales-dt.conf_matrix.pointfield -quiet exists",
                             "pointfield " + r + "/sales-dt.lift_curve.pointfield -quiet exists"}));
                EXPECT_NE(textOf(dialog.page(2)["applyClassifierDribbleText"]).find("Test error"),
                          std::string::npos);
                Widget shell = qw::shellOf(dialog.page(0).root());
                qw::set(shell, {{XmNwidth, Dimension{900}}, {XmNheight, Dimension{900}}});
              });
  driver.when(
      [&] {
        Widget text = dialog.page(2)["applyClassifierDribbleText"];
        return qw::get<Dimension>(XtParent(text), XmNheight) > 300;
      },
      [&] {
        shoot(dialog.page(0).root(), "scoring-resized.png");
        dialog.deck().selectTab(0, true);
        driver.click(dialog.page(1)["estimateProbabilityToggle"]);
      });
  // Apply: the probability of "yes" as a new column.
  driver.when(
      [&] {
        return qw::getLabel(ok()) == "Ok" && XtIsSensitive(dialog.labelValueMenu().baseWidget());
      },
      [&] {
        EXPECT_FALSE(dialog.page(1).state("predictedDiscreteLabelValuesToggle"));
        choose(dialog.labelValueMenu(), 1);
        driver.click(ok());
      });
  const bool accepted = dialog.run(nullptr);
  driver.finish();
  EXPECT_TRUE(messages.errors.empty()) << messages.allErrors();
  ASSERT_TRUE(accepted);
  ASSERT_TRUE(dialog.result);
  EXPECT_EQ(dialog.result->column_name, "returned_1");
  EXPECT_EQ(dialog.result->classifier, "sales-dt_1.class");
  EXPECT_EQ(dialog.result->label_value, "yes");
}

TEST_F(ScoringWindow, ATableWithoutAnInputColumnShowsItHighlighted) {
  makeClassifier();
  client::VdTable start = form.currentTable();
  start.columns.erase(start.columns.begin() + 3);  // units
  destinations::ScoringDialog dialog(form, start, {}, destinations::scoringServer(form));
  auto main = [&](const char* name) { return dialog.page(0)[name]; };
  driver.when([&] { return dialog.built() && qw::isViewable(main("classifiers_scrolledList")); },
              [&] { clickItem(main("classifiers_scrolledList"), "sales-dt.class"); });
  driver.when([&] { return dialog.model.selected_classifier().has_value(); },
              [&] {
                EXPECT_EQ(qw::getLabel(main("scoringLabel")),
                          "Selected table is missing the highlighted columns for selected "
                          "classifier.");
                Widget needs = main("classifier_needs_scrolledList");
                const std::vector<int> shown = selectedPositions(needs);
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(items(needs)[static_cast<std::size_t>(shown[0] - 1)], "units - double");
                EXPECT_FALSE(XtIsSensitive(dialog.okButton()));
                EXPECT_FALSE(XtIsSensitive(dialog.page(1)["new_col_name_textfield2"]));
                // A click does not change what is highlighted.
                clickItem(needs, items(needs)[0]);
              });
  driver.when([&] { return true; },
              [&] {
                Widget needs = main("classifier_needs_scrolledList");
                EXPECT_EQ(selectedPositions(needs).size(), 1u);
                shoot(dialog.page(0).root(), "scoring-missing.png");
                driver.click(dialog.cancelButton());
              });
  EXPECT_FALSE(dialog.run(nullptr));
  driver.finish();
  EXPECT_FALSE(dialog.result);
}

}  // namespace
