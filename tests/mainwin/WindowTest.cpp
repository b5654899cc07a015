// veldrun's main window under Xvfb with a window manager: starting with no session, with the
// example session and with one whose data file has gone; the menus, quitting with and without
// unsaved changes, Save As, Reopen and replaying the saved file in veldrun_batch; status lines
// in the status area; the history arrows and Edit Operation; and the window at its default size, at
// 800 x 600 and maximised, with nothing clipped; the destination tabs after a dialog over them.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros break it
#include <Xm/Xm.h>  // before base/Result.h, which clears the Status macro it defines
#include "support/GuiDriver.h"
#include "mainwin/FormDeck.h"
#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "platform/host/ViewerPlace.h"
#include "mainwin/sources/SourceDialogs.h"
// clang-format on

#include <Xm/FileSB.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "FakePorts.h"
#include "base/Messages.h"
#include "base/Version.h"
#include "destinations/MiningFrame.h"
#include "jobs/DistinctValues.h"
#include "optiondialogs/ClassifierForm.h"
#include "platform/host/Process.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"
#include "support/TestSupport.h"
#include "tabledialogs/Builders.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwCascadeMenu.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GuiDriver;

/// Labels and buttons under `w` that show less than their text needs, widgets that stick out
/// of their parent (inside scrolled windows only their frame counts), and lists too low to show
/// three rows.
void findClipped(Widget w, std::vector<std::string>& out) {
  if (!XtIsManaged(w) && !XtIsShell(w)) return;
  Widget parent = XtParent(w);
  if (parent && !XtIsShell(w) && !XtIsShell(parent) && !XmIsScrolledWindow(parent) &&
      !XmIsList(w) && !XmIsText(w)) {
    const auto x = qw::get<Position>(w, XmNx), y = qw::get<Position>(w, XmNy);
    if (x < 0 || y < 0 ||
        x + qw::get<Dimension>(w, XmNwidth) > qw::get<Dimension>(parent, XmNwidth) ||
        y + qw::get<Dimension>(w, XmNheight) > qw::get<Dimension>(parent, XmNheight))
      out.push_back(std::string(XtName(w)) + " (outside " + XtName(parent) + ")");
  }
  if (XmIsList(w) && qw::get<Dimension>(XtParent(w), XmNheight) < 3 * 17)
    out.push_back(std::string(XtName(w)) + " (under three rows)");
  if (XmIsLabel(w)) {
    XtWidgetGeometry preferred{};
    XtQueryGeometry(w, nullptr, &preferred);
    const auto width = qw::get<Dimension>(w, XmNwidth);
    const auto height = qw::get<Dimension>(w, XmNheight);
    if (width < preferred.width || height < preferred.height)
      out.push_back(std::string(XtName(w)) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " < " + std::to_string(preferred.width) + "x" +
                    std::to_string(preferred.height));
  }
  if (XtIsComposite(w)) {
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) findClipped(children[i], out);
  }
}

class VeldrunWindow : public ::testing::Test {
 protected:
  testing_support::Scratch home, work, server, empty;
  GuiDriver driver;
  std::unique_ptr<mainwin::VeldrunMainWindow> window;
  int quits = 0;
  std::string startDir;

  void SetUp() override {
    ASSERT_TRUE(testing_support::startWindowManager());
    fs::create_directories(testing_support::helper("screenshots"));
    startDir = fs::current_path().string();
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", server.path().c_str(), 1);
    for (const char* file : {"sales.schema", "sales.data", "totals.veldrun"})
      fs::copy_file(testing_support::sourceDir() + "/examples/sales/" + file, work.file(file));
    fs::current_path(work.path());
    mainwin::FormFrontend::install();
  }
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
    mainwin::FormFrontend::setStatusArea(nullptr);
    window.reset();
    fs::current_path(startDir);
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }

  /// Shows the window and runs the start-up with `session` on the command line.
  mainwin::TopLevelFormClass& open(std::optional<std::string> session,
                                   mainwin::FormParts parts = {}) {
    window = std::make_unique<mainwin::VeldrunMainWindow>("veldrun", std::move(parts));
    window->onQuit = [this] { ++quits; };
    mainwin::FormFrontend::setStatusArea(&window->layout());
    window->show();
    EXPECT_TRUE(driver.waitFor([&] { return qw::isViewable(window->layout().baseWidget()); }));
    window->form().init_session_file(session, std::nullopt);
    return window->form();
  }
  Widget widget(const char* name) {
    Widget w = driver.find(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  std::string text(const char* name) {
    Widget w = widget(name);
    return w ? qw::getLabel(w) : std::string();
  }
  /// Picks `item` from the menu pane `pane` as a user does: press on the cascade, release on it.
  void pick(const char* pane, const char* item) {
    QwMenu* menu = window->menu(pane);
    ASSERT_NE(menu, nullptr);
    // Right after a dialog went down its grab may still hold the first press: try again.
    bool picked = false;
    for (int tries = 0; tries < 3 && !picked; ++tries) {
      driver.settle();
      picked = driver.pressAndReleaseOn(menu->cascade(), [&] { return driver.find(item); });
    }
    ASSERT_TRUE(picked) << item;
  }
  void shoot(const std::string& file) {
    driver.settle();
    fs::create_directories(testing_support::helper("screenshots"));
    EXPECT_TRUE(driver.screenshot(window->shell(), testing_support::helper("screenshots/" + file)));
  }
  /// Posts a menu from its cascade, takes its picture, checks that nothing in it clips and
  /// takes it down again.
  void shootMenu(const char* name) {
    QwMenu* pane = window->menu(name);
    ASSERT_NE(pane, nullptr);
    bool taken = false;
    std::vector<std::string> cut;
    driver.pressAndReleaseOn(pane->cascade(), [&]() -> Widget {
      if (!qw::isViewable(pane->pane())) return nullptr;
      if (!taken) {
        driver.settle();
        taken =
            driver
                .screenshot(pane->pane(), testing_support::helper(
                                              std::string("screenshots/veldrun-") + name + ".png"))
                .ok();
        findClipped(pane->pane(), cut);
      }
      return pane->cascade();
    });
    EXPECT_TRUE(taken) << name;
    EXPECT_EQ(cut, std::vector<std::string>{}) << name;
    driver.key("Escape");
    EXPECT_TRUE(driver.waitFor([&] { return !qw::isViewable(pane->pane()); })) << name;
  }
  std::vector<std::string> clipped() {
    std::vector<std::string> out;
    findClipped(window->shell(), out);
    return out;
  }
  std::vector<std::string> columns() {
    Widget list = widget("currentColumns_scrolledList");
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(qw::plain(items[i]));
    return out;
  }
  /// Sets the size of the shell through the window manager and waits until the form follows.
  void resize(int width, int height) {
    qw::set(window->shell(), {{XmNwidth, static_cast<Dimension>(width)},
                              {XmNheight, static_cast<Dimension>(height)}});
    EXPECT_TRUE(
        driver.waitFor([&] { return qw::get<Dimension>(window->shell(), XmNwidth) == width; }));
  }
  void maximise() {
    Display* d = XtDisplay(window->shell());
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = XtWindow(window->shell());
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    // The window manager may give the width and the height in answers of their own.
    EXPECT_TRUE(driver.waitFor([&] {
      return qw::get<Dimension>(window->shell(), XmNwidth) > 1200 &&
             qw::get<Dimension>(window->shell(), XmNheight) > 900;
    }));
    EXPECT_TRUE(driver.settle());
  }
  /// Sends the window the message by which a window manager closes it, and waits for the
  /// question that it asks.
  void closeByWindowManager() {
    Display* d = XtDisplay(window->shell());
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = XtWindow(window->shell());
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, XtWindow(window->shell()), False, NoEventMask, &e);
    XFlush(d);
  }
  /// Answers the next session file dialog with `path`, typed into its name field; `offered`,
  /// when given, receives what the field held before.
  void answerFileDialog(const std::string& path, std::string* offered = nullptr) {
    driver.when([&] { return driver.shown("fileSelectionDialog*OK"); },
                [this, path, offered] {
                  Widget box = getTheFileSelectionDialog()->messageBox();
                  Widget field = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT);
                  if (offered) {
                    char* before = XmTextFieldGetString(field);
                    *offered = before;
                    XtFree(before);
                  }
                  XmTextFieldSetString(field, const_cast<char*>(path.c_str()));
                  EXPECT_TRUE(driver.screenshot(
                      box, testing_support::helper("screenshots/veldrun-session-file.png")));
                  driver.click(driver.find("fileSelectionDialog*OK"));
                });
  }
};

