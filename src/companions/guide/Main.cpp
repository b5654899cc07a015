// The reader of the user guide: a window that shows one guide, a Markdown text with its
// pictures beside it.
//
//   veldrun_guide FILE     the guide in FILE
//
// One reader serves a display: started while another runs there, it brings that one to the
// front and ends with status 0. Closing the window ends the reader. A guide that cannot be read
// is said in the window (and on standard error), and the program ends with status 1 when it is
// closed; with no display it ends with status 1 at once.

#include <X11/Intrinsic.h>  // before Result.h, which takes back the name Status

#include <cstdio>
#include <memory>

#include "base/StandardStreams.h"
#include "base/Version.h"
#include "companions/guide/GuideWindow.h"
#include "companions/guide/OneReader.h"
#include "platform/qwframe/App.h"

namespace {

/// The guide's window, which ends the program when it is closed.
class ReaderWindow : public guide::GuideWindow {
 public:
  using GuideWindow::GuideWindow;
  void handleWmDeleteMessage() override {
    hide();
    theApplication->quit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  QwApp app("VeldrunGuide");
  app.setVersionString(getVersionString());
  app.openOrExit(argc, argv);
  if (app.argc() != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 1;
  }
  if (auto other = guide::runningReader(app.display());
      other && guide::callForward(app.display(), *other))
    return 0;
  auto window = std::make_unique<ReaderWindow>(app.argv(1));
  if (window->problem()) std::fprintf(stderr, "%s: %s\n", argv[0], window->problem()->c_str());
  XtRealizeWidget(window->shell());
  guide::becomeTheReader(window->shell(), [&app] { app.quit(); });
  window->show();
  app.run();
  return window->problem() ? 1 : 0;
}
