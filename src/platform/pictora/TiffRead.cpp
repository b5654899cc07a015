// The TIFF reader: directories are sub-images; strips or tiles, both planar configurations,
// samples of 1 to 64 bits, the orientation tag and the compressions that libtiff decodes.

#include <algorithm>
#include <cstring>

#include "fmt/format.h"
#include "platform/pictora/Layout.h"
#include "platform/pictora/TiffStream.h"

namespace pictora::tiff {

namespace {

// Turns TIFF directories into image descriptions and pixels. readLayout translates the current
// directory's tags into an ImageInfo plus the stored geometry, and refuses what the image model
// cannot hold. readPixels then needs the same handle, still at that directory, to decode strips or
// tiles into the stored layout and turn the result to the displayed one. describe walks the whole
// chain of directories, while decode jumps to one. Both keep the Stream alive longer than the
// handle that points to it, and prefer libtiff's own error text to theirs.
struct Layout {
  ImageInfo info;
  int bits = 8;  // bits per sample in the file
  bool planar = false;
  bool tiled = false;
  std::uint32_t width = 0, height = 0;  // stored
};

// Works on the directory the handle currently stands at and decodes no pixels. It can also change
// the handle, since YCbCr data switches the JPEG codec to RGB output, so readPixels must be given
// the same handle afterwards.
base::Result<Layout> readLayout(TIFF* t, const Stream& s) {
  Layout l;
  ImageInfo& info = l.info;
  std::uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = 1,
                compression = 1, orientation = 1;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) ||
      !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height))
    return tiffError(s, "the TIFF file has no image size");
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  // Without the tag the meaning is guessed from the channel count. Five channels, for example, are
  // taken as RGB here and end up as Multispectral in the switch below.
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  l.bits = bps;
  // With a single channel both planar configurations store the same bytes, so only several
  // channels count as planar.
  l.planar = planar == PLANARCONFIG_SEPARATE && spp > 1;
  l.tiled = TIFFIsTiled(t);
  bool isInt = format == SAMPLEFORMAT_INT, isFloat = format == SAMPLEFORMAT_IEEEFP;
  switch (bps) {
    case 1:
      // One-bit palette samples are indexes into a two-entry map, so they are kept as bytes and
      // not as Bit.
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
      if (isFloat) {
        info.type = DataType::Double;
        break;
      }
      // Only floating-point samples have a 64-bit type here, so 64-bit integers end in the refusal
      // below.
      [[fallthrough]];
    default:
      return base::fail(fmt::format("TIFF samples of {} bits are not supported", bps));
  }
  // The switch above looks at the float format only for 32 and 64 bits. A 16-bit float has just
  // been given UShort and must be stopped here, or its bits would be read as integers.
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
      // Makes libtiff convert to RGB while it decodes, so that readPixels gets three full samples
      // per pixel and not subsampled YCbCr blocks.
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      info.model = ColorModel::Rgb;
      break;
    case PHOTOMETRIC_PALETTE: {
      if (spp != 1 || bps > 16) return base::fail("TIFF palette images need one channel");
      std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
      if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
        return base::fail("TIFF palette image has no colour map");
      info.model = ColorModel::Palette;
      // The map has one entry for every value a sample can take: 4 bits give 16 entries, 8 bits
      // give 256. libtiff owns the three arrays, so their values are copied into the description.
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
  // Values outside the eight defined ones are read as 1, so the cast below gets a number in range.
  if (orientation < 1 || orientation > 8) orientation = 1;
  info.orientation = Orientation(orientation);
  // ImageInfo holds the size as displayed, while Layout keeps the stored one. A file stored 600
  // wide and 400 high with a transposing orientation is described as 400 by 600, and its page is
  // swapped in the same way.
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
      // A codec that libtiff has but Compression cannot name is still accepted. It is reported as
      // uncompressed, which describes the decoded pixels and not the file.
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
    // libtiff's default for a missing tag is the largest 32-bit number, meaning one strip for the
    // whole image. The limit turns that into a real row count.
    ph = std::min(ph, l.height);
  }
  info.page = {int(transposed ? ph : pw), int(transposed ? pw : ph), 1, spp};
  char* text = nullptr;
  if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &text) && text) info.description = text;
  double lo = 0, hi = 0;
  // The file's range counts only when both tags are present and in order; otherwise the limits of
  // the sample type are used.
  bool haveRange = TIFFGetField(t, TIFFTAG_SMINSAMPLEVALUE, &lo) &&
                   TIFFGetField(t, TIFFTAG_SMAXSAMPLEVALUE, &hi) && hi >= lo;
  info.minValue = haveRange ? lo : dataMin(info.type);
  info.maxValue = haveRange ? hi : dataMax(info.type);
  // For float samples a range of 0 to 0 is a marker that the limits are still unknown. readPixels
  // and describe both test for it and take the range from the pixels.
  if (!haveRange && !isIntegerType(info.type)) info.minValue = info.maxValue = 0;  // from data
  info.scaleMin = info.minValue;
  info.scaleMax = info.maxValue;
  return l;
}