TEST_F(VeldrunWindow, StartsEmptyAndNothingClipsAtAnySize) {
  open(std::nullopt);
  EXPECT_EQ(window->getTitle(), std::string(getVersionString()) + ": <untitled>");
  EXPECT_EQ(text("server_name_label"), "<not connected to server>");
  EXPECT_EQ(text("data_source_label"), "<no data source>");
  EXPECT_EQ(text("working_directory_label"), fs::canonical(work.path()).string());
  EXPECT_EQ(text("view_from_label") + "/" + text("view_of_label"), "1/1");
  EXPECT_FALSE(XtIsSensitive(widget("add_column_button")));
  EXPECT_FALSE(XtIsSensitive(widget("back_history_arrow")));
  // Items that no part of this program serves yet stay insensitive; sessions and quit work.
  EXPECT_FALSE(XtIsSensitive(driver.find("exitButton16")));
  EXPECT_TRUE(XtIsSensitive(driver.find("exitButton6")));
  EXPECT_TRUE(XtIsSensitive(driver.find("exitButton4")));
  EXPECT_EQ(qw::getLabel(driver.find("exitButton4")), "Quit");
  EXPECT_EQ(qw::getLabel(driver.find("exitButton4"), XmNacceleratorText), "Ctrl+Q");
  EXPECT_TRUE(fs::exists(home.file(".latest.veldrun")));
  // The Tools pane opens with a separator.
  WidgetList tools = nullptr;
  Cardinal count = 0;
  XtVaGetValues(window->menu("filePane3")->pane(), XmNchildren, &tools, XmNnumChildren, &count,
                nullptr);
  ASSERT_GT(count, 1u);
  EXPECT_TRUE(XmIsSeparator(tools[0]));
  EXPECT_STREQ(XtName(tools[1]), "exitButton11");

  EXPECT_EQ(clipped(), std::vector<std::string>{});
  shoot("veldrun-default.png");
  for (const char* pane : {"filePane2", "filePane3", "help"}) shootMenu(pane);
  // The column list scrolls sideways for descriptions wider than itself.
  Widget list = widget("currentColumns_scrolledList");
  Widget sideways = qw::get<Widget>(XtParent(list), XmNhorizontalScrollBar);
  ASSERT_NE(sideways, nullptr);
  EXPECT_TRUE(XtIsManaged(sideways));
  auto paneWidths = [&] {
    return std::pair<int, int>(qw::get<Dimension>(widget("bottom_hpaned.frame"), XmNwidth),
                               qw::get<Dimension>(widget("bottom_hpaned.frame1"), XmNwidth));
  };
  const auto [opsBefore, destBefore] = paneWidths();
  resize(800, 600);
  EXPECT_EQ(clipped(), std::vector<std::string>{});
  shoot("veldrun-800x600.png");
  maximise();
  EXPECT_EQ(clipped(), std::vector<std::string>{});
  shoot("veldrun-maximised.png");
  // Both panes share the extra width.
  const auto [opsAfter, destAfter] = paneWidths();
  EXPECT_GT(opsAfter, opsBefore + 100);
  EXPECT_GT(destAfter, destBefore + 100);
}

