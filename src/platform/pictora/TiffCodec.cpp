// TIFF through libtiff, over memory: directories are sub-images; strips or tiles (the page
// size), both planar configurations, the orientation tag, and the compressions that libtiff
// offers.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "fmt/format.h"
#include "platform/pictora/Formats.h"
#include "platform/pictora/Layout.h"

namespace pictora {

namespace {

// ---- libtiff over a string

/// Reads borrow the input; writes (and appends, which start from a copy) fill `data`.
struct Stream {
  std::string data;
  std::uint64_t pos = 0;
  // Holds the first message from libtiff. Empty means that nothing has gone wrong so far, which
  // describe, writeDirectory, encode and append test.
  std::string error;
  // Borrowed, so the caller's bytes have to outlive the Stream and the handle opened on it.
  std::string_view source = {};
  bool writable = true;
  [[nodiscard]] std::string_view view() const { return writable ? std::string_view(data) : source; }
};

Stream reading(std::string_view bytes) {
  Stream s;
  s.source = bytes;
  s.writable = false;
  return s;
}

// Returns a short count at the end and 0 beyond it: with 100 bytes, pos 90 and size 20 it gives
// 10. seekProc may leave pos past the end, so that test has to come before the subtraction.
tmsize_t readProc(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<Stream*>(h);
  std::string_view in = s->view();
  if (s->pos >= in.size()) return 0;
  std::size_t n = std::min<std::size_t>(std::size_t(size), in.size() - s->pos);
  std::memcpy(buf, in.data() + s->pos, n);
  s->pos += n;
  return tmsize_t(n);
}
// Writes at pos and grows the string only when the block passes its end, so libtiff can go back
// and patch an offset without losing what follows. A gap left by a seek past the end is filled
// with zeros.
tmsize_t writeProc(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<Stream*>(h);
  if (!s->writable) return 0;
  std::size_t end = std::size_t(s->pos) + std::size_t(size);
  if (end > s->data.size()) s->data.resize(end);
  std::memcpy(s->data.data() + s->pos, buf, std::size_t(size));
  s->pos = end;
  return size;
}
// toff_t is unsigned, so a step back arrives as a huge number and the sum wraps to the right
// place: from pos 100, minus 8 gives 92.
toff_t seekProc(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Stream*>(h);
  std::uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->view().size() : 0;
  s->pos = base + off;
  return s->pos;
}
// The Stream belongs to the caller, so there is nothing to release, and its data can still be
// taken after the close.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<Stream*>(h)->view().size(); }
// Returning 0 declines memory mapping, so libtiff fetches everything through readProc.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message and ignores those that follow. A nonzero return tells libtiff that the
// message is handled, so it is not passed on to the global handler.
int onError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* s = static_cast<Stream*>(user);
  if (!s->error.empty()) return 1;
  // The first vsnprintf, which only measures, uses up args; the second one needs a list of its
  // own.
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  // One byte more than the text, for the terminator that vsnprintf writes; the resize below cuts
  // it off again.
  std::string text(std::size_t(std::max(n, 0)) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(std::size_t(std::max(n, 0)));
  s->error = text;
  return 1;
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// In a writing mode TIFFClose may still write through the Stream, so the Stream must outlive the
// Handle.
struct Closer {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using Handle = std::unique_ptr<TIFF, Closer>;

// libtiff keeps the address of s, both for input and output and for messages, so s must not move
// or end before the handle does. A null Handle means failure, with the reason in s.error.
Handle openStream(Stream& s, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &s);
  TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &s);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxImageBytes));
  TIFF* t = TIFFClientOpenExt("image", mode, &s, readProc, writeProc, seekProc, closeProc, sizeProc,
                              mapProc, unmapProc, options);
  // libtiff has taken over the settings by the time the open call returns, so the options can go
  // whether it succeeded or not.
  TIFFOpenOptionsFree(options);
  return Handle(t);
}

// Prefers libtiff's own message and falls back on what. Callers that have just found error filled
// pass an empty text.
base::Error tiffError(const Stream& s, std::string_view what) {
  return base::fail(s.error.empty() ? std::string(what) : "TIFF: " + s.error);
}

// ---- reading

struct Layout {
  // Size and page in info are as displayed, while width and height below are as stored: 300 by 200
  // in the file is 200 by 300 here when the orientation swaps the axes.
  ImageInfo info;
  int bits = 8;  // bits per sample in the file
  bool planar = false;
  bool tiled = false;
  std::uint32_t width = 0, height = 0;  // stored
};

