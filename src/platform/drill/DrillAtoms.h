#pragma once
// The names by which a viewer finds the drill-through server of `veldrun`: two atoms per host
// and user, "_ORV_VELDRUN_DRILLTHRU_SERVE_host_user" (a WINDOW property holding the server's
// window, and the selection that window owns) and "_ORV_VELDRUN_DRILLTHRU_REQUEST_host_user"
// (the STRING property that carries the path of one request file), and the environment entry
// `_ORV_VELDRUN_DRILLTHRU` ("0x" and the window in lower-case hexadecimal) that `veldrun`
// passes to the programs it starts.

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <string_view>

namespace drill {

inline constexpr const char* kServePrefix = "_ORV_VELDRUN_DRILLTHRU_SERVE";
inline constexpr const char* kRequestPrefix = "_ORV_VELDRUN_DRILLTHRU_REQUEST";
inline constexpr const char* kWindowVariable = "_ORV_VELDRUN_DRILLTHRU";
/// A request of this many bytes or more is refused: the path of a request file is shorter.
inline constexpr std::size_t kRequestLimit = 4096;

/// "prefix_host_user".
[[nodiscard]] std::string atomName(std::string_view prefix, std::string_view host,
                                   std::string_view user);
/// The host name, or "UNKNOWN" when it cannot be had.
[[nodiscard]] std::string hostName();
/// $USER, or "UNKNOWN" when it is not set.
[[nodiscard]] std::string userName();

/// Interns the atom "prefix_host_user" on `display`.
[[nodiscard]] Atom makeDrillThruAtom(Display* display, const char* prefix);
/// The two atoms on `display` for this host and user, made on first use and kept.
[[nodiscard]] Atom cfDrillThruServeAtom(Display* display);
[[nodiscard]] Atom cfDrillThruRequestAtom(Display* display);

/// "0x" and `window` in lower-case hexadecimal.
[[nodiscard]] std::string windowText(Window window);
/// The window of a `windowText`, or none for any other text.
[[nodiscard]] std::optional<Window> parseWindowText(std::string_view text);

}  // namespace drill