TEST_F(VeldrunWindow, ActionsThatPartsBringMakeTheirWidgetsLive) {
  std::vector<std::string> ran;
  mainwin::FormParts parts;
  for (const char* name : {"exitButton16", "edit_history_button", "back_history_arrow"})
    parts.actions[name] = [&ran, name](mainwin::TopLevelFormClass&) { ran.push_back(name); };
  parts.actions["edit_op_button"] = [&ran](mainwin::TopLevelFormClass&) { ran.push_back("edit"); };
  mainwin::TopLevelFormClass& form = open(work.file("totals.veldrun"), std::move(parts));
  EXPECT_FALSE(XtIsSensitive(widget("edit_op_button"))) << "no operation dialogs to post";
  EXPECT_TRUE(XtIsSensitive(driver.find("exitButton16")));
  EXPECT_FALSE(XtIsSensitive(driver.find("exitButton14")));
  EXPECT_TRUE(XtIsSensitive(widget("edit_history_button")));
  EXPECT_FALSE(XtIsSensitive(widget("filter_button"))) << "no operation dialogs";
  // Bound, the arrows follow the history row: back from the end, not forward.
  EXPECT_TRUE(XtIsSensitive(widget("back_history_arrow")));
  EXPECT_FALSE(XtIsSensitive(widget("foreward_history_arrow")));
  pick("filePane2", "exitButton16");
  EXPECT_TRUE(driver.waitFor([&] { return ran.size() == 1; }));
  driver.settle();
  driver.click(widget("edit_history_button"));
  EXPECT_TRUE(driver.waitFor([&] { return ran.size() == 2; }));
  driver.click(widget("back_history_arrow"));
  EXPECT_TRUE(driver.waitFor([&] { return ran.size() == 3; }));
  driver.settle();
  EXPECT_EQ(
      ran, (std::vector<std::string>{"exitButton16", "edit_history_button", "back_history_arrow"}));
  form.history_position = 1;
  form.UpdateHistoryDisplay();
  EXPECT_FALSE(XtIsSensitive(widget("back_history_arrow")));
  EXPECT_TRUE(XtIsSensitive(widget("foreward_history_arrow")));
}

TEST_F(VeldrunWindow, TheArrowsAndEditOperationMoveThroughTheHistory) {
  // Bound as the program binds them; the operation dialogs are a fake that answers one edit.
  mainwin_test::FakeOperations* dialogs = nullptr;
  mainwin::FormParts parts;
  parts.operations = [&dialogs](vd::FormHost&) {
    auto made = std::make_unique<mainwin_test::FakeOperations>();
    dialogs = made.get();
    return made;
  };
  parts.actions["back_history_arrow"] = [](mainwin::TopLevelFormClass& f) {
    f.back_history_callback();
  };
  parts.actions["foreward_history_arrow"] = [](mainwin::TopLevelFormClass& f) {
    f.foreward_history_callback();
  };
  parts.actions["edit_op_button"] = [](mainwin::TopLevelFormClass& f) {
    f.edit_prev_op_callback();
  };
  mainwin::TopLevelFormClass& form = open(work.file("totals.veldrun"), std::move(parts));
  ASSERT_NE(dialogs, nullptr);
  auto at = [&] { return text("view_from_label") + "/" + text("view_of_label"); };
  ASSERT_EQ(at(), "4/4");
  EXPECT_FALSE(XtIsSensitive(widget("edit_history_button"))) << "the editor is not built";

  driver.click(widget("back_history_arrow"));
  EXPECT_TRUE(driver.waitFor([&] { return at() == "3/4"; }));
  EXPECT_EQ(text("prev_op_label"), "Remove Col");
  EXPECT_EQ(text("next_op_label"), "Aggregate");
  EXPECT_EQ(columns().size(), form.history().ops[2].start_table.columns.size());
  EXPECT_TRUE(XtIsSensitive(widget("foreward_history_arrow")));
  EXPECT_EQ(clipped(), std::vector<std::string>{}) << "the operation words fit";
  shoot("veldrun-history-back.png");
  for (const char* position : {"2/4", "1/4"}) {
    driver.click(widget("back_history_arrow"));
    EXPECT_TRUE(driver.waitFor([&] { return at() == position; }));
    EXPECT_EQ(clipped(), std::vector<std::string>{}) << position;
  }
  EXPECT_EQ(columns().size(), form.history().source->schema->columns.size());
  EXPECT_FALSE(XtIsSensitive(widget("back_history_arrow")));
  EXPECT_FALSE(XtIsSensitive(widget("edit_op_button")));
  driver.click(widget("foreward_history_arrow"));
  EXPECT_TRUE(driver.waitFor([&] { return at() == "2/4"; }));
  EXPECT_TRUE(XtIsSensitive(widget("edit_op_button")));
  EXPECT_TRUE(form.saved) << "moving changes nothing";

  // Edit Operation edits the filter; the later operations stay and the position goes to the end.
  history::table_op filter = form.history().ops[0];
  filter.get<history::SelectParams>()->where_expr = "units >= 3";
  dialogs->edits.push_back({filter, false});
  driver.click(widget("edit_op_button"));
  EXPECT_TRUE(driver.waitFor([&] { return at() == "4/4"; }));
  EXPECT_EQ(dialogs->edited, std::vector<history::op_kind>{history::op_kind::SELECT_OP});
  EXPECT_EQ(form.history().ops[0].get<history::SelectParams>()->where_expr, "units >= 3");
  EXPECT_FALSE(form.saved);
  EXPECT_EQ(window->getTitle(), std::string(getVersionString()) + ": totals*");
}

