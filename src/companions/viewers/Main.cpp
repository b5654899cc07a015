// The viewers of the visual tools: one program under the names pointfield, arborlook,
// geoshade, densecloud, antecedo, oddsboard and rowscope; the name it was started under says
// what its file holds.
//
//   TOOL                 an empty window, which File > Open fills
//   TOOL FILE [-quiet]   the view of FILE ("-quiet" is accepted and changes nothing)
//
// A file that cannot be read is said in the window (and on standard error), the window shows
// nothing, and the program ends with status 1 when it is closed; with no display it ends with
// status 1 at once.

#include <X11/Intrinsic.h>  // before Result.h, which takes back the name Status
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/StandardStreams.h"
#include "base/Version.h"
#include "companions/viewers/Record.h"
#include "companions/viewers/ViewerWindow.h"
#include "platform/qwframe/App.h"

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  std::vector<std::string> args(argv, argv + argc);
  if (const char* record = std::getenv(viewers::kRecordVariable); record && *record) {
    if (base::Status s = viewers::writeRecord(record, args, environ); !s) {
      std::fprintf(stderr, "%s: %s\n", argv[0], s.message().c_str());
      return 1;
    }
    return 0;
  }
  const viewers::Tool tool = viewers::toolOfName(args[0]);
  QwApp::setFallbacks({"*allowShellResize: true"});
  QwApp app("VeldrunViewer");
  app.setVersionString(getVersionString());
  app.openOrExit(argc, argv);

  std::optional<std::string> file;
  for (int i = 1; i < app.argc(); ++i) {
    std::string a = app.argv(i);
    if (a == "-quiet") continue;
    if (!file) file = a;
  }
  std::optional<viewers::Inputs> inputs;
  std::optional<std::string> problem;
  if (file) {
    auto read = viewers::readInputs(tool, *file);
    if (read) {
      inputs = std::move(*read);
    } else {
      problem = read.message();
      std::fprintf(stderr, "%s: %s\n", args[0].c_str(), problem->c_str());
    }
  }
  auto window = std::make_unique<viewers::ViewerWindow>(tool, std::move(inputs), args[0], problem);
  window->show();
  app.run();
  // The window said why; the status says it too, for whoever started the viewer.
  return problem ? 1 : 0;
}