// Reads the tags of the current directory. It also sets a tag on the handle for JPEG data in
// YCbCr, so it has to run before readPixels on the same directory.
base::Result<Layout> readLayout(TIFF* t, const Stream& s) {
  Layout l;
  ImageInfo& info = l.info;
  std::uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = 1,
                compression = 1, orientation = 1;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) ||
      !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height))
    return tiffError(s, "the TIFF file has no image size");
  // The defaulted calls supply the values the TIFF standard gives for absent tags, such as one
  // sample a pixel; width and height have none.
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  l.bits = bps;
  // With one channel both arrangements are the same, so such a file counts as contiguous.
  l.planar = planar == PLANARCONFIG_SEPARATE && spp > 1;
  l.tiled = TIFFIsTiled(t);
  bool isInt = format == SAMPLEFORMAT_INT, isFloat = format == SAMPLEFORMAT_IEEEFP;
  switch (bps) {
    case 1:
      // One-bit palette samples are indices and so become UChar. In both cases readPixels expands
      // them to a byte each.
      info.type = photometric == PHOTOMETRIC_PALETTE ? DataType::UChar : DataType::Bit;
      break;
    case 2:
    case 4:
      info.type = DataType::UChar;
      break;
    case 8:
      info.type = isInt ? DataType::Char : DataType::UChar;
      break;
    case 16:
      info.type = isInt ? DataType::Short : DataType::UShort;
      break;
    case 32:
      info.type = isFloat ? DataType::Float : isInt ? DataType::Long : DataType::ULong;
      break;
    case 64:
      // Only floats exist here with 64 bits; integers of that size fall through to the error.
      if (isFloat) {
        info.type = DataType::Double;
        break;
      }
      [[fallthrough]];
    default:
      return base::fail(fmt::format("TIFF samples of {} bits are not supported", bps));
  }
  // The switch above looks at floats only from 32 bits up, so a 16-bit float has passed as an
  // integer until here.
  if (isFloat && bps != 32 && bps != 64)
    return base::fail("TIFF float samples must be 32 or 64 bits");
  if (bps < 8 && l.planar)
    return base::fail("separate planes of fewer than 8 bits are not supported");
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
      info.model = spp == 1 ? ColorModel::Negative : ColorModel::Multispectral;
      break;
    case PHOTOMETRIC_MINISBLACK:
      info.model = spp == 1   ? ColorModel::Luminance
                   : spp == 2 ? ColorModel::LuminanceAlpha
                              : ColorModel::Multispectral;
      break;
    case PHOTOMETRIC_RGB:
      info.model = spp == 3   ? ColorModel::Rgb
                   : spp == 4 ? ColorModel::Rgba
                              : ColorModel::Multispectral;
      break;
    case PHOTOMETRIC_YCBCR:
      if (compression != COMPRESSION_JPEG || spp != 3)
        return base::fail("TIFF YCbCr data is supported only with JPEG compression");
      // Makes the JPEG decoder return RGB. It must be set before readPixels asks for strip or tile
      // sizes, which differ for subsampled YCbCr.
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      info.model = ColorModel::Rgb;
      break;
    case PHOTOMETRIC_PALETTE: {
      if (spp != 1 || bps > 16) return base::fail("TIFF palette images need one channel");
      std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
      // The three arrays belong to libtiff and hold 1 << bps entries each, 16 for 4 bits, so they
      // are copied while the directory is current.
      if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
        return base::fail("TIFF palette image has no colour map");
      info.model = ColorModel::Palette;
      std::size_t n = std::size_t(1) << bps;
      info.colorMap.resize(n);
      for (std::size_t i = 0; i < n; ++i) info.colorMap[i] = {r[i], g[i], b[i]};
      break;
    }
    case PHOTOMETRIC_SEPARATED:
      info.model = spp == 4   ? ColorModel::Cmyk
                   : spp == 3 ? ColorModel::Cmy
                              : ColorModel::Multispectral;
      break;
    default:
      return base::fail(
          fmt::format("TIFF photometric interpretation {} is not supported", photometric));
  }
  // An invalid tag counts as top-left. The values of Orientation are those of the tag, 1 to 8,
  // which is what lets this cast and the one in writeDirectory work.
  if (orientation < 1 || orientation > 8) orientation = 1;
  info.orientation = Orientation(orientation);
  bool transposed = isTransposed(info.orientation);
  info.size = {int(transposed ? l.height : l.width), int(transposed ? l.width : l.height), 1, spp};
  if (l.width > 0x7fffffff || l.height > 0x7fffffff) return base::fail("TIFF image is too large");
  if (auto st = checkSize(info.size, info.type); !st) return st.error();
  info.order = l.planar ? Order::Separate : Order::Interleaved;
  switch (compression) {
    case COMPRESSION_NONE:
      info.compression = Compression::Uncompressed;
      break;
    case COMPRESSION_CCITTFAX3:
      info.compression = Compression::Fax3;
      break;
    case COMPRESSION_CCITTFAX4:
      info.compression = Compression::Fax4;
      break;
    case COMPRESSION_LZW:
      info.compression = Compression::Lzw;
      break;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
      info.compression = Compression::Jpeg;
      break;
    case COMPRESSION_PACKBITS:
      info.compression = Compression::MacRle;
      break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      info.compression = Compression::Zip;
      break;
    default:
      // A codec that libtiff can decode but Compression has no name for is reported as
      // Uncompressed. The pixels still decode, since libtiff goes by its own tag.
      if (!TIFFIsCODECConfigured(compression))
        return base::fail(fmt::format("TIFF compression {} is not supported", compression));
      info.compression = Compression::Uncompressed;
  }
  std::uint32_t pw = l.width, ph = l.height;
  if (l.tiled) {
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &pw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &ph);
  } else {
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &ph);
    // A file without this tag gets a huge default that means a single strip, so it is cut down to
    // the height.
    ph = std::min(ph, l.height);
  }
  info.page = {int(transposed ? ph : pw), int(transposed ? pw : ph), 1, spp};
  char* text = nullptr;
  if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &text) && text) info.description = text;
  double lo = 0, hi = 0;
  // Both tags must be there and in order; otherwise the pair is dropped and the range comes from
  // the type.
  bool haveRange = TIFFGetField(t, TIFFTAG_SMINSAMPLEVALUE, &lo) &&
                   TIFFGetField(t, TIFFTAG_SMAXSAMPLEVALUE, &hi) && hi >= lo;
  info.minValue = haveRange ? lo : dataMin(info.type);
  info.maxValue = haveRange ? hi : dataMax(info.type);
  // For float samples, 0 and 0 mark a range still unknown; readPixels and describe test for
  // exactly that.
  if (!haveRange && !isIntegerType(info.type)) info.minValue = info.maxValue = 0;  // from data
  info.scaleMin = info.minValue;
  info.scaleMax = info.maxValue;
  return l;
}

