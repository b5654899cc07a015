// The dialog message layer and the open-dialog registry, driven under Xvfb with real clicks.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/Messages.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "widgets/DialogFrontend.h"
#include "widgets/OpenDialogs.h"

// clang-format off
#include <X11/Xatom.h>
#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
// clang-format on

namespace {

using testing_support::GuiDriver;

// The calls under test, such as reportError and postAndWait, do not return until their box is
// answered. A test therefore queues with driver.when what has to happen meanwhile, then makes the
// blocking call, and checks afterwards what the queued steps recorded. A step may post a box
// itself and queue more steps, which gives nested waits.
class MessageDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogFrontend::install();
    // The registry is global, so entries left by an earlier test would upset the exact sizes
    // expected here, such as one entry while one box is up.
    open_dialogs.clear();
  }
  void TearDown() override {
    driver.finish();
    // The shared dialogs outlive a test. A box left up by a failed one would be found by name in
    // the next.
    unpostAllDialogs();
  }
  /// The message text of the viewable box named `name`.
  std::string message(const std::string& name) {
    return qw::getLabel(driver.find(name), XmNmessageString);
  }
  // A failed ASSERT in here returns from this helper alone; the calling test goes on with its next
  // step.
  void shoot(Widget w, const std::string& file) {
    std::filesystem::create_directories(testing_support::helper("screenshots"));
    ASSERT_TRUE(driver.screenshot(w, testing_support::helper("screenshots/" + file)));
  }
  /// Shows `main` with one button in it, as the window that dialogs are posted over, and
  /// returns the button once it is viewable (null when it never is). `sized` gives the window
  /// room for a box centred over it.
  Widget showOwner(QwSimpleWindow& main, bool sized) {
    Widget press = qw::make(xmPushButtonWidgetClass, "press", main.workArea(), {}, false);
    // The size is set before the window is shown, so that it is already in force when a box is
    // centred over it.
    if (sized) qw::set(main.shell(), {{XmNwidth, Dimension{500}}, {XmNheight, Dimension{400}}});
    main.addView(press);
    main.show();
    return driver.waitFor([&] { return qw::isViewable(press); }) ? press : nullptr;
  }
  GuiDriver driver;
};

// Covers the whole life of a blocking report: the box is registered while it is up, and by the
// time the call returns both the entry and the window are gone.
TEST_F(MessageDialogs, ErrorWaitsForOkAndShowsTheTextUnchanged) {
  std::string seen;
  // Queued ahead of the click on OK, since both wait for the same box and the text has to be read
  // before the click takes it down.
  driver.when([&] { return driver.shown("errorDialog"); },
              [&] {
                seen = message("errorDialog");
                EXPECT_EQ(open_dialogs.size(), 1u);
                EXPECT_EQ(open_dialogs[0].type, DT_ERROR);
                shoot(driver.find("errorDialog"), "error.png");
              });
  driver.clickWhenShown("errorDialog*OK");
  // The text would be damaged if it were ever used as a printf format, because "% f" is a
  // conversion with the space flag. The umlaut and the sharp s check that non-ASCII characters
  // reach the label and come back.
  reportError("Cannot open \"größe.dat\": 100% full");
  EXPECT_EQ(seen, "Cannot open \"größe.dat\": 100% full");
  EXPECT_TRUE(open_dialogs.empty());
  EXPECT_FALSE(driver.shown("errorDialog"));
  // A box with only OK closes on Escape too.
  driver.when([&] { return driver.shown("warningDialog"); }, [&] { driver.key("Escape"); });
  reportWarning("Closed with Escape");
  EXPECT_TRUE(open_dialogs.empty());
  driver.when([&] { return driver.shown("warningDialog"); }, [&] { driver.key("Escape"); });
  // Posted without the report function to see the answer itself: Escape yields 1, the same as a
  // click on OK.
  EXPECT_EQ(getTheWarningDialog()->postAndWait("Escape answers OK"), 1);
}

