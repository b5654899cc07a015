// The viewer's operators.

#include "platform/pictora/Operators.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictora {

namespace {

// The two-parameter cubic family of Mitchell and Netravali, zero from distance 2 outwards. With B
// = 1 and C = 0 it gives 2/3 at 0 and 1/6 at 1, so the weights at a sample position add up to 1/6
// + 2/3 + 1/6 = 1.
double cubic(double x, double B, double C) {
  x = std::fabs(x);
  if (x < 1)
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  return 0;
}

// The value that a fill of 1 stands for. Floating-point types have no useful type maximum, so the
// image's own maximum is used, or 1 when that is not positive.
double fullOf(const ImageInfo& info) {
  return isIntegerType(info.type) ? dataMax(info.type) : (info.maxValue > 0 ? info.maxValue : 1);
}

}  // namespace

Point rotZoomSize(const RotZoom& op, int w, int h) {
  double a = op.angle * std::numbers::pi / 180.0;
  double sw = w * std::fabs(op.zoomX), sh = h * std::fabs(op.zoomY);
  // Width and height of the box around the rotated rectangle. 100 x 50 at zoom 2 is 200 x 100, and
  // a turn of 90 degrees makes it 100 x 200. The result is at least 1 x 1, however small the zoom.
  double rw = std::fabs(sw * std::cos(a)) + std::fabs(sh * std::sin(a));
  double rh = std::fabs(sw * std::sin(a)) + std::fabs(sh * std::cos(a));
  return {std::max(1, int(std::lround(rw))), std::max(1, int(std::lround(rh)))};
}

// Works backwards: for each result pixel in area it finds the source position and samples there,
// so no result pixel is left unset. The output always has one frame, whatever the source has.
base::Result<Image> rotZoom(const Image& in, const RotZoom& op, Rect area, int z) {
  const ImageInfo& src = in.info;
  // The mapping below divides by both factors.
  if (op.zoomX == 0 || op.zoomY == 0) return base::fail("zoom factor 0");
  ImageInfo info = src;
  info.size = {area.w, area.h, 1, src.size.c};
  auto made = Image::create(info);
  if (!made) return made;
  Image& out = made.value();
  // The size of the whole result is needed even for a small area, because the rotation is about
  // its centre and area is given in its coordinates.
  Point whole = rotZoomSize(op, src.size.x, src.size.y);
  double a = op.angle * std::numbers::pi / 180.0, ca = std::cos(a), sa = std::sin(a);
  double cx = src.size.x / 2.0, cy = src.size.y / 2.0, ox = whole.x / 2.0, oy = whole.y / 2.0;
  double full = fullOf(src);
  int channels = src.size.c;
  auto sample = [&](int x, int y, int c) {
    // Filters reach past the border near an edge; clamping repeats the edge pixel there.
    x = std::clamp(x, 0, src.size.x - 1), y = std::clamp(y, 0, src.size.y - 1);
    return in.get(in.offset(x, y, z, c));
  };
  for (int Y = 0; Y < area.h; ++Y)
    for (int X = 0; X < area.w; ++X) {
      // Result pixel centre back into the source: unrotate, unzoom, unflip.
      double dx = area.x + X + 0.5 - ox, dy = area.y + Y + 0.5 - oy;
      // y grows downwards, so this undoes a counter-clockwise turn. At 90 degrees a result pixel
      // just above the centre (dx 0, dy -1) gives ux = 1, which is source content from the right.
      // A negative zoom mirrors as well as scales.
      double ux = (dx * ca - dy * sa) / op.zoomX, uy = (dx * sa + dy * ca) / op.zoomY;
      if (op.flipH) ux = -ux;
      if (op.flipV) uy = -uy;
      // Back from pixel centres to sample indices. For a 2-pixel row at zoom 2, X = 0 gives dx =
      // -1.5, ux = -0.75 and sx = -0.25.
      double sx = ux + cx - 0.5, sy = uy + cy - 0.5;
      // The picture extends half a pixel beyond its outer sample centres, so sx = -0.25 is still
      // inside, and the clamp in sample supplies the missing neighbour.
      bool inside = sx > -0.5 && sy > -0.5 && sx < src.size.x - 0.5 && sy < src.size.y - 0.5;
      for (int c = 0; c < channels; ++c) {
        double v;
        if (!inside) {
          // fill has three entries; a fourth channel and later ones reuse the third.
          v = op.fill[std::size_t(std::min(c, 2))] * full;
        } else if (op.resampling == Resampling::Bilinear) {
          // floor and not a cast, since sx can be slightly negative and a cast would round it
          // towards zero.
          int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
          double fx = sx - x0, fy = sy - y0;
          v = (sample(x0, y0, c) * (1 - fx) + sample(x0 + 1, y0, c) * fx) * (1 - fy) +
              (sample(x0, y0 + 1, c) * (1 - fx) + sample(x0 + 1, y0 + 1, c) * fx) * fy;
        } else if (op.resampling == Resampling::Bicubic) {
          int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
          v = 0;
          // The filter reaches 2 samples each way, so 4 x 4 neighbours contribute.
          for (int j = -1; j <= 2; ++j)
            for (int i = -1; i <= 2; ++i)
              v += sample(x0 + i, y0 + j, c) * cubic(sx - (x0 + i), op.B, op.C) *
                   cubic(sy - (y0 + j), op.B, op.C);
        } else if (op.resampling == Resampling::Minify) {
          // The mean over the footprint of one result pixel.
          int rx = std::max(0, int(0.5 / std::fabs(op.zoomX))),
              ry = std::max(0, int(0.5 / std::fabs(op.zoomY)));
          int x0 = int(std::lround(sx)), y0 = int(std::lround(sy));
          double sum = 0;
          int n = 0;
          // At zoom 0.25 rx and ry are 2, so 25 samples are averaged. For zooms above 0.5 both are
          // 0, and one sample is taken as in the nearest case.
          for (int j = -ry; j <= ry; ++j)
            for (int i = -rx; i <= rx; ++i) sum += sample(x0 + i, y0 + j, c), ++n;
          v = sum / n;
        } else {
          v = sample(int(std::lround(sx)), int(std::lround(sy)), c);
        }
        out.set(out.offset(X, Y, 0, c), v);
      }
    }
  return made;
}