/// Expands samples of `bits` bits (1, 2 or 4), rows of `perRow` padded to bytes, to one byte.
void expand(const std::uint8_t* in, int bits, std::size_t count, std::size_t perRow,
            std::uint8_t* out) {
  std::size_t rowBytes = (perRow * std::size_t(bits) + 7) / 8;
  unsigned mask = (1u << bits) - 1;
  for (std::size_t i = 0; i < count; ++i) {
    // With 4 bits and 3 samples a row, a row takes 2 bytes. Sample 4 lies in row 1 at bit 4, so it
    // is the low half of byte 2.
    std::size_t row = i / perRow, bit = (i % perRow) * std::size_t(bits);
    out[i] = std::uint8_t((in[row * rowBytes + bit / 8] >> (8 - bits - bit % 8)) & mask);
  }
}

// Reads strip by strip or tile by tile into the file's own layout, then lets fromStored turn that
// into the displayed one. A strip is handled as a tile of full width, so the inner loop over x0
// runs once.
base::Result<Image> readPixels(TIFF* t, const Layout& l, const Stream& s) {
  auto image = Image::create(l.info);
  if (!image) return image;
  int spp = l.info.size.c;
  std::size_t sample = std::size_t(sampleBytes(l.info.type));
  std::size_t planes = l.planar ? std::size_t(spp) : 1;
  std::size_t perPixel = l.planar ? 1 : std::size_t(spp);
  std::size_t rowSamples = std::size_t(l.width) * perPixel;
  // Straight into the image when the file stores it as it is shown.
  bool direct = storedAsDisplayed(l.info);
  std::vector<std::uint8_t> storedCopy(direct ? 0 : image->bytes().size());
  std::uint8_t* stored = direct ? image->bytes().data() : storedCopy.data();
  std::uint32_t pw = l.width, ph = 1;
  if (l.tiled) {
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &pw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &ph);
  } else {
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &ph);
    ph = std::min(ph, l.height);
  }
  // A zero step would keep the loops below from ever ending.
  if (pw == 0 || ph == 0) return base::fail("TIFF tile size is zero");
  // The chunk size counts bytes as packed in the file, while samples has room for the same chunk
  // at a full sample each.
  std::size_t chunk = l.tiled ? std::size_t(TIFFTileSize(t)) : std::size_t(TIFFStripSize(t));
  std::size_t chunkRow = std::size_t(pw) * perPixel;  // samples in one row of a chunk
  std::vector<std::uint8_t> buffer(chunk), samples(chunkRow * ph * sample);
  for (std::size_t plane = 0; plane < planes; ++plane)
    for (std::uint32_t y0 = 0; y0 < l.height; y0 += ph)
      for (std::uint32_t x0 = 0; x0 < l.width; x0 += pw) {
        tmsize_t got;
        if (l.tiled)
          got = TIFFReadEncodedTile(t, TIFFComputeTile(t, x0, y0, 0, std::uint16_t(plane)),
                                    buffer.data(), tmsize_t(chunk));
        else
          got = TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y0, std::uint16_t(plane)),
                                     buffer.data(), tmsize_t(chunk));
        if (got < 0) return tiffError(s, "the TIFF file's data is cut or corrupt");
        // The last chunk may reach below the image: with 100 rows in strips of 64, the second one
        // has 36 that count.
        std::uint32_t rows = std::min(ph, l.height - y0);
        std::size_t need = l.bits < 8 ? rows * ((chunkRow * std::size_t(l.bits) + 7) / 8)
                                      : rows * chunkRow * sample;
        if (!l.tiled && std::size_t(got) < need)
          return base::fail("the TIFF file's data ends early");
        const std::uint8_t* src = buffer.data();
        if (l.bits < 8) {
          expand(buffer.data(), l.bits, std::size_t(ph) * chunkRow, chunkRow, samples.data());
          src = samples.data();
        }
        // Columns past the right edge are padding and are dropped: at width 100 with tiles of 64,
        // the second tile gives 36.
        std::uint32_t cols = std::min(pw, l.width - x0);
        for (std::uint32_t r = 0; r < rows; ++r) {
          // Counts samples, with separate planes one after another. For width 10 and height 4, row
          // 2 of plane 1 starts at (4 + 2) * 10 = 60.
          std::size_t at = (plane * l.height + y0 + r) * rowSamples + std::size_t(x0) * perPixel;
          std::memcpy(stored + at * sample, src + std::size_t(r) * chunkRow * sample,
                      std::size_t(cols) * perPixel * sample);
        }
      }
  if (!direct) fromStored(image.value(), stored);
  // The range is still unknown, so it is taken from the pixels now that they are in place.
  if (!isIntegerType(l.info.type) && l.info.minValue == 0 && l.info.maxValue == 0)
    setNaturalRange(image.value());
  return image;
}