// Three rounds on the same shared dialog: OK gives true, Cancel false, Escape false. The click is
// queued before each question because the call does not return without an answer.
TEST_F(MessageDialogs, QuestionIsYesOnlyForOk) {
  driver.clickWhenShown("questionDialog*OK");
  EXPECT_TRUE(getResponseFromUser("Erase the later operations?"));
  driver.clickWhenShown("questionDialog*Cancel");
  EXPECT_FALSE(getResponseFromUser("Erase the later operations?"));
  // Escape cancels, as does any way of closing other than OK.
  driver.when([&] { return driver.shown("questionDialog"); },
              [&] {
                // If the middle button did press OK, the question would be answered with true
                // before Escape arrives and the check below would fail.
                driver.click(driver.find("questionDialog*OK"), 2);  // no effect: middle button
                driver.key("Escape");
              });
  EXPECT_FALSE(getResponseFromUser("Really?"));
}

TEST_F(MessageDialogs, WrappedTextIsShownWrapped) {
  std::string seen;
  driver.when([&] { return driver.shown("warningDialog"); },
              [&] {
                seen = message("warningDialog");
                driver.click(driver.find("warningDialog*OK"));
              });
  // With a width of 5, "aaa bbb" is already 7 characters long, so no two words share a line and
  // both spaces become line breaks.
  report_warning_wrapped("aaa bbb ccc", 5);
  EXPECT_EQ(seen, "aaa\nbbb\nccc");
}

