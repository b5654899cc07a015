#pragma once
// Text that cannot be typed into looks so: while a text field or text is insensitive (itself or
// through a parent), it takes the background of the window around it in place of the white of
// an editable one, and gets its own back when it is sensitive again. Watches every widget of the
// display, however its sensitivity changes.

#include <X11/Intrinsic.h>

namespace qw {

/// Installs the watch on `display` once; later calls do nothing.
void showInsensitiveText(Display* display);

}  // namespace qw
