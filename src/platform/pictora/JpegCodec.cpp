// JFIF through libjpeg, over memory. libjpeg reports a fatal error by calling error_exit, which
// must not return: it jumps back to the point set in each function below, which holds no object
// with a destructor across its calls into the library. libjpeg only warns when the data ends
// early; that warning is an error here, since the picture would be partly invented.

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>  // needs size_t and FILE first
// clang-format on

#include <csetjmp>
#include <cstring>

#include "fmt/format.h"
#include "platform/pictora/Formats.h"

namespace pictora {

namespace {

// State shared between libjpeg and the function that called it. base comes first, so the
// jpeg_error_mgr pointer libjpeg keeps in info->err is also a pointer to the whole struct, which
// is what the casts in onError and onMessage rely on.
struct Errors {
  jpeg_error_mgr base;
  std::jmp_buf back;
  bool endedEarly;
  char text[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error_exit, which would end the process. The message is formatted
// before the jump, because the function jumped back to destroys the object that holds its
// parameters.
void onError(j_common_ptr info) {
  auto* e = reinterpret_cast<Errors*>(info->err);
  (*info->err->format_message)(info, e->text);
  std::longjmp(e->back, 1);
}

// libjpeg also sends trace messages here, with levels of 0 and above, and these are dropped. Only
// the first warning is kept, so text names the original problem and not one that follows from it.
void onMessage(j_common_ptr info, int level) {
  auto* e = reinterpret_cast<Errors*>(info->err);
  // Level -1 is a warning; the one that matters is the data ending early (or being corrupt).
  if (level < 0 && !e->endedEarly) {
    e->endedEarly = true;
    (*info->err->format_message)(info, e->text);
  }
}

struct Decoded {
  int width = 0, height = 0, channels = 0;
};

// Called twice per decode: with null pixels it reads only the header and fills d, and with a
// buffer of room bytes it also decompresses. The caller can thus allocate between the calls,
// outside the reach of longjmp.
bool readJpeg(std::string_view bytes, Decoded& d, std::uint8_t* pixels, std::size_t room,
              Errors& err) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.base);
  // jpeg_std_error fills in all the handlers, so the two replacements have to follow it.
  err.base.error_exit = onError;
  err.base.emit_message = onMessage;
  err.endedEarly = false;
  // Set before the first library call that can fail. setjmp returns 0 here, and 1 when onError
  // jumps back, with err.text already filled.
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The source reads the caller's memory in place, so bytes must stay alive until the object is
  // destroyed.
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  // TRUE makes a stream that holds only tables, and no picture, an error.
  jpeg_read_header(&cinfo, TRUE);
  // libjpeg can turn YCCK into CMYK but neither of them into RGB, so four-channel files stay CMYK.
  // One component stays grey and the rest is asked for as RGB, which leaves 1, 3 or 4 channels.
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
    cinfo.out_color_space = JCS_CMYK;
  else if (cinfo.num_components == 1)
    cinfo.out_color_space = JCS_GRAYSCALE;
  else
    cinfo.out_color_space = JCS_RGB;
  // Fills output_width, output_height and output_components without starting decompression. It
  // depends on out_color_space, so it comes after the choice above.
  jpeg_calc_output_dimensions(&cinfo);
  d.width = int(cinfo.output_width);
  d.height = int(cinfo.output_height);
  d.channels = cinfo.output_components;
  if (pixels) {
    std::size_t row = std::size_t(d.width) * std::size_t(d.channels);
    // The buffer was sized from an earlier header pass. The check keeps the scanline loop inside
    // it: a 640 x 480 RGB picture needs rows of 1920 bytes and 921600 bytes in all.
    if (room < row * std::size_t(d.height)) {
      // 18 bytes are the 17 characters and the terminating zero.
      std::memcpy(err.text, "JPEG size changed", 18);
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    jpeg_start_decompress(&cinfo);
    // output_scanline is advanced by the library, so it serves both as the loop counter and as the
    // index of the row to fill.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW r = pixels + row * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  // Warnings count only when pixels were asked for; a header pass succeeds in spite of them.
  return !(pixels && err.endedEarly);
}

// Turns the channel count into a colour model and checks the size, so that decode allocates
// nothing for dimensions checkSize turns down.
base::Result<ImageInfo> infoOf(const Decoded& d) {
  ImageInfo info;
  info.size = {d.width, d.height, 1, d.channels};
  info.model = d.channels == 1   ? ColorModel::Luminance
               : d.channels == 3 ? ColorModel::Rgb
                                 : ColorModel::Cmyk;
  info.type = DataType::UChar;
  if (auto s = checkSize(info.size, info.type); !s) return s.error();
  info.page = info.size;
  info.compression = Compression::Jpeg;
  return info;
}

// Reads the header alone. A JPEG file holds one picture, so there is one info and the current
// index is 0.
base::Result<Contents> describe(std::string_view bytes) {
  Decoded d;
  Errors err{};
  if (!readJpeg(bytes, d, nullptr, 0, err)) return base::fail(fmt::format("JPEG: {}", err.text));
  auto info = infoOf(d);
  if (!info) return info.error();
  return Contents{{std::move(info.value())}, 0};
}

// The index is ignored, as there is a single picture. The header pass gives the size for
// Image::create, and the second pass writes straight into the image's own bytes.
base::Result<Image> decode(std::string_view bytes, int) {
  Decoded d;
  Errors err{};
  if (!readJpeg(bytes, d, nullptr, 0, err)) return base::fail(fmt::format("JPEG: {}", err.text));
  auto info = infoOf(d);
  if (!info) return info.error();
  auto image = Image::create(info.value());
  if (!image) return image;
  if (!readJpeg(bytes, d, image->bytes().data(), image->bytes().size(), err))
    return base::fail(fmt::format("JPEG: {}", err.text));
  return image;
}

// Rewrites info into something writeJpeg can store: 8-bit interleaved samples in 1, 3 or 4
// channels. refused takes the value of requested only when the colour model has to change; the
// other adjustments are made silently.
void fit(ImageInfo& info, bool requested, bool& refused) {
  if (info.model != ColorModel::Luminance && info.model != ColorModel::Rgb &&
      info.model != ColorModel::Cmyk) {
    refused = requested;
    // Models of one channel, and images with fewer than three, become Luminance; Cmy becomes Cmyk;
    // the rest, such as Rgba, becomes Rgb.
    info.model = colorModelChannels(info.model) == 1 || info.size.c < 3 ? ColorModel::Luminance
                 : info.model == ColorModel::Cmy                        ? ColorModel::Cmyk
                                                                        : ColorModel::Rgb;
    if (info.model == ColorModel::Luminance && info.size.c == 1) info.model = ColorModel::Luminance;
  }
  // Follows the model chosen above, since writeJpeg picks the libjpeg colour space from the
  // channel count alone.
  info.size.c = colorModelChannels(info.model);
  info.type = DataType::UChar;
  info.order = Order::Interleaved;
  info.orientation = Orientation::TopLeft;
  info.compression = Compression::Jpeg;
  info.page = {info.size.x, info.size.y, 1, info.size.c};
  info.colorMap.clear();
}

// Expects an image already in the form that fit describes: 8-bit, interleaved, one frame. On
// success *out holds a buffer the caller must free.
bool writeJpeg(const Image& image, unsigned char** out, unsigned long* size, Errors& err) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = onError;
  if (setjmp(err.back)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, size);
  const ImageInfo& i = image.info;
  cinfo.image_width = JDIMENSION(i.size.x);
  cinfo.image_height = JDIMENSION(i.size.y);
  cinfo.input_components = i.size.c;
  cinfo.in_color_space = i.size.c == 1 ? JCS_GRAYSCALE : i.size.c == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on in_color_space, and they include a quality, so this call stands between
  // setting the one and the other.
  jpeg_set_defaults(&cinfo);
  // A quality of 0 or less means unset and gives 75. TRUE limits the quantization tables to
  // baseline values.
  jpeg_set_quality(&cinfo, i.quality > 0 ? i.quality : 75, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::size_t row = std::size_t(i.size.x) * std::size_t(i.size.c);
  // The library's row type is not const, but the compressor only reads the rows.
  auto* data = const_cast<std::uint8_t*>(image.bytes().data());
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = data + row * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// images must not be empty, since the first one is bound before the count is tested.
base::Result<std::string> encode(std::span<const Image> images, int) {
  const Image& image = images[0];
  if (images.size() > 1 || image.info.size.z != 1)
    return base::fail("the JFIF format holds one image of one frame");
  // Starting from null and 0 makes jpeg_mem_dest allocate the buffer itself with malloc, hence the
  // free below. The bytes are copied into the string before that, and free accepts null.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  Errors err{};
  bool ok = writeJpeg(image, &out, &size, err);
  std::string bytes = ok ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  std::free(out);
  if (!ok) return base::fail(fmt::format("JPEG: {}", err.text));
  return bytes;
}

}  // namespace

// The last slot is the one kOrvCodec fills with append; it is null here because the format holds
// one image.
const Codec kJpegCodec = {describe, decode, fit, encode, nullptr};

}  // namespace pictora
