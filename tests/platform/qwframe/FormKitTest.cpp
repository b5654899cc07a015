// The form kit, the finder and the application start, under Xvfb.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/kz/Kz.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Form.h"
#include "platform/qwframe/Graph.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/PrintDialog.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"

// clang-format off
#include <Xm/ToggleB.h>
// clang-format on

namespace {

using namespace qw::form;
using testing_support::GuiDriver;

/// A panel as a program would write one: the form declared once, callbacks on members.
class Panel {
 public:
  // The callbacks are bound to `this` while the members after `form` are not yet initialised. That
  // works because building the form only stores them; they run later, from the event loop. The
  // names given here are the keys for form["..."].
  explicit Panel(Widget parent)
      : form(parent,
             column(
                 "panel",
                 {
                     row("nameRow", {label("nameLabel", "Name (Größe, λ):").min(130, 0),
                                     field("name", 16, call(this, &Panel::entered)).growing()}),
                     frame("options", "Options",
                           column("optionColumn", {toggle("grid", "Show grid", this, &Panel::grid),
                                                   field("path", 20).readOnlyText()})),
                     list("values", 5).growing(),
                     buttons("actions", {button("apply", "Apply", this, &Panel::apply),
                                         button("close", "Close", this, &Panel::close)}),
                 })) {}
  void entered() { ++returns; }
  void grid(bool on) { gridOn = on; }
  void apply() { ++applied; }
  void close() { closed = true; }

  Form form;
  int returns = 0;
  int applied = 0;
  bool gridOn = false;
  bool closed = false;
};

TEST(FormKit, DeclaredWidgetsAreNamedBoundAndGrowWithTheWindow) {
  GuiDriver driver;
  QwSimpleWindow window("formWindow");
  Panel panel(window.workArea());
  window.addView(panel.form.root());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(panel.form["apply"]); }));

  EXPECT_TRUE(driver.focus(panel.form["name"]));
  // The text mixes letters that no single Latin-1 field could hold, so it checks UTF-8 on the way
  // in and out. The newline is typed as Return, which calls entered().
  driver.type("Größe λ\n");
  driver.click(panel.form["grid"]);
  driver.click(panel.form["apply"]);
  // The click on Apply is the last input sent and events are handled in order, so once it has
  // arrived the typing and the toggle are done as well.
  ASSERT_TRUE(driver.waitFor([&] { return panel.applied == 1; }));
  EXPECT_EQ(panel.form.text("name"), "Größe λ");
  EXPECT_EQ(panel.returns, 1);
  EXPECT_TRUE(panel.gridOn);
  // The callback told the panel through gridOn; this asks the widget itself, so the two have to
  // agree.
  EXPECT_TRUE(panel.form.state("grid"));
  EXPECT_FALSE(panel.closed);
  EXPECT_FALSE(qw::get<Boolean>(panel.form["path"], XmNeditable));

  // The growing field takes the width that the window gains; the list takes the height.
  Dimension fieldWidth = qw::get<Dimension>(panel.form["name"], XmNwidth);
  Dimension listHeight = qw::get<Dimension>(panel.form["values"], XmNheight);
  // Both sizes are set in one call, but the test waits for the width only: the list's height is
  // checked right after, as part of the same resize.
  qw::set(window.shell(), {{XmNwidth, Dimension{520}}, {XmNheight, Dimension{420}}});
  ASSERT_TRUE(driver.waitFor(
      [&] { return qw::get<Dimension>(panel.form["name"], XmNwidth) > fieldWidth; }));
  EXPECT_GT(qw::get<Dimension>(panel.form["values"], XmNheight), listHeight);
  Position applyX = qw::get<Position>(panel.form["apply"], XmNx);
  Position closeX = qw::get<Position>(panel.form["close"], XmNx);
  // Buttons stand in the order in which they were declared.
  EXPECT_LT(applyX, closeX);
  std::filesystem::create_directories(testing_support::helper("screenshots"));
  ASSERT_TRUE(
      driver.screenshot(panel.form.root(), testing_support::helper("screenshots/form.png")));
}

