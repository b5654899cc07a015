// Images in memory: allocation, sample access, type conversion, cropping and orientation.

#include "platform/pictora/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "fmt/format.h"

namespace pictora {

namespace {

/// Runs `f` with a value of the C++ type that holds samples of `t`.
template <class F>
decltype(auto) withType(DataType t, F&& f) {
  // The argument is only a type tag; its value means nothing. `f` must return the same type for
  // every tag, which is why get() spells out `-> double`. Types not listed use one unsigned byte.
  switch (t) {
    case DataType::Char:
      return f(std::int8_t{});
    case DataType::UShort:
      return f(std::uint16_t{});
    case DataType::Short:
      return f(std::int16_t{});
    case DataType::ULong:
      return f(std::uint32_t{});
    case DataType::Long:
      return f(std::int32_t{});
    case DataType::Float:
      return f(float{});
    case DataType::Double:
      return f(double{});
    default:
      return f(std::uint8_t{});
  }
}

// Clamping comes before the cast because converting an out-of-range double to an integer type is
// undefined. For UChar, 300.4 becomes 255 and 3.7 becomes 4; in the default rounding mode halves
// go to the even neighbour, so 2.5 becomes 2. The range is taken from `t`, as T alone cannot tell
// apart types that share a byte.
template <class T>
T clampTo(double v, DataType t) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(v)) return T(v);
    return T(std::clamp(v, dataMin(t), dataMax(t)));
  } else {
    // NaN passes through std::clamp unchanged and has no integer value, so it is stored as 0.
    if (std::isnan(v)) return 0;
    return T(std::clamp(std::nearbyint(v), dataMin(t), dataMax(t)));
  }
}

// memcpy reads the sample without needing `p` to be aligned for T or breaking the aliasing rules.
template <class T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

base::Status checkSize(const Dims& s, DataType type) {
  if (!isValidType(type)) return base::fail("unknown data type");
  if (s.x <= 0 || s.y <= 0 || s.z <= 0 || s.c <= 0)
    return base::fail(fmt::format("impossible image size {}x{}x{}x{}", s.x, s.y, s.z, s.c));
  // The product is tested after each factor, so it cannot overflow: a value of at most 2^32 times
  // an int stays below 2^63. 70000 x 70000 fails at the first test; 40000 x 40000 x 1 x 3 passes
  // it and fails at the channels. Exactly 2^32 bytes is still accepted.
  std::uint64_t n = std::uint64_t(s.x) * std::uint64_t(s.y);
  if (n > kMaxImageBytes || (n *= std::uint64_t(s.z)) > kMaxImageBytes ||
      (n *= std::uint64_t(s.c)) > kMaxImageBytes || n * sampleBytes(type) > kMaxImageBytes)
    return base::fail(fmt::format("image of {}x{}x{}x{} is too large", s.x, s.y, s.z, s.c));
  return {};
}

base::Result<Image> Image::create(const ImageInfo& info) {
  if (auto s = checkSize(info.size, info.type); !s) return s.error();
  Image image;
  image.info = info;
  image.bytes_.assign(info.samples() * std::size_t(sampleBytes(info.type)), 0);
  return image;
}

// `index` counts samples, as offset() returns, not bytes, and must be below info.samples().
double Image::get(std::size_t index) const {
  return withType(info.type, [&](auto tag) -> double {
    using T = decltype(tag);
    return double(load<T>(bytes_.data() + index * sizeof(T)));
  });
}

void Image::set(std::size_t index, double value) {
  withType(info.type, [&](auto tag) {
    using T = decltype(tag);
    T v = clampTo<T>(value, info.type);
    std::memcpy(bytes_.data() + index * sizeof(T), &v, sizeof v);
  });
}

void convertSamples(DataType from, const std::uint8_t* in, DataType to, std::uint8_t* out,
                    std::size_t count) {
  // Equal types are copied bit for bit, so NaN and out-of-range values survive; `in` and `out`
  // must not overlap.
  if (from == to) {
    std::memcpy(out, in, count * std::size_t(sampleBytes(from)));
    return;
  }
  withType(from, [&](auto fromTag) {
    using F = decltype(fromTag);
    withType(to, [&](auto toTag) {
      using T = decltype(toTag);
      for (std::size_t i = 0; i < count; ++i) {
        // Going through double loses nothing on the way in, since it holds 32-bit integers and
        // floats exactly; only clampTo changes a value.
        T v = clampTo<T>(double(load<F>(in + i * sizeof(F))), to);
        std::memcpy(out + i * sizeof(T), &v, sizeof v);
      }
    });
  });
}

