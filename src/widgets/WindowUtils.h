#pragma once
// Window utilities shared by the windows of the suite: backgrounds, the picture of a window,
// the user guide entry of a help menu, and running commands that a visualisation carries.

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

#include "base/Result.h"
#include "platform/qwframe/Capture.h"

class QwSimpleWindow;
class QwWindow;

/// Gives `w` the background colour of `from`.
void vdwSetWindowBackground(Widget w, Widget from);
/// Gives the clip window of a scrolled window the background of `from`, so the area around a
/// smaller work area matches it.
void vdwSetScrolledWindowBackground(Widget scrolledWindow, Widget from);

/// Captures the whole window of `w` as the screen shows it, after raising its shell and
/// letting every pending drawing (OpenGL included) finish. Busy meanwhile.
[[nodiscard]] base::Result<qw::RgbImage> vdwCaptureWindow(Widget w, QwSimpleWindow* window);

/// Writes a captured picture to `file` as an RGB image in the suite's own format ("ORV"),
/// replacing the file only once the whole image is written.
[[nodiscard]] base::Result<void> vdwWriteWindowImage(const qw::RgbImage& picture,
                                                     const std::string& file);

/// Saves the picture of the window of `w` to `file` in the suite's own format; 0 on success, 1
/// when the capture or the writing failed. The file name is used exactly as given.
int vdwDumpWindowToRGB(Widget w, const char* file, QwSimpleWindow* window);

/// Where the user guide entry finds the guide's reader and the guide.
struct ManualPlace {
  std::string reader;
  std::string guide;
};
/// The reader "veldrun_guide" beside the running program, and the guide in share/veldrun
/// beside the program's folder: where the build and the installation put them.
[[nodiscard]] ManualPlace defaultManualPlace();
/// Adds the user guide entry "vdwManualButton" to the window's help pane when the window is
/// first mapped. Choosing it starts the reader on the guide (without waiting for it), or posts
/// "vdwNoManual" when the reader cannot be run or the guide cannot be read.
void vdwAddManualHelp(QwWindow* window, ManualPlace place = defaultManualPlace());

/// Shows the help text of `key` (a resource) without waiting; see QwShowHelp.
void vdwPostHelp(const char* key);
/// Makes `text` the help resource `key` on the screen of `w`, unless the user's resources
/// already give one.
void vdwInstallHelpText(Widget w, const std::string& key, const std::string& text);

/// Keeps a dialog's shell no smaller than the size at which it first showed `form` whole: the
/// form's size when the shell first maps (at least `minWidth` x `minHeight`) with the room
/// around it (the button row, the margins). The window may grow; one that the user made larger
/// can be shrunk back to that size, never below it. Posted again, a dialog whose shell keeps the
/// user's size keeps that minimum; one whose shell takes the size its content asks for
/// (`XmNallowShellResize`), which may have changed, finds its minimum anew at each mapping. Until
/// the shell first maps, `minWidth` x `minHeight` is its minimum.
void vdwKeepFormWhole(Widget shell, Widget form, int minWidth, int minHeight);

/// Makes a push button look like a bold label (`on`), or gives it back the look it had before
/// the first such call.
void vdwImpersonateLabels(Widget button, bool on);

/// Calls `callback(clientData, &id)` once no event has arrived for about `milliseconds`. Returns
/// the id at once; the wait runs its own event loop from the next turn of the current one.
using NoEventCallback = void (*)(void* clientData, unsigned long* id);
unsigned long vdwAddNoEventTimeOut(XtAppContext app, unsigned long milliseconds,
                                   NoEventCallback callback, void* clientData);
/// Ends a wait without calling its callback.
void vdwRemoveNoEventTimeOut(unsigned long id);

/// Busy until the event loop is next idle.
void vdwBusyUntilIdle(const char* message, QwSimpleWindow* window);

/// Runs a command line that a visualisation carries, in the background through the shell. The
/// first command of a given source `id` is shown to the user, who may refuse it; an accepted
/// source is not asked again. Returns 0 when started or refused, non-zero when it could not
/// start.
int vdwExecuteCommand(const char* command, long id);
