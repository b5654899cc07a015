#pragma once
// Small pictures given as XPM text in the program (an array of C strings): reading them, and
// putting one on a push button.
//
// Only what compiled-in pictures use is read: the header "width height colours
// characters-per-pixel", colour lines with the keys "c" (a colour, or "None") and "s" (a
// symbolic name), and the rows. A symbolic "background" or a "None" colour follows the
// button's background in every state.

#include <X11/Intrinsic.h>

#include <span>
#include <string>
#include <vector>

#include "base/Result.h"

namespace qw {

struct XpmColor {
  std::string chars;
  std::string color;     // an X colour name or "#rrggbb"; empty or "None" for none
  std::string symbolic;  // "background" and the like; may be empty
  /// True when the pixel shows the background of the widget it is drawn on.
  [[nodiscard]] bool isBackground() const;
};

struct XpmPicture {
  int width = 0;
  int height = 0;
  std::vector<XpmColor> colors;
  std::vector<int> pixels;  // row by row, indices into colors
};

/// Reads XPM text; a clear error for anything short, long or unknown.
[[nodiscard]] base::Result<XpmPicture> parseXpm(std::span<const char* const> lines);

}  // namespace qw

/// Shows the XPM picture on `button` instead of its label: the background follows the button
/// when armed, and an insensitive button shows it greyed. The pixmaps and colours are freed
/// with the button.
[[nodiscard]] base::Result<void> QwSetHighlightingPixmap(Widget button,
                                                         std::span<const char* const> xpm);
