/*
 * Runs interface tests on a private Xvfb display, with openbox as window manager when a test asks
 * for one, and drives the real widgets with synthetic pointer and key events. The first GuiDriver
 * starts the server and opens the one application that the process shares. Input only reaches the
 * X server; the widgets react when an event loop turns, which waitFor and the calls built on it
 * do. Steps queued with when are taken in order by a timer, so they also run inside the loop of a
 * modal dialog or a drag. Calls that must not be interrupted by such steps hold the queue while
 * they work.
 */
#include "support/GuiDriver.h"

#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/UniqueFd.h"
#include "platform/host/Process.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Xt.h"

// clang-format off: X headers last, their macros (Status) would hide names above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace testing_support {
namespace {

// Owns a child process and ends it when destroyed: first a polite signal, then after two seconds
// one that cannot be ignored. The final wait collects the process so that no zombie is left.
struct Server {
  host::Child child;
  std::string display;
  ~Server() {
    if (child.running()) {
      // A window manager caught in a round trip to a busy server may not heed the first signal.
      child.kill(SIGTERM);
      if (!child.waitFor(std::chrono::seconds(2))) {
        child.kill(SIGKILL);
        (void)child.wait();
      }
    }
  }
};

std::optional<Server>& server() {
  // Empty until startXvfb has succeeded. As a static it is destroyed at normal exit, which ends
  // the server.
  static std::optional<Server> s;
  return s;
}

}  // namespace

namespace {
// Read when a server is started, so the size has to be set before that. The last part is the
// colour depth.
std::string& screenGeometry() {
  static std::string geometry = "1280x1024x24";
  return geometry;
}
}  // namespace

// Affects only servers started afterwards; a display that is already running keeps its size.
void setScreenSize(int width, int height) {
  screenGeometry() = std::to_string(width) + "x" + std::to_string(height) + "x24";
}

// Starts a server that picks a free display number itself and reports it through a pipe, so tests
// running side by side do not fight over a number. The caller owns the returned process and ends
// it with endOwnXvfb or by wrapping its pid.
base::Result<OwnXvfb> startOwnXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return base::fail("cannot make a pipe for Xvfb");
  // From here both ends close by themselves on each return path.
  base::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  host::SpawnOptions options;
  // setpriv ends the server with the test process, even when the test crashes.
  options.argv = {"setpriv",    "--pdeathsig", "TERM",    "--", "Xvfb",
                  "-displayfd", "3",           "-screen", "0",  screenGeometry(),
                  "-nolisten",  "tcp",         "-noreset"};
  // The child sees the write end as descriptor 3, the number given to -displayfd above. The two
  // must agree.
  options.fds = {{writeEnd.get(), 3}};
  options.nullInput = true;
  base::Result<host::Child> child = host::spawn(options);
  if (!child) return child.error();
  // The parent's copy of the write end must be closed before reading. Otherwise a server that dies
  // early would never give end of file, and the read below would block for good.
  writeEnd = base::UniqueFd();
  std::string number;
  char c = 0;
  while (read(readEnd.get(), &c, 1) == 1 && c != '\n') number += c;
  // End of file before any digit means that the server quit without a display. When it works, a
  // line holding 7 becomes the display name :7.
  if (number.empty()) return base::fail("Xvfb did not start");
  return OwnXvfb{child->release(), ":" + number};
}

// Does nothing for a pid of zero or less, and sets the pid to -1 at the end, so a second call is
// harmless.
void endOwnXvfb(OwnXvfb& server) {
  if (server.pid <= 0) return;
  host::Child child(server.pid);
  child.kill(SIGTERM);
  (void)child.wait();
  server.pid = -1;
}

// Starts the shared server once and returns the same display name on later calls.
base::Result<std::string> startXvfb() {
  if (server()) return server()->display;
  base::Result<OwnXvfb> own = startOwnXvfb();
  if (!own) return own.error();
  server().emplace();
  server()->child = host::Child(own->pid);
  server()->display = own->display;
  // Set for the whole process, so programs started later, such as the window manager, open the
  // same display.
  setenv("DISPLAY", server()->display.c_str(), 1);
  return server()->display;
}

