// The tabbed deck, compiled-in pictures on buttons, window decorations, live components and
// their resources, and help texts, under Xvfb.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/UniqueFd.h"
#include "platform/host/ViewerPlace.h"
#include "platform/host/ViewerStart.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Deck.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xpm.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"

// clang-format off
#include <Xm/DrawingA.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/Label.h>
#include <Xm/MwmUtil.h>
#include <Xm/PushB.h>
#include <Xm/TabBox.h>
#include <Xm/TabStack.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <X11/Xatom.h>
// clang-format on

namespace {

using testing_support::GuiDriver;

// The ASSERT_TRUE inside returns from this helper alone: a failed picture marks the test as
// failed, but the calling test carries on with its next line. The folder is created on each call,
// which does nothing when it is already there.
void shoot(const GuiDriver& driver, Widget w, const std::string& file) {
  std::filesystem::create_directories(testing_support::helper("screenshots"));
  ASSERT_TRUE(driver.screenshot(w, testing_support::helper("screenshots/" + file)));
}

// The angle reset button's picture.
constexpr const char* kReset[] = {
    "10 10 2 1",   ". c #bdbdbd s background",
    "# c #000000", "##########",
    "#........#",  "#........#",
    "#..####..#",  "#..####..#",
    "#..####..#",  "#..####..#",
    "#........#",  "#........#",
    "##########",
};

TEST(Xpm, ReadsACompiledInPictureAndRefusesBrokenOnes) {
  // The pixels are indices into the colour table, stored row by row, so a place is 10 * y + x.
  // Index 11 is row 1, column 1, a '.' and so colour 0; index 33 is row 3, column 3, the corner of
  // the inner square and so colour 1.
  auto reset = qw::parseXpm(kReset);
  ASSERT_TRUE(reset) << reset.message();
  EXPECT_EQ(reset->width, 10);
  ASSERT_EQ(reset->colors.size(), 2u);
  EXPECT_TRUE(reset->colors[0].isBackground());
  EXPECT_FALSE(reset->colors[1].isBackground());
  EXPECT_EQ(reset->pixels[0], 1);
  EXPECT_EQ(reset->pixels[11], 0);
  EXPECT_EQ(reset->pixels[33], 1);  // the square inside

  // Each entry is a picture and a piece of the message that must refuse it. "2 1 1 1" promises one
  // colour line and one row of pixels, so the header alone has too few lines. A null row is
  // refused by its width, which means it must be checked before it is read as text.
  struct Case {
    std::vector<const char*> lines;
    const char* says;
  } cases[] = {
      {{}, "no header"},
      {{"10 10 2"}, "not four numbers"},
      {{"10 x 2 1"}, "not four numbers"},
      {{"0 10 2 1"}, "out of range"},
      {{"5000 1 1 1"}, "out of range"},
      {{"2 1 1 1"}, "fewer lines"},
      {{"2 1 1 1", "a", "aa"}, "no colour"},
      {{"2 1 2 1", "a c red", "a c blue", "aa"}, "twice"},
      {{"2 1 1 1", "a c red", "a"}, "not 2 pixels wide"},
      {{"2 1 1 1", "a c red", "ab"}, "does not define"},
      {{"2 1 1 1", "a c red", nullptr}, "not 2 pixels wide"},
  };
  for (const Case& c : cases) {
    auto picture = qw::parseXpm(c.lines);
    // This stops at the first picture wrongly accepted, because the next line reads the message of
    // a failed result.
    ASSERT_FALSE(picture) << c.says;
    EXPECT_NE(picture.message().find(c.says), std::string::npos) << picture.message();
  }
}

TEST(ResourceLines, FontAliasesBecomeInstalledRenderTablesAndALeadingPlusGoes) {
  // A font alias changes both the resource name and its value, while the binding before the name
  // stays as written: "*caption*fontList" keeps its loose second star and "*title.fontList" its
  // dot. A line without an alias loses the leading plus and nothing else, so the two blanks after
  // "*labelString:" remain.
  const std::pair<const char*, const char*> cases[] = {
      {"+*controlPanelName.fontList:  ORV_DYNAMIC SmallBoldLabelFont",
       "*controlPanelName.renderTable: small"},
      {"+*tabLabel.fontList: ORV_DYNAMIC TinyBoldLabelFont", "*tabLabel.renderTable: tiny"},
      {"*title.fontList:  ORV_DYNAMIC ExtraLargeBoldLabelFont", "*title.renderTable: large"},
      {"*caption*fontList: ORV_DYNAMIC BoldLabelFont", "*caption*renderTable: bold"},
      {"+*labelString:  Name", "*labelString:  Name"},
  };
  for (auto [line, expected] : cases) EXPECT_EQ(qw::translateResourceLine(line), expected) << line;
  // Every rendition that an alias names is compiled in.
  for (const char* rendition : {"ui", "bold", "large", "small", "tiny"}) {
    // For "small" this is "*small.fontType: FONT_IS_XFT". The compiled-in line must match it
    // character for character, blanks included, so a change of spacing there fails here too.
    std::string line = std::string("*") + rendition + ".fontType: FONT_IS_XFT";
    EXPECT_TRUE(std::any_of(qw::compiledResources().begin(), qw::compiledResources().end(),
                            [&](const char* l) { return line == l; }))
        << rendition;
  }
}

TEST(HighlightingPixmap, TheButtonShowsThePictureOnItsOwnBackground) {
  GuiDriver driver;
  QwSimpleWindow window("pictureWindow");
  Widget form = qw::make(xmFormWidgetClass, "form", window.workArea());
  // Without the fixed size the button would shrink or grow to its picture, and the scan below
  // counts on 24 by 24 pixels.
  Widget button =
      qw::make(xmPushButtonWidgetClass, "angleResetButton", form,
               {{XmNwidth, Dimension{24}}, {XmNheight, Dimension{24}}, {XmNrecomputeSize, false}});
  ASSERT_TRUE(QwSetHighlightingPixmap(button, kReset));
  // The colour name is well formed but unknown to the display, so the picture parses and fails
  // only when its colours are looked up. The button must keep the picture set just before, since
  // that is the one captured below.
  const char* unknown[] = {"1 1 1 1", "a c no-such-colour", "a"};
  EXPECT_FALSE(QwSetHighlightingPixmap(button, unknown));
  window.addView(form);
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(button); }));
  // A viewable window may still be unpainted, so the drawing has to finish before the capture.
  driver.settle();
  auto picture = driver.capture(button);
  ASSERT_TRUE(picture) << picture.message();

  // The black pixels of the button make exactly the picture: a frame and a square inside.
  Position bx = 0, by = 0, sx = 0, sy = 0;
  // The capture is addressed from the shell's corner, not the button's. Both corners are taken in
  // screen coordinates and their difference is added to each place looked up.
  XtTranslateCoords(button, 0, 0, &bx, &by);
  XtTranslateCoords(window.shell(), 0, 0, &sx, &sy);
  auto black = [&](int x, int y) {
    const std::uint8_t* p = picture->pixel(bx - sx + x, by - sy + y);
    return p[0] + p[1] + p[2] == 0;
  };
  // The bounds start outside 0 to 23 on the wrong sides, so the first black pixel sets all four.
  // With no black pixel at all, right - left is -100 and the checks fail.
  int left = 99, top = 99, right = -1, bottom = -1, count = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (black(x, y)) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
        ++count;
      }
  // First and last column are both counted in, so a picture 10 pixels wide spans 9.
  EXPECT_EQ(right - left, 9);
  EXPECT_EQ(bottom - top, 9);
  // The frame has 4 * 10 - 4 = 36 pixels, its corners counted once, and the inner square 4 * 4 =
  // 16. One more black pixel, from a shadow or a border say, would break the sum.
  EXPECT_EQ(count, 36 + 16);
  // One step in from the corner lies the gap, which must show the button's own background; four
  // steps in lies the square, which covers 3 to 6 both ways.
  EXPECT_FALSE(black(left + 1, top + 1));
  EXPECT_TRUE(black(left + 4, top + 4));
  shoot(driver, button, "reset-button.png");
}

