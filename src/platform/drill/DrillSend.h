#pragma once
// The viewer's side of a drill-through: hands the path of a request file to `veldrun`. The
// path goes into the request property of the server's window: the window named in
// `_ORV_VELDRUN_DRILLTHRU` when it still serves, else the owner of the serve selection. With
// no server on the display, `veldrun -drill PATH` is started (by argument list; the program is
// looked for beside the viewer first, then on PATH).

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "base/Result.h"

namespace drill {

/// The serving window: the environment's when it carries the serve property with its own id,
/// else the selection's owner; none when no server runs.
[[nodiscard]] std::optional<Window> findServer(Display* display);

/// How a request reached `veldrun`.
enum class Delivery { property, started };

/// Sends `path`; `self` is the viewer's own program path, to find `veldrun` beside it. An error
/// when the path is too long or `veldrun` could not be started.
[[nodiscard]] base::Result<Delivery> sendRequest(Display* display, const std::string& path,
                                                 const std::string& self);

}  // namespace drill