TEST_F(VeldrunWindow, StartsOnTheExampleSession) {
  open(work.file("totals.veldrun"));
  EXPECT_EQ(window->getTitle(), std::string(getVersionString()) + ": totals");
  EXPECT_EQ(text("server_name_label"), "localhost");
  EXPECT_EQ(text("data_source_label"), "Client file: sales.schema");
  EXPECT_EQ(text("view_from_label") + "/" + text("view_of_label"), "4/4");
  EXPECT_EQ(text("prev_op_label"), "Aggregate");
  EXPECT_EQ(columns(), (std::vector<std::string>{"region  -  string", "sum_units  -  int",
                                                 "avg_price  -  double"}));
  EXPECT_TRUE(XtIsSensitive(widget("frame")));
  EXPECT_EQ(clipped(), std::vector<std::string>{});
  shoot("veldrun-totals.png");

  // Progress texts of runs go to the status area, one line after another, with no dialog.
  reportStatusToWindow("Running job 1...\n");
  reportStatusToWindow("Done.\n");
  EXPECT_EQ(window->layout().statusText(), "Running job 1...\nDone.\n");
  EXPECT_TRUE(open_dialogs.empty() || open_dialogs.front().count == 0);
  driver.click(widget("statusClearButton"));
  EXPECT_TRUE(driver.waitFor([&] { return window->layout().statusText().empty(); }));

  // Its divider drags the status pane taller, to show more of a run's lines at once: a little at
  // the default size, where the rest of the window needs its room, and much in a larger window.
  Widget status = widget("frame11");
  auto dragDivider = [&](int by) {
    Widget sash = nullptr;  // the divider above the status pane: the lowest sash
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(XtParent(status), XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
      if (strcasecmp(XtName(children[i]), "sash") == 0 && XtIsManaged(children[i]) &&
          (!sash || qw::get<Position>(children[i], XmNy) > qw::get<Position>(sash, XmNy)))
        sash = children[i];
    ASSERT_NE(sash, nullptr);
    driver.drag(sash, 2, 2, 2, 2 - by);
    driver.settle();
  };
  dragDivider(150);
  EXPECT_EQ(clipped(), std::vector<std::string>{});
  shoot("veldrun-status-dragged.png");
  maximise();
  dragDivider(300);
  EXPECT_TRUE(driver.waitFor([&] { return qw::get<Dimension>(status, XmNheight) > 360; }))
      << qw::get<Dimension>(status, XmNheight);
  EXPECT_EQ(clipped(), std::vector<std::string>{});
  shoot("veldrun-tall-status.png");
}

TEST_F(VeldrunWindow, TakingTheWindowDownLeavesTheAutoSavedSession) {
  // With the program's deck, whose tabs report each change as they are taken down.
  mainwin::FormParts parts;
  parts.deck = mainwin::destinationDeckPart();
  open(work.file("totals.veldrun"), std::move(parts));
  const std::string kept = testing_support::slurp(home.file(".latest.veldrun"));
  EXPECT_NE(kept.find("datafile client \"totals\""), std::string::npos) << kept;
  window.reset();
  EXPECT_EQ(testing_support::slurp(home.file(".latest.veldrun")), kept);
}

TEST_F(VeldrunWindow, TheClassifierSettingsShowTheLabelsValuesAndHoldTheWindowUntilClosed) {
  fs::copy_file(testing_support::sourceDir() + "/examples/sales/returns.veldrun",
                work.file("returns.veldrun"));
  // The deck and the label's values as the program has them.
  mainwin::FormParts parts;
  parts.deck = mainwin::destinationDeckPart(destinations::miningFrameWith(
      [](tooloptions::ClassifyOptions& record, const std::vector<std::string>& weights,
         std::size_t index, bool fromRun) {
        return optiondialogs::postClassifierSettings(record, jobs::Server_I_O_get_disc_vals,
                                                     weights, index, fromRun);
      }));
  parts.actions["back_history_arrow"] = [](mainwin::TopLevelFormClass& f) {
    f.back_history_callback();
  };
  mainwin::TopLevelFormClass& form = open(work.file("returns.veldrun"), std::move(parts));
  jobs::SummaryInfo::instance().setContext([&form]() -> std::optional<jobs::SummaryContext> {
    return jobs::SummaryContext{&form.history(),
                                static_cast<std::size_t>(form.historyPosition()),
                                &form.currentTable(),
                                &form.connection(),
                                {}};
  });
  Widget settings = widget("*classifier_options_button");
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(settings); }));
  const int historyBefore = form.historyPosition();
  std::vector<std::string> liftItems;
  std::string liftShown;
  bool matrixShown = false;
  driver.when([&] { return driver.shown("ClassifyMiningDialog*displayLiftCurve"); },
              [&] {
                optiondialogs::ClassifyMiningForm& f = optiondialogs::classifyMiningForm();
                // The lift curve is not asked for, and still its menu shows the label's values.
                EXPECT_FALSE(f.fields().state("displayLiftCurve"));
                liftItems = f.liftCurveMenu().items();
                liftShown = qw::getLabel(f.liftCurveMenu().baseWidget());
                // The loss matrix of the same label, edited in the dialog posted over the settings.
                driver.click(widget("ClassifyMiningDialog*useLossMatrix_cmd"));
                driver.settle();
                driver.when([&] { return driver.shown("LossMatrixDialog*xBaeLossMatrix"); },
                            [&] {
                              matrixShown = true;
                              driver.click(XmMessageBoxGetChild(driver.find("LossMatrixDialog"),
                                                                XmDIALOG_OK_BUTTON));
                            });
                driver.click(widget("ClassifyMiningDialog*editMatrix_cmd"));
                EXPECT_TRUE(driver.waitFor(
                    [&] { return matrixShown && !driver.shown("LossMatrixDialog"); }));
                // While the settings are up, also after the matrix went down, the main window takes
                // no click, also where the settings do not cover it.
                Widget shell = XtParent(driver.find("ClassifyMiningDialog"));
                qw::set(shell, {{XmNx, Position{800}}, {XmNy, Position{0}}});
                EXPECT_TRUE(driver.waitFor([&] {
                  Position left = 0, top = 0;
                  XtTranslateCoords(shell, 0, 0, &left, &top);
                  return left >= 800;
                }));
                driver.click(widget("back_history_arrow"));
                driver.settle();
                EXPECT_EQ(form.historyPosition(), historyBefore);
                EXPECT_TRUE(f.fields().state("useLossMatrix_cmd"));
                shoot("veldrun-classifier-settings.png");
                driver.click(XmMessageBoxGetChild(driver.find("ClassifyMiningDialog"),
                                                  XmDIALOG_CANCEL_BUTTON));
              });
  driver.click(settings);
  driver.finish();
  jobs::SummaryInfo::instance().setContext({});
  // The lift curve's values are those the loss matrix took for the same label.
  EXPECT_EQ(liftItems, (std::vector<std::string>{"no", "yes"}));
  EXPECT_EQ(liftShown, "no");
  EXPECT_EQ(form.classify_options.loss_labels, liftItems);
  // Closed, the window answers again.
  driver.click(widget("back_history_arrow"));
  EXPECT_TRUE(driver.waitFor([&] { return form.historyPosition() == historyBefore - 1; }));
}