// The hook writes into the same list as the test's listener, so one comparison checks both what
// was called and in which order.
class Pages : public QwTabbedDeck {
 public:
  using QwTabbedDeck::QwTabbedDeck;
  std::vector<std::string> heard;

 protected:
  // The label comes from the page on top, so the new page must already be there when the hook
  // runs. Called earlier, it would record the page being left.
  void change_selected() override {
    heard.push_back("change_selected " + qw::getLabel(topWidget(), XmNtabLabelString));
  }
};

TEST(TabbedDeck, AUserChoiceCallsTheListenersThenTheHookAndTabsStandWhereAsked) {
  GuiDriver driver;
  QwSimpleWindow window("deckWindow");
  Pages deck("miningDeck", window.workArea());
  // The listener is handed a pointer to the index, which it reads during the call and turns into
  // text rather than keeping the pointer.
  deck.addCallback(QwTabbedDeck::tabSelectCallback, [&](void* index) {
    deck.heard.push_back("tab " + std::to_string(*static_cast<int*>(index)));
  });
  const char* labels[] = {"Association", "Classifier", "Important columns"};
  for (const char* label : labels) {
    Widget page = qw::make(xmFormWidgetClass, "page", deck.pageParent(), {}, false);
    qw::make(xmLabelWidgetClass, "text", page, {{XmNtopAttachment, XmATTACH_FORM}});
    deck.registerChild(page, label);
  }
  deck.setOrientation(3);
  deck.setTabStyle(0);
  EXPECT_EQ(qw::get<int>(deck.baseWidget(), XmNtabSide), XmTABS_ON_LEFT);  // an enum: int-sized
  qw::set(deck.baseWidget(), {{XmNwidth, Dimension{420}}, {XmNheight, Dimension{200}}});
  window.addView(deck.baseWidget());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(deck.pages()[0]); }));
  EXPECT_EQ(deck.selectedTab(), 0);

  // Find the second tab on the screen and click it.
  Widget stack = deck.baseWidget();
  Widget tabs = nullptr;
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(stack, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  // The tab box is a child the stack made for itself beside the pages, so it is found by its class
  // and not by a name.
  for (Cardinal i = 0; i < count; ++i)
    if (XtIsSubclass(children[i], xmTabBoxWidgetClass)) tabs = children[i];
  ASSERT_NE(tabs, nullptr);
  int width = qw::get<Dimension>(tabs, XmNwidth), height = qw::get<Dimension>(tabs, XmNheight);
  EXPECT_LT(width, height);  // a column of tabs on the left
  EXPECT_LT(qw::get<Position>(tabs, XmNx), qw::get<Position>(deck.pages()[0], XmNx));
  int tx = -1, ty = -1;
  // The scan goes in steps of 2 pixels to the first point that belongs to tab 1, then 3 pixels
  // further in both directions, so that the click lands inside the tab and not on its edge.
  // Setting tx ends both loops; if it stays -1, the assertion below stops the test before a click.
  for (int y = 0; y < height && tx < 0; y += 2)
    for (int x = 0; x < width && tx < 0; x += 2)
      if (XmTabBoxXYToIndex(tabs, x, y) == 1) tx = x + 3, ty = y + 3;
  ASSERT_GE(tx, 0);
  driver.clickAt(tabs, tx, ty);
  // One entry comes from the listener and one from the hook. Waiting for both keeps the comparison
  // from running between the two.
  ASSERT_TRUE(driver.waitFor([&] { return deck.heard.size() == 2; }));
  EXPECT_EQ(deck.heard, (std::vector<std::string>{"tab 1", "change_selected Classifier"}));
  shoot(driver, stack, "deck-tabs-left.png");

  // The program's own choice is silent unless told otherwise; unknown names do nothing.
  deck.heard.clear();
  deck.selectTab("Important columns");
  EXPECT_EQ(deck.selectedTab(), 2);
  // Neither an unknown label nor an index past the last of the three pages may move the selection
  // or call the listeners.
  deck.selectTab("No such page");
  deck.selectTab(7);
  EXPECT_EQ(deck.selectedTab(), 2);
  EXPECT_TRUE(deck.heard.empty());
  // With the second argument true, the program's choice is reported just as a click is: first the
  // listener, then the hook.
  deck.selectTab(0, true);
  EXPECT_EQ(deck.heard, (std::vector<std::string>{"tab 0", "change_selected Association"}));
}

