// veldrun: the data-mining suite's main window.
//
//   veldrun [toolkit options] [-drill REQUEST] [SESSION.veldrun]
//
// Starts with the session named on the command line, or else restores the auto-saved session
// ~/.latest.veldrun; -drill serves a drill-through request file instead.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "base/Messages.h"
#include "base/OutOfMemory.h"
#include "base/Version.h"
#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Resources.h"
#include "tabledialogs/Builders.h"

namespace {

/// The application: once the windows are on the screen it restores the session.
class VeldrunQwApp : public QwApp {
 public:
  VeldrunQwApp() : QwApp("Veldrun") {}
  mainwin::TopLevelFormClass* form = nullptr;
  std::optional<std::string> argument, drillFile;
  void afterRealizeHook() override {
    if (form) form->init_session_file(argument, drillFile);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A server that went away makes writes to it fail instead of ending the program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  if (sigprocmask(SIG_BLOCK, &pipe, nullptr) != 0) {
    std::fprintf(stderr, "Error setting sigprocmask, errno = %d\n", errno);
    return 1;
  }
  base::setProgramVersion(base::VersionWords::Switchyard);
  base::installNotifierOutOfMemoryHandler("veldrun");
  QwApp::setFallbacks({"*keyboardFocusPolicy: explicit", "*veldrun*title: Veldrun"});

  VeldrunQwApp app;
  XrmOptionDescRec options[] = {
      {const_cast<char*>("-drill"), const_cast<char*>("*drillThruFile"), XrmoptionSepArg, nullptr}};
  app.openOrExit(argc, argv, options);
  mainwin::FormFrontend::install();

  // The parts that plug into the central form are set here as they come.
  mainwin::FormParts parts;
  parts.operations = [](vd::FormHost& host) -> std::unique_ptr<tabledialogs::OperationDialogs> {
    return std::make_unique<tabledialogs::TableDialogs>(host);
  };
  mainwin::VeldrunMainWindow window("veldrun", std::move(parts));
  mainwin::FormFrontend::setStatusArea(&window.layout());
  window.show();
  app.setVersionString(getVersionAndCopyright());
  app.form = &window.form();
  if (app.argc() > 1) app.argument = app.argv(1);
  app.drillFile = QwGetResource("drillThruFile", "DrillThruFile");
  app.run();
  mainwin::FormFrontend::setStatusArea(nullptr);
  return 0;
}