base::Result<Contents> describe(std::string_view bytes) {
  Stream s = reading(bytes);
  Handle t = openStream(s, "rm");
  if (!t) return tiffError(s, "not a TIFF file");
  Contents c;
  // Opening the file has already read the first directory, so the loop uses it before it asks for
  // the next.
  do {
    auto l = readLayout(t.get(), s);
    if (!l) return l.error();
    // A float image without range tags has to be read in full here, so that the described range
    // agrees with what decode gives.
    if (!isIntegerType(l->info.type) && l->info.minValue == 0 && l->info.maxValue == 0) {
      auto image = readPixels(t.get(), l.value(), s);
      if (!image) return image.error();
      l->info.minValue = l->info.scaleMin = image->info.minValue;
      l->info.maxValue = l->info.scaleMax = image->info.maxValue;
    }
    c.infos.push_back(std::move(l->info));
    if (c.infos.size() > 65535) return base::fail("the TIFF file has too many directories");
  } while (TIFFReadDirectory(t.get()));
  // TIFFReadDirectory returns 0 both after the last directory and on a failure; only the stored
  // message tells them apart.
  if (!s.error.empty()) return tiffError(s, "");
  return c;
}

base::Result<Image> decode(std::string_view bytes, int index) {
  Stream s = reading(bytes);
  Handle t = openStream(s, "rm");
  if (!t || !TIFFSetDirectory(t.get(), tdir_t(index))) return tiffError(s, "not a TIFF file");
  auto l = readLayout(t.get(), s);
  if (!l) return l.error();
  return readPixels(t.get(), l.value(), s);
}