// A partial expose of the tabs has the whole canvas painted again, once: where another window
// covers part of the canvas, the repaint comes back partial too, and asked again for that the
// canvas was painted for good, taking the processor and never letting the window rest.
TEST(TabbedDeck, APartlyCoveredCanvasIsPaintedAgainOnce) {
  GuiDriver driver;
  QwSimpleWindow window("coveredDeckWindow");
  QwTabSet deck("coveredDeck", window.workArea());
  for (const char* label : {"Association", "Classifier"})
    deck.registerChild(qw::make(xmFormWidgetClass, "page", deck.baseWidget(), {}, false), label);
  qw::set(deck.baseWidget(), {{XmNwidth, Dimension{420}}, {XmNheight, Dimension{200}}});
  window.addView(deck.baseWidget());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(deck.pages()[0]); }));
  // The star matches at any depth, so the canvas is found wherever the tab set nests it.
  Widget canvas = XtNameToWidget(deck.baseWidget(), "*canvas");
  ASSERT_NE(canvas, nullptr);
  // The first painting must be over before the counting handler is added, or its exposures would
  // be counted as well.
  ASSERT_TRUE(driver.settle());

  // A window of another program over the left half of the tabs.
  Display* display = XtDisplay(canvas);
  Position x = 0, y = 0;
  XtTranslateCoords(canvas, 0, 0, &x, &y);
  XSetWindowAttributes above{};
  // The window manager leaves such a window alone, so it gets no frame and stays exactly at the
  // place given, over the canvas.
  above.override_redirect = True;
  Window cover =
      XCreateWindow(display, DefaultRootWindow(display), x, y,
                    qw::get<Dimension>(canvas, XmNwidth) / 2, qw::get<Dimension>(canvas, XmNheight),
                    0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &above);
  XMapRaised(display, cover);
  ASSERT_TRUE(driver.settle());

  int exposures = 0;
  // One exposure may arrive as several rectangles, and count says how many are still to come.
  // Counting only the one with 0 counts it once. The lambda captures nothing, as a plain function
  // pointer is needed, so the counter travels as the client data.
  XtEventHandler count = [](Widget, XtPointer counter, XEvent* e, Boolean*) {
    if (e->type == Expose && e->xexpose.count == 0) ++*static_cast<int*>(counter);
  };
  XtAddEventHandler(canvas, ExposureMask, False, count, &exposures);
  // A dialog taken down from over the right end of the tabs.
  const int width = qw::get<Dimension>(canvas, XmNwidth);
  // A height of 0 reaches down to the bottom edge, and True asks for an Expose event for the
  // cleared strip. The strip is the last 20 pixels at the right, clear of the cover on the left
  // half, so the event really comes.
  XClearArea(display, XtWindow(canvas), width - 20, 0, 20, 0, True);
  // settle succeeds only if the events stop within the time given; a canvas that keeps asking for
  // its own repaint fails here.
  EXPECT_TRUE(driver.settle(std::chrono::milliseconds(3000))) << exposures << " exposures";
  EXPECT_EQ(exposures, 2);  // that one, and the whole canvas asked for
  // Xt finds the handler by function and client data together, so both must be the same as when it
  // was added. The counter is a local variable and must not be written to after the test ends.
  XtRemoveEventHandler(canvas, ExposureMask, False, count, &exposures);
  XDestroyWindow(display, cover);
}

