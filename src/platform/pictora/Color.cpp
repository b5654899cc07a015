// Colour model conversion: every model goes through red, green, blue and alpha, each from 0 to
// the full value of the image (the type's largest value, or the recorded maximum for floating
// point). A palette is chosen by median cut, exactly when the picture has few enough colours.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/pictora/Image.h"

namespace pictora {

namespace {

using Rgba = std::array<double, 4>;

double fullValue(const ImageInfo& info) {
  if (isIntegerType(info.type)) return dataMax(info.type);
  // Floating samples have no natural largest value; without a positive recorded maximum they are
  // taken to run from 0 to 1.
  return info.maxValue > 0 ? info.maxValue : 1.0;
}

// Reads one pixel's samples at `s` and scales the result to `full`. Models without alpha come out
// opaque, with alpha equal to `full`. The caller must supply as many samples as the model's case
// reads.
Rgba toRgba(const ImageInfo& info, const double* s, double full) {
  switch (info.model) {
    case ColorModel::Negative:
      return {full - s[0], full - s[0], full - s[0], full};
    case ColorModel::Luminance:
      return {s[0], s[0], s[0], full};
    case ColorModel::LuminanceAlpha:
      return {s[0], s[0], s[0], s[1]};
    case ColorModel::Rgba:
      return {s[0], s[1], s[2], s[3]};
    case ColorModel::Abgr:
      return {s[3], s[2], s[1], s[0]};
    case ColorModel::Cmy:
      return {full - s[0], full - s[1], full - s[2], full};
    case ColorModel::Cmyk: {
      // Here k is the light that the black ink leaves. With full 255, cyan 51 and black 55, k is
      // 200 and red becomes 204 * 200 / 255 = 160.
      double k = full - s[3];
      return {(full - s[0]) * k / full, (full - s[1]) * k / full, (full - s[2]) * k / full, full};
    }
    case ColorModel::Palette: {
      // A negative sample is raised to 0 before the cast, since converting a negative double to an
      // unsigned type is undefined. An index past the end of the map reads as opaque black.
      std::size_t i = std::size_t(std::max(0.0, s[0]));
      if (i >= info.colorMap.size()) return {0, 0, 0, full};
      const MapEntry& e = info.colorMap[i];
      // Map entries have 16-bit components, so they are rescaled: 65535 becomes 255 when full is
      // 255.
      return {e[0] * full / 65535.0, e[1] * full / 65535.0, e[2] * full / 65535.0, full};
    }
    case ColorModel::Hsv: {
      // The hue circle is six sectors long. With full 255, a hue of 85 gives h = 2 and f = 0, so
      // at full saturation p and t are 0 and the pixel is pure green.
      double h = s[0] / full * 6.0, sat = s[1] / full, v = s[2];
      // A hue equal to full gives sector 6, which wraps to 0 and is the same red as hue 0.
      int sector = int(std::floor(h)) % 6;
      double f = h - std::floor(h);
      double p = v * (1 - sat), q = v * (1 - sat * f), t = v * (1 - sat * (1 - f));
      switch (sector) {
        case 0:
          return {v, t, p, full};
        case 1:
          return {q, v, p, full};
        case 2:
          return {p, v, t, full};
        case 3:
          return {p, q, v, full};
        case 4:
          return {t, p, v, full};
        default:
          return {v, p, q, full};
      }
    }
    case ColorModel::Multispectral:
      // The first three channels stand in for red, green and blue; with fewer, the first one is
      // shown as grey.
      if (info.size.c >= 3) return {s[0], s[1], s[2], full};
      return {s[0], s[0], s[0], full};
    default:
      return {s[0], s[1], s[2], full};
  }
}

// The weights add up to 1, so white keeps the full value and a grey pixel keeps its own level.
double luminance(const Rgba& p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// The inverse of toRgba for one pixel. It writes as many samples as the target model has, up to
// four, so `out` needs room for four. Alpha survives just in the models that carry it.
void fromRgba(ColorModel to, const Rgba& p, double full, double* out) {
  switch (to) {
    case ColorModel::Negative:
      out[0] = full - luminance(p);
      break;
    case ColorModel::Luminance:
      out[0] = luminance(p);
      break;
    case ColorModel::LuminanceAlpha:
      out[0] = luminance(p);
      out[1] = p[3];
      break;
    case ColorModel::Rgba:
      std::copy(p.begin(), p.end(), out);
      break;
    case ColorModel::Abgr:
      out[0] = p[3], out[1] = p[2], out[2] = p[1], out[3] = p[0];
      break;
    case ColorModel::Cmy:
      for (int i = 0; i < 3; ++i) out[i] = full - p[std::size_t(i)];
      break;
    case ColorModel::Cmyk: {
      // The brightest component decides the black ink, and the other inks are measured against it.
      // With full 255, (160, 200, 200) gives white 200, cyan 40 / 200 * 255 = 51 and black 55, the
      // reverse of the example in toRgba. Pure black has no white to divide by and gets black ink
      // alone.
      double white = std::max({p[0], p[1], p[2]});
      for (int i = 0; i < 3; ++i)
        out[i] = white > 0 ? (white - p[std::size_t(i)]) / white * full : 0;
      out[3] = full - white;
      break;
    }
    case ColorModel::Hsv: {
      double mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
      double d = mx - mn, h = 0;
      // A grey pixel has no hue, and d would be a zero divisor, so h stays 0. Adding 6 before the
      // fmod keeps the red sector positive: magenta gives -1 + 6 = 5.
      if (d > 0) {
        if (mx == p[0])
          h = std::fmod((p[1] - p[2]) / d + 6.0, 6.0);
        else if (mx == p[1])
          h = (p[2] - p[0]) / d + 2;
        else
          h = (p[0] - p[1]) / d + 4;
      }
      out[0] = h / 6.0 * full;
      out[1] = mx > 0 ? d / mx * full : 0;
      out[2] = mx;
      break;
    }
    default:
      for (int i = 0; i < 3; ++i) out[i] = p[std::size_t(i)];
  }
}

using Colour = std::array<std::uint16_t, 3>;

/// Splits the colours into at most `wanted` boxes along their widest component and takes the
/// mean of each box, weighted by the count of each colour.
std::vector<MapEntry> medianCut(std::vector<std::pair<Colour, std::size_t>> colours,
                                std::size_t wanted) {
  // A half-open range of positions in `colours`. The boxes partition the vector, so sorting inside
  // one box leaves the others as they were.
  struct Box {
    std::size_t begin, end;
  };
  std::vector<Box> boxes{{0, colours.size()}};
  // Returns the largest spread of a component within the box and stores which component it is. The
  // box must not be empty, because both extremes are dereferenced. On a tie the earlier component
  // stays.
  auto widest = [&](const Box& b, int& axis) {
    int best = 0;
    axis = 0;
    for (int a = 0; a < 3; ++a) {
      auto [lo, hi] =
          std::minmax_element(colours.begin() + long(b.begin), colours.begin() + long(b.end),
                              [&](const auto& l, const auto& r) {
                                return l.first[std::size_t(a)] < r.first[std::size_t(a)];
                              });
      int span = hi->first[std::size_t(a)] - lo->first[std::size_t(a)];
      if (span > best) best = span, axis = a;
    }
    return best;
  };
  while (boxes.size() < wanted) {
    std::size_t pick = boxes.size();
    int axis = 0, best = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // A box of one colour cannot be split, and skipping it here keeps both halves of a later
      // split non-empty.
      if (boxes[i].end - boxes[i].begin < 2) continue;
      int a = 0;
      int span = widest(boxes[i], a);
      if (span > best) best = span, pick = i, axis = a;
    }
    // No box has any spread left, so there is nothing to split and the map stays smaller than
    // wanted.
    if (pick == boxes.size()) break;
    Box b = boxes[pick];
    std::sort(colours.begin() + long(b.begin), colours.begin() + long(b.end),
              [&](const auto& l, const auto& r) {
                return l.first[std::size_t(axis)] < r.first[std::size_t(axis)];
              });
    // The cut halves the number of distinct colours, not of pixels: five entries split into two
    // and three. The pixel counts come in just for the means below.
    std::size_t mid = b.begin + (b.end - b.begin) / 2;
    boxes[pick] = {b.begin, mid};
    boxes.push_back({mid, b.end});
  }
  std::vector<MapEntry> map;
  for (const Box& b : boxes) {
    double sum[3] = {0, 0, 0}, n = 0;
    for (std::size_t i = b.begin; i < b.end; ++i) {
      for (int a = 0; a < 3; ++a)
        sum[a] += double(colours[i].first[std::size_t(a)]) * double(colours[i].second);
      // Weighting by pixels pulls the mean to the commoner colour: 100 seen three times and 200
      // seen once give 125.
      n += double(colours[i].second);
    }
    map.push_back({std::uint16_t(std::lround(sum[0] / n)), std::uint16_t(std::lround(sum[1] / n)),
                   std::uint16_t(std::lround(sum[2] / n))});
  }
  return map;
}

// Linear search by squared distance, which orders entries as the true distance would without a
// square root. On a tie the lowest index wins.
std::size_t nearest(const std::vector<MapEntry>& map, const double c[3]) {
  std::size_t best = 0;
  double bestD = 1e300;
  for (std::size_t i = 0; i < map.size(); ++i) {
    double d = 0;
    for (int a = 0; a < 3; ++a) {
      double e = map[i][std::size_t(a)] - c[a];
      d += e * e;
    }
    if (d < bestD) bestD = d, best = i;
  }
  return best;
}

// Reduces every pixel to a 16-bit colour, counts the distinct ones and then builds the map: the
// colours themselves if they fit, otherwise a median cut. Mode 2 spreads the error of the cut over
// neighbouring pixels; other modes take the nearest entry. An exact map needs no dithering and
// ignores the mode.
base::Result<Image> toPalette(const Image& in, int ditherMode) {
  const ImageInfo& src = in.info;
  double full = fullValue(src);
  std::size_t pixels = std::size_t(src.size.x) * src.size.y * src.size.z;
  std::size_t wanted = src.paletteSize > 0 ? std::size_t(std::min(src.paletteSize, 256)) : 256;
  // Colours as 16-bit components.
  std::vector<Colour> rgb(pixels);
  std::vector<double> s(std::size_t(src.size.c));
  for (std::size_t p = 0; p < pixels; ++p) {
    for (int c = 0; c < src.size.c; ++c) s[std::size_t(c)] = in.get(p * src.size.c + c);
    Rgba v = toRgba(src, s.data(), full);
    for (int a = 0; a < 3; ++a)
      rgb[p][std::size_t(a)] =
          std::uint16_t(std::lround(std::clamp(v[std::size_t(a)] / full, 0.0, 1.0) * 65535.0));
  }
  std::map<Colour, std::size_t> counts;
  for (const Colour& c : rgb) {
    ++counts[c];
    // This many colours already exceed the 256 entries a map may have, so `exact` is settled
    // without counting further. An exact result therefore implies that the loop ran to its end.
    if (counts.size() > 65536) break;
  }
  ImageInfo info = src;
  info.model = ColorModel::Palette;
  info.size.c = 1;
  // One-bit samples could not hold an index above 1.
  info.type = wanted <= 256 && src.type == DataType::Bit ? DataType::UChar : src.type;
  if (!isIntegerType(info.type) || sampleBytes(info.type) > 2) info.type = DataType::UChar;
  bool exact = counts.size() <= wanted;
  std::vector<std::pair<Colour, std::size_t>> list(counts.begin(), counts.end());
  if (!exact) {
    // Count every colour for the cut when the first pass stopped early.
    counts.clear();
    for (const Colour& c : rgb) ++counts[c];
    list.assign(counts.begin(), counts.end());
  }
  info.colorMap = exact ? std::vector<MapEntry>{} : medianCut(list, wanted);
  // The counts come from an ordered map, so an exact palette is sorted by red, then green, then
  // blue, whatever the order of the pixels.
  if (exact)
    for (const auto& [c, n] : list) info.colorMap.push_back(c);
  auto out = Image::create(info);
  if (!out) return out;
  // The samples are now indices, so the recorded range is that of the map: 16 colours give 0 to
  // 15.
  out->info.minValue = out->info.scaleMin = 0;
  out->info.maxValue = out->info.scaleMax = double(info.colorMap.size() - 1);
  std::map<Colour, std::size_t> index;
  if (exact)
    for (std::size_t i = 0; i < info.colorMap.size(); ++i) index[info.colorMap[i]] = i;
  int w = src.size.x;
  // Two rows of w + 2 cells, the current one first and the next one after it. Pixel x uses cell x
  // + 1 of its row, so the spare cell at either end takes the error that falls outside the picture
  // and needs no bounds test.
  std::vector<std::array<double, 3>> err(std::size_t(w) * 2 + 4, {0, 0, 0});
  for (std::size_t p = 0; p < pixels; ++p) {
    if (exact) {
      out->set(p, double(index[rgb[p]]));
      continue;
    }
    int x = int(p % std::size_t(w));
    // At the start of a row the errors gathered for it move to the front, and the second half is
    // cleared to gather those of the row below.
    if (x == 0) {
      std::copy(err.begin() + w + 2, err.end(), err.begin());
      std::fill(err.begin() + w + 2, err.end(), std::array<double, 3>{0, 0, 0});
    }
    double c[3];
    // Clamping after adding the carried error keeps the error passed on from building up where the
    // map cannot reach a colour.
    for (int a = 0; a < 3; ++a)
      c[a] = std::clamp(double(rgb[p][std::size_t(a)]) +
                            (ditherMode == 2 ? err[std::size_t(x) + 1][std::size_t(a)] : 0),
                        0.0, 65535.0);
    std::size_t k = nearest(info.colorMap, c);
    out->set(p, double(k));
    if (ditherMode == 2)
      for (int a = 0; a < 3; ++a) {
        // Floyd-Steinberg weights, which add up to 16/16: an error of 16 sends 7 to the right,
        // then 3, 5 and 1 to the row below from left to right.
        double e = c[a] - info.colorMap[k][std::size_t(a)];
        err[std::size_t(x) + 2][std::size_t(a)] += e * 7 / 16;
        err[std::size_t(w + 2 + x)][std::size_t(a)] += e * 3 / 16;
        err[std::size_t(w + 3 + x)][std::size_t(a)] += e * 5 / 16;
        err[std::size_t(w + 4 + x)][std::size_t(a)] += e * 1 / 16;
      }
  }
  return out;
}

}  // namespace

base::Result<Image> convertModel(const Image& in, ColorModel to, int ditherMode) {
  const ImageInfo& src = in.info;
  // An image already in the model comes back as a copy, so toPalette is not reached with a palette
  // source.
  if (to == ColorModel::None || to == src.model) return Image(in);
  if (to == ColorModel::Palette) return toPalette(in, ditherMode);
  ImageInfo info = src;
  info.model = to;
  info.colorMap.clear();
  // A multispectral result takes the source's bytes as they are, so it must keep the same number
  // of channels for the copy to fit.
  info.size.c = to == ColorModel::Multispectral ? src.size.c : colorModelChannels(to);
  if (src.model == ColorModel::Palette) {
    // Indices become colours: the range is the type's, not the map's.
    if (isIntegerType(info.type)) {
      info.minValue = info.scaleMin = dataMin(info.type);
      info.maxValue = info.scaleMax = dataMax(info.type);
    }
  }
  auto out = Image::create(info);
  if (!out) return out;
  if (to == ColorModel::Multispectral) {
    out->bytes().size();
    std::copy(in.bytes().begin(), in.bytes().end(), out->bytes().begin());
    return out;
  }
  double full = fullValue(src.model == ColorModel::Palette ? info : src);
  std::size_t pixels = std::size_t(src.size.x) * src.size.y * src.size.z;
  // At least four source samples are allocated because toRgba reads up to s[3], and four target
  // samples because fromRgba writes up to out[3].
  std::vector<double> s(std::size_t(std::max(src.size.c, 4))), d(4);
  for (std::size_t p = 0; p < pixels; ++p) {
    for (int c = 0; c < src.size.c; ++c) s[std::size_t(c)] = in.get(p * src.size.c + c);
    fromRgba(to, toRgba(src, s.data(), full), full, d.data());
    for (int c = 0; c < info.size.c; ++c) out->set(p * info.size.c + c, d[std::size_t(c)]);
  }
  return out;
}

}  // namespace pictora
