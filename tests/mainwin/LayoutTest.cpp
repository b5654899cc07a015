// Every window and dialog of veldrun that no test of its own lays out, under a window manager on
// a 1024 x 768 screen: the main window, the open-data dialogs, the logins, the preferences, the
// file and directory choosers, the statistics window with its save dialogs, message boxes with
// a long text, the busy dialog and the guide reader. Each, frame and all, fits 1024 x 740 and
// lies whole on the screen; a dialog opens centred over the main window and the statistics
// window beside it or, with no room, over it below its menus; each shows every text whole with
// nothing over anything else, at its default size and at the smallest the user can give it.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/Xm.h>  // before base/Result.h, which tames X's Status macro
#include <Xm/TabBox.h>
#include <Xm/TabStack.h>
#include "support/GuiDriver.h"
// clang-format on

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/Messages.h"
#include "companions/guide/GuideWindow.h"
#include "destinations/MiningFrame.h"
#include "destinations/TallyviewWin.h"
#include "mainwin/FormDeck.h"
#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "mainwin/sources/SourceDialogs.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "widgets/LoginDialog.h"
#include "widgets/OpenDialogs.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kScreenHeight;
using testing_support::kScreenWidth;
using testing_support::layoutFaults;

/// One window: how it opens (this may wait in a modal loop), its shell once it is on the
/// screen (else null), how it is taken down again, and whether it is a dialog of the main window.
struct Case {
  std::string name;
  std::function<void()> open;
  std::function<Widget()> shell;
  std::function<void(Widget shell)> close;
  bool dialog = true;
  /// What else must hold at the smallest size.
  std::function<void(Widget shell)> atSmallest = {};
};

class Layout : public ::testing::Test {
 protected:
  testing_support::Scratch home, work, server;
  testing_support::GuiDriver driver;
  std::unique_ptr<mainwin::VeldrunMainWindow> window;
  std::string startDir;

