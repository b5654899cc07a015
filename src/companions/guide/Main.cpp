// The reader of the user guide: a window that shows one guide, a Markdown text with its
// pictures beside it.
//
//   veldrun_guide FILE     the guide in FILE
//
// A guide that cannot be read is said in the window (and on standard error), and the program
// ends with status 1 when it is closed; with no display it ends with status 1 at once.

#include <X11/Intrinsic.h>  // before Result.h, which takes back the name Status

#include <cstdio>
#include <memory>

#include "base/Version.h"
#include "companions/guide/GuideWindow.h"
#include "platform/qwframe/App.h"

int main(int argc, char** argv) {
  QwApp app("VeldrunGuide");
  app.setVersionString(getVersionString());
  app.openOrExit(argc, argv);
  if (app.argc() != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 1;
  }
  auto window = std::make_unique<guide::GuideWindow>(app.argv(1));
  if (window->problem()) std::fprintf(stderr, "%s: %s\n", argv[0], window->problem()->c_str());
  window->show();
  app.run();
  return window->problem() ? 1 : 0;
}