TEST_F(VeldrunWindow, ASessionWhoseDataFileIsMissingStartsEmpty) {
  fs::remove(work.file("sales.data"));
  // The schema's data file is missing, so the session's source is: two errors.
  // The two messages differ: each step waits for its own, so that a click that has not yet
  // closed the first box is not taken for the second.
  std::vector<std::string> seen;
  auto shownAnew = [&] {
    return driver.shown("errorDialog*OK") &&
           (seen.empty() ||
            qw::getLabel(driver.find("errorDialog"), XmNmessageString) != seen.back());
  };
  for (int i = 0; i < 2; ++i)
    driver.when(shownAnew, [&] {
      seen.push_back(qw::getLabel(driver.find("errorDialog"), XmNmessageString));
      driver.click(driver.find("errorDialog*OK"));
    });
  mainwin::TopLevelFormClass& form = open(work.file("totals.veldrun"));
  driver.finish();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("sales.data"), std::string::npos) << seen[0];
  EXPECT_EQ(window->getTitle(), std::string(getVersionString()) + ": <untitled>");
  EXPECT_EQ(text("data_source_label"), "<no data source>");
  EXPECT_FALSE(form.session_name);
  shoot("veldrun-missing-data.png");
}

TEST_F(VeldrunWindow, QuitAsksOnlyAboutUnsavedChanges) {
  mainwin::TopLevelFormClass& form = open(work.file("totals.veldrun"));
  pick("filePane2", "exitButton4");
  EXPECT_TRUE(driver.waitFor([&] { return quits == 1; })) << "saved: no question";

  form.sessionChanged();
  EXPECT_EQ(window->getTitle().back(), '*');
  // Closed by the window manager: Save, Don't Save, Cancel. Escape means Cancel.
  std::vector<std::string> labels;
  driver.when([&] { return driver.shown("questionDialog*OK"); },
              [&] {
                auto* q = getTheQuestionDialog();
                labels = {qw::getLabel(q->okButton()), qw::getLabel(q->applyButton()),
                          qw::getLabel(q->cancelButton())};
                EXPECT_TRUE(driver.screenshot(
                    q->messageBox(), testing_support::helper("screenshots/veldrun-quit.png")));
                driver.key("Escape");
              });
  closeByWindowManager();
  driver.finish();
  EXPECT_EQ(labels, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(form.saved);

  driver.when([&] { return driver.shown("questionDialog*OK"); },
              [&] { driver.click(getTheQuestionDialog()->applyButton()); });
  pick("filePane2", "exitButton4");
  driver.finish();
  EXPECT_TRUE(driver.waitFor([&] { return quits == 2; }));
  // The shared question's buttons read as before for the next asker.
  EXPECT_EQ(qw::getLabel(getTheQuestionDialog()->okButton()), "OK");
}

TEST_F(VeldrunWindow, SaveAsReopenAndTheSavedFileReplaysInTheBatchRunner) {
  mainwin::TopLevelFormClass& form = open(work.file("totals.veldrun"));
  // Twice: the first post makes the shared dialog, the second finds it made.
  // Each offers the session's own name.
  for (const char* name : {"first", "again"}) {
    const std::string expected =
        (fs::canonical(work.path()) / (form.session_name.value_or("") + ".veldrun")).string();
    std::string offered;
    answerFileDialog(work.file(name), &offered);
    pick("filePane2", "exitButton6");
    driver.finish();
    EXPECT_EQ(offered, expected);
  }
  ASSERT_TRUE(fs::exists(work.file("again.veldrun")));
  EXPECT_EQ(window->getTitle(), std::string(getVersionString()) + ": again");

  // Back one change: Reopen asks before it drops the change, and with Don't Save reads the
  // file again.
  form.history_position = 1;
  form.ClearFutureHistory();
  EXPECT_EQ(text("view_of_label"), "1");
  std::string question;
  driver.when([&] { return driver.shown("questionDialog*OK"); },
              [&] {
                QwDialogManager* q = getTheQuestionDialog();
                question = qw::getLabel(
                    XmMessageBoxGetChild(q->messageBox(), XmDIALOG_MESSAGE_LABEL), XmNlabelString);
                driver.click(q->applyButton());
              });
  pick("filePane2", "exitButton18");
  driver.finish();
  EXPECT_EQ(question, "Save previous table manipulation?");
  EXPECT_TRUE(driver.waitFor([&] { return text("view_of_label") == "4"; }));
  EXPECT_TRUE(form.saved);

  // Open refuses a name that is no file.
  answerFileDialog(work.file("totals"));
  driver.when([&] { return driver.shown("errorDialog*OK"); },
              [&] { driver.click(driver.find("errorDialog*OK")); });
  pick("filePane2", "exitButton5");
  driver.finish();
  EXPECT_EQ(window->getTitle(), std::string(getVersionString()) + ": again");

  // Open takes another session; its name and directory become the window's.
  testing_support::Scratch elsewhere;
  fs::copy_file(work.file("totals.veldrun"), elsewhere.file("other.veldrun"));
  fs::copy_file(work.file("sales.schema"), elsewhere.file("sales.schema"));
  fs::copy_file(work.file("sales.data"), elsewhere.file("sales.data"));
  answerFileDialog(elsewhere.file("other.veldrun"));
  pick("filePane2", "exitButton5");
  driver.finish();
  EXPECT_TRUE(driver.waitFor(
      [&] { return window->getTitle() == std::string(getVersionString()) + ": other"; }));
  EXPECT_EQ(text("working_directory_label"), fs::canonical(elsewhere.path()).string());
  EXPECT_EQ(text("view_of_label"), "4");

  window.reset();  // the batch runs take the server
  auto replay = [&](const std::string& session) {
    testing_support::Scratch dir;
    for (const char* file : {"sales.schema", "sales.data"})
      fs::copy_file(work.file(file), dir.file(file));
    fs::copy_file(session, dir.file("run.veldrun"));
    testing_support::ProgramRun run =
        testing_support::runProgram({"/usr/bin/env", "-C", dir.path(),
                                     testing_support::program("veldrun_batch"), "run.veldrun"},
                                    "y\n");
    EXPECT_EQ(run.status, 0) << run.err;
    return testing_support::slurp(dir.file("totals.data"));  // the session's destination
  };
  EXPECT_EQ(replay(work.file("again.veldrun")), replay(work.file("totals.veldrun")));
}

TEST_F(VeldrunWindow, AfterItsServerWasStoppedTheNextRunStartsItAgain) {
  mainwin::FormParts parts;
  parts.deck = mainwin::destinationDeckPart();
  open(work.file("totals.veldrun"), std::move(parts));
  ASSERT_EQ(text("server_name_label"), "localhost");
  // A batch run in the same server home, its input at its end, stops the window's server.
  testing_support::Scratch beside;
  for (const char* file : {"sales.schema", "sales.data", "totals.veldrun"})
    fs::copy_file(work.file(file), beside.file(file));
  testing_support::ProgramRun batch =
      testing_support::runProgram({"/usr/bin/env", "-C", beside.path(),
                                   testing_support::program("veldrun_batch"), "totals.veldrun"},
                                  "");
  ASSERT_EQ(batch.status, 0) << batch.err;

  // The first run meets the loss and says so; the window then shows no server.
  std::vector<std::string> errors;
  auto answerErrors = [&] {
    driver.when(
        [&] { return driver.shown("errorDialog*OK"); },
        [&] {
          errors.push_back(qw::getLabel(
              XmMessageBoxGetChild(getTheErrorDialog()->messageBox(), XmDIALOG_MESSAGE_LABEL),
              XmNlabelString));
          driver.click(driver.find("errorDialog*OK"));
        });
  };
  answerErrors();
  driver.click(widget("button3"));
  driver.finish();
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_TRUE(errors[0].starts_with("Connection to server lost.")) << errors[0];
  EXPECT_TRUE(driver.waitFor([&] {
    return text("server_name_label") == "<not connected to server>";
  })) << text("server_name_label");
  EXPECT_FALSE(fs::exists(work.file("totals.data")));
  // The answered message is off the screen before the next click, which it could still take.
  EXPECT_TRUE(driver.waitFor([&] { return !driver.shown("errorDialog"); }));
  EXPECT_TRUE(driver.settle());

  // The next run starts the server again and produces the table.
  std::string created;
  driver.when([&] { return driver.shown("infoDialog*OK"); },
              [&] {
                created = qw::getLabel(
                    XmMessageBoxGetChild(getTheInfoDialog()->messageBox(), XmDIALOG_MESSAGE_LABEL),
                    XmNlabelString);
                driver.click(driver.find("infoDialog*OK"));
              });
  driver.click(widget("button3"));
  driver.finish();
  EXPECT_EQ(created, "Created files: totals.schema and totals.data");
  EXPECT_TRUE(driver.waitFor([&] { return fs::exists(work.file("totals.data")); }));
  EXPECT_TRUE(driver.waitFor([&] { return text("server_name_label") == "localhost"; }));
  EXPECT_EQ(errors.size(), 1U);
  EXPECT_EQ(testing_support::slurp(work.file("totals.data")).substr(0, 10), "north\t805\t");
}

TEST_F(VeldrunWindow, WhileTheDataFileIsSentTheWindowPaintsAndCancelStopsTheSending) {
  // A server that takes nothing for a while after its start, as one slow to take a large file.
  testing_support::Scratch bin, received;
  fs::create_symlink(testing_support::helper("fake_ferrant"), bin.file("ferrant"));
  ::setenv("FERRANT_PATH", bin.path().c_str(), 1);
  ::setenv("FAKE_FERRANT_DIR", received.path().c_str(), 1);
  ::setenv("FAKE_FERRANT_LOG", received.file("log").c_str(), 1);
  ::setenv("FAKE_FERRANT_STALL", "20", 1);
  mainwin::FormParts parts;
  parts.deck = mainwin::destinationDeckPart();
  mainwin::TopLevelFormClass& form = open(work.file("totals.veldrun"), std::move(parts));
  ASSERT_EQ(text("server_name_label"), "localhost");

  // The dialog with Cancel shows while the file goes out, and its window is painted and takes
  // the click: the step runs from the window's own events.
  QwDialogManager* busy = getTheBusyDialogWithCancel();
  std::string shown;
  driver.when(
      [&] {
        return busy->showing() > 0 && busy->messageBox() && qw::isViewable(busy->messageBox());
      },
      [&] {
        shown = qw::getLabel(XmMessageBoxGetChild(busy->messageBox(), XmDIALOG_MESSAGE_LABEL),
                             XmNlabelString);
        EXPECT_TRUE(driver.screenshot(busy->messageBox(),
                                      testing_support::helper("screenshots/veldrun-sending.png")));
        driver.click(busy->cancelButton());
      });
  driver.click(widget("button3"));
  driver.finish();
  EXPECT_TRUE(
      driver.waitFor([&] { return busy->showing() == 0 && XtIsSensitive(widget("button3")); }));
  EXPECT_EQ(shown, "Sending client data file to server for processing...");
  // Stopped while the server still took nothing, and started again in its place.
  EXPECT_TRUE(form.connection().stateBits & client::kConnected);
  EXPECT_EQ(text("server_name_label"), "localhost");
  EXPECT_FALSE(fs::exists(work.file("totals.data")));
  EXPECT_NE(testing_support::slurp(received.file("log")).find("interrupted while stalled"),
            std::string::npos);
  ::unsetenv("FAKE_FERRANT_STALL");
  ::unsetenv("FAKE_FERRANT_DIR");
  ::unsetenv("FAKE_FERRANT_LOG");
}

TEST_F(VeldrunWindow, TheToolsMenuStartsAViewerWithoutArgumentsOrSaysItIsMissing) {
  open(std::nullopt);
  const std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", empty.path().c_str(), 1);
  // A stand-in viewer that notes its arguments and the place it is to open at.
  const std::string viewer =
      empty.write("pointfield",
                  "#!/bin/sh\necho \"started with $# arguments\" > \"$0.ran\"\n"
                  "echo \"$VELDRUN_VIEWER_PLACE\" > \"$0.place\"\n");
  fs::permissions(viewer, fs::perms::owner_all);
  pick("filePane3", "exitButton9");
  // Written whole: the shell makes the file before it writes the line.
  EXPECT_TRUE(driver.waitFor([&] {
    return fs::exists(viewer + ".place") &&
           testing_support::slurp(viewer + ".place").ends_with('\n');
  }));
  EXPECT_TRUE(driver.waitFor(
      [&] { return testing_support::slurp(viewer + ".ran") == "started with 0 arguments\n"; }));
  // Beside the main window and whole on the screen.
  std::string place = testing_support::slurp(viewer + ".place");
  if (!place.empty() && place.back() == '\n') place.pop_back();
  const std::optional<host::Point> at = host::parsePlace(place);
  ASSERT_TRUE(at) << place;
  Screen* screen = XtScreen(window->shell());
  EXPECT_LE(at->x + 660, WidthOfScreen(screen)) << place;
  EXPECT_LE(at->y + 560, HeightOfScreen(screen)) << place;
  Position left = 0, top = 0;
  XtTranslateCoords(window->shell(), 0, 0, &left, &top);
  const int right = left + qw::get<Dimension>(window->shell(), XmNwidth);
  if (right + 660 <= WidthOfScreen(screen)) {
    EXPECT_GE(at->x, right) << place;
  }

  std::string error;
  driver.when([&] { return driver.shown("errorDialog*OK"); },
              [&] {
                error = qw::getLabel(driver.find("errorDialog"), XmNmessageString);
                driver.click(driver.find("errorDialog*OK"));
              });
  pick("filePane3", "exitButton11");
  driver.finish();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_NE(error.find("Error spawning oddsboard"), std::string::npos) << error;
}

/// Opens and closes the other end of each FIFO now and then, so that a reader or a writer that
/// waits in its open is let go: a fault then fails the test instead of hanging it. A writer's
/// open succeeds only while someone has the FIFO open to read: until the test opens a reader of
/// its own, each such open counts a reader that the program left waiting or holding.
struct FifoRelease {
  std::atomic<bool> stop{false};
  std::atomic<int> readersFound{0};
  std::atomic<int> rounds{0};
  std::thread opener;
  explicit FifoRelease(std::vector<std::string> fifos)
      : opener([this, fifos] {
          while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (const std::string& fifo : fifos)
              for (int mode : {O_RDONLY, O_WRONLY}) {
                int fd = ::open(fifo.c_str(), mode | O_NONBLOCK);
                if (fd < 0) continue;
                if (mode == O_WRONLY) ++readersFound;
                ::close(fd);
              }
            ++rounds;
          }
        }) {}
  ~FifoRelease() {
    stop = true;
    opener.join();
  }
};