// Two postings with the same dialog, type and name make one entry whose count goes from 1 to 2 and
// back, while each posting has a box and a text of its own.
TEST_F(MessageDialogs, NestedPostingsOfOneDialogShareAnEntryAndKeepTheirTexts) {
  // While the first question waits, a callback asks a second one on the same shared dialog.
  std::vector<std::string> texts;
  // Starts at -1 so that a callback that never ran is told from an inner answer of Cancel, which
  // gives 0.
  int inner = -1;
  driver.when([&] { return driver.shown("questionDialog"); },
              [&] {
                texts.push_back(message("questionDialog"));
                EXPECT_EQ(open_dialogs.size(), 1u);
                // Waits for the count and not for a shown "questionDialog", which would be true at
                // once because of the outer box.
                driver.when([&] { return open_dialogs.size() == 1 && open_dialogs[0].count == 2; },
                            [&] {
                              // The newest box is the one with the inner text.
                              Widget box = getTheQuestionDialog()->lastPosted();
                              texts.push_back(qw::getLabel(box, XmNmessageString));
                              // The button is taken from the box itself, as a search by name could
                              // find the outer box, which has the same name.
                              driver.click(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
                            });
                // Blocks inside the callback of the outer wait. The step queued above answers it,
                // and only then does the callback go on to the outer box.
                inner = getResponseFromUser("inner") ? 1 : 0;
                EXPECT_EQ(open_dialogs.size(), 1u);
                // The entry stays with a count of 1, because the outer posting is still waiting.
                EXPECT_EQ(open_dialogs[0].count, 1);
                // Queued after the inner question has returned; queued earlier, the click could
                // land on the inner box.
                driver.clickWhenShown("questionDialog*OK");
              });
  bool outer = getResponseFromUser("outer");
  EXPECT_TRUE(outer);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_TRUE(open_dialogs.empty());
}

// The outer box is closed while the inner one still waits. The outer call cannot return yet, since
// the inner call runs on top of it on the stack, so its answer has to be kept until the inner wait
// is over.
TEST_F(MessageDialogs, ClosingTheOuterOfTwoNestedQuestionsAnswersOnlyThatOne) {
  int inner = -1;
  driver.when([&] { return driver.shown("questionDialog"); },
              [&] {
                // Remembered before the inner question is posted, so that a different lastPosted()
                // tells that the inner box exists.
                Widget outerBox = getTheQuestionDialog()->lastPosted();
                driver.when(
                    [&] { return getTheQuestionDialog()->lastPosted() != outerBox; },
                    [&, outerBox] {
                      // The window manager asks the outer window to close.
                      Display* display = XtDisplay(outerBox);
                      // A close request as a window manager sends it: a WM_PROTOCOLS client
                      // message in 32-bit format, with WM_DELETE_WINDOW in the first data item and
                      // a time in the second. It goes to the shell, the parent of the box, because
                      // the shell owns the top-level window.
                      XEvent event{};
                      event.xclient.type = ClientMessage;
                      event.xclient.window = XtWindow(XtParent(outerBox));
                      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                      event.xclient.format = 32;
                      event.xclient.data.l[0] =
                          static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                      event.xclient.data.l[1] = CurrentTime;
                      // With an empty event mask the X server delivers the event to the client
                      // that created the window, which is this program.
                      XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
                      // Lets the close request be handled before OK is clicked in the inner box;
                      // otherwise the order under test would not be certain.
                      driver.settle();
                      Widget box = getTheQuestionDialog()->lastPosted();
                      driver.click(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
                    });
                inner = getResponseFromUser("inner") ? 1 : 0;
              });
  // False for the closed outer box and 1 for the inner one: neither answer has leaked into the
  // other posting.
  EXPECT_FALSE(getResponseFromUser("outer"));
  EXPECT_EQ(inner, 1);
}

// Each reportBusy opens a level and each reportNotBusy ends the innermost. The box shows the text
// of the level that is current, and the count tells how many levels are open.
TEST_F(MessageDialogs, BusyStateNestsAndASurplusEndIsHarmless) {
  QwApp& app = *theApplication;
  reportBusy("Reading the table");
  reportBusy("Still reading");
  EXPECT_TRUE(driver.waitFor([&] { return driver.shown("busyDialog"); }));
  EXPECT_EQ(message("busyDialog"), "Still reading");
  reportNotBusy();
  EXPECT_EQ(app.busyCount(), 1);
  EXPECT_TRUE(driver.shown("busyDialog"));
  EXPECT_EQ(message("busyDialog"), "Reading the table");  // the outer level's text again
  reportNotBusy();
  EXPECT_EQ(app.busyCount(), 0);
  EXPECT_TRUE(driver.waitFor([&] { return !driver.shown("busyDialog"); }));
  // One end more than there were beginnings: the count stays at 0 and does not go to -1, which
  // would swallow the next beginning.
  reportNotBusy();
  EXPECT_EQ(app.busyCount(), 0);
  // An inner text ends with its level when the outer level has none.
  reportBusy("");
  reportBusy("Sorting");
  EXPECT_TRUE(driver.waitFor([&] { return driver.shown("busyDialog"); }));
  reportNotBusy();
  EXPECT_TRUE(driver.waitFor([&] { return !driver.shown("busyDialog"); }));
  // The level with the empty text still counts although it shows no box, so the application is
  // busy with nothing on the screen.
  EXPECT_EQ(app.busyCount(), 1);
  // Ends the last level. The count belongs to the application object, which later tests use too.
  reportNotBusy();
}

TEST_F(MessageDialogs, CancelInTheBusyDialogEndsTheWait) {
  EXPECT_EQ(busy_dialogs_exist(), 0);  // made, not posted
  // Unlike the modal calls this one returns at once, so the test goes on in a straight line and
  // lets events be handled through the driver's waits.
  std::unique_ptr<CancellableWait> wait = frontend().beginWait("Waiting for the server");
  ASSERT_TRUE(wait);
  EXPECT_EQ(busy_dialogs_exist(), 1);
  Widget cancel = driver.waitForWidget("BusyDialogWithCancel*Cancel");
  ASSERT_TRUE(cancel);
  shoot(cancel, "busy.png");
  EXPECT_FALSE(wait->cancelled());
  driver.click(cancel);
  // The click is noticed when its events are handled, hence a wait and not a plain check.
  EXPECT_TRUE(driver.waitFor([&] { return wait->cancelled(); }));
  // A cancelled wait is still registered until its object is destroyed; this is what removes the
  // entry.
  wait.reset();
  EXPECT_EQ(busy_dialogs_exist(), 0);
  EXPECT_TRUE(open_dialogs.empty());
}

TEST_F(MessageDialogs, AWaitThatEndsNormallyTakesItsDialogDown) {
  {
    // The wait lives in this inner block, and leaving the block ends it without a cancel.
    std::unique_ptr<CancellableWait> wait = frontend().beginWait("Working");
    EXPECT_TRUE(driver.waitFor([&] { return driver.shown("BusyDialogWithCancel"); }));
    EXPECT_FALSE(wait->cancelled());
  }
  EXPECT_EQ(busy_dialogs_exist(), 0);
  // The entry is gone as soon as the object is, but the window is given time to disappear.
  EXPECT_TRUE(driver.waitFor([&] { return !driver.shown("BusyDialogWithCancel"); }));
}

// An entry is told from others by its type and name as well as its dialog. Three postings of the
// one question dialog therefore make three entries, and taking one down leaves the other two.
TEST_F(MessageDialogs, RegistryProbesMatchTypeFlagAndName) {
  Widget w = postNonBlockingDialog(getTheQuestionDialog(), DT_QUESTION, kDrillThroughDialogName, 0,
                                   "A drill-through request arrived.");
  EXPECT_TRUE(w);
  EXPECT_EQ(drill_through_dialog_exist(), 1);
  // The same text under another type, or without a name, is another entry.
  postNonBlockingDialog(getTheQuestionDialog(), DT_WARNING, kDrillThroughDialogName, 0, "x");
  postNonBlockingDialog(getTheQuestionDialog(), DT_QUESTION, nullptr, 0, "y");
  EXPECT_EQ(open_dialogs.size(), 3u);
  // Matches the first posting alone: the second differs in type, the third has no name.
  unpostDialog(DialogInfo(getTheQuestionDialog(), DT_QUESTION, 0, kDrillThroughDialogName));
  EXPECT_EQ(drill_through_dialog_exist(), 0);
  EXPECT_EQ(open_dialogs.size(), 2u);
  // Taking down something that is not registered changes nothing.
  unpostDialog(DialogInfo(getTheErrorDialog(), DT_ERROR, 0, nullptr));  // not registered
  EXPECT_EQ(open_dialogs.size(), 2u);
  postNonBlockingDialog(getTheBusyDialogWithCancel(), DT_BUSY_WITH_CANCEL, kBusyDialogName, 0,
                        "busy");
  EXPECT_EQ(busy_dialogs_exist(), 1);
  unpostAllDialogs();
  EXPECT_EQ(busy_dialogs_exist(), 0);
  EXPECT_EQ(drill_through_dialog_exist(), 0);
  EXPECT_TRUE(open_dialogs.empty());
  // Not just the entries but the boxes are gone: the question dialog has none of its postings
  // left.
  EXPECT_EQ(getTheQuestionDialog()->showing(), 0);
}

// The posting is taken down from within its own wait, without a button. The wait has to notice
// this and return, or the test would hang here.
TEST_F(MessageDialogs, UnpostAllReleasesAWaitingModalPosting) {
  driver.when([&] { return driver.shown("warningDialog"); }, [] { unpostAllDialogs(); });
  reportWarning("Taken down from outside");
  EXPECT_TRUE(open_dialogs.empty());
}

TEST_F(MessageDialogs, ButtonLabelsAndFlags) {
  QwDialogManager* q = getTheQuestionDialog();
  // The first argument is the label of OK, the second that of Cancel. Null means the usual label,
  // as the second half of the test shows.
  q->setButtonLabels(nullptr, "No");
  std::string cancelLabel;
  bool applyShown = false;
  driver.when([&] { return driver.shown("questionDialog"); },
              [&] {
                cancelLabel = qw::getLabel(driver.find("questionDialog*Cancel"));
                applyShown = driver.shown("questionDialog*apply");
                driver.click(driver.find("questionDialog*apply"));
              });
  // The last three arguments choose OK, Cancel and the third button: -1 leaves the dialog's own
  // choice, 0 leaves the button out, 1 shows it. Here the third button is asked for, and clicking
  // it gives 2, where OK gives 1.
  EXPECT_EQ(postDialog(q, DT_QUESTION, nullptr, 0, "Keep?", -1, -1, 1), 2);
  EXPECT_EQ(cancelLabel, "No");
  EXPECT_TRUE(applyShown);
  // The labels stay with the shared dialog from posting to posting, so "No" has to be undone, for
  // this round and for later tests.
  q->setButtonLabels(nullptr, nullptr);
  driver.when([&] { return driver.shown("questionDialog"); },
              [&] {
                cancelLabel = qw::getLabel(driver.find("questionDialog*Cancel"));
                applyShown = driver.shown("questionDialog*apply");
                driver.click(driver.find("questionDialog*OK"));
              });
  // Without the flags the third button is hidden again: the 1 of the previous posting does not
  // carry over.
  EXPECT_EQ(postDialog(q, DT_QUESTION, nullptr, 0, "Keep?"), 1);
  EXPECT_EQ(cancelLabel, "Cancel");
  EXPECT_FALSE(applyShown);
}

TEST_F(MessageDialogs, ATextNamingAResourceShowsTheResource) {
  std::string seen;
  driver.when([&] { return driver.shown("errorDialog"); },
              [&] {
                seen = message("errorDialog");
                driver.click(driver.find("errorDialog*OK"));
              });
  XrmDatabase db = XtScreenDatabase(XtScreen(theApplication->topShell()));
  // The resource has to be in the database before the box is posted. Its last part,
  // saveAsCreateFailure, is the very text given to reportError, and the box shows the value found
  // under it in place of that text.
  XrmPutLineResource(&db, "*errorDialog.saveAsCreateFailure: The file could not be created.");
  reportError("saveAsCreateFailure");
  EXPECT_EQ(seen, "The file could not be created.");
}

// In a file selection box the apply button is the Filter button. It must leave the box up, where
// in a question the third button ends the posting.
TEST_F(MessageDialogs, TheFileDialogFiltersWithoutEndingAndReturnAccepts) {
  QwFileSelectionDialog* dialog = getTheFileSelectionDialog();
  std::filesystem::path dir = testing_support::helper("");
  dialog->setDirectory(dir.string());
  bool upAfterFilter = false;
  driver.when(
      [&] { return dialog->messageBox() && qw::isViewable(dialog->messageBox()); },
      [&] {
        // The filter runs before the path is entered, because a new search of the directory can
        // rewrite the selection text.
        driver.click(XmFileSelectionBoxGetChild(dialog->messageBox(), XmDIALOG_APPLY_BUTTON));
        driver.settle();
        upAfterFilter = qw::isViewable(dialog->messageBox());
        Widget text = XmFileSelectionBoxGetChild(dialog->messageBox(), XmDIALOG_TEXT);
        // The cast is needed because the Motif function takes a plain char pointer; it copies the
        // text and does not write to it. The space in the path checks that the name comes back in
        // one piece.
        XmTextFieldSetString(text, const_cast<char*>("/tmp/picture one.orv"));
        driver.click(text);
        driver.key("Return");
      });
  EXPECT_EQ(postDialog(dialog, DT_FILE_SELECTION, nullptr, 0, ""), 1);
  EXPECT_TRUE(upAfterFilter);
  EXPECT_EQ(dialog->selectedPath(), "/tmp/picture one.orv");
}

TEST_F(MessageDialogs, AWindowThatNobodyTitledShowsTheProgramsName) {
  QwGenericDialog untitled("settingsDialog");
  Widget box = untitled.post("Settings");
  EXPECT_EQ(qw::get<char*>(XtParent(box), XmNtitle), theApplication->appClass());
  untitled.unpostAll();
  // Its window goes with it, so that no later dialog of that name is found in its place.
  XtDestroyWidget(XtParent(box));
  // The shared dialogs keep the titles of the compiled-in resources.
  Widget error = getTheErrorDialog()->post("x");
  // One side is made a std::string so that the texts are compared, not two char pointers.
  EXPECT_EQ(qw::get<char*>(XtParent(error), XmNtitle), std::string("Error"));
  getTheErrorDialog()->unpostAll();
}

// The window that holds `window` among the root's children (the window manager's frame), and
// its place in the stacking order, bottom first; -1 when it is not on the root.
int stackingPlace(Display* display, Window window) {
  // A window manager puts a top-level window into a frame of its own, so two shells are seldom
  // children of the root themselves. Their order can be read only from the frames, hence the climb
  // first and the search after it.
  Window root = DefaultRootWindow(display);
  while (true) {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) return -1;
    // Only the parent is of interest here, but Xlib allocates the list of children on every call
    // and it has to be freed.
    if (children) XFree(children);
    // The parent is 0 when the window is the root itself; it is not among its own children, so the
    // result stays -1.
    if (parent == root || parent == 0) break;
    window = parent;
  }
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  int place = -1;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
    // The server lists children from the bottom up, so of two windows the one with the larger
    // index is in front.
    for (unsigned i = 0; i < count; ++i)
      if (children[i] == window) place = static_cast<int>(i);
  }
  if (children) XFree(children);
  return place;
}

