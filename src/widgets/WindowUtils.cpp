/*
 * Captures windows, starts outside programs and adjusts widgets, in several places by hooking into
 * the toolkit's event loop. Helpers whose work outlasts the call hand a heap record to X callbacks
 * as client data, and the callbacks free it. Others keep function-local statics for the whole
 * process: accepted command sources, a saved button look, converted fonts and the running quiet
 * waits. A captured picture passes from the screen through an RGB buffer to the ORV writer.
 * Helpers that show the busy state or convert fonts need `theApplication` to exist.
 */
#include "widgets/WindowUtils.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"
#include "widgets/WindowImage.h"

// clang-format off: X headers last, their Status macro would hide base::Result<void> above.
#include <GL/glx.h>
#include <Xm/ScrolledW.h>
// clang-format on

namespace {

constexpr const char* kExecWarning =
    "This visualization contains embedded commands which are invoked by double clicking.\n"
    "If this command was obtained from an insecure source, you may not wish to execute it.\n"
    "The command being launched is:\n%s\n\nDo you wish to execute it?";

}  // namespace

void vdwSetWindowBackground(Widget w, Widget from) {
  qw::set(w, {{XmNbackground, qw::get<Pixel>(from, XmNbackground)}});
}

void vdwSetScrolledWindowBackground(Widget scrolledWindow, Widget from) {
  // The toolkit makes a clip window only under some scrolling policies, so null is a normal answer
  // here.
  Widget clip = qw::get<Widget>(scrolledWindow, XmNclipWindow);
  if (clip) vdwSetWindowBackground(clip, from);
}