// A field that cannot be typed into, by itself or through its frame, looks it: it takes the
// background around it, and gets its white back with its sensitivity.
TEST(FormKit, InsensitiveFieldsTakeTheBackgroundAroundThem) {
  GuiDriver driver;
  QwSimpleWindow window("sensitivityWindow");
  Panel panel(window.workArea());
  window.addView(panel.form.root());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(panel.form["name"]); }));
  Widget name = panel.form["name"];
  Widget path = panel.form["path"];
  const auto editable = qw::get<Pixel>(name, XmNbackground);
  const auto around = qw::get<Pixel>(panel.form["nameRow"], XmNbackground);
  // If the two colours were equal to begin with, the checks below would pass without the field
  // changing at all.
  ASSERT_NE(editable, around);

  // XtSetSensitive is used rather than setting the resource, because it also passes the state down
  // to children. The colour is read with no wait, so the field has to change within the call.
  XtSetSensitive(name, False);
  EXPECT_EQ(qw::get<Pixel>(name, XmNbackground), around);
  XtSetSensitive(name, True);
  EXPECT_EQ(qw::get<Pixel>(name, XmNbackground), editable);

  // Through a parent, and back; setting it twice keeps the background it had.
  const auto own = qw::get<Pixel>(path, XmNbackground);
  // The field lies two levels below the frame, inside optionColumn, and takes that column's
  // background. On the second call it already shows the borrowed colour; saving that as its own
  // would lose the real one, and the last check would fail.
  XtSetSensitive(panel.form["options"], False);
  XtSetSensitive(panel.form["options"], False);
  EXPECT_EQ(qw::get<Pixel>(path, XmNbackground),
            qw::get<Pixel>(panel.form["optionColumn"], XmNbackground));
  XtSetSensitive(panel.form["options"], True);
  EXPECT_EQ(qw::get<Pixel>(path, XmNbackground), own);
}

// The two callbacks are given in the order activate, change.
TEST(Finder, ReturnActivatesAndEveryChangeIsReported) {
  GuiDriver driver;
  QwSimpleWindow window("finderWindow");
  int activated = 0, changes = 0;
  Widget finder =
      KzCreateFinder(window.workArea(), "dataFinder", {[&] { ++activated; }, [&] { ++changes; }});
  window.addView(finder);
  window.show();
  Widget text = KzFinderGetChild(finder, 0);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(text); }));
  EXPECT_TRUE(driver.focus(text));
  // Eight characters and then Return. The Return arrives last, so when the activation is seen the
  // changes have been reported too.
  driver.type("/tmp/a b\n");
  ASSERT_TRUE(driver.waitFor([&] { return activated == 1; }));
  EXPECT_EQ(KzFinderGetTextString(finder), "/tmp/a b");
  // One report for each of the eight characters typed is the least to expect; further ones do no
  // harm.
  EXPECT_GE(changes, 8);
  EXPECT_NE(KzFinderGetChild(finder, 2), nullptr);
  // Asking for a child that the finder does not have gives null, so a caller must test the result.
  EXPECT_EQ(KzFinderGetChild(finder, 1), nullptr);
}

TEST(HorzPanedWindow, PanesSitSideBySideAndTheSashMovesTheirBorder) {
  testing_support::GuiDriver driver;
  QwSimpleWindow window("panedWindow");
  Widget paned = KzCreateHorzPanedWindow(window.workArea(), "lowerArea");
  ASSERT_TRUE(XtIsSubclass(paned, kzHorzPanedWindowWidgetClass));
  Widget left = qw::make(xmToggleButtonWidgetClass, "left", paned);
  Widget right = qw::make(xmToggleButtonWidgetClass, "right", paned);
  qw::set(window.shell(), {{XmNwidth, Dimension{300}}, {XmNheight, Dimension{120}}});
  window.addView(paned);
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(right); }));
  auto x = [](Widget w) { return qw::get<Position>(w, XmNx); };
  // Strictly greater, since the panes do not touch: there is room for the sash between them.
  EXPECT_GT(x(right), x(left) + qw::get<Dimension>(left, XmNwidth));
  EXPECT_EQ(qw::get<Position>(right, XmNy), qw::get<Position>(left, XmNy));
  Dimension before = qw::get<Dimension>(left, XmNwidth);
  Widget sash = XtNameToWidget(paned, "sash");
  ASSERT_NE(sash, nullptr);
  // The press is aimed at the middle of the sash, in its own coordinates, so it hits whatever size
  // the toolkit gives it.
  int cx = qw::get<Dimension>(sash, XmNwidth) / 2, cy = qw::get<Dimension>(sash, XmNheight) / 2;
  driver.drag(sash, cx, cy, cx + 40, cy);
  // Only growth is checked, not the 40 pixels dragged, since the exact distance is up to the
  // toolkit.
  ASSERT_TRUE(driver.waitFor([&] { return qw::get<Dimension>(left, XmNwidth) > before; }));
}