  // Before the driver of the first test starts the server.
  static void SetUpTestSuite() { testing_support::setScreenSize(1024, 768); }
  void SetUp() override {
    ASSERT_TRUE(testing_support::startWindowManager());
    startDir = fs::current_path().string();
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", server.path().c_str(), 1);
    ::setenv("TMPDIR", server.path().c_str(), 1);
    for (const char* file : {"sales.schema", "sales.data"})
      fs::copy_file(testing_support::sourceDir() + "/examples/sales/" + file, work.file(file));
    fs::current_path(work.path());
    mainwin::FormFrontend::install();
    mainwin::FormParts parts;
    mainwin::addSourceParts(parts);
    parts.deck = mainwin::destinationDeckPart(destinations::miningFrameWith({}));
    window = std::make_unique<mainwin::VeldrunMainWindow>("veldrun", std::move(parts));
    window->onQuit = [] {};
    window->show();
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window->layout().baseWidget()); }));
    window->form().init_session_file(std::nullopt, std::nullopt);
    driver.settle();
  }
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
    for (TallyviewWin* w : TallyviewWin::openWindows()) w->close();
    driver.settle();
    window.reset();
    fs::current_path(startDir);
    for (const char* name : {"FERRANT_PATH", "FERRANT_HOME", "TMPDIR"}) ::unsetenv(name);
  }

  void shoot(Widget shell, const std::string& file) {
    fs::create_directories(testing_support::helper("screenshots"));
    EXPECT_TRUE(driver.screenshot(shell, testing_support::helper("screenshots/" + file)));
  }
  /// Picks `item` of the menu pane `pane` of `w` as a user does: press on the cascade, release
  /// on the item.
  void pick(QwWindow& w, const char* pane, const char* item) {
    QwMenu* menu = w.menu(pane);
    ASSERT_NE(menu, nullptr) << pane;
    bool picked = false;
    for (int tries = 0; tries < 3 && !picked; ++tries) {
      driver.settle();
      picked = driver.pressAndReleaseOn(menu->cascade(), [&] { return driver.find(item); });
    }
    ASSERT_TRUE(picked) << item;
  }
  /// The shell of the viewable widget at `path`, or null.
  Widget shellShown(const std::string& path) const {
    Widget w = driver.find(path);
    return w && qw::isViewable(w) ? qw::shellOf(w) : nullptr;
  }
  /// Cancel in an open-data dialog: without a server before and after, the form then drops its
  /// source with a warning, which is answered.
  std::function<void(Widget)> cancelSource() {
    return [this](Widget shell) {
      driver.clickWhenShown("warningDialog*OK");
      press(shell, "Cancel");
    };
  }
  static void press(Widget shell, const char* button) {
    Widget b = XtNameToWidget(shell, (std::string("*") + button).c_str());
    ASSERT_NE(b, nullptr) << button;
    XtCallCallbacks(b, XmNactivateCallback, nullptr);
  }
  /// Where the frame of `shell` is and how large; fails when it is not on the screen.
  QwFrame frameOf(Widget shell) {
    std::optional<QwFrame> f = QwFrameOf(shell);
    EXPECT_TRUE(f) << XtName(shell);
    return f.value_or(QwFrame{});
  }

  /// Checks the window of `c` once it shows, at its default size and at its smallest, and
  /// takes it down.
  void check(const Case& c) {
    SCOPED_TRACE(c.name);
    driver.when([&] { return c.shell() != nullptr; },
                [&] {
                  driver.settle();
                  Widget shell = c.shell();
                  inspect(c, shell);
                  c.close(shell);
                });
    c.open();
    driver.finish();
    driver.settle();
  }

  void inspect(const Case& c, Widget shell) {
    Screen* screen = XtScreen(shell);
    ASSERT_EQ(WidthOfScreen(screen), 1024);
    ASSERT_EQ(HeightOfScreen(screen), 768);
    const QwFrame at = frameOf(shell);
    EXPECT_LE(at.box.width, kScreenWidth);
    EXPECT_LE(at.box.height, kScreenHeight);
    EXPECT_GE(at.box.x, 0);
    EXPECT_GE(at.box.y, 0);
    EXPECT_LE(at.box.x + at.box.width, WidthOfScreen(screen));
    EXPECT_LE(at.box.y + at.box.height, HeightOfScreen(screen));
    if (c.dialog) {
      // Centred over the main window, as far as the screen allows.
      const QwFrame owner = frameOf(window->shell());
      const int wantX = std::clamp(owner.box.x + (owner.box.width - at.box.width) / 2, 0,
                                   WidthOfScreen(screen) - at.box.width);
      const int wantY = std::clamp(owner.box.y + (owner.box.height - at.box.height) / 2, 0,
                                   HeightOfScreen(screen) - at.box.height);
      EXPECT_NEAR(at.box.x, wantX, 30);
      EXPECT_NEAR(at.box.y, wantY, 40);
    }
    for (const std::string& fault : layoutFaults(shell)) ADD_FAILURE() << fault;
    shoot(shell, "layout-" + c.name + ".png");

    // The smallest size the window manager lets the user give it.
    const auto width = qw::get<Dimension>(shell, XmNwidth);
    const auto height = qw::get<Dimension>(shell, XmNheight);
    const testing_support::Placement placed = testing_support::placementOf(shell);
    EXPECT_TRUE(driver.shrinkToMinimum(shell));
    for (const std::string& fault : layoutFaults(shell)) ADD_FAILURE() << "smallest: " << fault;
    if (c.atSmallest) c.atSmallest(shell);
    shoot(shell, "layout-" + c.name + "-smallest.png");
    EXPECT_TRUE(driver.resize(shell, width, height));
    // Given its size back, it looks as it did: the panes and dividers are where they were.
    for (const std::string& fault : testing_support::movedSince(placed))
      ADD_FAILURE() << "restored: " << fault;
  }

  mainwin::TopLevelFormClass& form() { return window->form(); }
  void connectAndOpenSales() {
    ASSERT_EQ(form().connection().ConnectToServer("localhost", "", ""), 1);
    client::VdTableInfo info = form().connection().GetClientFileInfo(work.file("sales.schema"));
    ASSERT_TRUE(info.schema);
    form().change_table(&info);
  }
};

