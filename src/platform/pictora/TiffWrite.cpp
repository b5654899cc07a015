// The TIFF writer: what TIFF holds of a request, and the directories that hold the images.

#include <algorithm>
#include <cstring>

#include "fmt/format.h"
#include "platform/pictora/Layout.h"
#include "platform/pictora/TiffStream.h"

namespace pictora {

namespace tiff {

namespace {

// Adapts a requested ImageInfo to what TIFF can hold and writes images as directories into a
// Stream. fit settles model, order, orientation, compression and page size, and writeDirectory
// relies on those choices when it sets the tags and cuts the pixels into strips or tiles. encode
// starts a new file with one directory per image, while append adds one to a copy of an existing
// file. Both close the handle before they take the bytes, because closing can still write.
void fit(ImageInfo& info, bool requested, bool& refused) {
  switch (info.model) {
    case ColorModel::Abgr:
    case ColorModel::Hsv:
    case ColorModel::Cmy:
      // The replacement is made either way; it counts as a refusal only when the caller asked for
      // this model explicitly.
      refused = requested;
      info.model = info.model == ColorModel::Abgr ? ColorModel::Rgba : ColorModel::Rgb;
      break;
    default:
      break;
  }
  // Palette samples are indexes, so they must be unsigned and small enough for a colour table: 256
  // entries for UChar, 65536 for UShort.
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
  // The fax codings handle only single-channel bilevel data, so anything else is written
  // uncompressed, while an unsuitable JPEG request becomes LZW.
  if ((c == Compression::Fax3 || c == Compression::Fax4) && !fax) c = Compression::Uncompressed;
  if (c == Compression::Jpeg && !jpeg) c = Compression::Lzw;
  if (info.page.x > 0 || info.page.y > 0) {
    // Tiles: libtiff wants multiples of 16; a page of one frame and every channel.
    auto round16 = [](int v) { return std::max(16, (v + 15) / 16 * 16); };
    info.page = {round16(info.page.x), round16(info.page.y), 1, info.size.c};
  } else {
    info.page = {info.size.x, info.size.y, 1, info.size.c};
  }
}

// Writes one image as the handle's next directory. The tags come first, because libtiff derives
// strip and tile sizes from them and fixes the layout once data is written.
bool writeDirectory(TIFF* t, const Image& image, Stream& s) {
  const ImageInfo& info = image.info;
  // TIFF stores the size before the orientation is applied, so width and height go from the
  // displayed to the stored arrangement here, as the tile size does below.
  Point sz = storedSize(info.orientation, info.size.x, info.size.y);
  int spp = info.size.c;
  bool planar = info.order == Order::Separate && spp > 1;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(sz.x));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(sz.y));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(spp));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(sampleBits(info.type)));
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
      // The first channel is written as grey and the rest as extra samples of unspecified meaning,
      // so five channels give four extras. Plain luminance has none.
      extra = std::uint16_t(std::max(0, spp - 1));
  }
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  if (extra > 0) {
    std::vector<std::uint16_t> kinds(extra, EXTRASAMPLE_UNSPECIFIED);
    kinds.back() = extraKind;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, extra, kinds.data());
  }
  std::vector<std::uint16_t> map[3];
  if (info.model == ColorModel::Palette) {
    // libtiff reads this many entries from each of the three arrays, so they are always full
    // length. Colours that the image's own map lacks stay 0.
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
  // The compression has to be set before the quality and predictor tags below, which libtiff knows
  // only once the codec that owns them is chosen.
  for (const auto& [ours, theirs] : codes)
    if (ours == info.compression) TIFFSetField(t, TIFFTAG_COMPRESSION, theirs);
  if (info.compression == Compression::Jpeg)
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, std::clamp(info.quality, 1, 100));
  // Horizontal differencing makes LZW and zip both smaller and faster on pictures.
  if ((info.compression == Compression::Lzw || info.compression == Compression::Zip) &&
      isIntegerType(info.type) && info.type != DataType::Bit)
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // The natural range of an integer type is left out, since readLayout assumes it when the tags
  // are missing. Float samples have no such default, so theirs is always written.
  if (!isIntegerType(info.type) || info.minValue != dataMin(info.type) ||
      info.maxValue != dataMax(info.type)) {
    TIFFSetField(t, TIFFTAG_SMINSAMPLEVALUE, info.minValue);
    TIFFSetField(t, TIFFTAG_SMAXSAMPLEVALUE, info.maxValue);
  }
  if (!info.description.empty())
    TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, info.description.c_str());
  // A page that covers the whole image means strips. After the rounding in fit, a 10 by 10 image
  // with 16 by 16 pages is therefore written as strips too.
  bool tiled = info.page.x < info.size.x || info.page.y < info.size.y;
  std::uint32_t pw = std::uint32_t(sz.x), ph;
  if (tiled) {
    Point p = storedSize(info.orientation, info.page.x, info.page.y);
    pw = std::uint32_t(p.x), ph = std::uint32_t(p.y);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, pw);
    TIFFSetField(t, TIFFTAG_TILELENGTH, ph);
  } else {
    // Asks libtiff for a suitable number of rows, which depends on the size, depth and compression
    // tags set above.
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
  // Bit images always need a copy, because they hold one byte per sample in memory and eight
  // samples per byte in the file.
  if (bits || !storedAsDisplayed(info)) {
    storedCopy = toStored(image);
    if (bits) storedCopy = packBits(storedCopy.data(), storedCopy.size(), rowSamples);
    stored = storedCopy.data();
  }
  // Packed rows end on a whole byte, so 10 one-bit samples take 2 bytes.
  std::size_t rowBytes = bits ? (rowSamples + 7) / 8 : rowSamples * sample;
  std::size_t planes = planar ? std::size_t(spp) : 1;
  if (!tiled) {
    std::vector<std::uint8_t> strip(std::size_t(ph) * rowBytes);
    for (std::size_t plane = 0; plane < planes; ++plane)
      for (std::uint32_t y0 = 0; y0 < std::uint32_t(sz.y); y0 += ph) {
        std::uint32_t rows = std::min(ph, std::uint32_t(sz.y) - y0);
        // Separate planes follow one another in the buffer: with 100 stored rows, plane 1 at y0 =
        // 8 starts at row 108.
        const std::uint8_t* at = stored + (plane * std::size_t(sz.y) + y0) * rowBytes;
        std::memcpy(strip.data(), at, rows * rowBytes);
        // The last strip may be shorter than the others, so the byte count follows the rows really
        // present.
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
          // Tiles at the right and bottom edges are only partly covered, and bits are merged in
          // with OR, so nothing may remain from the previous tile.
          std::fill(tile.begin(), tile.end(), 0);
          std::uint32_t rows = std::min(ph, std::uint32_t(sz.y) - y0);
          std::uint32_t cols = std::min(pw, std::uint32_t(sz.x) - x0);
          for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint8_t* row = stored + (plane * std::size_t(sz.y) + y0 + r) * rowBytes;
            if (bits) {
              for (std::uint32_t k = 0; k < cols * perPixel; ++k) {
                // Bits are moved one at a time from the image row to the tile row. With one
                // channel, x0 = 16 and k = 3, the source is bit 19, in byte 2 under mask 0x10, and
                // it lands in byte 0 of the tile row under the same mask.
                std::size_t from = x0 * perPixel + k;
                if ((row[from / 8] >> (7 - from % 8)) & 1)
                  tile[r * tileRow + k / 8] |= std::uint8_t(0x80u >> (k % 8));
              }
            } else {
              std::memcpy(tile.data() + r * tileRow, row + x0 * perPixel * sample,
                          cols * perPixel * sample);
            }
          }
          // A tile is always written at full size, padding included, as TIFF has no partial tiles.
          if (TIFFWriteEncodedTile(t, TIFFComputeTile(t, x0, y0, 0, std::uint16_t(plane)),
                                   tile.data(), tmsize_t(tile.size())) < 0)
            return false;
        }
  }
  // Ends this directory, so the next call on the handle begins a new one. The error text is
  // checked as well, because the results of the tag calls above are not looked at.
  return TIFFWriteDirectory(t) != 0 && s.error.empty();
}