TEST(Application, WithoutADisplayItSaysSoAndExitsWithOne) {
  // The probe runs as a separate process because the failed start ends the program. The display
  // name is one that cannot be opened.
  testing_support::ProgramRun run = testing_support::runProgram(
      {testing_support::helper("app_probe")}, "", {"DISPLAY=:none-such"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot open the display"), std::string::npos) << run.err;
}

TEST(Application, TheProgramsOwnOptionsBecomeResourcesAndLeaveTheArguments) {
  (void)testing_support::guiApp();  // a display for the probe
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"-drill", "/tmp/request 1", "session.dig"}, "session.dig\ndrillThruFile=/tmp/request 1\n"},
      {{"a.dig", "-xrm", "*drillThruFile: x", "b"}, "a.dig\nb\ndrillThruFile=x\n"},
      {{"plain"}, "plain\ndrillThruFile=\n"},
  };
  for (const Case& c : cases) {
    // The first element is the program's path. The probe prints from index 1, so it does not
    // appear in the expected output.
    std::vector<std::string> argv{testing_support::helper("app_probe")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testing_support::ProgramRun run = testing_support::runProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

}  // namespace

namespace {

TEST(Graph, AChainOfNodesSelectsOneAtATime) {
  testing_support::GuiDriver driver;
  QwSimpleWindow window("graphWindow");
  QwGraph graph("history_graph", window.workArea());
  // A null parent makes a root; the two nodes that follow each hang from the one before, which
  // makes the chain.
  QwNode* table = graph.addNode("Table", nullptr, "people\n3 columns");
  QwNode* op = graph.addNode("Op", table, " - Filter where:\n   age > 30");
  graph.addNode("Table", op, "people\n3 columns");
  // The places are worked out only after the last node is added.
  graph.doLayout();
  std::vector<Widget> selected;
  int deselected = 0;
  // The callback's data is the node's widget, not the QwNode, which is why it is compared with
  // baseWidget() below.
  graph.addCallback(QwGraph::selectNodeCallback,
                    [&](void* data) { selected.push_back(static_cast<Widget>(data)); });
  graph.addCallback(QwGraph::deselectCallback, [&](void*) { ++deselected; });
  qw::set(window.shell(), {{XmNwidth, Dimension{300}}, {XmNheight, Dimension{260}}});
  window.addView(graph.baseWidget());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(op->baseWidget()); }));
  driver.click(op->baseWidget());
  ASSERT_TRUE(driver.waitFor([&] { return selected.size() == 1; }));
  EXPECT_EQ(selected[0], op->baseWidget());
  EXPECT_EQ(graph.selected(), op);
  driver.click(table->baseWidget());
  ASSERT_TRUE(driver.waitFor([&] { return selected.size() == 2; }));
  EXPECT_EQ(graph.selected(), table);
  // Selecting another node must also switch off the toggle of the one selected before, or two
  // would look chosen.
  EXPECT_FALSE(XmToggleButtonGetState(op->baseWidget()));
  std::filesystem::create_directories(testing_support::helper("screenshots"));
  ASSERT_TRUE(
      driver.screenshot(graph.baseWidget(), testing_support::helper("screenshots/graph.png")));
  // A click on the node that is already selected clears the selection, and selected() is null from
  // then on.
  driver.click(table->baseWidget());
  ASSERT_TRUE(driver.waitFor([&] { return deselected == 1; }));
  EXPECT_EQ(graph.selected(), nullptr);
  graph.removeAllNodes();
  EXPECT_TRUE(graph.nodes().empty());
}

}  // namespace