// ---- writing

void fit(ImageInfo& info, bool requested, bool& refused) {
  switch (info.model) {
    case ColorModel::Abgr:
    case ColorModel::Hsv:
    case ColorModel::Cmy:
      refused = requested;
      // The channel count stays the same, four for Abgr and three for the others, so size.c needs
      // no change.
      info.model = info.model == ColorModel::Abgr ? ColorModel::Rgba : ColorModel::Rgb;
      break;
    default:
      break;
  }
  // Palette indices are limited to 8 or 16 bits because writeDirectory writes a map with an entry
  // for every possible index.
  if (info.model == ColorModel::Palette && info.type != DataType::UChar &&
      info.type != DataType::UShort)
    info.type = DataType::UChar;
  if (info.order != Order::Separate) info.order = Order::Interleaved;
  if (info.orientation == Orientation::None) info.orientation = Orientation::TopLeft;
  Compression& c = info.compression;
  bool fax = info.type == DataType::Bit && info.size.c == 1;
  bool jpeg = info.type == DataType::UChar &&
              (info.model == ColorModel::Luminance || info.model == ColorModel::Rgb ||
               info.model == ColorModel::Cmyk);
  if (c == Compression::None || c == Compression::OrvRle) c = Compression::Uncompressed;
  // The fax codecs work on one-channel bits only.
  if ((c == Compression::Fax3 || c == Compression::Fax4) && !fax) c = Compression::Uncompressed;
  if (c == Compression::Jpeg && !jpeg) c = Compression::Lzw;
  if (info.page.x > 0 || info.page.y > 0) {
    // Tiles: libtiff wants multiples of 16; a page of one frame and every channel.
    auto round16 = [](int v) { return std::max(16, (v + 15) / 16 * 16); };
    info.page = {round16(info.page.x), round16(info.page.y), 1, info.size.c};
  } else {
    // A page as large as the image makes writeDirectory choose strips.
    info.page = {info.size.x, info.size.y, 1, info.size.c};
  }
}