TEST_F(VeldrunWindow, FifosInPlaceOfTheHomeFilesNeitherHoldTheWindowNorAreWritten) {
  const std::string prefs = home.file(".veldrun"), latest = home.file(".latest.veldrun");
  ASSERT_EQ(::mkfifo(prefs.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(latest.c_str(), 0600), 0);
  FifoRelease release({prefs, latest});
  void (*pipeHandler)(int) = std::signal(SIGPIPE, SIG_IGN);

  // At the start each is skipped with a word, and neither is opened to be read.
  std::vector<std::string> warnings;
  auto shownAnew = [&] {
    return driver.shown("warningDialog*OK") &&
           (warnings.empty() ||
            qw::getLabel(driver.find("warningDialog"), XmNmessageString) != warnings.back());
  };
  for (int i = 0; i < 2; ++i)
    driver.when(shownAnew, [&] {
      warnings.push_back(qw::getLabel(driver.find("warningDialog"), XmNmessageString));
      EXPECT_TRUE(
          driver.screenshot(driver.find("warningDialog"),
                            testing_support::helper("screenshots/veldrun-fifo-warning-" +
                                                    std::to_string(warnings.size()) + ".png")));
      driver.click(driver.find("warningDialog*OK"));
    });
  mainwin::FormParts parts;
  mainwin::addSourceParts(parts);
  open(std::nullopt, std::move(parts));
  driver.finish();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "The preferences file\n\n\"" + prefs +
                             "\"\n\nis not a regular file: it was not read, and the preferences "
                             "will not\nbe saved there.");
  EXPECT_EQ(warnings[1], "The auto-saved session\n\n\"" + latest +
                             "\"\n\nis not a regular file: it was not restored, and this run "
                             "keeps no\nauto-saved session.");
  // One more whole round of the opener, so that a reader left behind is seen.
  const int found = release.readersFound, round = release.rounds;
  ASSERT_TRUE(driver.waitFor([&] { return release.rounds >= round + 2; }));
  EXPECT_EQ(release.readersFound, found);
  EXPECT_EQ(found, 0) << "the program opened a home FIFO to read it";

  // A reader of the preferences FIFO, so that a write to it would leave bytes rather than wait.
  base::UniqueFd reader(::open(prefs.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader.valid());
  // Preferences OK refuses the FIFO and says so; the window answers the next action.
  std::string error;
  driver.when([&] { return driver.shown("Preferences*OK"); },
              [&] { driver.click(driver.find("Preferences*OK")); });
  driver.when([&] { return driver.shown("errorDialog*OK"); },
              [&] {
                error = qw::getLabel(driver.find("errorDialog"), XmNmessageString);
                EXPECT_TRUE(driver.screenshot(
                    driver.find("errorDialog"),
                    testing_support::helper("screenshots/veldrun-fifo-preferences.png")));
                driver.click(driver.find("errorDialog*OK"));
              });
  pick("filePane2", "exitButton13");
  driver.finish();
  EXPECT_EQ(error,
            "While opening Switchyard options file for writing,\nError opening output file \"" +
                prefs + "\"\n     cannot write \"" + prefs + "\": it is not a regular file");
  window->form().sessionChanged();  // a change, which would be auto-saved
  char byte;
  EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "nothing is written into the FIFO";
  struct stat st {};
  ASSERT_EQ(::lstat(latest.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::signal(SIGPIPE, pipeHandler);
}

/// The names of the top-level windows on the display, down to the window manager's frames.
void windowNames(Display* d, Window w, int depth, std::vector<std::string>& out) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    out.push_back(name);
    XFree(name);
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (depth == 0 || !XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) windowNames(d, children[i], depth - 1, out);
  if (children) XFree(children);
}

TEST_F(VeldrunWindow, TheProgramOpensTheSessionNamedOnItsCommandLine) {
  host::SpawnOptions options;
  options.argv = {"veldrun", "totals.veldrun"};
  options.program = testing_support::program("veldrun");
  options.directory = work.path();
  options.nullInput = true;
  base::Result<host::Child> child = host::spawn(options);
  ASSERT_TRUE(child) << child.message();
  const std::string wanted = std::string(getVersionString()) + ": totals";
  Display* d = XtDisplay(theApplication->topShell());
  // Windows of the other program come and go while they are looked at: ignore their errors.
  XSync(d, False);
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  bool seen = driver.waitFor(
      [&] {
        std::vector<std::string> names;
        windowNames(d, DefaultRootWindow(d), 3, names);
        return std::find(names.begin(), names.end(), wanted) != names.end();
      },
      std::chrono::seconds(40));
  XSync(d, False);
  XSetErrorHandler(previous);
  // A run moves the earlier results aside while it writes: the program catches the signals that
  // would end it there, to put them back.
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    EXPECT_TRUE(testing_support::catchesSignal(child->pid(), sig)) << sig;
  // Having put nothing back, it ends by the signal, and its parent sees how it ended.
  child->kill(SIGTERM);
  EXPECT_EQ(child->wait().signal, SIGTERM);
  EXPECT_TRUE(seen) << wanted;
  // It restored the session and kept it as the auto-saved one.
  EXPECT_NE(testing_support::slurp(home.file(".latest.veldrun")).find("aggregate"),
            std::string::npos);
}

TEST_F(VeldrunWindow, TheDeckTabsAreWholeAgainAfterADialogOverThem) {
  mainwin::FormParts parts;
  parts.deck = mainwin::destinationDeckPart();
  parts.operations = [](vd::FormHost& host) -> std::unique_ptr<tabledialogs::OperationDialogs> {
    return std::make_unique<tabledialogs::TableDialogs>(host);
  };
  open(work.file("totals.veldrun"), std::move(parts));
  Widget tabs = widget("dataDestination.tabBox");
  ASSERT_NE(tabs, nullptr);
  // The tabs as the shell's picture shows them.
  auto tabPixels = [&] {
    driver.settle();
    XmUpdateDisplay(tabs);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(XtDisplay(tabs), XtWindow(tabs), XtWindow(window->shell()), 0, 0, &x, &y,
                          &child);
    auto image = driver.capture(window->shell());
    EXPECT_TRUE(image);
    std::vector<std::uint8_t> out;
    if (!image) return out;
    const int w = qw::get<Dimension>(tabs, XmNwidth), h = qw::get<Dimension>(tabs, XmNheight);
    for (int row = y; row < y + h && row < image->height; ++row)
      for (int col = x; col < x + w && col < image->width; ++col)
        out.insert(out.end(), image->pixel(col, row), image->pixel(col, row) + 3);
    return out;
  };
  const std::vector<std::uint8_t> before = tabPixels();
  ASSERT_FALSE(before.empty());
  // Change Types opens over part of the tabs; its Cancel uncovers them.
  bool covered = false;
  driver.when(
      [&] { return driver.shown("ChangeTypesDialog*Cancel"); },
      [&] {
        driver.settle();
        int dx = 0, dy = 0, tx = 0, ty = 0;
        Window child = 0;
        Display* d = XtDisplay(tabs);
        Widget dialog = XtParent(driver.find("ChangeTypesDialog"));
        XTranslateCoordinates(d, XtWindow(dialog), DefaultRootWindow(d), 0, 0, &dx, &dy, &child);
        XTranslateCoordinates(d, XtWindow(tabs), DefaultRootWindow(d), 0, 0, &tx, &ty, &child);
        covered = dx + qw::get<Dimension>(dialog, XmNwidth) > tx &&
                  dy < ty + qw::get<Dimension>(tabs, XmNheight);
        driver.click(driver.find("ChangeTypesDialog*Cancel"));
      });
  driver.click(widget("change_types_button1"));
  driver.finish();
  EXPECT_TRUE(covered);
  EXPECT_TRUE(before == tabPixels());
  shoot("veldrun-deck-after-dialog.png");
}

}  // namespace