base::Result<std::string> encode(std::span<const Image> images, int) {
  Stream s;
  std::size_t raw = 0;
  for (const Image& image : images) raw += image.bytes().size();
  // Half the raw size is only a starting guess to save reallocations; writeProc grows the data as
  // needed.
  s.data.reserve(raw / 2 + 4096);
  {
    // The inner scope closes the handle before the data is moved out. libtiff may still flush
    // then, and an error at that point shows only in the stream's text, which is why it is tested
    // after the scope.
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
  // Every existing directory must be readable before anything is added, so a file with one
  // unsupported directory is refused. The work is done on a copy, and a failure leaves the
  // caller's bytes unchanged.
  if (auto c = describe(existing); !c) return c.error();
  Stream s;
  s.data = std::string(existing);
  {
    Handle t = openStream(s, "a");
    if (!t) return tiffError(s, "not a TIFF file");
    if (!writeDirectory(t.get(), image, s)) return tiffError(s, "cannot write the TIFF data");
  }
  if (!s.error.empty()) return tiffError(s, "");
  return std::move(s.data);
}

}  // namespace

}  // namespace tiff

// The entries are matched by position. The first two come from the reader through the shared
// header; the other three are local to this file and reachable from outside only through this
// table.
const Codec kTiffCodec = {tiff::describe, tiff::decode, tiff::fit, tiff::encode, tiff::append};

}  // namespace pictora