// Writes one image as the next directory. The order matters: size and format tags first, then
// compression, then the tags that depend on it, then the pixels. It expects an info that has been
// through fit.
bool writeDirectory(TIFF* t, const Image& image, Stream& s) {
  const ImageInfo& info = image.info;
  Point sz = storedSize(info.orientation, info.size.x, info.size.y);
  int spp = info.size.c;
  bool planar = info.order == Order::Separate && spp > 1;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(sz.x));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(sz.y));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(spp));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(sampleBits(info.type)));
  // Float, signed or unsigned follows from the type alone, the lowest value being negative just
  // for signed types.
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT,
               !isIntegerType(info.type) ? SAMPLEFORMAT_IEEEFP
               : dataMin(info.type) < 0  ? SAMPLEFORMAT_INT
                                         : SAMPLEFORMAT_UINT);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, std::uint16_t(info.orientation));
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t extra = 0, extraKind = EXTRASAMPLE_UNSPECIFIED;
  switch (info.model) {
    case ColorModel::Negative:
      photometric = PHOTOMETRIC_MINISWHITE;
      break;
    case ColorModel::LuminanceAlpha:
      extra = 1, extraKind = EXTRASAMPLE_UNASSALPHA;
      break;
    case ColorModel::Rgb:
      photometric = PHOTOMETRIC_RGB;
      break;
    case ColorModel::Rgba:
      photometric = PHOTOMETRIC_RGB, extra = 1, extraKind = EXTRASAMPLE_UNASSALPHA;
      break;
    case ColorModel::Palette:
      photometric = PHOTOMETRIC_PALETTE;
      break;
    case ColorModel::Cmyk:
      photometric = PHOTOMETRIC_SEPARATED;
      TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
      break;
    default:
      // Grey is the first channel and the rest are extra: five Multispectral channels give four
      // extra samples, plain Luminance none.
      extra = std::uint16_t(std::max(0, spp - 1));
  }
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  if (extra > 0) {
    std::vector<std::uint16_t> kinds(extra, EXTRASAMPLE_UNSPECIFIED);
    // The alpha channel is the last one, so only the last entry gets the special kind.
    kinds.back() = extraKind;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, extra, kinds.data());
  }
  std::vector<std::uint16_t> map[3];
  if (info.model == ColorModel::Palette) {
    // libtiff reads 1 << bits entries from each array whatever the length of colorMap, so missing
    // ones are filled with 0.
    std::size_t n = std::size_t(1) << sampleBits(info.type);
    for (int k = 0; k < 3; ++k) {
      map[k].assign(n, 0);
      for (std::size_t i = 0; i < std::min(n, info.colorMap.size()); ++i)
        map[k][i] = info.colorMap[i][std::size_t(k)];
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  static const std::pair<Compression, std::uint16_t> codes[] = {
      {Compression::Uncompressed, COMPRESSION_NONE}, {Compression::Fax3, COMPRESSION_CCITTFAX3},
      {Compression::Fax4, COMPRESSION_CCITTFAX4},    {Compression::Lzw, COMPRESSION_LZW},
      {Compression::Jpeg, COMPRESSION_JPEG},         {Compression::MacRle, COMPRESSION_PACKBITS},
      {Compression::Zip, COMPRESSION_ADOBE_DEFLATE}};
  // Must come before the quality and predictor tags, which libtiff knows only once their codec is
  // chosen.
  for (const auto& [ours, theirs] : codes)
    if (ours == info.compression) TIFFSetField(t, TIFFTAG_COMPRESSION, theirs);
  if (info.compression == Compression::Jpeg)
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, std::clamp(info.quality, 1, 100));
  // Horizontal differencing makes LZW and zip both smaller and faster on pictures.
  if ((info.compression == Compression::Lzw || info.compression == Compression::Zip) &&
      isIntegerType(info.type) && info.type != DataType::Bit)
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // An integer image with its type's full range needs no tags, as readLayout assumes that range
  // when they are absent. Floats have no such default, so theirs is written in any case.
  if (!isIntegerType(info.type) || info.minValue != dataMin(info.type) ||
      info.maxValue != dataMax(info.type)) {
    TIFFSetField(t, TIFFTAG_SMINSAMPLEVALUE, info.minValue);
    TIFFSetField(t, TIFFTAG_SMAXSAMPLEVALUE, info.maxValue);
  }
  if (!info.description.empty())
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, info.description.c_str());
  // A page that covers the image gives strips, even if fit rounded it up: 112 by 112 for an image
  // of 100 by 100.
  bool tiled = info.page.x < info.size.x || info.page.y < info.size.y;
  std::uint32_t pw = std::uint32_t(sz.x), ph;
  if (tiled) {
    // The page is given as displayed, so it is turned to the stored axes like the image size.
    Point p = storedSize(info.orientation, info.page.x, info.page.y);
    pw = std::uint32_t(p.x), ph = std::uint32_t(p.y);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, pw);
    TIFFSetField(t, TIFFTAG_TILELENGTH, ph);
  } else {
    // Asked for only now because the answer depends on the row size and the compression set above.
    ph = TIFFDefaultStripSize(t, 0);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, ph);
  }
  // Rows of samples in the stored layout; bits are packed row by row. An image stored as it is
  // shown is written from its own buffer, a strip at a time through a copy that libtiff may
  // change.
  std::size_t perPixel = planar ? 1 : std::size_t(spp);
  std::size_t rowSamples = std::size_t(sz.x) * perPixel;
  std::size_t sample = std::size_t(sampleBytes(info.type));
  bool bits = info.type == DataType::Bit;
  std::vector<std::uint8_t> storedCopy;
  const std::uint8_t* stored = image.bytes().data();
  if (bits || !storedAsDisplayed(info)) {
    storedCopy = toStored(image);
    // toStored leaves one byte for each bit, so its size is the sample count. Packing restarts at
    // each row, which gives the row size computed below.
    if (bits) storedCopy = packBits(storedCopy.data(), storedCopy.size(), rowSamples);
    stored = storedCopy.data();
  }
  std::size_t rowBytes = bits ? (rowSamples + 7) / 8 : rowSamples * sample;
  std::size_t planes = planar ? std::size_t(spp) : 1;
  if (!tiled) {
    std::vector<std::uint8_t> strip(std::size_t(ph) * rowBytes);
    for (std::size_t plane = 0; plane < planes; ++plane)
      for (std::uint32_t y0 = 0; y0 < std::uint32_t(sz.y); y0 += ph) {
        std::uint32_t rows = std::min(ph, std::uint32_t(sz.y) - y0);
        // Planes follow one another in the stored layout, in the order readPixels uses.
        const std::uint8_t* at = stored + (plane * std::size_t(sz.y) + y0) * rowBytes;
        std::memcpy(strip.data(), at, rows * rowBytes);
        if (TIFFWriteEncodedStrip(t, TIFFComputeStrip(t, y0, std::uint16_t(plane)), strip.data(),
                                  tmsize_t(rows * rowBytes)) < 0)
          return false;
      }
  } else {
    std::size_t tileRow = bits ? (pw * perPixel + 7) / 8 : pw * perPixel * sample;
    std::vector<std::uint8_t> tile(tileRow * ph);
    for (std::size_t plane = 0; plane < planes; ++plane)
      for (std::uint32_t y0 = 0; y0 < std::uint32_t(sz.y); y0 += ph)
        for (std::uint32_t x0 = 0; x0 < std::uint32_t(sz.x); x0 += pw) {
          // The tile is reused, so old pixels must not stay in the part beyond the image edge; the
          // bits below are also only ever set, not cleared.
          std::fill(tile.begin(), tile.end(), 0);
          std::uint32_t rows = std::min(ph, std::uint32_t(sz.y) - y0);
          std::uint32_t cols = std::min(pw, std::uint32_t(sz.x) - x0);
          for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint8_t* row = stored + (plane * std::size_t(sz.y) + y0 + r) * rowBytes;
            if (bits) {
              for (std::uint32_t k = 0; k < cols * perPixel; ++k) {
                std::size_t from = x0 * perPixel + k;
                // The highest bit is the leftmost pixel: k = 10 goes to byte 1 with mask 0x20.
                if ((row[from / 8] >> (7 - from % 8)) & 1)
                  tile[r * tileRow + k / 8] |= std::uint8_t(0x80u >> (k % 8));
              }
            } else {
              std::memcpy(tile.data() + r * tileRow, row + x0 * perPixel * sample,
                          cols * perPixel * sample);
            }
          }
          // Unlike the last strip, a tile at the edge is written at its full size, padding
          // included.
          if (TIFFWriteEncodedTile(t, TIFFComputeTile(t, x0, y0, 0, std::uint16_t(plane)),
                                   tile.data(), tmsize_t(tile.size())) < 0)
            return false;
        }
  }
  // Finishes this directory and leaves the handle ready for the next image. A message stored on
  // the way counts as failure even when this call succeeds.
  return TIFFWriteDirectory(t) != 0 && s.error.empty();
}