std::string longText() {
  std::string text = "Error changing directory to \"" + std::string(6, 'x') + "/" +
                     std::string(180, 'd') + "\",\n\n" +
                     // wide letters, as many as a line may hold, wider than the screen
                     std::string(110, 'W') + "\nNo such file or directory\n\n";
  for (int i = 0; i < 12; ++i)
    text += "A long explanation of what went wrong, line " + std::to_string(i + 1) +
            ", wider than any dialog would be by itself.\n";
  return text;
}

TEST_F(Layout, TheMainWindowAndItsDialogsFitTheScreenWholeAndCentred) {
  const Case main{"main-window", [] {}, [&] { return window->shell(); }, [](Widget) {}, false};
  check(main);

  auto box = [this](const char* path) { return [this, path] { return shellShown(path); }; };
  const Case cases[] = {
      {"open-data-file", [&] { pick(*window, "filePane2", "exitButton16"); },
       box("OpenDataFileDialog*finder"), cancelSource()},
      {"open-dbms-table", [&] { pick(*window, "filePane2", "exitButton14"); },
       box("OpenDataSourceDialog*database_table_frame"), cancelSource()},
      {"open-sql-query", [&] { pick(*window, "filePane2", "exitButton15"); },
       box("OpenDataSourceDialog*submit_sql_button"), cancelSource()},
      {"preferences", [&] { pick(*window, "filePane2", "exitButton13"); },
       box("Preferences*toggle"), [](Widget s) { press(s, "Cancel"); }},
      {"connect-to-server", [&] { pick(*window, "filePane2", "exitButton1"); },
       box("ServerLoginDialog*password_textfield"), [](Widget s) { press(s, "Cancel"); }},
      {"dbms-login",
       [&] {
         LoginDialog login("DatabaseLoginDialog");
         login.prompt = "Choose a DBMS, specify login information:";
         login.server_caption = "DBMS/Vendor:";
         login.dbms_names = {"sales - SQLite3", "warehouse - PostgreSQL Unicode"};
         login.login_name = "analyst";
         (void)login.post("");
       },
       box("DatabaseLoginDialog*dBMS_optionMenu1"), [](Widget s) { press(s, "Cancel"); }},
      {"working-directory", [&] { pick(*window, "filePane2", "exitButton17"); },
       box("fileSelectionDialog*Cancel"),
       [this](Widget) { driver.click(driver.find("fileSelectionDialog*Cancel")); }},
      {"open-session", [&] { pick(*window, "filePane2", "exitButton5"); },
       box("fileSelectionDialog*Cancel"),
       [this](Widget) { driver.click(driver.find("fileSelectionDialog*Cancel")); }},
      {"error-long", [] { reportError(longText()); }, box("errorDialog*OK"),
       [](Widget s) { press(s, "OK"); }},
      {"question-long", [] { (void)getResponseFromUser(longText()); }, box("questionDialog*OK"),
       [](Widget s) { press(s, "Cancel"); }},
      {"busy",
       [] {
         (void)postNonBlockingDialog(getTheBusyDialogWithCancel(), DT_BUSY_WITH_CANCEL,
                                     kBusyDialogName, 0, "Waiting for the server to finish...");
       },
       box("BusyDialogWithCancel"),
       [](Widget) {
         unpostDialog(
             DialogInfo(getTheBusyDialogWithCancel(), DT_BUSY_WITH_CANCEL, 0, kBusyDialogName));
       }},
  };
  for (const Case& c : cases) check(c);
}

