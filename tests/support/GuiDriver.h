#pragma once
// Driving real windows in tests: an Xvfb server of the test's own, widgets found by name,
// real clicks and keys through XTest, waits on conditions, and PNG screenshots.
//
// Everything runs on the test's thread. A modal dialog runs its own event loop, so steps that
// must happen while it waits are queued with `when`: a timer checks each step's condition from
// inside whatever loop runs and performs its action once the condition holds. A step that does
// not come true within its time fails the test and takes every dialog down, so a test never
// hangs in a nested loop.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <X11/Intrinsic.h>
// clang-format on

#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "base/Result.h"
#include "platform/qwframe/Capture.h"

class QwApp;

namespace testing_support {

/// The screen of the servers started from now on (1280 x 1024 unless a test program asks for
/// another before its first window).
void setScreenSize(int width, int height);

/// Starts Xvfb on a free display (once per process), points DISPLAY at it and returns its
/// name; the server ends with the process.
[[nodiscard]] base::Result<std::string> startXvfb();

/// An Xvfb server of a test's own, for a test that ends it (`endOwnXvfb`); it ends with the
/// test process at the latest.
struct OwnXvfb {
  int pid = -1;
  std::string display;
};
[[nodiscard]] base::Result<OwnXvfb> startOwnXvfb();
/// Ends the server and waits for it.
void endOwnXvfb(OwnXvfb& server);
/// Starts the window manager (openbox) on the test server once per process and waits until it
/// manages windows; it ends with the process.
[[nodiscard]] base::Result<void> startWindowManager();

/// Opens the application on the test server once per process; the test binary's main needs
/// nothing else. Fails the calling test when no server can be started.
QwApp& guiApp();

class GuiDriver {
 public:
  using Condition = std::function<bool()>;
  using Action = std::function<void()>;
  /// How long a wait lasts before the test fails: long enough for a sanitized build on a loaded
  /// machine, and a wait that succeeds ends as soon as its condition holds.
  static constexpr std::chrono::milliseconds kPatience{20000};

  GuiDriver();
  ~GuiDriver();

  /// The widget found by XtNameToWidget under any shell of the application ("*" is put in front
  /// unless `path` begins with a binding); a viewable match wins. Null when none.
  [[nodiscard]] Widget find(const std::string& path) const;
  /// True when `path` names a viewable widget.
  [[nodiscard]] bool shown(const std::string& path) const;

  /// Serves events until `condition` holds or `patience` runs out; false on timeout.
  bool waitFor(const Condition& condition, std::chrono::milliseconds patience = kPatience);
  /// Waits until `path` is viewable, then returns it (null after a timeout, which fails).
  Widget waitForWidget(const std::string& path);

  /// Serves events until the window manager (when one runs) has handled what it was sent, the
  /// server has taken every request sent so far and nothing is left to serve: what the program
  /// asked of the server (maps, sizes, exposures, paints) has come back and been handled, and so
  /// has every click and key sent before. False on timeout. Work procedures are not waited for,
  /// nor what a child process does: those need a wait on their own sign.
  bool settle(std::chrono::milliseconds patience = kPatience);
  /// Asks the window manager to give the shell of `w` this size, as a user's resize does, waits
  /// for its answer (which may be another size, as the window's limits have it) and settles.
  /// False when no answer came.
  bool resize(Widget w, int width, int height);
  /// Resizes the shell of `w` to the smallest size the window manager lets a user give it, its
  /// minimum width and height; false, changing nothing, when it has none.
  bool shrinkToMinimum(Widget w);
  /// Waits out the double-click time after the clicks sent so far, so that the next click counts
  /// as one of its own. Only the gap is timed: the server stamps each click as it takes it.
  void pastDoubleClick();

  /// A real button click at the centre of `w` (or at x, y inside it).
  void click(Widget w, int button = 1);
  void clickAt(Widget w, int x, int y, int button = 1);
  /// Moves the pointer to (x, y) inside `w`, pressing nothing.
  void pointAt(Widget w, int x, int y);
  /// Presses on `from`, waits until `target()` is viewable (a menu that the press posts), moves
  /// there and releases: how an option menu is used. False when the target never showed.
  bool pressAndReleaseOn(Widget from, const std::function<Widget()>& target);
  /// Presses `button` at (x0, y0) inside `w`, moves to (x1, y1) in `steps` and releases there;
  /// returns once released. Safe with drag and drop, which serves events in a loop of its own.
  void drag(Widget w, int x0, int y0, int x1, int y1, int steps = 8, int button = 1);
  /// Clicks `w` and waits until the keys typed next go to it: the server has put the keyboard
  /// focus in the window of its shell (the window manager moves it there) and the shell has
  /// given it to `w`. False on timeout.
  bool focus(Widget w);
  /// Types UTF-8 text into whatever has the focus.
  void type(const std::string& text);
  /// Presses and releases one key by keysym name ("Return", "Escape", "Tab").
  void key(const char* keysym);
  /// The same with a modifier key ("Control_L", "Shift_L") held down.
  void keyWith(const char* modifier, const char* keysym);

  /// Queues a step; see the header comment.
  void when(Condition condition, Action action);
  /// Queues: once `path` is viewable, click it.
  void clickWhenShown(const std::string& path);
  /// True when every queued step has run.
  [[nodiscard]] bool done() const { return steps_.empty(); }
  /// Waits for the queued steps to run; fails the test on timeout.
  void finish();

  /// Captures the shell window of `w`.
  [[nodiscard]] base::Result<qw::RgbImage> capture(Widget w) const;
  /// Captures the shell of `w` to a PNG file.
  [[nodiscard]] base::Result<void> screenshot(Widget w, const std::string& path) const;

 private:
  struct Step {
    Condition condition;
    Action action;
    std::chrono::steady_clock::time_point deadline;
  };
  static void tick(XtPointer self, XtIntervalId*);
  /// Runs a while after the last step: a modal posting still waiting then has nothing left that
  /// could end it, so the test fails and the posting is taken down instead of hanging.
  static void guard(XtPointer self, XtIntervalId*);
  void arm();
  void keysym(unsigned long sym);
  void moveTo(Widget w);

  /// While a step's action serves events to settle, focus, type, wait out a double click or
  /// take a picture, no other step runs: the next may only come true once the action is done.
  struct Hold {
    explicit Hold(GuiDriver& d) : driver(d), held(d.acting_ > 0) { driver.holding_ += held; }
    ~Hold() { driver.holding_ -= held; }
    GuiDriver& driver;
    int held;
  };

  std::deque<Step> steps_;
  XtIntervalId timer_ = 0;
  XtIntervalId guard_ = 0;
  int finished_ = 0;
  int acting_ = 0;   // actions under way
  int holding_ = 0;  // settles and pictures inside them
};

/// Writes an image as an 8-bit RGB PNG file.
[[nodiscard]] base::Result<void> writePng(const qw::RgbImage& image, const std::string& path);

}  // namespace testing_support