// The hint is on the shell's window, not on the box inside it. The result is 0 when the shell has
// no such hint.
Window transientFor(Widget box) {
  Window owner = 0;
  XGetTransientForHint(XtDisplay(box), XtWindow(XtParent(box)), &owner);
  return owner;
}

// Clicks the main window while a box is up over it and then compares the two places in the
// stacking order. It needs a running window manager, since keeping a transient window in front of
// its owner is the manager's work.
TEST_F(MessageDialogs, AModalBoxIsTransientForItsWindowAndStaysAboveIt) {
  ASSERT_TRUE(testing_support::startWindowManager());
  QwSimpleWindow main("mainWindow");
  Widget press = showOwner(main, true);
  ASSERT_NE(press, nullptr);
  Display* display = XtDisplay(press);
  struct Case {
    const char* what;
    QwDialogManager* dialog;
    Widget widget;  // posted for this widget, or for no widget: then the window on the screen
  };
  const Case cases[] = {{"error posted for a widget", getTheErrorDialog(), press},
                        {"question posted for no widget", getTheQuestionDialog(), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window owner = 0;
    int boxPlace = -1, mainPlace = -1;
    driver.when([&] { return c.dialog->messageBox() && qw::isViewable(c.dialog->messageBox()); },
                [&] {
                  Widget box = c.dialog->messageBox();
                  // This click is what could bring the main window in front of the box.
                  driver.click(press);
                  driver.settle();
                  owner = transientFor(box);
                  boxPlace = stackingPlace(display, XtWindow(XtParent(box)));
                  mainPlace = stackingPlace(display, XtWindow(main.shell()));
                  driver.click(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
                });
    c.dialog->postAndWait("Up front", -1, -1, -1, nullptr, nullptr, c.widget);
    driver.finish();
    EXPECT_EQ(owner, XtWindow(main.shell()));
    // Without this check a main window that was not found, with place -1, would let the comparison
    // below pass.
    EXPECT_GE(mainPlace, 0);
    EXPECT_GT(boxPlace, mainPlace);
  }
}

// The same rule one level deeper: a warning posted for no widget belongs to the modal dialog that
// is up, not to the main window beneath it.
TEST_F(MessageDialogs, ABoxPostedFromAModalDialogStaysAboveThatDialog) {
  ASSERT_TRUE(testing_support::startWindowManager());
  QwSimpleWindow main("mainWindow");
  Widget press = showOwner(main, false);
  ASSERT_NE(press, nullptr);
  Display* display = XtDisplay(press);
  QwGenericDialog outer("outerDialog");
  Window owner = 0;
  Widget outerShell = nullptr;
  int boxPlace = -1, outerPlace = -1;
  driver.when([&] { return outer.messageBox() && qw::isViewable(outer.messageBox()); },
              [&] {
                Widget outerBox = outer.messageBox();
                // Kept outside the step because its window is compared after both postings are
                // over.
                outerShell = XtParent(outerBox);
                // A warning of the dialog's own, posted for no widget, as a form's check gives it.
                driver.when(
                    [&] {
                      return getTheWarningDialog()->messageBox() &&
                             qw::isViewable(getTheWarningDialog()->messageBox());
                    },
                    [&] {
                      Widget box = getTheWarningDialog()->messageBox();
                      // Clicks the outer dialog's text, which could raise that dialog over the
                      // warning.
                      driver.click(XmMessageBoxGetChild(outerBox, XmDIALOG_MESSAGE_LABEL));
                      driver.settle();
                      owner = transientFor(box);
                      boxPlace = stackingPlace(display, XtWindow(XtParent(box)));
                      outerPlace = stackingPlace(display, XtWindow(outerShell));
                      driver.click(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
                    });
                (void)getTheWarningDialog()->postAndWait("Inner", -1, -1, -1, nullptr, nullptr,
                                                         nullptr);
                // The warning has to be fully gone first, since a dialog beneath a modal box does
                // not take clicks.
                driver.settle();
                driver.click(XmMessageBoxGetChild(outerBox, XmDIALOG_OK_BUTTON));
              });
  EXPECT_EQ(outer.postAndWait("Outer", 1, 1, -1, nullptr, nullptr, nullptr), 1);
  driver.finish();
  // Stops here if the step never ran, as the next line needs a real widget.
  ASSERT_NE(outerShell, nullptr);
  EXPECT_EQ(owner, XtWindow(outerShell));
  EXPECT_GE(outerPlace, 0);
  EXPECT_GT(boxPlace, outerPlace);
}

TEST_F(MessageDialogs, AWarningBlocksTheModalDialogBeneathItUntilAnswered) {
  // As a form's field check does: a modal dialog posts a warning for no widget. While the
  // warning is up, a click on the dialog's OK button and a Return typed into the dialog do
  // nothing; once the warning has its OK, the dialog answers again. Both rounds matter: the
  // first posting makes the warning's box, the second reuses it.
  ASSERT_TRUE(testing_support::startWindowManager());
  QwSimpleWindow main("mainWindow");
  Widget press = showOwner(main, false);
  ASSERT_NE(press, nullptr);
  QwGenericDialog outer("settingsDialog");
  QwDialogManager* warning = getTheWarningDialog();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first posting" : "second posting");
    // These start with the values that fail the checks below, so a step that never ran is noticed.
    bool upAfterClick = false, upAfterReturn = false, warningUp = false;
    int warningReason = -1;
    driver.when(
        [&] { return outer.messageBox() && qw::isViewable(outer.messageBox()); },
        [&] {
          Widget outerBox = outer.messageBox();
          driver.when(
              [&] { return warning->messageBox() && qw::isViewable(warning->messageBox()); },
              [&, outerBox] {
                driver.click(XmMessageBoxGetChild(outerBox, XmDIALOG_OK_BUTTON));
                driver.settle();
                upAfterClick = qw::isViewable(outerBox);
                // Return typed into the dialog: its window has the keyboard.
                Display* display = XtDisplay(outerBox);
                // The key goes to the window with the focus. Without this the Return could reach
                // the warning and answer it, and nothing would be learned about the dialog
                // beneath.
                XSetInputFocus(display, XtWindow(XtParent(outerBox)), RevertToPointerRoot,
                               CurrentTime);
                // Makes the server carry out the focus change before the key is sent.
                XSync(display, False);
                driver.key("Return");
                driver.settle();
                upAfterReturn = qw::isViewable(outerBox);
                // Shows that neither the click nor the Return has answered the warning in the
                // dialog's place.
                warningUp = qw::isViewable(warning->messageBox());
                driver.click(XmMessageBoxGetChild(warning->messageBox(), XmDIALOG_OK_BUTTON));
              });
          warningReason = warning->postAndWait("The number of records must be positive.");
          // The dialog works again: its OK button answers.
          driver.clickWhenShown("settingsDialog*OK");
        });
    EXPECT_EQ(outer.postAndWait("Settings", 1, 1, -1), 1);
    driver.finish();
    EXPECT_TRUE(upAfterClick);
    EXPECT_TRUE(upAfterReturn);
    EXPECT_TRUE(warningUp);
    EXPECT_EQ(warningReason, 1);
    EXPECT_EQ(warning->showing(), 0);
  }
}

TEST_F(MessageDialogs, APostingOverAWindowThatStayedShowsAtOnceWhereTheLastOneDid) {
  // The second posting centres the box at the place where the first left it. The shell is
  // given a long wait for the window manager, so that a posting caught waiting for an answer
  // that never comes is told from a slow one.
  ASSERT_TRUE(testing_support::startWindowManager());
  QwSimpleWindow main("mainWindow");
  Widget press = showOwner(main, true);
  ASSERT_NE(press, nullptr);
  ASSERT_TRUE(driver.settle());  // the window stands where the window manager put it
  QwGenericDialog dialog("againDialog");
  std::vector<std::pair<int, int>> places;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first posting" : "second posting");
    const auto posted = std::chrono::steady_clock::now();
    // The largest duration makes the time check fail if the box was never seen.
    auto shownAfter = std::chrono::steady_clock::duration::max();
    driver.when([&] { return dialog.messageBox() && qw::isViewable(dialog.messageBox()); },
                [&] {
                  shownAfter = std::chrono::steady_clock::now() - posted;
                  driver.settle();
                  Widget shell = XtParent(dialog.messageBox());
                  // In milliseconds, so 40 seconds. It is set once the box exists and so acts on
                  // the second posting: one that waits in vain takes about 40 seconds, well over
                  // the limit of 20 checked below.
                  qw::set(shell, {{XmNwmTimeout, 40000}});
                  int x = 0, y = 0;
                  Window child = 0;
                  // Turns the shell's own corner into root coordinates, which gives its place on
                  // the screen whatever frame surrounds it.
                  XTranslateCoordinates(XtDisplay(shell), XtWindow(shell),
                                        DefaultRootWindow(XtDisplay(shell)), 0, 0, &x, &y, &child);
                  places.emplace_back(x, y);
                  driver.click(dialog.okButton());
                });
    EXPECT_EQ(dialog.postAndWait("Again", 1, -1, -1, nullptr, nullptr, press), 1);
    driver.finish();
    EXPECT_LT(shownAfter, std::chrono::seconds(20));
  }
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[1], places[0]);
}