// Needs the shared display and starts it if necessary. Once a manager is up, further calls return
// at once.
base::Result<void> startWindowManager() {
  static std::optional<Server> manager;
  if (manager) return {};
  base::Result<std::string> display = startXvfb();
  if (!display) return display.error();
  host::SpawnOptions options;
  options.argv = {"setpriv", "--pdeathsig", "TERM", "--", "openbox", "--sm-disable"};
  options.nullInput = true;
  base::Result<host::Child> child = host::spawn(options);
  if (!child) return child.error();
  manager.emplace();
  manager->child = std::move(child.value());
  // Managing: openbox names itself on the root window.
  Display* x = XOpenDisplay(display->c_str());
  if (x == nullptr) return base::fail("cannot open ", *display);
  // False creates the atom if nobody has yet, so the property can be polled even before the
  // manager has connected.
  Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  bool up = false;
  // At most 200 tries with 20 ms between them, so about four seconds of waiting before giving up.
  for (int i = 0; i < 200 && !up; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        count > 0)
      up = true;
    // The property's data is allocated by Xlib even though only the count matters here, so it is
    // freed on each round.
    if (data) XFree(data);
    if (!up) usleep(20000);
  }
  XCloseDisplay(x);
  if (!up) return base::fail("the window manager did not start");
  usleep(300000);  // it names itself before it takes its first window
  return {};
}

// The application is made on first use and then shared by all drivers in the process. Without a
// display there is no reference to return, so the failure is reported and the process aborted.
QwApp& guiApp() {
  static std::unique_ptr<QwApp> app;
  if (!app) {
    base::Result<std::string> display = startXvfb();
    if (!display) {
      ADD_FAILURE() << display.message();
      std::abort();
    }
    app = std::make_unique<QwApp>("Veldrun");
    static char name[] = "veldrun_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    base::Result<void> opened = app->open(argc, argv);
    if (!opened) {
      ADD_FAILURE() << opened.message();
      std::abort();
    }
  }
  return *app;
}

GuiDriver::GuiDriver() { (void)guiApp(); }

// Both timers carry a pointer to this driver and must not fire after it is gone.
GuiDriver::~GuiDriver() {
  if (timer_) XtRemoveTimeOut(timer_);
  if (guard_) XtRemoveTimeOut(guard_);
}

Widget GuiDriver::find(const std::string& path) const {
  // A plain name gets a leading star, so it matches at any depth: "ok" becomes "*ok". A path that
  // already starts with a star or a dot is used as given.
  std::string spec = path[0] == '*' || path[0] == '.' ? path : "*" + path;
  std::vector<Widget> roots{theApplication->topShell()};
  roots.insert(roots.end(), theApplication->shells().begin(), theApplication->shells().end());
  Widget any = nullptr;
  for (Widget root : roots) {
    Widget w = XtNameToWidget(root, spec.c_str());
    if (w == nullptr) continue;
    // The same name can exist in several shells, for example in a dialog that was closed and one
    // that is open. A viewable match wins; otherwise the first match found is returned, or null
    // when there is none.
    if (qw::isViewable(w)) return w;
    if (!any) any = w;
  }
  return any;
}

bool GuiDriver::shown(const std::string& path) const { return qw::isViewable(find(path)); }

// Turns the event loop until the condition holds. The condition is tested before the time, so one
// that already holds succeeds even with no patience left, and no event is processed. Timers run in
// this loop too, so queued steps may be carried out while it waits.
bool GuiDriver::waitFor(const Condition& condition, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  XtAppContext context = theApplication->context();
  // A periodic timer keeps the loop turning while nothing else arrives.
  XtIntervalId wake = 0;
  struct Wake {
    XtAppContext context;
    XtIntervalId* id;
  } w{context, &wake};
  // Xt timeouts fire once. Clearing the id tells the loop that a new one is needed and that there
  // is nothing left to remove.
  XtTimerCallbackProc again = [](XtPointer p, XtIntervalId*) {
    auto* me = static_cast<Wake*>(p);
    *me->id = 0;
  };
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      if (wake) XtRemoveTimeOut(wake);
      return false;
    }
    // Sends what is buffered and waits until the server has dealt with it, so that the events it
    // caused can be read in this round.
    XSync(theApplication->display(), False);
    // XtAppProcessEvent blocks until something arrives. This timer ends the block after 20 ms, so
    // that the condition and the deadline are looked at again.
    if (!wake) wake = XtAppAddTimeOut(context, 20, again, &w);
    XtAppProcessEvent(context, XtIMAll);
  }
  // The timer's data lies on this function's stack, so a pending one has to go before the return.
  if (wake) XtRemoveTimeOut(wake);
  return true;
}