/// Expands samples of `bits` bits (1, 2 or 4), rows of `perRow` padded to bytes, to one byte.
void expand(const std::uint8_t* in, int bits, std::size_t count, std::size_t perRow,
            std::uint8_t* out) {
  // Each row starts on a byte boundary, so five 4-bit samples take (20 + 7) / 8 = 3 bytes and the
  // last four bits are padding.
  std::size_t rowBytes = (perRow * std::size_t(bits) + 7) / 8;
  unsigned mask = (1u << bits) - 1;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t row = i / perRow, bit = (i % perRow) * std::size_t(bits);
    // The first sample sits in the highest bits. With 2 bits per sample, sample 5 of a row starts
    // at bit 10: byte 1, offset 2, so the byte is shifted right by 8 - 2 - 2 = 4 and masked with
    // 3.
    out[i] = std::uint8_t((in[row * rowBytes + bit / 8] >> (8 - bits - bit % 8)) & mask);
  }
}

// Decodes chunk by chunk, a chunk being one tile or one strip, and copies the part of each that
// lies inside the image. A strip is handled as a tile as wide as the image, so one loop serves
// both.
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
  // The loops below advance by these values and would never end with a step of zero.
  if (pw == 0 || ph == 0) return base::fail("TIFF tile size is zero");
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
        // The last chunk may reach below the image; only the rows inside it are required and
        // copied.
        std::uint32_t rows = std::min(ph, l.height - y0);
        // Counted in the file's packing, before expansion: a 1-bit row of 10 samples needs 2 bytes
        // here, though it becomes 10 bytes in the samples buffer.
        std::size_t need = l.bits < 8 ? rows * ((chunkRow * std::size_t(l.bits) + 7) / 8)
                                      : rows * chunkRow * sample;
        if (!l.tiled && std::size_t(got) < need)
          return base::fail("the TIFF file's data ends early");
        const std::uint8_t* src = buffer.data();
        if (l.bits < 8) {
          // From here on a sample takes whole bytes, so the copy below is the same for every
          // depth.
          expand(buffer.data(), l.bits, std::size_t(ph) * chunkRow, chunkRow, samples.data());
          src = samples.data();
        }
        std::uint32_t cols = std::min(pw, l.width - x0);
        for (std::uint32_t r = 0; r < rows; ++r) {
          // Position in samples, with separate planes lying one after another. For a planar image
          // 100 wide and 50 high, plane 1, y0 = 16, r = 2 and x0 = 32 give row 68 and position
          // 6832.
          std::size_t at = (plane * l.height + y0 + r) * rowSamples + std::size_t(x0) * perPixel;
          // The source always advances by a full chunk row, even where a tile at the right edge
          // contributes fewer columns.
          std::memcpy(stored + at * sample, src + std::size_t(r) * chunkRow * sample,
                      std::size_t(cols) * perPixel * sample);
        }
      }
  if (!direct) fromStored(image.value(), stored);
  // Must come after all pixels are in place, because the range is taken from them.
  if (!isIntegerType(l.info.type) && l.info.minValue == 0 && l.info.maxValue == 0)
    setNaturalRange(image.value());
  return image;
}

}  // namespace

base::Result<Contents> describe(std::string_view bytes) {
  Stream s = reading(bytes);
  Handle t = openStream(s, "rm");
  if (!t) return tiffError(s, "not a TIFF file");
  Contents c;
  do {
    auto l = readLayout(t.get(), s);
    if (!l) return l.error();
    // An unknown float range can only be found by decoding the pixels, so describing such a
    // directory costs a full read. The image is then dropped and only its range is kept.
    if (!isIntegerType(l->info.type) && l->info.minValue == 0 && l->info.maxValue == 0) {
      auto image = readPixels(t.get(), l.value(), s);
      if (!image) return image.error();
      l->info.minValue = l->info.scaleMin = image->info.minValue;
      l->info.maxValue = l->info.scaleMax = image->info.maxValue;
    }
    c.infos.push_back(std::move(l->info));
    // Bounds the walk, since the file itself decides how long the chain of directories is.
    if (c.infos.size() > 65535) return base::fail("the TIFF file has too many directories");
  } while (TIFFReadDirectory(t.get()));
  // TIFFReadDirectory returns 0 both after the last directory and on a failure; the collected
  // error text tells the two apart.
  if (!s.error.empty()) return tiffError(s, "");
  return c;
}

// The index counts directories from zero, in the order describe lists them. Only the chosen
// directory goes through readLayout, so an unsupported one elsewhere in the file does not matter.
base::Result<Image> decode(std::string_view bytes, int index) {
  Stream s = reading(bytes);
  Handle t = openStream(s, "rm");
  if (!t || !TIFFSetDirectory(t.get(), tdir_t(index))) return tiffError(s, "not a TIFF file");
  auto l = readLayout(t.get(), s);
  if (!l) return l.error();
  return readPixels(t.get(), l.value(), s);
}

}  // namespace pictora::tiff