// While a run waits for a viewer's window, the windows repaint what was uncovered; a click
// waits until the run goes on.
TEST(ViewerWait, TheWindowsRepaintAndInputWaitsUntilTheRunGoesOn) {
  GuiDriver driver;
  QwSimpleWindow window("waitingWindow");
  Widget canvas = qw::make(xmDrawingAreaWidgetClass, "canvas", window.workArea(),
                           {{XmNwidth, Dimension{200}}, {XmNheight, Dimension{100}}});
  window.addView(canvas);
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(canvas); }));
  ASSERT_TRUE(driver.settle());
  struct Seen {
    int exposures = 0;
    int presses = 0;
  } seen;
  // One handler notes both kinds of event, so the test can tell which were delivered during the
  // wait and which only after it.
  XtEventHandler note = [](Widget, XtPointer p, XEvent* e, Boolean*) {
    auto* s = static_cast<Seen*>(p);
    if (e->type == Expose && e->xexpose.count == 0) ++s->exposures;
    if (e->type == ButtonPress) ++s->presses;
  };
  XtAddEventHandler(canvas, ExposureMask | ButtonPressMask, False, note, &seen);
  // While the viewer is awaited, only this hook lets the program handle events. It must take the
  // exposures and leave the press in the queue, still to be delivered later.
  host::setViewerWaitHook([] { theApplication->repaintPending(); });

  // A dialog taken down from over the window, and a click, as the viewer starts.
  Display* display = XtDisplay(canvas);
  // Width and height 0 mean the whole window, and True asks for the Expose event.
  XClearArea(display, XtWindow(canvas), 0, 0, 0, 0, True);
  XEvent press{};
  press.xbutton.type = ButtonPress;
  press.xbutton.window = XtWindow(canvas);
  press.xbutton.button = Button1;
  // The press is sent to the canvas window itself, so it needs neither the pointer nor the focus
  // there. The flush below pushes both requests out of the local buffer before the wait begins.
  XSendEvent(display, XtWindow(canvas), False, ButtonPressMask, &press);
  XFlush(display);
  {
    const host::ViewerRun run;
    host::SpawnOptions o;
    o.argv = {"sh", "-c", "exec sleep 5"};  // a viewer whose window never says it shows
    o.nullInput = true;
    // Its output elsewhere, so that the test's own ends when the test does.
    const base::UniqueFd quiet(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    // Both output descriptors of the viewer point to the same open file, which stays open until
    // the block ends and so outlasts the start.
    o.fds = {{quiet.get(), 1}, {quiet.get(), 2}};
    // The viewer is still running when the wait gives up on its window, and that counts as a
    // successful start.
    EXPECT_TRUE(host::startViewer(o, 600));
  }
  EXPECT_EQ(seen.exposures, 1);
  // The exposure was handled during the wait; the press was not, though it was sent before the
  // wait began.
  EXPECT_EQ(seen.presses, 0);
  // The ordinary event loop now delivers the press, which shows it was held back and not dropped.
  // The exposure count stays at 1, so nothing was painted twice.
  ASSERT_TRUE(driver.waitFor([&] { return seen.presses == 1; }));
  EXPECT_EQ(seen.exposures, 1);
  // The hook is set for the whole process, so it is emptied here; otherwise it would stay in place
  // for the tests that follow.
  host::setViewerWaitHook({});
  XtRemoveEventHandler(canvas, ExposureMask | ButtonPressMask, False, note, &seen);
}