// Reports a test failure itself when the time runs out; the caller only has to stop on null.
Widget GuiDriver::waitForWidget(const std::string& path) {
  if (!waitFor([&] { return shown(path); })) {
    ADD_FAILURE() << "no viewable widget " << path;
    return nullptr;
  }
  return find(path);
}

namespace {

/// The window manager's atom for a request that it answers, when one runs on the display that
/// has it: it sets the frame extents of any window that asks, managed or not.
Atom managerRequest(Display* display) {
  Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool offered = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    // Xlib hands out 32-bit properties as an array of long, which is what Atom is, so the cast
    // holds on 64-bit systems too.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    offered = std::find(atoms, atoms + count, request) != atoms + count;
  }
  if (data) XFree(data);
  // Zero means that no manager answers such requests, and settle then skips that half of its work.
  return offered ? request : 0;
}

}  // namespace

// Waits until the window manager and the application have both caught up. Queued steps are held
// back meanwhile, since they would make new events.
bool GuiDriver::settle(std::chrono::milliseconds patience) {
  Hold hold(*this);
  Display* display = theApplication->display();
  XtAppContext context = theApplication->context();
  auto deadline = std::chrono::steady_clock::now() + patience;
  // First a request through the window manager, which takes its events in turn: once it has
  // answered, it has handled every event before it, and what it did about them (moves, sizes,
  // stacking) has reached the server ahead of the answer.
  if (Atom request = managerRequest(display)) {
    // A tiny window that is never mapped, made once and used again by later calls. The manager
    // answers for it although it does not manage it.
    static Window probe = 0;
    if (!probe)
      probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // An answer left from an earlier call would look like a new one, so it is removed before
    // asking.
    XDeleteProperty(display, probe, extents);
    XEvent ask{};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = probe;
    ask.xclient.message_type = request;
    ask.xclient.format = 32;
    // The request goes to the root window with the masks that a window manager listens on, as its
    // protocol asks.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ask);
    bool answered = waitFor(
        [&] {
          Atom type = 0;
          int format = 0;
          unsigned long count = 0, after = 0;
          unsigned char* data = nullptr;
          XGetWindowProperty(display, probe, extents, 0, 4, False, AnyPropertyType, &type, &format,
                             &count, &after, &data);
          if (data) XFree(data);
          // A property that does not exist gives type 0, so any other type means that the manager
          // has written its answer.
          return type != 0;
        },
        patience);
    if (!answered) return false;
  }
  // The second half gets only the time that the first one left. Should that be used up, waitFor
  // still tests the condition once.
  return waitFor(
      [&] {
        XSync(display, False);
        // Input sources (a child's pipe, a server connection) are not ours to drain.
        return (XtAppPending(context) & (XtIMXEvent | XtIMTimer)) == 0;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                            std::chrono::steady_clock::now()));
}

