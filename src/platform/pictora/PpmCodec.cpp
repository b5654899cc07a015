// The binary portable pixmap family: P4 (bits, 1 shown black), P5 (grey) and P6 (RGB), with
// samples of one byte, or two bytes big-endian when the largest value is above 255.

#include <algorithm>
#include <cctype>

#include "base/BigEndian.h"
#include "fmt/format.h"
#include "platform/pictora/Formats.h"
#include "platform/pictora/Layout.h"

namespace pictora {

namespace {

// Reads and writes binary PPM files without a library. parse walks the text header and notes where
// the samples begin, and infoOf turns its numbers into an ImageInfo. describe stops there, so it
// accepts a file whose samples are cut off, while decode checks the length and converts the
// samples. encode relies on fit having reduced the info to bits, grey or RGB, and picks the P
// number from type and channels.
struct Header {
  char kind = 0;
  // P4 has no largest value in its header, so maxval keeps this 1 and becomes the top of the range
  // for bits.
  long width = 0, height = 0, maxval = 1;
  std::size_t dataAt = 0;
};

base::Result<Header> parse(std::string_view b) {
  Header h;
  if (b.size() < 2 || b[0] != 'P' || b[1] < '4' || b[1] > '6') return base::fail("not a PPM file");
  h.kind = b[1];
  std::size_t i = 2;
  auto number = [&](long& out) {
    // Skips blanks and # comments in turn, as several comments may follow one another and blanks
    // may surround them.
    for (;;) {
      while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i]))) ++i;
      if (i < b.size() && b[i] == '#') {
        while (i < b.size() && b[i] != '\n') ++i;
        continue;
      }
      break;
    }
    if (i >= b.size() || !std::isdigit(static_cast<unsigned char>(b[i]))) return false;
    out = 0;
    while (i < b.size() && std::isdigit(static_cast<unsigned char>(b[i]))) {
      out = out * 10 + (b[i++] - '0');
      // Keeps each number within int for the casts in infoOf: 3000000000 is refused at its tenth
      // digit.
      if (out > 0x7fffffff) return false;
    }
    return true;
  };
  if (!number(h.width) || !number(h.height) || (h.kind != '4' && !number(h.maxval)))
    return base::fail("the PPM header is corrupt");
  if (h.maxval < 1 || h.maxval > 65535) return base::fail("the PPM largest value is out of range");
  // Exactly one blank ends the header; a second would already be a sample that looks like one. In
  // "P5\n2 2\n255\n" i stops at 10 and the samples start at 11.
  if (i >= b.size() || !std::isspace(static_cast<unsigned char>(b[i])))
    return base::fail("the PPM file ends early");
  h.dataAt = i + 1;
  return h;
}

ImageInfo infoOf(const Header& h) {
  ImageInfo info;
  int c = h.kind == '6' ? 3 : 1;
  info.size = {int(h.width), int(h.height), 1, c};
  info.page = info.size;
  info.type = h.kind == '4' ? DataType::Bit : h.maxval > 255 ? DataType::UShort : DataType::UChar;
  // P4 stores 1 for black, which is the Negative model; the bits themselves are not inverted.
  info.model = h.kind == '4' ? ColorModel::Negative
               : c == 3      ? ColorModel::Rgb
                             : ColorModel::Luminance;
  info.minValue = info.scaleMin = 0;
  // Samples are not rescaled. A file with maxval 100 keeps its values and gets the range 0 to 100.
  info.maxValue = info.scaleMax = double(h.maxval);
  return info;
}

base::Result<Contents> describe(std::string_view bytes) {
  auto h = parse(bytes);
  if (!h) return h.error();
  ImageInfo info = infoOf(h.value());
  if (auto s = checkSize(info.size, info.type); !s) return s.error();
  return Contents{{std::move(info)}, 0};
}