TEST(FileChooser, TheFirstPostingHasItsSizeAndShowsEntriesWhole) {
  GuiDriver driver;
  QwFileSelectionDialog chooser("firstChooser");
  chooser.setTitle("Choose the Output Data File");
  chooser.setDirectory(testing_support::sourceDir());
  // The size is read from the dialog's shell, the parent of the box, since that is the window the
  // user sees. It is a function because the size is compared again after later postings.
  auto size = [&] {
    Widget shell = XtParent(chooser.messageBox());
    return std::pair<int, int>(qw::get<Dimension>(shell, XmNwidth),
                               qw::get<Dimension>(shell, XmNheight));
  };
  Widget box = chooser.post("");
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(box); }));
  driver.settle();
  const auto first = size();
  EXPECT_GE(first.first, 400);
  EXPECT_GE(first.second, 400);
  // Every folder's name shows whole in its list.
  Widget folders = XmFileSelectionBoxGetChild(box, XmDIALOG_DIR_LIST);
  // The list widget owns this array and the render table, so they are read here and not freed.
  XmStringTable items = nullptr;
  int count = 0;
  XmRenderTable font = nullptr;
  XtVaGetValues(folders, XmNitems, &items, XmNitemCount, &count, XmNrenderTable, &font, nullptr);
  // The checks in the loop below would pass on an empty list, so there must be folders to check.
  ASSERT_GT(count, 3);
  // Each by its name, from its start, under the folder shown in a field of its own.
  for (int i = 0; i < count; ++i) {
    // The name is measured in the list's own fonts against the width of the list, so a name cut
    // off at the right fails.
    EXPECT_LE(XmStringWidth(font, items[i]), qw::get<Dimension>(folders, XmNwidth))
        << qw::plain(items[i]);
    EXPECT_EQ(qw::plain(items[i]).find('/'), std::string::npos) << qw::plain(items[i]);
  }
  shoot(driver, XtParent(box), "file-chooser-first.png");
  // With no file to show, the list of files keeps a share of the width beside the folders.
  chooser.unpost();
  // A pattern that matches no file empties the file list, which could then shrink to nothing
  // beside the folders.
  chooser.setFilterPattern("*.none-such");
  box = chooser.post("");
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(box); }));
  driver.settle();
  // The list sits in a scrolled window, and it is that parent whose width the layout shares out.
  Widget files = XtParent(XmFileSelectionBoxGetChild(box, XmDIALOG_LIST));
  const int filesWidth = qw::get<Dimension>(files, XmNwidth);
  // The file list must have at least a quarter of the two widths together: with files at 100 the
  // folders may take 300, since 4 * 100 = 100 + 300.
  EXPECT_GE(4 * filesWidth, filesWidth + qw::get<Dimension>(XtParent(folders), XmNwidth));
  shoot(driver, XtParent(box), "file-chooser-no-files.png");
  chooser.unpost();
  chooser.setFilterPattern("*");
  box = chooser.post("");
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(box); }));
  driver.settle();
  // A posting with files again must come back to the first size, so the earlier postings leave no
  // trace in the layout.
  EXPECT_EQ(size(), first);
  chooser.unpost();
}

// The two Motif calls return a copy that the caller must free with XtFree, which accepts null. The
// text is therefore copied into the string first.
std::string textOf(Widget w) {
  char* s = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
  std::string out = s ? s : "";
  XtFree(s);
  return out;
}

