/*
 * Connects a program to its X server through Xt and serves its events. `open` has to succeed
 * before `run`, since it makes the context, the display and the hidden top shell. Two lists are
 * kept: shells, which `run` realizes and the busy cursor covers, and windows, which are raised and
 * asked before the program quits. Busy state is a stack of texts: its first and last level switch
 * the cursor, and its innermost non-empty text is the one shown in the dialog.
 */
#include "platform/qwframe/App.h"

#include <X11/Shell.h>
#include <X11/cursorfont.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Sensitivity.h"
#include "platform/qwframe/Window.h"

// Null before the constructor and after the destructor, so code that may run at those times has to
// test it.
QwApp* theApplication = nullptr;

namespace {

// A static inside a function is ready whenever it is first used, so setFallbacks works before any
// QwApp exists.
std::vector<std::string>& extraFallbacks() {
  static std::vector<std::string> lines;
  return lines;
}

/// The end of the program when its X server goes away. It ends at once, without the
/// destructors and exit handlers that would talk to the lost server (and wait for it for ever).
int connectionLost(Display* display) {
  const char* program = theApplication ? theApplication->name().c_str() : "program";
  std::fprintf(stderr, "%s: the connection to the X server %s was lost (it ended or was killed)\n",
               program, display ? DisplayString(display) : "");
  // _Exit need not write out buffered output, so every open stream is flushed first. The handler
  // must not return either, as Xlib would then end the process itself.
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

QwApp::QwApp(std::string appClass) : class_(std::move(appClass)) { theApplication = this; }

QwApp::~QwApp() {
  // An object made later has taken the pointer over, and it must keep it when an older one goes.
  if (theApplication == this) theApplication = nullptr;
}

// Replaces the lines of an earlier call; it does not add to them.
void QwApp::setFallbacks(std::vector<std::string> lines) { extraFallbacks() = std::move(lines); }

base::Result<void> QwApp::open(int& argc, char** argv, std::span<XrmOptionDescRec> options) {
  name_ = argc > 0 ? argv[0] : class_;
  // Keeps the part after the last slash: "/usr/bin/lumen" becomes "lumen". This is also the
  // instance name under which resources are looked up.
  if (std::size_t slash = name_.rfind('/'); slash != std::string::npos) name_.erase(0, slash + 1);
  // A UTF-8 locale lets labels and typing carry any character.
  XtSetLanguageProc(nullptr, nullptr, nullptr);
  if (std::setlocale(LC_CTYPE, nullptr) == nullptr ||
      std::string_view(std::setlocale(LC_CTYPE, nullptr)) == "C")
    std::setlocale(LC_CTYPE, "C.UTF-8");

  XtToolkitInitialize();
  // Set before the display is opened, so that a connection lost during the opening is reported
  // too.
  XSetIOErrorHandler(connectionLost);
  context_ = XtCreateApplicationContext();
  // Fallbacks stay valid for the process: Xt keeps the pointers.
  static std::vector<std::string> lines;
  static std::vector<char*> table;
  lines.clear();
  table.clear();
  for (const char* line : qw::compiledResources()) lines.emplace_back(line);
  for (const std::string& line : extraFallbacks()) lines.push_back(qw::translateResourceLine(line));
  // The pointers are taken only once `lines` is complete: growing the vector moves its strings,
  // and a short string keeps its characters inside itself, so earlier pointers would dangle.
  for (std::string& line : lines) table.push_back(line.data());
  // Xt reads the table up to a null pointer. The table has to be set before XtOpenDisplay, which
  // is where the fallbacks are read.
  table.push_back(nullptr);
  XtAppSetFallbackResources(context_, table.data());

  display_ = XtOpenDisplay(context_, nullptr, name_.c_str(), class_.c_str(), options.data(),
                           static_cast<Cardinal>(options.size()), &argc, argv);
  if (display_ == nullptr) {
    const char* which = std::getenv("DISPLAY");
    return base::fail("cannot open the display \"", which ? which : "", "\"");
  }
  qw::showInsensitiveText(display_);
  Arg a[3];
  // The shell is realized so that it has an X window, but it stays unmapped. It has no child to
  // take a size from, and Xt refuses to realize a shell of zero size, hence 1 by 1.
  XtSetArg(a[0], XmNmappedWhenManaged, False);
  XtSetArg(a[1], XmNwidth, static_cast<XtArgVal>(1));
  XtSetArg(a[2], XmNheight, static_cast<XtArgVal>(1));
  top_ =
      XtAppCreateShell(name_.c_str(), class_.c_str(), applicationShellWidgetClass, display_, a, 3);
  XtRealizeWidget(top_);
  // Copied only now, after XtOpenDisplay has taken the options it knows out of argv and lowered
  // argc.
  args_.assign(argv, argv + argc);
  return {};
}

void QwApp::openOrExit(int& argc, char** argv, std::span<XrmOptionDescRec> options) {
  base::Result<void> status = open(argc, argv, options);
  if (status) return;
  std::fprintf(stderr, "%s: %s\n", name_.c_str(), status.message().c_str());
  std::exit(1);
}

std::string QwApp::argv(int i) const {
  return i >= 0 && i < argc() ? args_[static_cast<std::size_t>(i)] : std::string();
}

void QwApp::run() {
  for (Widget shell : shells_)
    if (!XtIsRealized(shell)) XtRealizeWidget(shell);
  afterRealizeHook();
  // Cleared so that `run` can be entered again after an earlier quit.
  quit_ = false;
  while (!quit_) processOneEvent();
}

bool QwApp::quitYourself() {
  // A window's question runs a nested event loop, in which windows may come and go: ask each
  // window that is still there, once, until every one has been asked.
  std::vector<QwSimpleWindow*> asked;
  while (true) {
    // The search starts afresh each round because okToQuit may change windows_, which would
    // invalidate a kept iterator.
    auto next = std::find_if(windows_.begin(), windows_.end(), [&](QwSimpleWindow* w) {
      return std::find(asked.begin(), asked.end(), w) == asked.end();
    });
    if (next == windows_.end()) break;
    QwSimpleWindow* window = *next;
    asked.push_back(window);
    if (!window->okToQuit()) return false;
  }
  quit();
  return true;
}

void QwApp::raise() {
  for (QwSimpleWindow* window : windows_) {
    Widget shell = window->shell();
    // An unrealized shell has no X window to raise.
    if (shell && XtIsRealized(shell)) XRaiseWindow(display_, XtWindow(shell));
  }
  XFlush(display_);
}

void QwApp::addShell(Widget shell) { shells_.push_back(shell); }

void QwApp::removeShell(Widget shell) { std::erase(shells_, shell); }

void QwApp::setBusyCursor(bool on) {
  // The cursor is made at the first busy state and kept for later ones.
  if (on && watch_ == 0) watch_ = XCreateFontCursor(display_, XC_watch);
  for (Widget shell : shells_) {
    if (!XtIsRealized(shell)) continue;
    if (on)
      XDefineCursor(display_, XtWindow(shell), watch_);
    else
      XUndefineCursor(display_, XtWindow(shell));
  }
  XFlush(display_);
}

void QwApp::busy(std::string_view text, QwSimpleWindow*) {
  // Tested before the push, so that only the outermost level changes the cursor. An empty text is
  // pushed as well, because each notBusy takes one level off.
  if (busyTexts_.empty()) setBusyCursor(true);
  busyTexts_.emplace_back(text);
  if (!text.empty()) getTheBusyDialog()->showText(text);
}

void QwApp::notBusy() {
  if (busyTexts_.empty()) return;
  busyTexts_.pop_back();
  if (busyTexts_.empty()) setBusyCursor(false);
  showBusyText();
}

void QwApp::showBusyText() {
  // Searches from the innermost level outward: with "Loading", "" and "" on the stack, "Loading"
  // is shown.
  auto outer = std::find_if(busyTexts_.rbegin(), busyTexts_.rend(),
                            [](const std::string& text) { return !text.empty(); });
  if (outer != busyTexts_.rend())
    getTheBusyDialog()->showText(*outer);
  else
    getTheBusyDialog()->unpostAll();
}

void QwApp::handlePendingEvents() {
  while (XtAppPending(context_) != 0) XtAppProcessEvent(context_, XtIMAll);
}

void QwApp::repaintPending() {
  if (display_ == nullptr) return;
  XEvent event;
  while (XCheckMaskEvent(display_, ExposureMask, &event)) XtDispatchEvent(&event);
  XFlush(display_);
}

// Blocks until something arrives, so a quit_ set elsewhere is noticed by `run` only after the next
// dispatch.
void QwApp::processOneEvent() { XtAppProcessEvent(context_, XtIMAll); }
