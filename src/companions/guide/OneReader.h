#pragma once
// One reader a display. The first reader to start owns a selection of the display; one started
// after it asks that one to come to the front and ends. Should two start at the same moment
// and both take the selection, the one that loses it ends, so one is left.

#include <X11/Intrinsic.h>

#include <functional>
#include <optional>

namespace guide {

/// The window of the reader already on this display, if there is one.
[[nodiscard]] std::optional<Window> runningReader(Display* display);

/// Asks the reader of `window` to come to the front (out of an icon, too); false when that
/// window is gone.
bool callForward(Display* display, Window window);

/// Makes the realized `shell` the reader of its display: a call from another reader brings it
/// to the front, and `lost` runs when a reader started later has taken the selection.
void becomeTheReader(Widget shell, std::function<void()> lost);

}  // namespace guide