/// The pages of the tab stack `stack`, in their order.
std::vector<Widget> pagesOf(Widget stack) {
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(stack, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  std::vector<Widget> pages;
  for (Cardinal i = 0; i < count; ++i)
    if (XtIsWidget(children[i]) && !XtIsSubclass(children[i], xmTabBoxWidgetClass))
      pages.push_back(children[i]);
  return pages;
}

TEST_F(Layout, EveryPageOfTheDestinationDeckShowsWholeInTheMainWindow) {
  connectAndOpenSales();
  Widget shell = window->shell();
  Widget deck = XtNameToWidget(shell, "*dataDestination");
  Widget mining = XtNameToWidget(shell, "*mining_deck");
  ASSERT_NE(deck, nullptr);
  ASSERT_NE(mining, nullptr);
  auto main = [&](const std::string& name) {
    return Case{"main-" + name, [] {}, [shell] { return shell; }, [](Widget) {}, false};
  };
  for (Widget page : pagesOf(deck)) {
    XmTabStackSelectTab(page, True);
    if (page != XtParent(mining)) {
      check(main(XtName(page)));
      continue;
    }
    for (Widget inner : pagesOf(mining)) {
      XmTabStackSelectTab(inner, True);
      check(main(XtName(inner)));
    }
  }
}

TEST_F(Layout, ALongWorkingDirectoryShowsItsEndBehindDotsAndAllOfItWhenThereIsRoom) {
  Widget label = XtNameToWidget(window->layout().baseWidget(), "*working_directory_label");
  ASSERT_NE(label, nullptr);
  std::string path = "/home/analyst";
  for (int i = 0; i < 12; ++i) path += "/quarterly-reports-" + std::to_string(i);
  window->layout().showReceiptDirectory(path);
  driver.settle();
  shoot(window->shell(), "layout-long-directory.png");
  auto shownWidth = [&] {
    XmString text = qw::get<XmString>(label, XmNlabelString);
    const Dimension width = XmStringWidth(qw::get<XmRenderTable>(label, XmNrenderTable), text);
    XmStringFree(text);
    return width;
  };
  const std::string shown = qw::getLabel(label);
  EXPECT_TRUE(shown.starts_with("...")) << shown;
  EXPECT_TRUE(path.ends_with(shown.substr(3))) << shown;
  EXPECT_LE(shownWidth(), qw::get<Dimension>(label, XmNwidth));
  // Widened, the window shows more of it; a short one shows whole.
  qw::set(window->shell(), {{XmNwidth, Dimension{1000}}});
  ASSERT_TRUE(driver.waitFor([&] { return qw::getLabel(label).size() > shown.size(); }));
  EXPECT_LE(shownWidth(), qw::get<Dimension>(label, XmNwidth));
  window->layout().showReceiptDirectory("/home/analyst");
  EXPECT_EQ(qw::getLabel(label), "/home/analyst");
}

TEST_F(Layout, AStatisticsWindowTheUserMovedStaysWhereItIsWhenItFills) {
  connectAndOpenSales();
  TallyviewWin* w = TallyviewWin::create(form());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(w->summaryArea()); }));
  driver.settle();
  // Somewhere the placing rule never puts it: off the main window's left edge.
  const QwFrame before = frameOf(w->shell());
  const int x = before.box.x + 100, y = before.box.y + 20;
  qw::set(w->shell(), {{XmNx, static_cast<Position>(x)}, {XmNy, static_cast<Position>(y)}});
  driver.settle();
  const QwFrame moved = frameOf(w->shell());
  ASSERT_TRUE(w->showCurrentColumns("sales"));
  ASSERT_TRUE(driver.waitFor(
      [&] { return XtNameToWidget(w->summaryArea(), "*tallyviewSubWindow") != nullptr; }));
  driver.settle();
  const QwFrame after = frameOf(w->shell());
  EXPECT_GT(after.box.width, moved.box.width);
  EXPECT_EQ(after.box.x, std::min(moved.box.x, testing_support::kScreenWidth - after.box.width));
  EXPECT_EQ(after.box.y, std::min(moved.box.y, 768 - after.box.height));
}

