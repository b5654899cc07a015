#pragma once
// Screen capture: the picture of a window as the screen shows it, read with XGetImage from the
// root window, so that any X server serves it and children of other clients (an OpenGL area)
// are included. The part of the window outside the screen is left out.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "base/Result.h"

namespace qw {

/// Rows top to bottom, three bytes (red, green, blue) per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  [[nodiscard]] const std::uint8_t* pixel(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)) *
                3];
  }
};

/// The rectangle of a window in root coordinates, y downward.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

[[nodiscard]] base::Result<ScreenRect> windowRect(Display* display, Window window);
/// Captures the whole window.
[[nodiscard]] base::Result<RgbImage> captureWindow(Display* display, Window window);

}  // namespace qw