// True means that the request was answered and things have settled, not that exactly this size was
// granted. The size already being right is handled first, because then no configure event might
// come and the wait would run out.
bool GuiDriver::resize(Widget w, int width, int height) {
  Widget shell = qw::shellOf(w);
  if (!settle()) return false;
  if (qw::get<Dimension>(shell, XmNwidth) == width &&
      qw::get<Dimension>(shell, XmNheight) == height)
    return true;
  // Whatever the server had sent is in: the next configure event is the window manager's answer.
  int answers = 0;
  XtEventHandler count = [](Widget, XtPointer counter, XEvent* e, Boolean*) {
    if (e->type == ConfigureNotify) ++*static_cast<int*>(counter);
  };
  // Counts the answers on this shell only. The handler points at a local variable, so it is
  // removed below with the same arguments, which Xt needs to find it.
  XtAddEventHandler(shell, StructureNotifyMask, False, count, &answers);
  XResizeWindow(XtDisplay(shell), XtWindow(shell), static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  bool answered = waitFor([&] { return answers > 0; }) && settle();
  XtRemoveEventHandler(shell, StructureNotifyMask, False, count, &answers);
  return answered;
}

bool GuiDriver::shrinkToMinimum(Widget w) {
  Widget shell = qw::shellOf(w);
  // The shell's minimum size resources are of type int, unlike width and height, and XtVaGetValues
  // writes through the pointers by the resource's size.
  int width = 0, height = 0;
  XtVaGetValues(shell, XmNminWidth, &width, XmNminHeight, &height, nullptr);
  // Without a positive minimum there is nothing to shrink to.
  if (width <= 0 || height <= 0) return false;
  return resize(shell, width, height);
}

void GuiDriver::pastDoubleClick() {
  Hold hold(*this);
  Display* display = theApplication->display();
  XSync(display, False);
  // With a multi-click time of 200 ms this waits 250, so the next click cannot pair with the last
  // one.
  const auto gap = std::chrono::milliseconds(XtGetMultiClickTime(display) + 50);
  // The condition never holds, so this is a plain pause during which events are still handled.
  waitFor([] { return false; }, gap);
}

// Clicks until the keyboard really goes to w, and returns false when the time is up. Both levels
// are checked: the X focus must lie in the shell, and Motif must name w as the focus widget within
// it.
bool GuiDriver::focus(Widget w) {
  Hold hold(*this);
  Display* display = theApplication->display();
  const Window root = DefaultRootWindow(display), shell = XtWindow(qw::shellOf(w));
  // True when `outer` is `inner` or holds it.
  auto within = [&](Window inner, Window outer) {
    // Climbs from inner towards the root, one query to the server per level. A window manager puts
    // frames around the shell, so comparing the two windows directly would not be enough.
    while (inner != 0 && inner != outer && inner != root) {
      Window top = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, inner, &top, &parent, &children, &count)) return false;
      if (children) XFree(children);
      inner = parent;
    }
    return inner == outer;
  };
  auto keysGoThere = [&] {
    Window at = 0;
    int revert = 0;
    XGetInputFocus(display, &at, &revert);
    if (at != PointerRoot) return within(at, shell);
    // Without a window manager the keys go to the window under the pointer.
    Window top = 0, child = 0;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &top, &child, &rx, &ry, &x, &y, &mask);
    // The child of the root under the pointer may be a frame, so the shell is looked for inside
    // it.
    return child != 0 && within(shell, child);
  };
  // A window just shown may still take its place or give its first field the focus after the
  // click; then the click, served, has not given it to `w`, and is made again where `w` is now.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  do {
    settle();
    click(w);
    settle();
    if (keysGoThere() && XmGetFocusWidget(w) == w) return true;
    // A second try right after the first would be taken as a double click.
    pastDoubleClick();
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// The position is relative to w, even when w is a gadget without a window of its own.
void GuiDriver::clickAt(Widget w, int x, int y, int button) {
  Display* display = theApplication->display();
  Window child = 0;
  int rx = 0, ry = 0;
  if (!XtIsWidget(w)) {  // a gadget: its position is in its parent's window
    x += qw::get<Position>(w, XmNx);
    y += qw::get<Position>(w, XmNy);
  }
  XTranslateCoordinates(display, XtWindowOfObject(w), DefaultRootWindow(display), x, y, &rx, &ry,
                        &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, 0);
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, 0);
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, 0);
  // Makes the server carry out the click, but the widget reacts only when the event loop next
  // turns, as in waitFor or settle.
  XSync(display, False);
}

// Moves the pointer without pressing a button. The position is taken in the window that holds w,
// with no correction for a gadget's place in its parent.
void GuiDriver::pointAt(Widget w, int x, int y) {
  Display* display = theApplication->display();
  Window child = 0;
  int rx = 0, ry = 0;
  XTranslateCoordinates(display, XtWindowOfObject(w), DefaultRootWindow(display), x, y, &rx, &ry,
                        &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, 0);
  XSync(display, False);
}

void GuiDriver::click(Widget w, int button) {
  Dimension width = qw::get<Dimension>(w, XmNwidth);
  Dimension height = qw::get<Dimension>(w, XmNheight);
  clickAt(w, width / 2, height / 2, button);
}

void GuiDriver::moveTo(Widget w) {
  Display* display = theApplication->display();
  int x = qw::get<Dimension>(w, XmNwidth) / 2, y = qw::get<Dimension>(w, XmNheight) / 2;
  if (!XtIsWidget(w)) {
    x += qw::get<Position>(w, XmNx);
    y += qw::get<Position>(w, XmNy);
  }
  Window child = 0;
  int rx = 0, ry = 0;
  XTranslateCoordinates(display, XtWindowOfObject(w), DefaultRootWindow(display), x, y, &rx, &ry,
                        &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, 0);
  XSync(display, False);
}

