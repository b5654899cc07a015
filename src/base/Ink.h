#pragma once
// The colours texts are drawn in, made readable on what lies behind them. A colour given to a
// text (the rules' sides, a tree's captions, a point's label, a statistics view's mean) may be
// too light for its ground: "gray" on white is hardly read. Such a text is drawn darker in the same
// hue until it stands out from its ground by 4.5 to 1 at the least, as the relative luminance of
// the two says; a legend's swatch shows the colour as given. Plain arithmetic, no display.

namespace base {

/// A colour, each channel from 0 to 1 (sRGB).
struct Rgb {
  double r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

/// The least contrast at which a text reads.
inline constexpr double kReadable = 4.5;

/// The relative luminance of `c`, from 0 (black) to 1 (white).
[[nodiscard]] double luminance(Rgb c);
/// The contrast of two colours, from 1 (the same) to 21 (black on white).
[[nodiscard]] double contrast(Rgb a, Rgb b);
/// `ink` as a text is drawn on `ground`: itself where it reads; else darker in the same hue
/// (each channel scaled alike) on a light ground, lighter towards white on a dark one, by the
/// least that makes it read.
[[nodiscard]] Rgb readableOn(Rgb ink, Rgb ground, double least = kReadable);

}  // namespace base
