/*
 * Delivers the path of a request file to a running server, or starts one with it. sendRequest
 * checks the path, then writes it to the window that findServer returns, or launches the program
 * detached if there is none. Delivery::property means that the request was sent, not that the
 * server accepted it.
 */
#include "platform/drill/DrillSend.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/drill/DrillAtoms.h"
#include "platform/host/Process.h"

namespace drill {

namespace {

// Whether `window` exists and its serve property names itself: a stale identifier in the
// environment (a server that ended, a window reused) is not trusted.
bool serves(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // Errors (a window that is gone) must not end the viewer.
  auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int status = XGetWindowProperty(display, window, cfDrillThruServeAtom(display), 0, 1, False,
                                  XA_WINDOW, &type, &format, &items, &after, &data);
  // Pending errors are drained while the quiet handler is still installed; only then does the
  // previous one return.
  XSync(display, False);
  XSetErrorHandler(previous);
  // Type, format and count are tested before the data is read as a long, the form Xlib gives
  // format 32 items.
  bool ok = status == Success && type == XA_WINDOW && format == 32 && items == 1 && data &&
            *reinterpret_cast<unsigned long*>(data) == window;
  if (data) XFree(data);
  return ok;
}

}  // namespace

std::optional<Window> findServer(Display* display) {
  if (const char* text = std::getenv(kWindowVariable))
    if (auto window = parseWindowText(text); window && serves(display, *window)) return window;
  Window owner = XGetSelectionOwner(display, cfDrillThruServeAtom(display));
  if (owner != 0) return owner;
  return std::nullopt;
}

base::Result<Delivery> sendRequest(Display* display, const std::string& path,
                                   const std::string& self) {
  // This matches the server's limit: 4095 bytes pass, 4096 are refused.
  if (path.size() >= kRequestLimit || path.find('\0') != std::string::npos)
    return base::fail("The request file's path is too long to send: ", path);
  if (auto window = findServer(display)) {
    XChangeProperty(display, *window, cfDrillThruRequestAtom(display), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(path.data()),
                    static_cast<int>(path.size()));
    // Xlib buffers the property change; the flush sends it now instead of at some later call.
    XFlush(display);
    return Delivery::property;
  }
  host::SpawnOptions start;
  start.argv = {"veldrun", "-drill", path};
  std::error_code error;
  std::filesystem::path beside = std::filesystem::path(self).parent_path() / "veldrun";
  // Without a slash, self names no directory to look in. The program then stays unset, and
  // startDetached searches PATH for argv[0].
  if (self.find('/') != std::string::npos && std::filesystem::is_regular_file(beside, error) &&
      ::access(beside.c_str(), X_OK) == 0)
    start.program = beside.string();
  start.nullInput = true;
  if (base::Status s = host::startDetached(start); !s)
    return base::fail("veldrun could not be started: ", s.message());
  return Delivery::started;
}

}  // namespace drill