std::vector<ChannelRange> channelRanges(const Image& image) {
  int channels = image.info.size.c;
  // Starting at +infinity and -infinity lets the first sample replace both ends. A channel with no
  // usable sample keeps min above max.
  std::vector<ChannelRange> r(std::size_t(channels), {std::numeric_limits<double>::infinity(),
                                                      -std::numeric_limits<double>::infinity()});
  withType(image.info.type, [&](auto tag) {
    using T = decltype(tag);
    const std::uint8_t* p = image.bytes().data();
    std::size_t n = image.info.samples();
    for (std::size_t i = 0; i < n; ++i) {
      double v = double(load<T>(p + i * sizeof(T)));
      // Samples are interleaved, so sample i belongs to channel i % channels: with 3 channels,
      // sample 7 is in channel 1.
      ChannelRange& c = r[i % std::size_t(channels)];
      // NaN samples are ignored: the comparison is false, and std::min and std::max then return
      // their first argument.
      c.min = std::min(c.min, v);
      c.max = std::max(c.max, v);
    }
  });
  return r;
}

// For floating point the pixels are scanned, so call this after they are filled in. All channels
// share one range, from the lowest minimum to the highest maximum.
void setNaturalRange(Image& image) {
  ImageInfo& info = image.info;
  if (isIntegerType(info.type)) {
    info.minValue = dataMin(info.type);
    info.maxValue = dataMax(info.type);
  } else {
    auto ranges = channelRanges(image);
    info.minValue = ranges.empty() ? 0 : ranges[0].min;
    info.maxValue = ranges.empty() ? 0 : ranges[0].max;
    for (const auto& c : ranges) {
      info.minValue = std::min(info.minValue, c.min);
      info.maxValue = std::max(info.maxValue, c.max);
    }
  }
  info.scaleMin = info.minValue;
  info.scaleMax = info.maxValue;
}

base::Result<Image> crop(const Image& in, const Dims& at, const Dims& size) {
  const Dims& s = in.info.size;
  // The channel end is left out of the bounds test on purpose, as channels past the input are
  // allowed and read as 0.
  if (at.x < 0 || at.y < 0 || at.z < 0 || at.c < 0 || size.x <= 0 || size.y <= 0 || size.z <= 0 ||
      size.c <= 0 || at.x + size.x > s.x || at.y + size.y > s.y || at.z + size.z > s.z)
    return base::fail("region lies outside the image");
  ImageInfo info = in.info;
  info.size = size;
  auto out = Image::create(info);
  if (!out) return out;
  std::size_t bytes = std::size_t(sampleBytes(in.info.type));
  // Channels that exist in the input. With 3 input channels, at.c 2 and size.c 4, one is copied
  // and the other three keep the zeros from Image::create.
  int copied = std::clamp(s.c - at.c, 0, size.c);
  auto* dst = out->bytes().data();
  const auto* src = in.bytes().data();
  // With all channels kept, the samples of a row are contiguous in both images and can be copied
  // in one call.
  bool whole = at.c == 0 && size.c == s.c;
  for (int z = 0; z < size.z; ++z)
    for (int y = 0; y < size.y; ++y) {
      if (whole) {
        std::memcpy(dst + out->offset(0, y, z, 0) * bytes,
                    src + in.offset(at.x, at.y + y, at.z + z, 0) * bytes,
                    std::size_t(size.x) * std::size_t(s.c) * bytes);
        continue;
      }
      for (int x = 0; x < size.x; ++x)
        std::memcpy(dst + out->offset(x, y, z, 0) * bytes,
                    src + in.offset(at.x + x, at.y + y, at.z + z, at.c) * bytes,
                    std::size_t(copied) * bytes);
    }
  // The model is replaced only when the channel count changed and the old model does not have the
  // new count.
  if (size.c != s.c && colorModelChannels(info.model) != size.c)
    out->info.model = defaultModelFor(size.c);
  return out;
}

