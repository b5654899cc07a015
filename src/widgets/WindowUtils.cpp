#include "widgets/WindowUtils.h"

#include <unistd.h>

#include <set>

#include "platform/host/Process.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"

// clang-format off: X headers last, their Status macro would hide base::Status above.
#include <GL/glx.h>
#include <Xm/ScrolledW.h>
// clang-format on

namespace {

WindowImageWriter& imageWriter() {
  static WindowImageWriter writer;
  return writer;
}

constexpr const char* kExecWarning =
    "This visualization contains embedded commands which are invoked by double clicking.\n"
    "If this command was obtained from an insecure source, you may not wish to execute it.\n"
    "The command being launched is:\n%s\n\nDo you wish to execute it?";

}  // namespace

void vdwSetWindowBackground(Widget w, Widget from) {
  qw::set(w, {{XmNbackground, qw::get<Pixel>(from, XmNbackground)}});
}

void vdwSetScrolledWindowBackground(Widget scrolledWindow, Widget from) {
  Widget clip = qw::get<Widget>(scrolledWindow, XmNclipWindow);
  if (clip) vdwSetWindowBackground(clip, from);
}

base::Result<qw::RgbImage> vdwCaptureWindow(Widget w, QwSimpleWindow* window) {
  if (!w || !XtIsRealized(w)) return base::fail("the window is not on the screen");
  Display* display = XtDisplay(w);
  Widget shell = qw::shellOf(w);
  if (shell && XtIsRealized(shell)) XRaiseWindow(display, XtWindow(shell));
  theApplication->busy("", window);
  // Everything drawn must be on the screen before it is read back.
  if (glXGetCurrentContext()) glXWaitGL();
  XSync(display, False);
  if (glXGetCurrentContext()) glXWaitGL();
  XmUpdateDisplay(w);
  theApplication->handlePendingEvents();
  base::Result<qw::RgbImage> image = qw::captureWindow(display, XtWindow(w));
  theApplication->notBusy();
  return image;
}

void vdwSetWindowImageWriter(WindowImageWriter writer) { imageWriter() = std::move(writer); }

int vdwDumpWindowToRGB(Widget w, const char* file, QwSimpleWindow* window) {
  if (!imageWriter() || file == nullptr) return 1;
  base::Result<qw::RgbImage> image = vdwCaptureWindow(w, window);
  if (!image) return 1;
  return imageWriter()(*image, file) ? 0 : 1;
}

namespace {

void openUserGuide() {
  if (access(kBookViewer, X_OK) != 0 || access(kUserGuide, R_OK) != 0) {
    postNonBlockingDialog(getTheErrorDialog(), DT_ERROR, nullptr, 0, "vdwNoManual");
    return;
  }
  host::SpawnOptions options;
  options.argv = {"lectern", "-v", "Veldrun_UG"};
  options.program = kBookViewer;
  (void)host::run(options);
}

void addOnFirstMap(Widget w, XtPointer client, XEvent* event, Boolean* dispatch) {
  if (event->type != MapNotify) return;
  auto* window = static_cast<QwWindow*>(client);
  QwMenu* help = window->menu("help");
  if (!help) help = window->addMenuPane("help", "Help");
  std::string label = QwGetResource(help->pane(), "vdwManualLabel", "VdwManualLabel", "User Guide");
  help->addAction("vdwManualButton", label, openUserGuide);
  *dispatch = False;
  XtRemoveEventHandler(w, StructureNotifyMask, False, addOnFirstMap, client);
}

}  // namespace

void vdwAddManualHelp(QwWindow* window) {
  XtAddEventHandler(window->shell(), StructureNotifyMask, False, addOnFirstMap, window);
}

void vdwBusyUntilIdle(const char* message, QwSimpleWindow* window) {
  theApplication->busy(message ? message : "", window);
  XtAppAddWorkProc(
      theApplication->context(),
      [](XtPointer) -> Boolean {
        theApplication->notBusy();
        return True;
      },
      nullptr);
}

int vdwExecuteCommand(const char* command, long id) {
  static std::set<long> trusted;
  if (command == nullptr) return 1;
  if (!trusted.contains(id)) {
    std::string question =
        QwGetResource(theApplication->topShell(), "vdwExecWarning", "VdwExecWarning", kExecWarning);
    if (std::size_t at = question.find("%s"); at != std::string::npos)
      question.replace(at, 2, command);
    if (postDialog(getTheWarningDialog(), DT_WARNING, nullptr, 0, question.c_str(), 1, 1) != 1)
      return 0;
    trusted.insert(id);
  }
  host::SpawnOptions options;
  options.argv = {"sh", "-c", command};
  options.program = "/bin/sh";
  options.nullInput = true;
  return host::startDetached(options) ? 0 : 1;
}