Image applyLut(const Image& in, const Lut& lut) {
  ImageInfo info = in.info;
  info.type = lut.type;
  Image out = std::move(Image::create(info).value());
  std::size_t n = lut.entries.size();
  // An empty or reversed domain gets a span of 1, which avoids a division by zero.
  double span = lut.hi > lut.lo ? lut.hi - lut.lo : 1;
  for (std::size_t i = 0; i < in.info.samples(); ++i) {
    double v = in.get(i);
    // Maps lo to the first entry and hi to the last. With 16 entries over 0 to 255, the value 100
    // gives 5.88 and picks entry 6. Values outside the domain are clamped to the end entries;
    // there is no interpolation.
    double pos = n <= 1 ? 0 : (v - lut.lo) / span * double(n - 1);
    std::size_t k = std::size_t(std::clamp(std::lround(pos), 0L, long(n) - 1));
    out.set(i, n == 0 ? v : lut.entries[k]);
  }
  // The input's value range no longer describes the samples, so the full range of the new type
  // replaces it.
  out.info.minValue = out.info.scaleMin = dataMin(lut.type);
  out.info.maxValue = out.info.scaleMax = dataMax(lut.type);
  return out;
}

namespace {

// One row of 2 * half + 1 weights that add up to 1. Radius 2 gives half 2, sigma 1 and five
// weights. The lower limits keep sigma above zero and the width at 3 or more when the radius is 0.
std::vector<double> gaussian(double radius) {
  int half = std::max(1, int(std::ceil(radius)));
  double sigma = std::max(radius / 2.0, 0.3);
  std::vector<double> g(std::size_t(2 * half + 1));
  double sum = 0;
  for (int i = -half; i <= half; ++i)
    sum += g[std::size_t(i + half)] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& v : g) v /= sum;
  return g;
}

}  // namespace

Kernel sharpenKernel(double strength, double radius) {
  std::vector<double> g = gaussian(radius);
  int w = int(g.size()), half = w / 2;
  Kernel k;
  k.width = w;
  k.weights.assign(std::size_t(w * w), 0);
  for (int j = 0; j < w; ++j)
    for (int i = 0; i < w; ++i)
      k.weights[std::size_t(j * w + i)] = -strength * g[std::size_t(i)] * g[std::size_t(j)];
  // The Gaussian part adds up to -strength, so with 1 + strength at the centre the total is 1 and
  // flat areas keep their value.
  k.weights[std::size_t(half * w + half)] += 1 + strength;
  return k;
}