Image convertType(const Image& in, DataType to) {
  ImageInfo info = in.info;
  info.type = to;
  auto out = Image::create(info);  // same size as the input, which was accepted
  convertSamples(in.info.type, in.bytes().data(), to, out->bytes().data(), in.info.samples());
  // The recorded ranges must be representable in the new type: a float range of 0 to 1000 becomes
  // 0 to 255 in UChar. Floating-point targets keep the ranges as they are.
  if (isIntegerType(to)) {
    auto clamp = [&](double v) { return std::clamp(v, dataMin(to), dataMax(to)); };
    out->info.minValue = clamp(in.info.minValue);
    out->info.maxValue = clamp(in.info.maxValue);
    out->info.scaleMin = clamp(in.info.scaleMin);
    out->info.scaleMax = clamp(in.info.scaleMax);
  }
  return std::move(out.value());
}

// `w` and `h` are the displayed size, even for the last four orientations, where rows run along x
// and `r` goes up to w - 1. For a 4 x 3 image, BottomRight sends (r 0, c 0) to (3, 2) and RightTop
// sends (r 1, c 2) to (2, 2).
Point storedToDisplay(Orientation o, int w, int h, int r, int c) {
  switch (o) {
    case Orientation::TopRight:
      return {w - 1 - c, r};
    case Orientation::BottomRight:
      return {w - 1 - c, h - 1 - r};
    case Orientation::BottomLeft:
      return {c, h - 1 - r};
    case Orientation::LeftTop:
      return {r, c};
    case Orientation::RightTop:
      return {w - 1 - r, c};
    case Orientation::RightBottom:
      return {w - 1 - r, h - 1 - c};
    case Orientation::LeftBottom:
      return {r, h - 1 - c};
    default:
      return {c, r};
  }
}

Point storedSize(Orientation o, int w, int h) {
  return isTransposed(o) ? Point{h, w} : Point{w, h};
}

// Maps two opposite corners through display coordinates and rebuilds the rectangle from them; `r`
// must be at least 1 x 1. For a 10 x 5 image, {0, 0, 3, 2} from TopLeft to TopRight has corners
// (0, 0) and (2, 1), which land on columns 9 and 7, giving {7, 0, 3, 2}.
Rect mapTile(Orientation from, Orientation to, int w, int h, Rect r) {
  if (from == Orientation::None) from = Orientation::TopLeft;
  if (to == Orientation::None) to = Orientation::TopLeft;
  // Corners of the rectangle in display coordinates, then in `to`'s stored coordinates.
  auto toDisplay = [&](int x, int y) {
    // storedToDisplay takes row before column, so y is passed first.
    Point p = storedToDisplay(from, w, h, y, x);
    return p;
  };
  // The far corner is the last sample inside the rectangle, hence the -1 here and the +1 in the
  // result.
  Point a = toDisplay(r.x, r.y), b = toDisplay(r.x + r.w - 1, r.y + r.h - 1);
  // Invert storedToDisplay for `to` by trying the corners: the map is a symmetry of the grid.
  Point size = storedSize(to, w, h);
  auto fromDisplay = [&](Point d) {
    // Each orientation is its own inverse up to the transposition of 6 and 8.
    Point probe0 = storedToDisplay(to, w, h, 0, 0);
    // The probes only measure how one column or row step moves in display space, so they work even
    // when the image is one sample wide or high.
    Point probeC = storedToDisplay(to, w, h, 0, 1);
    Point probeR = storedToDisplay(to, w, h, 1, 0);
    int dcx = probeC.x - probe0.x, dcy = probeC.y - probe0.y;
    int drx = probeR.x - probe0.x, dry = probeR.y - probe0.y;
    int ox = d.x - probe0.x, oy = d.y - probe0.y;
    // Solve d = probe0 + col * (dcx, dcy) + row * (drx, dry), each step a unit axis.
    int col = dcx != 0 ? ox * dcx : oy * dcy;
    // Each step is +1 or -1 along one axis, so multiplying by it equals dividing by it. In
    // transposed orientations a column step moves y and a row step moves x, which the zero tests
    // detect.
    int row = drx != 0 ? ox * drx : oy * dry;
    return Point{col, row};
  };
  Point pa = fromDisplay(a), pb = fromDisplay(b);
  (void)size;
  // A mirrored axis swaps the order of the corners, so the origin is the smaller of each pair and
  // the extent uses the absolute difference.
  return {std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::abs(pb.x - pa.x) + 1,
          std::abs(pb.y - pa.y) + 1};
}

}  // namespace pictora