TEST(TextKeys, CtrlAHomeAndEndMoveWithinTheTextAndInsertNothing) {
  GuiDriver driver;
  testing_support::Scratch folder;
  folder.write("first.data", "");
  folder.write("second.data", "");
  QwFileSelectionDialog chooser("keysChooser");
  chooser.setDirectory(folder.path());
  Widget box = chooser.post("");
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(box); }));
  Widget selection = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT);
  // The field may open with the folder's path in it, and the steps below compare the whole text,
  // so it starts empty.
  XmTextFieldSetString(selection, const_cast<char*>(""));
  EXPECT_TRUE(driver.focus(selection));
  driver.type("/tmp/mine");
  // Each key, then a letter typed where it put the cursor.
  const std::pair<std::function<void()>, std::string> steps[] = {
      {[&] { driver.key("Home"); }, "a/tmp/mine"},
      {[&] { driver.key("End"); }, "a/tmp/mineb"},
      {[&] { driver.keyWith("Control_L", "a"); }, "ca/tmp/mineb"},
      {[&] { driver.keyWith("Control_L", "e"); }, "ca/tmp/minebd"},
  };
  // The steps build on one another, and the letters a, b, c and d mark where the cursor stood
  // after each key. Home puts a at the front, End puts b at the back, Control-A puts c before the
  // a, and Control-E puts d after the b. A key that selected the text or inserted a character
  // would show up in the comparison.
  char letter = 'a';
  for (const auto& [press, expected] : steps) {
    press();
    driver.type(std::string(1, letter++));
    EXPECT_TRUE(driver.waitFor([&] { return textOf(selection) == expected; }))
        << expected << " / " << textOf(selection);
  }
  chooser.unpost();

  // A text of several lines: to the start and the end of the line the cursor is on.
  QwSimpleWindow window("keysWindow");
  Widget text = qw::make(xmTextWidgetClass, "keysText", window.workArea(),
                         {{XmNeditMode, XmMULTI_LINE_EDIT}, {XmNrows, 3}, {XmNcolumns, 20}});
  window.addView(text);
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(text); }));
  EXPECT_TRUE(driver.focus(text));
  // The cursor ends up after "two", on the second line. Control-A must go back to the start of
  // that line and not of the whole text, so "<" lands before "two" and leaves "one" untouched.
  driver.type("one\ntwo");
  driver.keyWith("Control_L", "a");
  driver.type("<");
  driver.keyWith("Control_L", "e");
  driver.type(">");
  EXPECT_TRUE(driver.waitFor([&] { return textOf(text) == "one\n<two>"; })) << textOf(text);
}

/// A component that counts its after-realize calls and reads its size there.
class SizedLabel : public QwComponent {
 public:
  SizedLabel(Widget parent) : QwComponent("sizedLabel") {
    setBaseWidget(qw::make(xmLabelWidgetClass, "sizedLabel", parent, {}, false));
  }
  // The width is read inside the hook, so the test can show that the widget already has its real
  // size when the hook runs.
  void afterRealizeHook() override {
    ++calls;
    width = qw::get<Dimension>(baseWidget(), XmNwidth);
  }
  int calls = 0;
  Dimension width = 0;
};

TEST(Component, TheAfterRealizeHookRunsOnceAtTheFirstMapping) {
  GuiDriver driver;
  QwSimpleWindow window("hookWindow");
  Widget form = qw::make(xmFormWidgetClass, "hookForm", window.workArea(), {}, false);
  SizedLabel label(form);
  // Showing the label while its window is not yet up must not run the hook, as the check for 0
  // calls proves.
  label.show();
  window.addView(form);
  EXPECT_EQ(label.calls, 0);
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return label.calls == 1; }));
  EXPECT_GT(label.width, 0);
  // Both the label and its window go away and come back, so a hook tied to each mapping would be
  // counted more than once.
  label.hide();
  label.show();
  window.hide();
  window.show();
  driver.settle();
  EXPECT_EQ(label.calls, 1);
}

// The struct is filled through the offsets in the resource table, so the type of a field and the
// size and type given there must agree. When the default is used, title points to a literal and
// must not be freed.
struct Settings {
  int columns;
  char* title;
};