// Every warning the toolkit gives while the handlers are installed.
std::vector<std::string> toolkitWarnings;
// Xt takes plain function pointers with no client data for these handlers, which is why the list
// is a variable outside the test.
void keepWarning(String message) { toolkitWarnings.emplace_back(message ? message : ""); }
// Keeps the name and the default text as they come, with the parameters not filled in.
void keepWarningMessage(String name, String, String, String text, String*, Cardinal*) {
  toolkitWarnings.push_back(std::string(name ? name : "") + ": " + (text ? text : ""));
}

TEST_F(MessageDialogs, PostingEachBoxKindDrawsNoToolkitWarning) {
  XtAppContext context = XtWidgetToApplicationContext(theApplication->topShell());
  // Xt has two warning handlers, one for a finished text and one for a named message. Both are
  // replaced so that neither sort is missed, and the previous ones are kept to be put back.
  XtErrorHandler previous = XtAppSetWarningHandler(context, keepWarning);
  XtErrorMsgHandler previousMessage = XtAppSetWarningMsgHandler(context, keepWarningMessage);
  struct Case {
    const char* what;
    QwDialogManager* dialog;
    // The button choices for postAndWait: -1 the dialog's own, 0 left out, 1 shown.
    int ok, cancel, apply;
  };
  const Case cases[] = {
      {"error", getTheErrorDialog(), -1, -1, -1},
      {"warning", getTheWarningDialog(), -1, -1, -1},
      {"information", getTheInfoDialog(), -1, -1, -1},
      {"question", getTheQuestionDialog(), -1, -1, -1},
      {"question with a third button", getTheQuestionDialog(), -1, -1, 1},
      {"question without Cancel", getTheQuestionDialog(), -1, 0, -1},
      {"busy", getTheBusyDialog(), -1, -1, -1},
      {"busy with Cancel", getTheBusyDialogWithCancel(), -1, -1, -1},
      {"file selection", getTheFileSelectionDialog(), -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    toolkitWarnings.clear();
    for (int round = 0; round < 2;
         ++round) {  // the first posting makes the box, the next reuses it
      // Taken down through the dialog and not by a click, which works alike for all the kinds,
      // whatever buttons they have.
      driver.when([&] { return c.dialog->messageBox() && qw::isViewable(c.dialog->messageBox()); },
                  [&] { c.dialog->unpostAll(); });
      c.dialog->postAndWait("Posted", c.ok, c.cancel, c.apply);
      driver.finish();
    }
    // Compared with an empty list, so that a failure prints the warnings themselves.
    EXPECT_EQ(toolkitWarnings, std::vector<std::string>{});
  }
  // The handlers belong to the application context and would otherwise stay in force for later
  // tests.
  XtAppSetWarningMsgHandler(context, previousMessage);
  XtAppSetWarningHandler(context, previous);
}

// The login name is given beforehand and left alone, so it must come back as it was. The password
// is typed into its own field, and the newline at its end is the Return that accepts.
TEST_F(MessageDialogs, LoginDialogReturnsTheTypedTexts) {
  LoginRequest request;
  request.prompt = "Log in to the server";
  request.login = "anna";
  driver.when([&] { return driver.shown("password_textfield"); },
              [&] {
                EXPECT_TRUE(driver.focus(driver.find("password_textfield")));
                driver.type("s3cr*t\n");  // Return accepts
              });
  ASSERT_TRUE(getLoginAndPassword(request));
  EXPECT_EQ(request.login, "anna");
  EXPECT_EQ(request.password, "s3cr*t");
}

}  // namespace
