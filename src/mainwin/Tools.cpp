/*
 * Finds a viewer program, starts it detached and turns either failure into a message and a false
 * result.
 */
#include "mainwin/Tools.h"

#include <string>

#include "base/Messages.h"
#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"
#include "platform/host/ViewerPlace.h"

namespace mainwin {

bool startViewer(std::string_view program) {
  const std::string name(program);
  std::optional<std::string> path = host::findCompanion(name);
  if (!path) {
    reportError("Error spawning " + name + ": the program \"" + name +
                "\" was found neither beside veldrun nor on the search path (PATH).");
    return false;
  }
  host::SpawnOptions options;
  // The viewer sees its plain name as argv[0], while the path found above decides which file runs.
  // True means only that the start succeeded; how the viewer ends is not observed.
  options.argv = {name};
  options.program = *path;
  options.nullInput = true;
  options.environment = host::viewerPlaceEnvironment();
  base::Status started = host::startDetached(options);
  if (!started) {
    reportError("Error spawning " + name + ": " + started.message());
    return false;
  }
  return true;
}

}  // namespace mainwin