TEST(Component, LivenessResourcesDecorationsAndHelp) {
  GuiDriver driver;
  // The window is held by pointer so that it can be destroyed before the test ends. Its address is
  // kept as a bare void pointer, which is only compared and not followed once the window is gone.
  auto window = std::make_unique<QwSimpleWindow>("settingsWindow");
  const void* address = window.get();
  EXPECT_TRUE(QwComponent::isComponent(address));
  int local = 0;
  EXPECT_FALSE(QwComponent::isComponent(&local));
  EXPECT_FALSE(QwComponent::isComponent(nullptr));

  // A component reads its own resources; defaults fill what is unset.
  QwSetDefaultResources(window->workArea(), "settingsWindow",
                        std::vector<const char*>{"*columns:  12", nullptr});
  // The default is given in two ways: for columns the pointer itself carries the number 4, while
  // for title it is the address of the text. The casts are there because Xt declares these fields
  // as plain char pointers.
  XtResource table[] = {
      {const_cast<char*>("columns"), const_cast<char*>("Columns"), const_cast<char*>(XtRInt),
       sizeof(int), static_cast<Cardinal>(offsetof(Settings, columns)),
       const_cast<char*>(XtRImmediate), XtPointer(4)},
      {const_cast<char*>("title"), const_cast<char*>("Title"), const_cast<char*>(XtRString),
       sizeof(char*), static_cast<Cardinal>(offsetof(Settings, title)),
       const_cast<char*>(XtRString), const_cast<char*>("Untitled")},
  };
  Settings settings{};
  window->getResources(table, &settings);
  // The resource "*columns:  12" wins over the default of 4 and is converted from text to int. No
  // resource names title, so its default comes through.
  EXPECT_EQ(settings.columns, 12);
  EXPECT_STREQ(settings.title, "Untitled");

  // Borderless: the hints that reach the window manager keep border, handles and buttons.
  QwConfigureWM(window.get(), 1, 1, 0, 0, 1, 1, 0);
  window->addView(qw::make(xmLabelWidgetClass, "body", window->workArea(), {}, false));
  window->show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window->workArea()); }));
  Display* display = XtDisplay(window->shell());
  Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The hints are read back from the X server, so this checks what a window manager would see and
  // not what the program believes it set. The length 5 is in units of 32 bits.
  ASSERT_EQ(XGetWindowProperty(display, XtWindow(window->shell()), hints, 0, 5, False,
                               AnyPropertyType, &type, &format, &items, &after, &data),
            Success);
  ASSERT_GE(items, 3u);
  // Xlib hands out 32-bit property items as an array of long, also where a long has 64 bits. Field
  // 0 holds the flags saying which other fields count, and field 2 the decorations.
  auto* fields = reinterpret_cast<long*>(data);
  EXPECT_TRUE(fields[0] & MWM_HINTS_DECORATIONS);
  EXPECT_EQ(fields[2],
            MWM_DECOR_BORDER | MWM_DECOR_RESIZEH | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE);
  XFree(data);

  // Help shows the text of its key, or says there is none; never the key itself.
  Widget top = theApplication->topShell();
  // The help text is an ordinary resource of the top shell, named by the help key. The list of
  // lines ends with a null pointer.
  QwSetDefaultResources(top, XtName(top),
                        std::vector<const char*>{"*zoomHelp:  Turn the wheel to zoom.", nullptr});
  QwDialogManager* info = getTheInfoDialog();
  for (auto [key, text] : {std::pair{"zoomHelp", "Turn the wheel to zoom."},
                           std::pair{"noSuchHelp", "No help is available for this item."}}) {
    QwShowHelp(key);
    // One dialog must be up for each request. The unpostAll at the end of the loop clears it, or
    // the second key would count two.
    ASSERT_EQ(info->showing(), 1);
    EXPECT_EQ(qw::getLabel(info->lastPosted(), XmNmessageString), text);
    info->unpostAll();
  }

  // Raising the program brings its windows above one of another program that covers them.
  Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 400, 0, 0, 0);
  XMapRaised(display, cover);
  XSync(display, False);
  // XQueryTree lists the children of the root from the bottom of the stack to the top, so the
  // index can be compared as height. A window that is not a direct child of the root gives -1.
  auto stackingIndex = [&](Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    int at = -1;
    for (unsigned i = 0; i < count; ++i)
      if (children[i] == w) at = static_cast<int>(i);
    XFree(children);
    return at;  // the higher, the nearer the front
  };
  Window ours = XtWindow(window->shell());
  // The cover must really lie above first; otherwise the comparison after raise would prove
  // nothing.
  ASSERT_LT(stackingIndex(ours), stackingIndex(cover));
  theApplication->raise();
  XSync(display, False);
  EXPECT_GT(stackingIndex(ours), stackingIndex(cover));
  XDestroyWindow(display, cover);

  // Destroying the window must also take it off the record of live components, so that its old
  // address is no longer taken for one.
  window.reset();
  EXPECT_FALSE(QwComponent::isComponent(address));
}

}  // namespace

