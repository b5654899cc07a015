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
#include <memory>
#include <optional>
#include <string>

#include "base/Messages.h"
#include "base/OutOfMemory.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "base/Version.h"
#include "destinations/MiningFrame.h"
#include "destinations/ScoringDialog.h"
#include "destinations/TallyviewWin.h"
#include "jobs/DistinctValues.h"
#include "mainwin/FormDeck.h"
#include "mainwin/FormFrontend.h"
#include "mainwin/VeldrunMainWindow.h"
#include "mainwin/sources/SourceDialogs.h"
#include "optiondialogs/ClassifierForm.h"
#include "platform/drill/CfDrillServer.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Resources.h"
#include "tabledialogs/Builders.h"
#include "widgets/OpenDialogs.h"

namespace {

/// The application: once the windows are on the screen it restores the session.
class VeldrunQwApp : public QwApp {
 public:
  VeldrunQwApp() : QwApp("Veldrun") {}
  mainwin::TopLevelFormClass* form = nullptr;
  Widget serving = nullptr;  // the window that viewers send drill-through requests to
  std::optional<std::string> argument, drillFile;
  void afterRealizeHook() override {
    if (!form) return;
    if (serving) {
      // Created before any request can be served, and kept for the program's life.
      drill_ = std::make_unique<CfDrillServer>(serving);
      drill_->addCallback(CfDrillServer::drillServerCallback, [this](void* data) {
        (void)form->drillThruCB(static_cast<CfDrillRequest*>(data)->path);
      });
      form->serverWaitShown = [] { return busy_dialogs_exist() != 0; };
      form->serveDrillRequest = [this](const std::string& path) {
        return form->serveDrillFile(path);
      };
    }
    form->init_session_file(argument, drillFile);
  }

 private:
  std::unique_ptr<CfDrillServer> drill_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  // A server that went away makes writes to it fail instead of ending the program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  if (sigprocmask(SIG_BLOCK, &pipe, nullptr) != 0) {
    std::fprintf(stderr, "Error setting sigprocmask, errno = %d\n", errno);
    return 1;
  }
  // A run moves its earlier results aside while it writes the new ones: an interrupt or a
  // SIGTERM puts them back, where the run would leave them hidden beside a new part.
  base::cleanUpOnSignals();
  base::setProgramVersion(base::VersionWords::Switchyard);
  base::installNotifierOutOfMemoryHandler("veldrun");
  // Of these only keyboardFocusPolicy and title are resources that a widget reads here;
  // usePalettes, orvMode and useRichFileBox are read by nothing and change nothing.
  QwApp::setFallbacks({"*usePalettes:     all", "*orvMode:        true", "*useRichFileBox: true",
                       "*keyboardFocusPolicy: explicit", "*veldrun*title:  Veldrun"});

  VeldrunQwApp app;
  XrmOptionDescRec options[] = {
      {const_cast<char*>("-drill"), const_cast<char*>("*drillThruFile"), XrmoptionSepArg, nullptr}};
  app.openOrExit(argc, argv, options);
  mainwin::FormFrontend::install();

  // The parts that plug into the central form are set here as they come.
  mainwin::FormParts parts;
  // The classifier settings ask for the label's values of the current table.
  destinations::ClassifierSettings settings = [](tooloptions::ClassifyOptions& record,
                                                 const std::vector<std::string>& weights,
                                                 std::size_t weightIndex, bool fromRun) {
    return optiondialogs::postClassifierSettings(record, jobs::Server_I_O_get_disc_vals, weights,
                                                 weightIndex, fromRun);
  };
  parts.deck = mainwin::destinationDeckPart(
      destinations::miningFrameWith(std::move(settings)), [](mainwin::TopLevelFormClass& form) {
        (void)TallyviewWin::showCurrent(form, form.session_name.value_or(""));
      });
  mainwin::addSourceParts(parts);
  parts.actions["back_history_arrow"] = [](mainwin::TopLevelFormClass& f) {
    f.back_history_callback();
  };
  parts.actions["foreward_history_arrow"] = [](mainwin::TopLevelFormClass& f) {
    f.foreward_history_callback();
  };
  // Live once the operation dialogs are among the parts.
  parts.actions["edit_op_button"] = [](mainwin::TopLevelFormClass& f) {
    f.edit_prev_op_callback();
  };
  parts.actions["edit_history_button"] = [](mainwin::TopLevelFormClass& f) {
    f.edit_history_callback();
  };
  parts.operations = [](vd::FormHost& host) -> std::unique_ptr<tabledialogs::OperationDialogs> {
    auto dialogs = std::make_unique<tabledialogs::TableDialogs>(host);
    dialogs->setClassifierDialog(destinations::postScoringDialog);
    return dialogs;
  };
  mainwin::VeldrunMainWindow window("veldrun", std::move(parts));
  mainwin::FormFrontend::setStatusArea(&window.layout());
  window.show();
  app.setVersionString(getVersionAndCopyright());
  app.form = &window.form();
  jobs::SummaryInfo::instance().setContext([&window]() -> std::optional<jobs::SummaryContext> {
    mainwin::TopLevelFormClass& form = window.form();
    std::optional<jobs::SummaryContext> context(std::in_place);
    context->history = &form.history();
    context->position = static_cast<std::size_t>(form.historyPosition());
    context->table = &form.currentTable();
    context->connection = &form.connection();
    return context;
  });
  app.serving = window.baseWidget();
  window.form().showWindows = [&window] {
    window.show();  // maps an iconified window again
    theApplication->raise();
  };
  if (app.argc() > 1) app.argument = app.argv(1);
  app.drillFile = QwGetResource("drillThruFile", "DrillThruFile");
  app.run();
  // The statistics windows left open go while what they use is still there.
  TallyviewWin::closeAll();
  mainwin::FormFrontend::setStatusArea(nullptr);
  return 0;
}
