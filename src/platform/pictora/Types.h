#pragma once
// The codes that describe how an image is stored: data type, dimension order, colour model,
// orientation and compression, with their names, the words that the command lines accept and
// the limits of each type. One table per enumeration (Types.cpp) serves every program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictora {

/// Sample types. The codes are bit flags, as the command lines and ORV files carry them.
enum class DataType : std::uint16_t {
  None = 0,
  Bit = 1,
  UChar = 2,
  Char = 4,
  UShort = 8,
  Short = 16,
  ULong = 32,  // 32 bits
  Long = 64,   // 32 bits
  Float = 128,
  Double = 256,
};

/// How the channels of a pixel are laid out: all channels of a pixel together, one row per
/// channel in turn, or one plane per channel.
enum class Order : std::uint16_t { None = 0, Interleaved = 1, Sequential = 2, Separate = 4 };

enum class ColorModel : std::uint16_t {
  None = 0,
  Negative = 1,  // one channel, 0 shown white
  Luminance = 2,
  Rgb = 3,
  Palette = 4,  // one channel of indices into the colour map
  Rgba = 5,
  Hsv = 6,
  Cmy = 7,
  Cmyk = 8,
  Abgr = 10,
  Multispectral = 11,  // any number of channels, none of them colour
  LuminanceAlpha = 13,
};

/// Where the first stored row and column lie on the displayed picture: "tl" is row 0 at the
/// top, column 0 at the left; the last four exchange rows and columns.
enum class Orientation : std::uint16_t {
  None = 0,
  TopLeft = 1,
  TopRight = 2,
  BottomRight = 3,
  BottomLeft = 4,
  LeftTop = 5,
  RightTop = 6,
  RightBottom = 7,
  LeftBottom = 8,
};

enum class Compression : std::uint16_t {
  None = 0,
  Uncompressed = 1,
  OrvRle = 2,
  Fax3 = 3,
  Fax4 = 4,
  Lzw = 5,
  Jpeg = 6,
  MacRle = 7,  // PackBits, TIFF code 32773
  Zip = 8,
};

/// One row of a word table: the code, the name that reports print, and the words that a
/// command line accepts for it (matched without regard to case).
struct Term {
  int code;
  std::string_view name;
  std::vector<std::string_view> words;
};

const std::vector<Term>& dataTypeTerms();
const std::vector<Term>& orderTerms();
const std::vector<Term>& colorModelTerms();
const std::vector<Term>& orientationTerms();
const std::vector<Term>& compressionTerms();

/// The code of `word` in `terms`, or nothing.
[[nodiscard]] std::optional<int> lookupWord(const std::vector<Term>& terms, std::string_view word);
/// The name of `code` in `terms`; "unknown" for a code outside the table.
[[nodiscard]] std::string_view termName(const std::vector<Term>& terms, int code);

std::string_view dataTypeName(DataType t);
std::string_view orderName(Order o);
std::string_view colorModelName(ColorModel m);
std::string_view orientationName(Orientation o);
std::string_view compressionName(Compression c);

/// Channels of a colour model; 0 for multispectral, which takes any number.
[[nodiscard]] int colorModelChannels(ColorModel m);
/// The colour model that a plain image of `channels` channels has.
[[nodiscard]] ColorModel defaultModelFor(int channels);

/// Bytes of one sample in memory (1 for bit, which is packed only in files).
[[nodiscard]] int sampleBytes(DataType t);
/// Bits of one sample in a file.
[[nodiscard]] int sampleBits(DataType t);
[[nodiscard]] bool isIntegerType(DataType t);
[[nodiscard]] bool isValidType(DataType t);
/// The smallest and largest value that a type holds.
[[nodiscard]] double dataMin(DataType t);
[[nodiscard]] double dataMax(DataType t);

/// True for the orientations that store columns as rows.
[[nodiscard]] inline bool isTransposed(Orientation o) {
  return static_cast<int>(o) >= static_cast<int>(Orientation::LeftTop);
}

}  // namespace pictora
