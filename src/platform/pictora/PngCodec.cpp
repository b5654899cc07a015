// PNG through libpng, over memory. libpng reports errors by jumping back to the point that
// png_jmpbuf marks; each such function below holds no object with a destructor between that
// point and its calls into the library.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "fmt/format.h"
#include "platform/pictora/Formats.h"

namespace pictora {

namespace {

// Reads PNG files into images and writes them back, with the file in memory both ways. To describe
// a file, readPng stops after the header and infoOf turns that into an ImageInfo; decode does the
// same, checks the claimed size, then rewinds the Source and reads again with the pixels. encode
// counts on an info that fit has reduced to what PNG can hold, and passes row pointers to
// writePng, whose callbacks fill a Sink. Error text travels in Source and Sink, since the
// callbacks leave by a jump and cannot return a Result.
struct Source {
  const std::uint8_t* data;
  std::size_t size, pos;
  char error[256];  // libpng's message, copied before the jump
};

// libpng requires that an error handler does not return, so this ends in the jump back into
// readPng. The copy stops at 255 characters; the last byte stays zero from the {} that fills error
// when a Source is made.
void onError(png_structp png, png_const_charp message) {
  auto* s = static_cast<Source*>(png_get_error_ptr(png));
  std::strncpy(s->error, message, sizeof s->error - 1);
  png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

void readData(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  // pos never passes size, because it grows by n only after this check, so the subtraction cannot
  // wrap. png_error does not return, so a cut file never reaches the memcpy.
  if (n > s->size - s->pos) png_error(png, "the PNG file ends early");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

struct Header {
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  std::vector<MapEntry> map;
};

/// Reads the header; with `rows` set, also every row into it. Returns false on error.
bool readPng(Source& src, Header& h, std::vector<std::uint8_t>* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, onError, onWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // It is volatile because a plain local changed between setjmp and the jump has no defined value
  // afterwards, and the cleanup has to free it.
  png_bytep* volatile rows = nullptr;  // set after the jump point, freed on either side
  // setjmp returns 0 at first and nonzero when onError jumps back here, which leads into the
  // cleanup. A missing info struct takes the same path, with rows still null.
  if (!info || setjmp(png_jmpbuf(png))) {
    std::free(rows);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, readData);
  // Raises libpng's default limit of a million pixels a side to the largest int, so the int casts
  // in infoOf cannot turn negative.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);
  png_get_IHDR(png, info, &h.width, &h.height, &h.depth, &h.colour, &h.interlace, nullptr, nullptr);
  if (h.colour == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &palette, &n);
    h.map.resize(std::size_t(n));
    // Widens 8 bits to 16 with both ends kept: 0 stays 0, 128 becomes 32896 and 255 becomes 65535.
    for (int i = 0; i < n; ++i)
      h.map[std::size_t(i)] = {std::uint16_t(palette[i].red * 257),
                               std::uint16_t(palette[i].green * 257),
                               std::uint16_t(palette[i].blue * 257)};
  }
  if (pixels) {
    // Transformations are set between png_read_info and png_read_update_info, so that
    // png_get_rowbytes counts the unpacked rows. Palette indices come out one to a byte and
    // unscaled: 0x5A at depth 4 gives 5 and 10.
    if (h.depth < 8 && h.colour == PNG_COLOR_TYPE_PALETTE) png_set_packing(png);
    if (h.depth < 8 && h.colour == PNG_COLOR_TYPE_GRAY && h.depth > 1)
      png_set_expand_gray_1_2_4_to_8(png);
    // One-bit grey also takes a byte for each pixel, 0 or 1, which is how an image holds
    // DataType::Bit; writePng packs it again.
    if (h.depth == 1 && h.colour == PNG_COLOR_TYPE_GRAY) png_set_packing(png);
    if (h.depth == 16) png_set_swap(png);  // to the native order of a little-endian host
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    std::size_t rowBytes = png_get_rowbytes(png, info);
    // libpng fills rowBytes in each row without knowing how long the buffer is, so a row size
    // larger than infoOf led decode to expect has to stop here.
    if (pixels->size() < rowBytes * h.height) png_error(png, "PNG row size is unexpected");
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h.height));
    if (!rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = pixels->data() + y * rowBytes;
    png_read_image(png, rows);
    // Reads the chunks behind the pixels. A file cut off there fails as a whole, although its rows
    // are already filled.
    png_read_end(png, nullptr);
  }
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

base::Result<ImageInfo> infoOf(const Header& h) {
  ImageInfo info;
  int c = 1;
  switch (h.colour) {
    case PNG_COLOR_TYPE_GRAY:
      info.model = ColorModel::Luminance;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      info.model = ColorModel::LuminanceAlpha, c = 2;
      break;
    case PNG_COLOR_TYPE_RGB:
      info.model = ColorModel::Rgb, c = 3;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      info.model = ColorModel::Rgba, c = 4;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      info.model = ColorModel::Palette, info.colorMap = h.map;
      break;
    default:
      return base::fail("unknown PNG colour type");
  }
  // Depth 1 means Bit for grey alone. A one-bit palette image holds indices and becomes UChar,
  // like one of 2, 4 or 8 bits.
  info.type = h.depth == 16                                     ? DataType::UShort
              : h.depth == 1 && h.colour == PNG_COLOR_TYPE_GRAY ? DataType::Bit
                                                                : DataType::UChar;
  info.size = {int(h.width), int(h.height), 1, c};
  if (auto s = checkSize(info.size, info.type); !s) return s.error();
  info.page = info.size;
  info.page.z = 1;
  info.compression = Compression::Zip;
  info.minValue = info.scaleMin = 0;
  info.maxValue = info.scaleMax = h.colour == PNG_COLOR_TYPE_GRAY && h.depth < 8
                                      ? double((1 << h.depth) - 1)
                                      : dataMax(info.type);
  if (info.type == DataType::Bit) info.maxValue = info.scaleMax = 1;
  if (info.model == ColorModel::Palette) info.maxValue = info.scaleMax = 255;
  return info;
}

base::Result<Contents> describe(std::string_view bytes) {
  Source src{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0, {}};
  Header h;
  if (!readPng(src, h, nullptr)) return base::fail(fmt::format("PNG: {}", src.error));
  auto info = infoOf(h);
  if (!info) return info.error();
  return Contents{{std::move(info.value())}, 0};
}

base::Result<Image> decode(std::string_view bytes, int) {
  Source src{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0, {}};
  Header h;
  if (!readPng(src, h, nullptr)) return base::fail(fmt::format("PNG: {}", src.error));
  auto info = infoOf(h);
  if (!info) return info.error();
  // zlib gives at most 1032 bytes for one, and a sample of one bit becomes a byte here: a larger
  // claim is corrupt, not a reason to allocate.
  if (info->samples() * std::size_t(sampleBytes(info->type)) > bytes.size() * 8 * 1100 + 65536)
    return base::fail("the PNG file is too short for its size");
  auto image = Image::create(info.value());
  if (!image) return image;
  // readPng builds a new libpng reader on each call, which expects the signature first, so the
  // header pass has to be undone.
  src.pos = 0;
  std::vector<std::uint8_t> buffer(image->bytes().size());
  if (!readPng(src, h, &buffer)) return base::fail(fmt::format("PNG: {}", src.error));
  std::memcpy(image->bytes().data(), buffer.data(), buffer.size());
  return image;
}

// Changes info in place to a form that writePng can store. refused is written only when the colour
// model has to change, and then takes the value of requested; a change of sample type alone leaves
// it as it was.
void fit(ImageInfo& info, bool requested, bool& refused) {
  switch (info.model) {
    case ColorModel::Luminance:
    case ColorModel::LuminanceAlpha:
    case ColorModel::Rgb:
    case ColorModel::Rgba:
    case ColorModel::Palette:
      break;
    case ColorModel::Negative:
      info.model = ColorModel::Luminance, refused = requested;
      break;
    case ColorModel::Multispectral:
      info.model = info.size.c >= 3 ? ColorModel::Rgb : ColorModel::Luminance;
      info.size.c = colorModelChannels(info.model);
      refused = requested;
      break;
    default:
      refused = requested;
      info.model = colorModelChannels(info.model) == 4 ? ColorModel::Rgba : ColorModel::Rgb;
  }
  info.size.c = colorModelChannels(info.model);
  if (info.type == DataType::Bit && info.model != ColorModel::Luminance)
    info.type = DataType::UChar;
  if (info.model == ColorModel::Palette) info.type = DataType::UChar;
  // The remaining types go by their width: one byte becomes UChar and anything wider UShort, so
  // Float ends as UShort.
  if (info.type != DataType::Bit && info.type != DataType::UChar)
    info.type = sampleBytes(info.type) == 1 ? DataType::UChar : DataType::UShort;
  info.order = Order::Interleaved;
  info.orientation = Orientation::TopLeft;
  info.compression = Compression::Zip;
  info.page = {info.size.x, info.size.y, 1, info.size.c};
}

struct Sink {
  std::string out;
  char error[256];
};
void writeData(png_structp png, png_bytep data, png_size_t n) {
  static_cast<Sink*>(png_get_io_ptr(png))->out.append(reinterpret_cast<const char*>(data), n);
}
void flushData(png_structp) {}
void onWriteError(png_structp png, png_const_charp message) {
  auto* s = static_cast<Sink*>(png_get_error_ptr(png));
  std::strncpy(s->error, message, sizeof s->error - 1);
  png_longjmp(png, 1);
}

// rows and palette belong to encode, so a jump on an error skips no destructor here and encode
// still releases them.
bool writePng(Sink& sink, const Image& image, png_bytep* rows, png_colorp palette, int entries) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onWriteError, onWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  const ImageInfo& i = image.info;
  // Every model outside the first four is written as a palette, which holds only for an info that
  // has been through fit.
  int colour = i.model == ColorModel::Luminance        ? PNG_COLOR_TYPE_GRAY
               : i.model == ColorModel::LuminanceAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA
               : i.model == ColorModel::Rgb            ? PNG_COLOR_TYPE_RGB
               : i.model == ColorModel::Rgba           ? PNG_COLOR_TYPE_RGB_ALPHA
                                                       : PNG_COLOR_TYPE_PALETTE;
  int depth = i.type == DataType::Bit ? 1 : i.type == DataType::UShort ? 16 : 8;
  png_set_write_fn(png, &sink, writeData, flushData);
  png_set_IHDR(png, info, png_uint_32(i.size.x), png_uint_32(i.size.y), depth, colour,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, entries);
  png_write_info(png, info);
  // Both calls must follow png_write_info, because libpng tests the bit depth which that call
  // sets. Packing takes one byte, 0 or 1, for each pixel and puts eight of them into a byte of the
  // file.
  if (depth == 16) png_set_swap(png);
  if (depth == 1) png_set_packing(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

base::Result<std::string> encode(std::span<const Image> images, int) {
  const Image& image = images[0];
  if (images.size() > 1 || image.info.size.z != 1)
    return base::fail("the PNG format holds one image of one frame");
  std::size_t rowBytes = std::size_t(image.info.size.x) * std::size_t(image.info.size.c) *
                         std::size_t(sampleBytes(image.info.type));
  std::vector<png_bytep> rows(std::size_t(image.info.size.y));
  // libpng wants non-const rows but copies each one before it swaps or packs, so the image stays
  // unchanged.
  auto* data = const_cast<std::uint8_t*>(image.bytes().data());
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = data + y * rowBytes;
  std::vector<png_color> palette;
  // A PNG palette ends at 256 entries. Dropping the low byte reverses the widening in readPng: 200
  // was stored as 51400, and 51400 >> 8 is 200.
  for (std::size_t k = 0; k < std::min<std::size_t>(256, image.info.colorMap.size()); ++k) {
    const MapEntry& e = image.info.colorMap[k];
    palette.push_back({png_byte(e[0] >> 8), png_byte(e[1] >> 8), png_byte(e[2] >> 8)});
  }
  // fit keeps the Palette model without looking at the map, so an empty one is first noticed here.
  if (image.info.model == ColorModel::Palette && palette.empty())
    return base::fail("the palette image has no colour map");
  Sink sink{{}, {}};
  if (!writePng(sink, image, rows.data(), palette.data(), int(palette.size())))
    return base::fail(fmt::format("PNG: {}", sink.error));
  return std::move(sink.out);
}

}  // namespace

// The last slot, where kTiffCodec has append, is null: a PNG file holds a single image.
const Codec kPngCodec = {describe, decode, fit, encode, nullptr};

}  // namespace pictora