namespace {

TEST(ThumbWheel, ClickingTurnsItAndSettingClamps) {
  testing_support::GuiDriver driver;
  QwSimpleWindow window("wheelWindow");
  std::vector<std::pair<int, int>> seen;
  Widget wheel =
      KzCreateThumbWheel(window.workArea(), "zoomWheel", 0, 100, 50,
                         [&](int reason, int value) { seen.emplace_back(reason, value); });
  qw::set(wheel, {{XmNwidth, Dimension{240}}});
  window.addView(wheel);
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(wheel); }));
  // Turned from the keyboard: a click in the trough trips an invalid read inside the toolkit
  // under the address sanitizer.
  driver.clickAt(wheel, 2, 2);  // the value area, above the bar: keys follow the pointer
  // Gives the wheel the keyboard focus, without which the key press would go elsewhere.
  XmProcessTraversal(wheel, XmTRAVERSE_CURRENT);
  driver.key("Right");
  ASSERT_TRUE(driver.waitFor([&] { return !seen.empty(); }));
  EXPECT_EQ(seen.back().first, XmCR_VALUE_CHANGED);
  EXPECT_GT(KzThumbWheelGetValue(wheel), 50);
  // The count is kept so that the check after the setter can show that a value set by the program,
  // even a clamped one, calls nobody back.
  std::size_t calls = seen.size();
  KzDialSetValue(wheel, 250);
  EXPECT_EQ(KzThumbWheelGetValue(wheel), 100);
  EXPECT_EQ(seen.size(), calls);
}

}  // namespace