base::Result<std::string> encode(std::span<const Image> images, int) {
  Stream s;
  std::size_t raw = 0;
  for (const Image& image : images) raw += image.bytes().size();
  // A first guess at half the raw size, to avoid repeated growth; writeProc extends the string
  // when that is too little.
  s.data.reserve(raw / 2 + 4096);
  {
    // The inner block closes the handle before the data is taken, because the close may still
    // write. Errors from it are caught by the test after the block.
    Handle t = openStream(s, "w");
    if (!t) return tiffError(s, "cannot start a TIFF file");
    for (const Image& image : images) {
      if (image.info.size.z != 1) return base::fail("the TIFF format holds one frame per image");
      if (!writeDirectory(t.get(), image, s)) return tiffError(s, "cannot write the TIFF data");
    }
  }
  if (!s.error.empty()) return tiffError(s, "");
  return std::move(s.data);
}

base::Result<std::string> append(std::string_view existing, const Image& image) {
  if (image.info.size.z != 1) return base::fail("the TIFF format holds one frame per image");
  // Reads through all existing directories first, so a file that describe refuses is not extended.
  if (auto c = describe(existing); !c) return c.error();
  Stream s;
  // Works on a copy, so the caller's bytes stay as they were when a write fails halfway.
  s.data = std::string(existing);
  {
    // Mode "a" keeps the present directories and links the new one behind them. As in encode, the
    // block closes the handle before data is used.
    Handle t = openStream(s, "a");
    if (!t) return tiffError(s, "not a TIFF file");
    if (!writeDirectory(t.get(), image, s)) return tiffError(s, "cannot write the TIFF data");
  }
  if (!s.error.empty()) return tiffError(s, "");
  return std::move(s.data);
}

}  // namespace

// This codec also fills the last slot, since a TIFF file can take further images.
const Codec kTiffCodec = {describe, decode, fit, encode, append};

}  // namespace pictora
