/*
 * Copies the part of the screen that a window covers into 8-bit RGB rows. windowRect finds the
 * window in root coordinates; captureWindow clips that rectangle to the root window, fetches the
 * pixels and converts them by colour masks or through the colour map, as the root's visual
 * demands. Because the pixels come from the screen, other windows lying over this one appear in
 * the picture too.
 */
#include "platform/qwframe/Capture.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

namespace qw {
namespace {

// Scales a masked channel to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // Without this the division below would be by zero.
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  unsigned long value = (pixel & mask) >> shift;
  unsigned long top = mask >> shift;
  // Worked example: mask 0xF800 gives shift 11 and top 31, so a field of 16 becomes 16 * 255 / 31
  // = 131, and the full 31 becomes 255.
  return static_cast<std::uint8_t>(value * 255 / top);
}

}  // namespace

base::Result<ScreenRect> windowRect(Display* display, Window window) {
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth))
    return base::fail("the window has gone");
  int rx = 0, ry = 0;
  // XGetGeometry gives a position relative to the parent, so the window's own origin is translated
  // to the root instead. That origin lies inside the border, which the width and height leave out
  // too.
  XTranslateCoordinates(display, window, root, 0, 0, &rx, &ry, &child);
  return ScreenRect{rx, ry, static_cast<int>(width), static_cast<int>(height)};
}

base::Result<RgbImage> captureWindow(Display* display, Window window) {
  base::Result<ScreenRect> rect = windowRect(display, window);
  if (!rect) return rect.error();
  Window root = DefaultRootWindow(display);
  XWindowAttributes rootAttributes;
  XGetWindowAttributes(display, root, &rootAttributes);
  // A window at x -20 with width 100 gives x0 = 0 and x1 = 80, so the picture is 80 wide. Its size
  // can thus be smaller than windowRect reports.
  int x0 = std::max(rect->x, 0), y0 = std::max(rect->y, 0);
  int x1 = std::min(rect->x + rect->width, rootAttributes.width);
  int y1 = std::min(rect->y + rect->height, rootAttributes.height);
  // XGetImage needs a non-empty area inside the root, otherwise the server answers with an error.
  if (x1 <= x0 || y1 <= y0) return base::fail("the window is not on the screen");
  XImage* image = XGetImage(display, root, x0, y0, static_cast<unsigned>(x1 - x0),
                            static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
  if (image == nullptr) return base::fail("the screen could not be read");
  RgbImage out;
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
  Visual* visual = rootAttributes.visual;
  bool trueColor = visual->c_class == TrueColor || visual->c_class == DirectColor;
  std::vector<XColor> map;
  if (!trueColor) {
    map.resize(static_cast<std::size_t>(visual->map_entries));
    // XQueryColors reads the pixel field of each entry and fills in its colours. Asking for the
    // whole map once saves a round trip per pixel.
    for (std::size_t i = 0; i < map.size(); ++i) map[i].pixel = i;
    XQueryColors(display, rootAttributes.colormap, map.data(), static_cast<int>(map.size()));
  }
  std::uint8_t* p = out.rgb.data();
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      if (trueColor) {
        *p++ = channel(pixel, visual->red_mask);
        *p++ = channel(pixel, visual->green_mask);
        *p++ = channel(pixel, visual->blue_mask);
      } else {
        // The index is held to the last entry so that no pixel value reads past the map. X colour
        // values have 16 bits, and the shift keeps the high byte.
        const XColor& c = map[std::min<std::size_t>(pixel, map.size() - 1)];
        *p++ = static_cast<std::uint8_t>(c.red >> 8);
        *p++ = static_cast<std::uint8_t>(c.green >> 8);
        *p++ = static_cast<std::uint8_t>(c.blue >> 8);
      }
    }
  }
  XDestroyImage(image);
  return out;
}

}  // namespace qw