void GuiDriver::drag(Widget w, int x0, int y0, int x1, int y1, int steps, int button) {
  Display* display = theApplication->display();
  Window child = 0;
  int rx = 0, ry = 0;
  // The window's origin is taken once, so all the moves below are relative to where w was at the
  // press.
  XTranslateCoordinates(display, XtWindowOfObject(w), DefaultRootWindow(display), 0, 0, &rx, &ry,
                        &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rx + x0, ry + y0, 0);
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, 0);
  XSync(display, False);
  // The moves are queued steps: a drag and drop runs a loop of its own until the release, and
  // the steps run inside it.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i)
    when([] { return true; },
         [=] {
           // Multiplying before dividing spreads the rounding and lands exactly on the end: a
           // distance of 10 in 3 steps gives 3, 6 and 10. The values are captured by copy because
           // the step runs later, from the timer.
           XTestFakeMotionEvent(display, DefaultScreen(display), rx + x0 + (x1 - x0) * i / steps,
                                ry + y0 + (y1 - y0) * i / steps, 0);
           XSync(display, False);
         });
  when([] { return true; },
       [=] {
         XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, 0);
         XSync(display, False);
       });
  // Turns the loop until the whole queue is done, including steps that were queued before the
  // drag.
  finish();
}

// The target is given as a function because a menu's widgets may not exist, or not be shown, until
// the press has opened it. It is asked again for the move.
bool GuiDriver::pressAndReleaseOn(Widget from, const std::function<Widget()>& target) {
  Display* display = theApplication->display();
  moveTo(from);
  XTestFakeButtonEvent(display, 1, True, 0);
  XSync(display, False);
  bool shown = waitFor([&] { return qw::isViewable(target()); });
  if (shown) {
    moveTo(target());
    // The menu must see the pointer arrive before the release.
    settle();
  }
  // Released even when the target never appeared, or the button would stay down for whatever comes
  // next.
  XTestFakeButtonEvent(display, 1, False, 0);
  XSync(display, False);
  return shown;
}

void GuiDriver::keysym(unsigned long sym) {
  Display* display = theApplication->display();
  KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) {
    // Borrow an unused key code for a character that the keyboard map lacks.
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    code = static_cast<KeyCode>(high - 1);
    // Both shift levels get the symbol, so the borrowed key gives it with or without Shift.
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(display, code, 2, syms, 1);
    XSync(display, False);
  }
  // Shift is needed when the symbol is only on the key's second level: for A, the first level
  // gives a and the second gives A.
  bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != sym &&
               XkbKeycodeToKeysym(display, code, 0, 1) == sym;
  KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(display, shiftCode, True, 0);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  if (shift) XTestFakeKeyEvent(display, shiftCode, False, 0);
  XSync(display, False);
}

// Reads the text as UTF-8 and types it one character at a time. Queued steps are held back,
// because handling events between keys could otherwise run one of them in the middle of the text.
void GuiDriver::type(const std::string& text) {
  Hold hold(*this);
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned long cp = c;
    int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    // The lead byte keeps its payload bits and each following byte adds six. For the bytes c3 a9
    // the lead gives 3, and 3 shifted by six with 29 added is e9. A sequence cut off by the end of
    // the text uses the bytes that are there.
    if (extra) cp = c & (0x3f >> extra);
    for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3f);
    i += static_cast<std::size_t>(extra) + 1;
    // A code below 0x100 is its own keysym; higher ones take the Unicode form with 0x1000000
    // added, so 20ac becomes 10020ac.
    if (cp == '\n')
      keysym(XK_Return);
    else
      keysym(cp < 0x100 ? cp : 0x1000000 | cp);
    // Let the text widget take each key before the next; a remapped key code is reused.
    theApplication->handlePendingEvents();
  }
}

void GuiDriver::key(const char* name) { keysym(XStringToKeysym(name)); }

// The modifier stays down around the whole key, including a Shift that keysym may add.
void GuiDriver::keyWith(const char* modifier, const char* name) {
  Display* display = theApplication->display();
  KeyCode held = XKeysymToKeycode(display, XStringToKeysym(modifier));
  XTestFakeKeyEvent(display, held, True, 0);
  keysym(XStringToKeysym(name));
  XTestFakeKeyEvent(display, held, False, 0);
  XSync(display, False);
}

// Steps run strictly in order, and only the front one is tested. The deadline set here counts from
// now, but it is set anew when the step becomes the front one after another has finished.
void GuiDriver::when(Condition condition, Action action) {
  steps_.push_back(
      Step{std::move(condition), std::move(action), std::chrono::steady_clock::now() + kPatience});
  arm();
}