namespace {

TEST(TabbedDeck, APageChosenBeforeTheFirstShowingStaysOnTopUnreported) {
  GuiDriver driver;
  QwSimpleWindow window("quietDeckWindow");
  QwTabbedDeck deck("quietDeck", window.workArea());
  std::vector<int> heard;
  deck.addCallback(QwTabbedDeck::tabSelectCallback,
                   [&](void* index) { heard.push_back(*static_cast<int*>(index)); });
  // A tab's resource "tabLabel" wins over the label given in code.
  XrmDatabase db = XtScreenDatabase(XtScreen(theApplication->topShell()));
  // The line must be in the database before the pages are registered below, since that is when the
  // label is settled. It names the deck and the page, so the other two pages keep the labels given
  // in code.
  XrmPutLineResource(&db, "*quietDeck.geometry.tabLabel: Geom");
  for (const char* name : {"enhance", "geometry", "options"}) {
    Widget page = qw::make(xmFormWidgetClass, name, deck.pageParent(), {}, false);
    qw::make(xmLabelWidgetClass, "text", page, {{XmNtopAttachment, XmATTACH_FORM}});
    deck.registerChild(page, name);
  }
  EXPECT_EQ(qw::getLabel(deck.pages()[1], XmNtabLabelString), "Geom");
  // The page is found by the label its tab shows, "Geom", not by the name passed to registerChild.
  deck.selectTab("Geom");
  qw::set(deck.baseWidget(), {{XmNwidth, Dimension{420}}, {XmNheight, Dimension{200}}});
  window.addView(deck.baseWidget());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(deck.baseWidget()); }));
  // The stack's own report of its first page may still be queued. It is let through here, so that
  // an empty list below means it was ignored and not merely late.
  theApplication->handlePendingEvents();
  EXPECT_EQ(deck.selectedTab(), 1);
  EXPECT_TRUE(heard.empty());  // the stack's report of its first page is no choice
  deck.selectTab(2, true);
  EXPECT_EQ(heard, (std::vector<int>{2}));
  EXPECT_EQ(deck.selectedTab(), 2);
}

}  // namespace

TEST(MessageLines, LongLinesBreakAtABlankElseAfterASlashElseBetweenCharacters) {
  // The width counts bytes. In 12 columns "/home/ann/lo" fits but has no blank, so the cut falls
  // after its last slash. In 8 columns "one two " has a blank, which the break replaces. A line
  // break already in the text starts the count anew, so "lines stay" just fits in 10.
  const struct {
    const char* text;
    std::size_t columns;
    const char* fitted;
  } cases[] = {
      {"short\nlines stay", 10, "short\nlines stay"},
      {"one two three", 8, "one two\nthree"},
      {"/home/ann/long-name", 12, "/home/ann/\nlong-name"},
      {"\"/tmp/x\" is gone", 6, "\"/tmp/\nx\" is\ngone"},
      {"abcdefgh", 4, "abcd\nefgh"},
      // "é" is two bytes: the cut moves before it rather than through it.
      {"abc\xc3\xa9"
       "def",
       4,
       "abc\n\xc3\xa9"
       "de\nf"},
      {"", 4, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QwFitLines(c.text, c.columns), c.fitted) << c.text;
}

TEST(FittedLabels, ALongTextKeepsItsEndBehindDotsInWholeCharacters) {
  // The dots count towards the width: ".../totals" is 3 + 7 = 10 bytes. In 7 columns
  // "...\xc3\xa9def" would need 8, and starting at the second byte of the character would fit but
  // split it, so "...def" is left. The last case goes over its width on purpose, with 4 bytes
  // where 1 was allowed.
  const struct {
    const char* text;
    std::size_t columns;
    const char* fitted;
  } cases[] = {
      {"/home/ann", 9, "/home/ann"},
      {"/home/ann/sessions/totals", 10, ".../totals"},
      {"/home/ann/sessions/totals", 12, "...ns/totals"},
      // "é" is two bytes: the cut moves past it rather than through it.
      {"abc\xc3\xa9"
       "def",
       7, "...def"},
      {"xabc\xc3\xa9"
       "def",
       8,
       "...\xc3\xa9"
       "def"},
      // A long character past the middle: the starts before it are still tried.
      {"abcdefg\xf0\x9f\x8d\x8e"
       "x",
       9,
       "...g\xf0\x9f\x8d\x8e"
       "x"},
      // However narrow, the last character stays.
      {"abcdef", 1, "...f"},
  };
  // Whether a text fits is decided by the function passed in, here by counting bytes. It is asked
  // about the whole candidate, dots included.
  for (const auto& c : cases)
    EXPECT_EQ(qw::fitFromEnd(c.text, [&](std::string_view s) { return s.size() <= c.columns; }),
              c.fitted)
        << c.text << " in " << c.columns;
}
