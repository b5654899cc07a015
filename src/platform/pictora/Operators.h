#pragma once
// The operators that the viewer chains between an image and the screen. Each computes a new
// image from its input; the ones that change geometry compute only the area asked for, so a
// view pays for what it shows and not for the whole picture.

#include <array>
#include <vector>

#include "base/Result.h"
#include "platform/pictora/Image.h"

namespace pictora {

enum class Resampling { Nearest = 2, Bilinear = 3, Bicubic = 4, Minify = 5 };

/// Rotation (degrees, counter-clockwise), zoom and flips about the picture's centre.
struct RotZoom {
  double angle = 0, zoomX = 1, zoomY = 1;
  bool flipH = false, flipV = false;
  Resampling resampling = Resampling::Nearest;
  double B = 1, C = 0;                     // the cubic filter of Bicubic
  std::array<double, 3> fill = {0, 0, 0};  // outside the picture, 0 to 1 of the full value
};

/// Size of the whole result of `op` on an image of `width` x `height`.
[[nodiscard]] Point rotZoomSize(const RotZoom& op, int width, int height);
/// The part `area` (in result coordinates) of `op` applied to frame `z` of `in`.
[[nodiscard]] base::Result<Image> rotZoom(const Image& in, const RotZoom& op, Rect area, int z = 0);

/// A look-up table of one channel: `entries` output values over the input domain [lo, hi].
struct Lut {
  DataType type = DataType::UChar;
  std::vector<double> entries;
  double lo = 0, hi = 255;
  void init(DataType t, std::size_t count) { type = t, entries.assign(count, 0); }
  void setVal(double value, std::size_t index) { entries[index] = value; }
  void setDomain(double l, double h) { lo = l, hi = h; }
};
/// Every sample through the table, into the table's type.
[[nodiscard]] Image applyLut(const Image& in, const Lut& lut);

/// A square convolution kernel of odd width.
struct Kernel {
  int width = 1;
  std::vector<double> weights{1.0};
  bool separable = false;  // when set, `weights` is one row, applied across and then down
};
/// Unsharp masking: the identity plus `strength` times (identity minus a Gaussian of `radius`).
[[nodiscard]] Kernel sharpenKernel(double strength, double radius);
[[nodiscard]] Kernel sepSharpenKernel(double strength, double radius);
/// Convolution with edges repeated, clamped to the type.
[[nodiscard]] Image convolve(const Image& in, const Kernel& k);

/// Colour saturation: 1 leaves colours, 0 makes grey; images without colour pass unchanged.
[[nodiscard]] Image saturate(const Image& in, double saturation);
/// Each value v becomes min + max - v over the image's value range.
[[nodiscard]] Image invert(const Image& in);
/// The listed channels, in that order.
[[nodiscard]] base::Result<Image> channelSubset(const Image& in, const std::vector<int>& channels);

}  // namespace pictora