TEST_F(Layout, TheStatisticsWindowOpensBesideOrOverTheMainWindowBelowItsMenus) {
  connectAndOpenSales();
  TallyviewWin* empty = nullptr;
  auto below = [&](TallyviewWin* w) {
    SCOPED_TRACE(w->getTitle());
    const QwFrame at = frameOf(w->shell());
    const testing_support::ScreenBox bar = testing_support::screenBox(window->menuBar());
    const bool clear = at.box.y >= bar.y + bar.height || at.box.x >= bar.x + bar.width ||
                       at.box.x + at.box.width <= bar.x;
    EXPECT_TRUE(clear) << "the window at " << at.box.x << "," << at.box.y
                       << " covers the menu bar at " << bar.x << "," << bar.y;
  };
  check({"statistics-empty", [&] { empty = TallyviewWin::create(form()); },
         [&] { return empty && qw::isViewable(empty->summaryArea()) ? empty->shell() : nullptr; },
         [&](Widget) { below(empty); }, false});
  TallyviewWin* sales = TallyviewWin::showCurrent(form(), "sales");
  ASSERT_NE(sales, nullptr);
  // At its smallest the window shows its first view whole, beside the scroll bars that its
  // other views bring.
  auto firstViewWhole = [&](Widget) {
    Widget clip = qw::get<Widget>(sales->summaryArea(), XmNclipWindow);
    Widget first = XtNameToWidget(sales->summaryArea(), "*tallyviewSubWindow");
    ASSERT_TRUE(clip && first);
    const testing_support::ScreenBox in = testing_support::screenBox(clip);
    const testing_support::ScreenBox view = testing_support::screenBox(first);
    EXPECT_TRUE(view.x >= in.x && view.y >= in.y && view.x + view.width <= in.x + in.width &&
                view.y + view.height <= in.y + in.height)
        << "the first view, " << view.width << "x" << view.height << " at " << view.x << ","
        << view.y << ", is cut by the area's " << in.width << "x" << in.height << " at " << in.x
        << "," << in.y;
  };
  check({"statistics", [] {},
         [&] { return qw::isViewable(sales->summaryArea()) ? sales->shell() : nullptr; },
         [&](Widget) { below(sales); }, false, firstViewWhole});

  // Its save dialogs are centred over it.
  for (const char* kind : {"summary", "image"}) {
    Widget shell = nullptr;
    const std::string path =
        kind == std::string("summary") ? "fileSelectionDialog*Cancel" : "SaveAsDialog*Cancel";
    driver.when([&] { return (shell = shellShown(path)) != nullptr; },
                [&] {
                  driver.settle();
                  const QwFrame at = frameOf(shell);
                  const QwFrame owner = frameOf(sales->shell());
                  Screen* screen = XtScreen(shell);
                  EXPECT_NEAR(at.box.x,
                              std::clamp(owner.box.x + (owner.box.width - at.box.width) / 2, 0,
                                         WidthOfScreen(screen) - at.box.width),
                              30);
                  EXPECT_NEAR(at.box.y,
                              std::clamp(owner.box.y + (owner.box.height - at.box.height) / 2, 0,
                                         HeightOfScreen(screen) - at.box.height),
                              40);
                  EXPECT_LE(at.box.height, kScreenHeight);
                  for (const std::string& fault : layoutFaults(shell)) ADD_FAILURE() << fault;
                  shoot(shell, std::string("layout-save-") + kind + ".png");
                  EXPECT_TRUE(driver.shrinkToMinimum(shell));
                  for (const std::string& fault : layoutFaults(shell))
                    ADD_FAILURE() << "smallest: " << fault;
                  shoot(shell, std::string("layout-save-") + kind + "-smallest.png");
                  driver.click(XtNameToWidget(shell, "*Cancel"));
                });
    if (kind == std::string("summary"))
      sales->saveasSummary();
    else
      sales->saveasImage();
    driver.finish();
  }
}

TEST_F(Layout, TheGuideReaderFitsTheScreenWhole) {
  guide::GuideWindow reader(testing_support::sourceDir() + "/docs/user-guide.md");
  reader.show();
  check({"guide", [] {}, [&] { return qw::isViewable(reader.page()) ? reader.shell() : nullptr; },
         [](Widget) {}, false});
}

}  // namespace