base::Result<Image> decode(std::string_view bytes, int) {
  auto h = parse(bytes);
  if (!h) return h.error();
  ImageInfo described = infoOf(h.value());
  if (auto s = checkSize(described.size, described.type); !s) return s.error();
  std::size_t samples = described.samples();
  // P4 pads each row to whole bytes, so the row width matters: rows of 10 pixels take 2 bytes
  // each, and 3 such rows take 6.
  std::size_t need = described.type == DataType::Bit
                         ? packedSize(samples, std::size_t(described.size.x))
                         : samples * std::size_t(sampleBytes(described.type));
  base::BeReader in(bytes.substr(h->dataAt));
  if (!in.has(need)) return base::fail("the PPM file ends early");  // before allocating
  auto image = Image::create(described);
  if (!image) return image;
  const ImageInfo& info = image->info;
  auto data = in.bytes(need);
  std::uint8_t* out = image->bytes().data();
  if (info.type == DataType::Bit) {
    unpackBits(data.data(), samples, std::size_t(info.size.x), out);
  } else if (info.type == DataType::UShort) {
    for (std::size_t k = 0; k < samples; ++k) {
      // The file has the high byte first: 0x01 0x2C is 300. memcpy then stores the value in the
      // host's order without asking for alignment.
      std::uint16_t v = base::loadBig<std::uint16_t>(data.data() + 2 * k);
      std::memcpy(out + 2 * k, &v, 2);
    }
  } else {
    std::copy(data.begin(), data.end(), out);
  }
  return image;
}

void fit(ImageInfo& info, bool requested, bool& refused) {
  // Bits are stored as P4, where 1 is black.
  if (info.type == DataType::Bit && info.model == ColorModel::Luminance)
    info.model = ColorModel::Negative;
  // Bits survive only as one-bit Negative, so this is decided after the step above has renamed
  // one-bit Luminance. That renaming does not count as refused.
  bool bitNegative = info.type == DataType::Bit && info.model == ColorModel::Negative;
  if (!bitNegative && info.model != ColorModel::Luminance && info.model != ColorModel::Rgb) {
    refused = requested;
    // LuminanceAlpha has two channels and falls to Luminance, while Rgba has four and becomes Rgb.
    info.model = colorModelChannels(info.model) == 1 || info.size.c < 3 ? ColorModel::Luminance
                                                                        : ColorModel::Rgb;
  }
  info.size.c = colorModelChannels(info.model);
  if (!bitNegative) info.type = sampleBytes(info.type) == 1 ? DataType::UChar : DataType::UShort;
  info.order = Order::Interleaved;
  info.orientation = Orientation::TopLeft;
  info.compression = Compression::Uncompressed;
  info.page = {info.size.x, info.size.y, 1, info.size.c};
  info.colorMap.clear();
}

base::Result<std::string> encode(std::span<const Image> images, int) {
  const Image& image = images[0];
  const ImageInfo& info = image.info;
  if (images.size() > 1 || info.size.z != 1)
    return base::fail("the PPM format holds one image of one frame");
  std::size_t samples = info.samples();
  if (info.type == DataType::Bit) {
    std::string out = fmt::format("P4\n{} {}\n", info.size.x, info.size.y);
    auto packed = packBits(image.bytes().data(), samples, std::size_t(info.size.x));
    out.append(packed.begin(), packed.end());
    return out;
  }
  // The largest value follows the type, and parse reads it back the same way: 255 means one byte a
  // sample, 65535 two.
  long maxval = info.type == DataType::UShort ? 65535 : 255;
  std::string out =
      fmt::format("P{}\n{} {}\n{}\n", info.size.c == 3 ? 6 : 5, info.size.x, info.size.y, maxval);
  if (info.type == DataType::UShort) {
    base::BeWriter w;
    // BeWriter puts the high byte first, whatever the host's order, so these samples cannot be
    // appended as they lie in memory.
    for (std::size_t k = 0; k < samples; ++k) w.u16(std::uint16_t(image.get(k)));
    out.append(w.view());
  } else {
    out.append(reinterpret_cast<const char*>(image.bytes().data()), samples);
  }
  return out;
}

}  // namespace

const Codec kPpmCodec = {describe, decode, fit, encode, nullptr};

}  // namespace pictora