base::Result<qw::RgbImage> vdwCaptureWindow(Widget w, QwSimpleWindow* window) {
  if (!w || !XtIsRealized(w)) return base::fail("the window is not on the screen");
  Display* display = XtDisplay(w);
  Widget shell = qw::shellOf(w);
  if (shell && XtIsRealized(shell)) XRaiseWindow(display, XtWindow(shell));
  theApplication->busy("", window);
  // Everything drawn must be on the screen before it is read back. A dialog just taken down
  // (the file dialog that asked for the name) leaves the window manager to remove its frame and
  // the window to draw that area again, in events that arrive a little later: they are served
  // until none has come for a while.
  using Clock = std::chrono::steady_clock;
  XtAppContext app = XtWidgetToApplicationContext(w);
  // Bounds the wait: a window that keeps producing events, as an animation may, is captured after
  // about two seconds although it never fell quiet.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
  Clock::time_point quiet = Clock::now();
  while (Clock::now() < deadline) {
    if (glXGetCurrentContext()) glXWaitGL();
    XSync(display, False);
    if (XtAppPending(app)) {
      XmUpdateDisplay(w);
      theApplication->handlePendingEvents();
      // Each batch of events restarts the quiet time: with batches served at 0 and 90 ms, the loop
      // ends shortly after 240 ms.
      quiet = Clock::now();
    } else if (Clock::now() - quiet > std::chrono::milliseconds(150)) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (glXGetCurrentContext()) glXWaitGL();
  XSync(display, False);
  base::Result<qw::RgbImage> image = qw::captureWindow(display, XtWindow(w));
  // Reached whether the capture succeeded or not, so the busy call above is matched on both paths.
  theApplication->notBusy();
  return image;
}

base::Result<void> vdwWriteWindowImage(const qw::RgbImage& picture, const std::string& file) {
  return writeRgbAsOrv(picture.width, picture.height, picture.rgb, file);
}

int vdwDumpWindowToRGB(Widget w, const char* file, QwSimpleWindow* window) {
  // Checked first, so that a null name neither raises the window nor waits for its drawing.
  if (file == nullptr) return 1;
  base::Result<qw::RgbImage> image = vdwCaptureWindow(w, window);
  if (!image) return 1;
  return vdwWriteWindowImage(*image, file) ? 0 : 1;
}

namespace {

// Both files are checked when the entry is chosen, not when it is added, so a guide installed in
// between is found. A start that fails after these checks is reported with its own message.
void openUserGuide(const ManualPlace& place) {
  if (access(place.reader.c_str(), X_OK) != 0 || access(place.guide.c_str(), R_OK) != 0) {
    postNonBlockingDialog(getTheErrorDialog(), DT_ERROR, nullptr, 0, "vdwNoManual");
    return;
  }
  host::SpawnOptions options;
  options.argv = {"veldrun_guide", place.guide};
  options.program = place.reader;
  options.nullInput = true;
  if (auto started = host::startDetached(options); !started) {
    const std::string text = "The user guide could not be opened: " + started.message();
    postNonBlockingDialog(getTheErrorDialog(), DT_ERROR, nullptr, 0, text.c_str());
  }
}

// Heap record shared by the two handlers below. Whichever runs first unregisters the other and
// frees the record, so it is deleted exactly once.
struct ManualEntry {
  QwWindow* window;
  ManualPlace place;
};

void addOnFirstMap(Widget w, XtPointer client, XEvent* event, Boolean* dispatch);

// A window taken down before it ever showed still owns its pending entry.
void dropUnmappedEntry(Widget w, XtPointer client, XtPointer) {
  XtRemoveEventHandler(w, StructureNotifyMask, False, addOnFirstMap, client);
  delete static_cast<ManualEntry*>(client);
}

void addOnFirstMap(Widget w, XtPointer client, XEvent* event, Boolean* dispatch) {
  // The same event mask also delivers moves, resizes and unmappings; these leave the record
  // waiting.
  if (event->type != MapNotify) return;
  std::unique_ptr<ManualEntry> entry(static_cast<ManualEntry*>(client));
  // Both removals must name the same function and client data as the registration. Otherwise the
  // toolkit finds no match, and a handler would later run with a pointer to the freed record.
  XtRemoveEventHandler(w, StructureNotifyMask, False, addOnFirstMap, client);
  XtRemoveCallback(w, XmNdestroyCallback, dropUnmappedEntry, client);
  QwMenu* help = entry->window->menu("help");
  if (!help) help = entry->window->addMenuPane("help", "Help");
  std::string label = QwGetResource(help->pane(), "vdwManualLabel", "VdwManualLabel", "User Guide");
  help->addAction("vdwManualButton", label,
                  [place = std::move(entry->place)] { openUserGuide(place); });
  *dispatch = False;
}

}  // namespace

ManualPlace defaultManualPlace() {
  // For a program in /opt/v/bin the reader is /opt/v/bin/veldrun_guide and the guide is
  // /opt/v/share/veldrun/user-guide.md.
  const std::filesystem::path bin = host::programDirectory();
  return {(bin / "veldrun_guide").string(),
          (bin.parent_path() / "share" / "veldrun" / "user-guide.md").string()};
}

// Call this before the shell is mapped. The entry waits for the next mapping, so a window already
// on the screen would get it only when it is mapped again.
void vdwAddManualHelp(QwWindow* window, ManualPlace place) {
  auto* entry = new ManualEntry{window, std::move(place)};
  XtAddEventHandler(window->shell(), StructureNotifyMask, False, addOnFirstMap, entry);
  XtAddCallback(window->shell(), XmNdestroyCallback, dropUnmappedEntry, entry);
}

void vdwBusyUntilIdle(const char* message, QwSimpleWindow* window) {
  theApplication->busy(message ? message : "", window);
  // The toolkit runs work procedures only when no event is waiting, which is what ends the busy
  // state at idle.
  XtAppAddWorkProc(
      theApplication->context(),
      [](XtPointer) -> Boolean {
        theApplication->notBusy();
        // True takes the procedure off the queue, so the single busy call is matched by a single
        // notBusy.
        return True;
      },
      nullptr);
}

int vdwExecuteCommand(const char* command, long id) {
  // Ids of the accepted sources, kept until the process ends. A refusal is not stored, so a
  // refused source is asked about again at its next command.
  static std::set<long> trusted;
  if (command == nullptr) return 1;
  if (!trusted.contains(id)) {
    std::string question =
        QwGetResource(theApplication->topShell(), "vdwExecWarning", "VdwExecWarning", kExecWarning);
    // Filled in by hand rather than through printf: this step replaces the first %s only and
    // leaves one inside the command itself alone.
    if (std::size_t at = question.find("%s"); at != std::string::npos)
      question.replace(at, 2, command);
    if (postDialog(getTheWarningDialog(), DT_WARNING, nullptr, 0, question.c_str(), 1, 1) != 1)
      return 0;
    // Stored before the start is tried, so the source stays accepted even when its command cannot
    // be started.
    trusted.insert(id);
  }
  host::SpawnOptions options;
  options.argv = {"sh", "-c", command};
  options.program = "/bin/sh";
  options.nullInput = true;
  return host::startDetached(options) ? 0 : 1;
}

namespace {

struct SavedLook {
  Pixel background = 0, foreground = 0;
  XmFontList fonts = nullptr;
  Dimension marginHeight = 0, marginWidth = 0, highlight = 0, shadow = 0;
  Boolean traversal = True;
};

std::optional<SavedLook>& savedLook() {
  static std::optional<SavedLook> look;
  return look;
}

}  // namespace

void vdwImpersonateLabels(Widget button, bool on) {
  std::optional<SavedLook>& saved = savedLook();
  if (!on) {
    // Without an earlier call with `on` there is no look to give back.
    if (!saved) return;
    qw::set(button, {{XmNbackground, saved->background},
                     {XmNforeground, saved->foreground},
                     {XmNfontList, saved->fonts},
                     {XmNmarginHeight, saved->marginHeight},
                     {XmNmarginWidth, saved->marginWidth},
                     {XmNhighlightThickness, saved->highlight},
                     {XmNshadowThickness, saved->shadow},
                     {XmNtraversalOn, saved->traversal}});
    return;
  }
  // Taken only once, since a repeated call with `on` would otherwise record the bare label look as
  // the one to restore. The font list is copied because the button may release its own when it is
  // given another.
  if (!saved)
    saved = SavedLook{qw::get<Pixel>(button, XmNbackground),
                      qw::get<Pixel>(button, XmNforeground),
                      XmRenderTableCopy(qw::get<XmFontList>(button, XmNfontList), nullptr, 0),
                      qw::get<Dimension>(button, XmNmarginHeight),
                      qw::get<Dimension>(button, XmNmarginWidth),
                      qw::get<Dimension>(button, XmNhighlightThickness),
                      qw::get<Dimension>(button, XmNshadowThickness),
                      qw::get<Boolean>(button, XmNtraversalOn)};
  std::string color = QwGetResource(button, "basicBackground", "BasicBackground", "Black");
  XColor c, exact;
  // When the name is unknown or no colour cell is free, the button keeps its background and the
  // other changes still apply.
  if (XAllocNamedColor(XtDisplay(button), DefaultColormapOfScreen(XtScreen(button)), color.c_str(),
                       &c, &exact))
    qw::set(button, {{XmNbackground, c.pixel}});
  // The bold font: the resource "boldLabelFont" (a render table, or a font as in a font
  // list), else the suite's own bold rendition.
  // Converted once for each text, on the application's shell, and kept: a conversion bound
  // to the button would be released with it, and the toolkit's release loses a little each
  // time.
  std::string font = QwGetResource(button, "boldLabelFont", "BoldLabelFont", "bold");
  // Map nodes do not move, so the address given to the converter stays valid as more fonts are
  // added. A null entry records a failed conversion, which is not tried again for the same text.
  static std::map<std::string, XmRenderTable> tables;
  auto [at, fresh] = tables.try_emplace(font, nullptr);
  if (fresh) {
    // The size of a string value counts its closing zero byte: "bold" gives 5.
    XrmValue from{static_cast<unsigned>(font.size() + 1), font.data()};
    XrmValue to{sizeof at->second, reinterpret_cast<XPointer>(&at->second)};
    if (!XtConvertAndStore(theApplication->topShell(), XmRString, &from, XmRRenderTable, &to))
      at->second = nullptr;
  }
  if (at->second) qw::set(button, {{XmNrenderTable, at->second}});
  qw::set(button, {{XmNmarginHeight, Dimension{0}},
                   {XmNmarginWidth, Dimension{0}},
                   {XmNhighlightThickness, Dimension{0}},
                   {XmNshadowThickness, Dimension{0}},
                   {XmNtraversalOn, false}});
  qw::setLabel(button, qw::getLabel(button));
}

namespace {

// State of one wait. `count` is the number of timer steps since the last event, and the callback
// is due when it reaches `steps`. `timer` is zero whenever no step timer is pending, and `done`
// ends the loop in runWait, whether the time ran out or the wait was removed.
struct NoEventWait {
  XtAppContext app = nullptr;
  NoEventCallback callback = nullptr;
  void* client = nullptr;
  XtIntervalId timer = 0;
  unsigned long step = 0;
  int count = 0;
  int steps = 0;
  bool done = false;
  unsigned long id = 0;
};

// Waits by id, from their creation until runWait ends. Removal only marks a record, and runWait
// alone erases it.
std::map<unsigned long, std::shared_ptr<NoEventWait>>& waits() {
  static std::map<unsigned long, std::shared_ptr<NoEventWait>> all;
  return all;
}

void stepTimer(XtPointer p, XtIntervalId*) {
  auto* wait = static_cast<NoEventWait*>(p);
  // The toolkit forgets a timeout once it has fired, so its id must not be kept for a later
  // removal.
  wait->timer = 0;
  if (wait->done) return;
  if (++wait->count >= wait->steps) {
    // Set before the callback runs, so a callback that removes its own wait finds no timer to
    // cancel and changes nothing. The loop in runWait ends once control returns to it.
    wait->done = true;
    unsigned long id = wait->id;
    wait->callback(wait->client, &id);
    return;
  }
  wait->timer = XtAppAddTimeOut(wait->app, wait->step, stepTimer, wait);
}

// Runs an event loop nested in the timeout that started it, and returns only when the wait is
// done. Its shared pointer keeps the record alive while event handlers and the callback run.
void runWait(XtPointer p, XtIntervalId*) {
  std::shared_ptr<NoEventWait> wait = waits()[reinterpret_cast<unsigned long>(p)];
  if (!wait) return;
  wait->timer = XtAppAddTimeOut(wait->app, wait->step, stepTimer, wait.get());
  while (!wait->done) {
    // X events are taken by hand so that each one can reset the count before it is dispatched.
    if (XtAppPending(wait->app) & XtIMXEvent) {
      XEvent event;
      XtAppNextEvent(wait->app, &event);
      // Starting from -1 discounts the step already under way. With two steps of 1000 ms, an event
      // 300 ms into a step is followed by the remaining 700 ms, which bring the count to 0, and
      // then by two full steps: 2700 ms, never less than the 2000 asked for.
      wait->count = -1;  // any event starts the quiet time again
      XtDispatchEvent(&event);
    } else {
      // Step timers fire from here. Timers and other input sources leave the count alone, so they
      // do not prolong the wait.
      XtAppProcessEvent(wait->app, XtIMTimer | XtIMAlternateInput | XtIMSignal);
    }
  }
  // A wait removed before this function began skips the loop, and the timer armed above is still
  // pending. That timer holds a plain pointer to the record, so it must go before the record is
  // erased.
  if (wait->timer) XtRemoveTimeOut(wait->timer);
  waits().erase(wait->id);
}

}  // namespace

unsigned long vdwAddNoEventTimeOut(XtAppContext app, unsigned long milliseconds,
                                   NoEventCallback callback, void* clientData) {
  static unsigned long next = 0;
  auto wait = std::make_shared<NoEventWait>();
  wait->app = app;
  wait->callback = callback;
  wait->client = clientData;
  // One step for each full 5000 ms, but at least two: 30000 gives 6 steps of 5000, and 12000 gives
  // 2 of 6000. The step length is rounded up, so 3001 gives 2 steps of 1501 and the total never
  // falls short.
  wait->steps = static_cast<int>(std::max(2ul, milliseconds / 5000));
  wait->step = (milliseconds + static_cast<unsigned long>(wait->steps) - 1) /
               static_cast<unsigned long>(wait->steps);
  wait->id = ++next;
  waits()[wait->id] = wait;
  XtAppAddTimeOut(app, 0, runWait, reinterpret_cast<XtPointer>(wait->id));
  return wait->id;
}

// An unknown or finished id is ignored. The record stays in the map because runWait may be looping
// over it or may not have started yet; it sees `done` and erases the record itself.
void vdwRemoveNoEventTimeOut(unsigned long id) {
  auto it = waits().find(id);
  if (it == waits().end()) return;
  it->second->done = true;
  if (it->second->timer) {
    XtRemoveTimeOut(it->second->timer);
    it->second->timer = 0;
  }
}

void vdwPostHelp(const char* key) { QwShowHelp(key ? key : ""); }

void vdwInstallHelpText(Widget w, const std::string& key, const std::string& text) {
  std::string value;
  // A raw newline would end the resource line, so each one is written as a backslash and an n,
  // which the resource manager reads back as a newline.
  for (char c : text) {
    if (c == '\n')
      value += "\\n";
    else
      value += c;
  }
  XrmDatabase line = nullptr;
  XrmPutLineResource(&line, ("*" + key + ": " + value).c_str());
  XrmDatabase db = XtScreenDatabase(XtScreen(w));
  // False lets an entry already in the database win over the new one. The call also destroys
  // `line`, so it must not be freed here, and the screen's own database is changed in place.
  XrmCombineDatabase(line, &db, False);
}

void vdwKeepFormWhole(Widget shell, Widget form, int minWidth, int minHeight) {
  // The given sizes are the caller's minimum for the form, the around sizes are what the shell
  // adds to it, and the min sizes are the resulting minimum of the shell. `held` turns true at the
  // first mapping and stays so.
  struct Whole {
    Widget form;
    int givenWidth, givenHeight;
    int minWidth = 0, minHeight = 0;
    int aroundWidth = 0, aroundHeight = 0;
    bool held = false;
  };
  auto* whole = new Whole{form, std::max(1, minWidth), std::max(1, minHeight)};
  // Until it first maps, the given minimum holds.
  qw::set(shell, {{XmNminWidth, whole->givenWidth}, {XmNminHeight, whole->givenHeight}});
  XtAddEventHandler(
      shell, StructureNotifyMask, False,
      [](Widget shell, XtPointer data, XEvent* event, Boolean*) {
        if (event->type != MapNotify) return;
        auto* whole = static_cast<Whole*>(data);
        const int formWidth = qw::get<Dimension>(whole->form, XmNwidth);
        const int formHeight = qw::get<Dimension>(whole->form, XmNheight);
        // At its first mapping the form has the size its content and its minimum ask for.
        // Later the size is the user's where the window keeps it, and the minimum found then
        // holds; a window that takes the size its content asks for at each posting (whose
        // content may have changed, as a dialog over another table) finds its minimum anew.
        if (!whole->held) {
          whole->held = true;
          // Measured at the first mapping only and reused afterwards, also by the popup callback
          // below.
          whole->aroundWidth = std::max(0, qw::get<Dimension>(shell, XmNwidth) - formWidth);
          whole->aroundHeight = std::max(0, qw::get<Dimension>(shell, XmNheight) - formHeight);
        } else if (!qw::get<Boolean>(shell, XmNallowShellResize)) {
          qw::set(shell, {{XmNminWidth, whole->minWidth}, {XmNminHeight, whole->minHeight}});
          return;
        }
        // With a given width of 300, a form 420 wide in a shell of 450 leaves 30 around it and a
        // minimum of 450. A form of 200 in a shell of 230 gives 300 + 30 = 330.
        whole->minWidth = std::max(whole->givenWidth, formWidth) + whole->aroundWidth;
        whole->minHeight = std::max(whole->givenHeight, formHeight) + whole->aroundHeight;
        qw::set(shell, {{XmNminWidth, whole->minWidth}, {XmNminHeight, whole->minHeight}});
      },
      whole);
  // Such a window is not held at the last posting's size while it takes this one's.
  XtAddCallback(
      shell, XmNpopupCallback,
      [](Widget shell, XtPointer data, XtPointer) {
        auto* whole = static_cast<Whole*>(data);
        // Popup callbacks run before the shell is mapped, so the lower minimum is in force while
        // the shell takes its new size; the mapping handler then raises it again. Before the first
        // mapping the given minimum still stands and nothing needs lowering.
        if (!whole->held || !qw::get<Boolean>(shell, XmNallowShellResize)) return;
        qw::set(shell, {{XmNminWidth, whole->givenWidth + whole->aroundWidth},
                        {XmNminHeight, whole->givenHeight + whole->aroundHeight}});
      },
      whole);
  // The handlers above share the record for as long as the shell lives, so it is freed only here.
  XtAddCallback(
      shell, XmNdestroyCallback,
      [](Widget, XtPointer data, XtPointer) { delete static_cast<Whole*>(data); }, whole);
}