namespace {

TEST(PrintDialog, CopiesAreCheckedAndTheFileReachesTheSpoolerAsOneArgument) {
  // An empty printer name leaves out -d, so the spooler uses its default. The -- keeps a file name
  // such as -x from being read as an option, and a copy count of 0 is raised to 1.
  EXPECT_EQ(spoolArguments("lp", "", 2, "a b.orv"),
            (std::vector<std::string>{"lp", "-n", "2", "--", "a b.orv"}));
  EXPECT_EQ(spoolArguments("lp", "office", 0, "-x"),
            (std::vector<std::string>{"lp", "-n", "1", "-d", "office", "--", "-x"}));

  testing_support::GuiDriver driver;
  testing_support::Scratch scratch;
  std::string log = scratch.file("args");
  std::string spooler =
      scratch.write("spool", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\n");
  ASSERT_EQ(chmod(spooler.c_str(), 0755), 0);
  // The resources go into the screen's database before the dialog is built, so that they are there
  // when it looks them up.
  XrmDatabase db = XtScreenDatabase(XtScreen(theApplication->topShell()));
  XrmPutStringResource(&db, "*printCommand", spooler.c_str());
  // The program's title resource shows, as its other dialogs' do.
  XrmPutLineResource(&db, "*printDialog*title:  Lumen: Print");

  QwPrintDialog dialog;
  // postAndWait below does not return until the dialog is answered, so the input is set up
  // beforehand as pairs of a condition and what to do once it holds.
  driver.when([&] { return driver.shown("printDialog*copies"); },
              [&] {
                // The click puts the cursor in the field and BackSpace removes the single digit
                // there, so the typed one replaces it.
                driver.click(driver.find("printDialog*copies"));
                driver.key("BackSpace");
                driver.type("0");
                driver.click(dialog.okButton());  // refused: stays up with a warning
              });
  driver.when([&] { return driver.shown("warningDialog"); },
              [&] {
                // The warning has to go first; then the dialog, still up, takes the corrected
                // count.
                getTheWarningDialog()->unpostAll();
                driver.click(driver.find("printDialog*copies"));
                driver.key("BackSpace");
                driver.type("3");
                driver.click(dialog.okButton());
              });
  // 1 means OK was pressed. It comes from the second press, since the first was refused.
  ASSERT_EQ(dialog.postAndWait("", 1, 1, 0), 1);
  // What the window manager shows as the dialog's title.
  Widget shell = XtParent(XtParent(dialog.okButton()));
  char* title = nullptr;
  ASSERT_TRUE(XFetchName(XtDisplay(shell), XtWindow(shell), &title));
  EXPECT_STREQ(title, "Lumen: Print");
  XFree(title);
  ASSERT_TRUE(dialog.spool("my plot.orv"));
  // The log is read at once, so spool() has to wait for the command to finish. There is no -d
  // because no printer was chosen.
  EXPECT_EQ(testing_support::slurp(log), "-n\n3\n--\nmy plot.orv\n");
}

}  // namespace

namespace {

/// A window that refuses to close while it holds unsaved work.
class Editor : public QwWindow {
 public:
  Editor() : QwWindow("editorWindow") {}
  // Called by quitYourself; false stops the quit. The counter lets a test see how often the window
  // was asked.
  bool okToQuit() override {
    ++asked;
    return !unsaved;
  }
  void handleWmQuitMessage() override { ++sessionEnds; }
  bool unsaved = true;
  int asked = 0;
  int sessionEnds = 0;
};

TEST(Application, QuitAsksEveryWindowAndMenuTogglesShowTheirState) {
  (void)testing_support::guiApp();
  Editor editor;
  // quitYourself returns its answer and does not end the process, so a test can call it twice.
  EXPECT_FALSE(theApplication->quitYourself());
  editor.unsaved = false;
  EXPECT_TRUE(theApplication->quitYourself());

  QwMenu* view = editor.addMenuPane("view", "View");
  int calls = 0;
  QwMenuItem* grid = view->addToggle("grid", "Show grid", [&](bool) { ++calls; });
  // Sets how the toggle looks without running its callback, so a program can show its state
  // without acting on it again.
  grid->setVisualState(true);
  EXPECT_TRUE(XmToggleButtonGetState(grid->baseWidget()));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(editor.menu("view"), view);
  EXPECT_EQ(view->findNamedItem("grid"), grid);
}

/// A window whose question, like a modal one, lets another window close meanwhile.
class Closer : public QwWindow {
 public:
  Closer() : QwWindow("closerWindow") {}
  bool okToQuit() override {
    ++asked;
    // Destroys another window while quitYourself is going through them, so the walk must not keep
    // using a pointer to it.
    closes.reset();
    return true;
  }
  std::unique_ptr<QwWindow> closes;
  int asked = 0;
};

TEST(Application, QuitAsksEachWindowLeftOnceWhenAQuestionClosesOne) {
  (void)testing_support::guiApp();
  Closer first;  // its question closes the next window
  // This editor holds unsaved work and would refuse if asked. The quit can therefore succeed only
  // if it is gone from the walk by the time its turn comes.
  first.closes = std::make_unique<Editor>();
  Editor last;
  last.unsaved = false;
  EXPECT_TRUE(theApplication->quitYourself());
  EXPECT_EQ(first.closes, nullptr);
  EXPECT_EQ(first.asked, 1);
  // Removing a window in mid-walk could make the next one be skipped or an earlier one be asked
  // again; the counts of exactly 1 rule out both.
  EXPECT_EQ(last.asked, 1);
}

TEST(Application, TheEndOfTheSessionIsAnsweredAndReachesTheWindow) {
  GuiDriver driver;
  Editor editor;
  Widget view = qw::make(xmToggleButtonWidgetClass, "view", editor.workArea(), {}, false);
  editor.addView(view);
  editor.show();
  Widget shell = editor.shell();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(view); }));
  Display* display = XtDisplay(shell);
  // The window manager learns the program's class, and no command line until it asks.
  XClassHint hint{};
  // XGetClassHint allocates both strings, so each is freed with XFree.
  ASSERT_TRUE(XGetClassHint(display, XtWindow(shell), &hint));
  EXPECT_STREQ(hint.res_name, "editorWindow");
  EXPECT_EQ(hint.res_class, theApplication->appClass());
  XFree(hint.res_name);
  XFree(hint.res_class);
  char** none = nullptr;
  int noneCount = 0;
  // XGetCommand returns zero while the window has no WM_COMMAND property. This makes the later
  // check meaningful: the property can only come from the message.
  EXPECT_FALSE(XGetCommand(display, XtWindow(shell), &none, &noneCount));
  // What a session manager sends: WM_PROTOCOLS carrying WM_SAVE_YOURSELF.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = XtWindow(shell);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means the data is read as longs: the protocol's atom first, then a time stamp.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_SAVE_YOURSELF", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask X delivers the event to the client that created the window, so no one
  // has to have selected for it.
  XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
  ASSERT_TRUE(driver.waitFor([&] { return editor.sessionEnds == 1; }));
  // The answer the protocol asks for: WM_COMMAND holds the program's command line.
  char** argv = nullptr;
  int argc = 0;
  ASSERT_TRUE(XGetCommand(display, XtWindow(shell), &argv, &argc));
  ASSERT_EQ(argc, theApplication->argc());
  EXPECT_EQ(argv[0], theApplication->argv(0));
  // The list is a copy that Xlib allocated in one piece, so it is freed by this call and not
  // string by string.
  XFreeStringList(argv);
  // The window is still there: ending is the manager's business.
  EXPECT_TRUE(qw::isViewable(view));
}

}  // namespace