void GuiDriver::clickWhenShown(const std::string& path) {
  // The widget is looked up again for the click, since the one found by an earlier test may have
  // been replaced. The path is copied because both functions outlive this call.
  when([this, path] { return shown(path); }, [this, path] { click(find(path)); });
}

void GuiDriver::arm() {
  // At most one timer is pending, so queueing several steps does not speed up the ticks.
  if (!timer_) timer_ = XtAppAddTimeOut(theApplication->context(), 20, tick, this);
}

void GuiDriver::tick(XtPointer self, XtIntervalId*) {
  auto* me = static_cast<GuiDriver*>(self);
  // The timer that called this is spent. Its id is cleared so that arm can set a new one and the
  // destructor does not remove a dead one.
  me->timer_ = 0;
  if (me->steps_.empty()) return;
  // While a hold is in force no step is tested, but the ticking goes on so that the queue resumes
  // afterwards.
  if (me->holding_ > 0) {
    me->arm();
    return;
  }
  Step& step = me->steps_.front();
  if (step.condition()) {
    // The action is moved out and its step removed before it runs, because it may queue steps or
    // open a dialog whose loop ticks again. The reference to the step is dead after the removal.
    Action action = std::move(step.action);
    me->steps_.pop_front();
    ++me->finished_;
    // The next step gets its full time from now.
    if (!me->steps_.empty())
      me->steps_.front().deadline = std::chrono::steady_clock::now() + kPatience;
    // Armed before the action, so that later steps can run inside it. An action that opens a modal
    // dialog returns only after a later step has answered the dialog.
    me->arm();
    if (me->steps_.empty()) {
      if (me->guard_) XtRemoveTimeOut(me->guard_);
      // With the queue empty nothing would answer a dialog that is still open, so a guard is set
      // for twice the patience. It replaces an earlier guard.
      me->guard_ = XtAppAddTimeOut(theApplication->context(), 2 * kPatience.count(), guard, me);
    }
    // Counts the actions in progress. Since actions can nest through inner loops, this is a number
    // and not a flag.
    ++me->acting_;
    action();
    --me->acting_;
    return;
  }
  if (std::chrono::steady_clock::now() > step.deadline) {
    ADD_FAILURE() << "queued step " << me->finished_ + 1 << " did not come true in time";
    // The remaining steps build on the one that failed, so they are dropped. Open dialogs are
    // abandoned as well, so that code waiting in one can return and the test can end.
    me->steps_.clear();
    QwDialogManager::abandonAll();
    return;
  }
  me->arm();
}

void GuiDriver::guard(XtPointer self, XtIntervalId*) {
  auto* me = static_cast<GuiDriver*>(self);
  me->guard_ = 0;
  // Steps queued since the guard was set, or no waiting dialog, mean that there is nothing to
  // break off.
  if (!me->steps_.empty() || QwDialogManager::waiting() == 0) return;
  ADD_FAILURE() << "a dialog still waited for an answer long after the last queued step";
  QwDialogManager::abandonAll();
}

// Waits for the queue to empty, with twice the patience of a single step. What is left after that
// is reported and dropped, so it cannot run later in the test.
void GuiDriver::finish() {
  if (!waitFor([this] { return done(); }, kPatience * 2)) {
    ADD_FAILURE() << "queued steps left undone";
    steps_.clear();
  }
}

// Takes the whole shell that holds w, not w alone. Pending events are handled first so that
// outstanding redraws are in the picture, with queued steps held back so that they do not change
// it.
base::Result<qw::RgbImage> GuiDriver::capture(Widget w) const {
  Hold hold(const_cast<GuiDriver&>(*this));
  Widget shell = qw::shellOf(w);
  XSync(theApplication->display(), False);
  theApplication->handlePendingEvents();
  return qw::captureWindow(theApplication->display(), XtWindow(shell));
}

base::Result<void> GuiDriver::screenshot(Widget w, const std::string& path) const {
  base::Result<qw::RgbImage> image = capture(w);
  if (!image) return image.error();
  return writePng(*image, path);
}

base::Result<void> writePng(const qw::RgbImage& image, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return base::fail("cannot create ", path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, and the block then frees its structures
  // and closes the file. The three pointers are set before it and not changed later, so they still
  // hold their values after a jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return base::fail("cannot write ", path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows go out from top to bottom, each as three bytes per pixel, as the 8-bit RGB header
  // declares.
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.pixel(0, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only at the close, so a full disk can first show itself here.
  if (std::fclose(file) != 0) return base::fail("cannot write ", path);
  return {};
}

}  // namespace testing_support