// One row, used for both passes of convolve, again with a sum of 1. The two passes multiply, so
// the result is not the same as that of sharpenKernel with equal arguments.
Kernel sepSharpenKernel(double strength, double radius) {
  std::vector<double> g = gaussian(radius);
  Kernel k;
  k.width = int(g.size());
  k.separable = true;
  k.weights.resize(g.size());
  for (std::size_t i = 0; i < g.size(); ++i) k.weights[i] = -strength * g[i];
  k.weights[g.size() / 2] += 1 + strength;
  return k;
}

Image convolve(const Image& in, const Kernel& k) {
  const Dims& s = in.info.size;
  int half = k.width / 2;
  auto pass = [&](const Image& src, bool across, bool square) {
    // The copy supplies size and type. Sums read from src and never from out, so pixels already
    // written do not affect their neighbours.
    Image out = src;
    for (int z = 0; z < s.z; ++z)
      for (int y = 0; y < s.y; ++y)
        for (int x = 0; x < s.x; ++x)
          for (int c = 0; c < s.c; ++c) {
            double sum = 0;
            // A square kernel costs width * width products per sample, while the separable form
            // costs width in each of two passes.
            if (square) {
              for (int j = -half; j <= half; ++j)
                for (int i = -half; i <= half; ++i)
                  sum += k.weights[std::size_t((j + half) * k.width + i + half)] *
                         src.get(src.offset(std::clamp(x + i, 0, s.x - 1),
                                            std::clamp(y + j, 0, s.y - 1), z, c));
            } else {
              for (int i = -half; i <= half; ++i) {
                int xx = across ? std::clamp(x + i, 0, s.x - 1) : x;
                int yy = across ? y : std::clamp(y + i, 0, s.y - 1);
                sum += k.weights[std::size_t(i + half)] * src.get(src.offset(xx, yy, z, c));
              }
            }
            out.set(out.offset(x, y, z, c), sum);
          }
    return out;
  };
  if (!k.separable) return pass(in, true, true);
  // The result of the across pass is stored in an image of the input's type before the down pass
  // reads it.
  return pass(pass(in, true, false), false, false);
}

Image saturate(const Image& in, double saturation) {
  ColorModel m = in.info.model;
  // The weights below need red, green and blue in the first three channels, so other models are
  // returned as they are.
  if (m != ColorModel::Rgb && m != ColorModel::Rgba) return in;
  Image out = in;
  std::size_t pixels = in.info.samples() / std::size_t(in.info.size.c);
  for (std::size_t p = 0; p < pixels; ++p) {
    std::size_t at = p * std::size_t(in.info.size.c);
    double r = in.get(at), g = in.get(at + 1), b = in.get(at + 2);
    // The weights add up to 1, so a grey pixel keeps its value at any saturation. For 200, 100, 0
    // the luma is 118.5, and saturation 0.5 moves red to 159.25. Alpha is left as copied.
    double l = 0.299 * r + 0.587 * g + 0.114 * b;
    out.set(at, l + saturation * (r - l));
    out.set(at + 1, l + saturation * (g - l));
    out.set(at + 2, l + saturation * (b - l));
  }
  return out;
}

Image invert(const Image& in) {
  Image out = in;
  // Uses the range recorded in info, not that of the samples present: with 0 to 255, a value of 55
  // becomes 200.
  double sum = in.info.minValue + in.info.maxValue;
  for (std::size_t i = 0; i < in.info.samples(); ++i) out.set(i, sum - in.get(i));
  return out;
}

// Channels may repeat or change places: {2, 1, 0} swaps red and blue of an RGB image. All indices
// are checked before anything is allocated.
base::Result<Image> channelSubset(const Image& in, const std::vector<int>& channels) {
  if (channels.empty()) return base::fail("no channel chosen");
  for (int c : channels)
    if (c < 0 || c >= in.info.size.c) return base::fail("no such channel");
  ImageInfo info = in.info;
  info.size.c = int(channels.size());
  // The old model and colour map described the old set of channels, so neither is carried over.
  info.model = defaultModelFor(info.size.c);
  info.colorMap.clear();
  auto out = Image::create(info);
  if (!out) return out;
  std::size_t pixels = in.info.samples() / std::size_t(in.info.size.c);
  for (std::size_t p = 0; p < pixels; ++p)
    for (std::size_t k = 0; k < channels.size(); ++k)
      out->set(p * channels.size() + k,
               in.get(p * std::size_t(in.info.size.c) + std::size_t(channels[k])));
  return out;
}

}  // namespace pictora
