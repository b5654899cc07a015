// The word tables of the storage codes and the limits of the data types.

#include "platform/pictora/Types.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <limits>

namespace pictora {

// The table is built on the first call and then lives until the program ends, so callers may keep
// the returned reference. The four other tables work the same way.
const std::vector<Term>& dataTypeTerms() {
  static const std::vector<Term> terms = {
      {1, "bit", {"bit"}},         {2, "unsigned char", {"uchar"}},
      {4, "char", {"char"}},       {8, "unsigned short", {"ushort"}},
      {16, "short", {"short"}},    {32, "unsigned long", {"ulong"}},
      {64, "long", {"long"}},      {128, "float", {"float"}},
      {256, "double", {"double"}},
  };
  return terms;
}

const std::vector<Term>& orderTerms() {
  static const std::vector<Term> terms = {
      {1, "interleaved", {"interleaved"}},
      {2, "sequential", {"sequential"}},
      {4, "separate", {"separate"}},
  };
  return terms;
}

// Codes 9 and 12 have no row, so code must search by code and not index by position. Multispectral
// has a name for reports but no words, so lookupWord can never return 11.
const std::vector<Term>& colorModelTerms() {
  static const std::vector<Term> terms = {
      {1, "negative", {"negative"}},
      {2, "luminance", {"l", "luminance", "grey", "gray"}},
      {3, "RGB", {"rgb"}},
      {4, "palette", {"palette"}},
      {5, "RGBA", {"rgba"}},
      {6, "HSV", {"hsv"}},
      {7, "CMY", {"cmy"}},
      {8, "CMYK", {"cmyk"}},
      {10, "ABGR", {"abgr"}},
      {11, "multispectral", {}},
      {13, "luminance-alpha", {"la", "luminance-alpha"}},
  };
  return terms;
}

// The words of codes 1 to 4 start with t or b, those of 5 to 8 with l or r. This is the same split
// that isTransposed makes at code 5.
const std::vector<Term>& orientationTerms() {
  static const std::vector<Term> terms = {
      {1, "upper left", {"tl"}},    {2, "upper right", {"tr"}},  {3, "lower right", {"br"}},
      {4, "lower left", {"bl"}},    {5, "left, top", {"lt"}},    {6, "right, top", {"rt"}},
      {7, "right, bottom", {"rb"}}, {8, "left, bottom", {"lb"}},
  };
  return terms;
}

// The name "none" belongs to code 1, Compression::Uncompressed. Compression::None is 0 and has no
// row, so its name comes out as "unknown".
const std::vector<Term>& compressionTerms() {
  static const std::vector<Term> terms = {
      {1, "none", {"none"}},
      {2, "ORV run-length", {"orvrle"}},
      {3, "CCITT group 3 fax", {"fax3"}},
      {4, "CCITT group 4 fax", {"fax4"}},
      {5, "LZW", {"lzw"}},
      {6, "JPEG", {"jpeg"}},
      {7, "Macintosh run-length", {"macrle"}},
      {8, "zip", {"zip"}},
  };
  return terms;
}

namespace {

// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one.
bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Folds only the ASCII letters, so the result does not depend on the locale; other
           // bytes must match exactly.
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

// Only whole words match: "GREY" gives 2 in the colour model table, "gre" gives nothing. The first
// hit in table order wins, so a word must not stand in two rows of one table.
std::optional<int> lookupWord(const std::vector<Term>& terms, std::string_view word) {
  for (const Term& t : terms)
    for (std::string_view w : t.words)
      if (equalNoCase(w, word)) return t.code;
  return std::nullopt;
}

std::string_view termName(const std::vector<Term>& terms, int code) {
  for (const Term& t : terms)
    if (t.code == code) return t.name;
  return "unknown";
}

// The casts here work only while each enumerator has the same number as its table row; change both
// together.
std::string_view dataTypeName(DataType t) { return termName(dataTypeTerms(), int(t)); }
std::string_view orderName(Order o) { return termName(orderTerms(), int(o)); }
std::string_view colorModelName(ColorModel m) { return termName(colorModelTerms(), int(m)); }
std::string_view orientationName(Orientation o) { return termName(orientationTerms(), int(o)); }
std::string_view compressionName(Compression c) { return termName(compressionTerms(), int(c)); }

// The 0 also comes back for None and for codes outside the enumeration, not just for
// multispectral.
int colorModelChannels(ColorModel m) {
  switch (m) {
    case ColorModel::Negative:
    case ColorModel::Luminance:
    case ColorModel::Palette:
      return 1;
    case ColorModel::LuminanceAlpha:
      return 2;
    case ColorModel::Rgb:
    case ColorModel::Hsv:
    case ColorModel::Cmy:
      return 3;
    case ColorModel::Rgba:
    case ColorModel::Cmyk:
    case ColorModel::Abgr:
      return 4;
    default:
      return 0;
  }
}

// Not an inverse of colorModelChannels: HSV has 3 channels, but 3 gives RGB here. Zero, negative
// counts and counts above 4 give multispectral.
ColorModel defaultModelFor(int channels) {
  switch (channels) {
    case 1:
      return ColorModel::Luminance;
    case 2:
      return ColorModel::LuminanceAlpha;
    case 3:
      return ColorModel::Rgb;
    case 4:
      return ColorModel::Rgba;
    default:
      return ColorModel::Multispectral;
  }
}

int sampleBytes(DataType t) {
  switch (t) {
    case DataType::Bit:
    case DataType::UChar:
    case DataType::Char:
      return 1;
    case DataType::UShort:
    case DataType::Short:
      return 2;
    case DataType::ULong:
    case DataType::Long:
    case DataType::Float:
      return 4;
    case DataType::Double:
      return 8;
    // Zero marks a code that is no single type, such as 3 (bit and uchar flags together);
    // isValidType relies on it.
    default:
      return 0;
  }
}

// Bit needs its own case, as 8 * sampleBytes would give 8 for it. A ushort gives 8 * 2 = 16, and
// an invalid type 0.
int sampleBits(DataType t) { return t == DataType::Bit ? 1 : 8 * sampleBytes(t); }

// Decides by exclusion, so the answer means something only for a type that isValidType accepts.
bool isIntegerType(DataType t) { return t != DataType::Float && t != DataType::Double; }

bool isValidType(DataType t) { return sampleBytes(t) != 0; }

double dataMin(DataType t) {
  switch (t) {
    case DataType::Char:
      return std::numeric_limits<std::int8_t>::min();
    case DataType::Short:
      return std::numeric_limits<std::int16_t>::min();
    case DataType::Long:
      return std::numeric_limits<std::int32_t>::min();
    // The floating types use the negated maximum because numeric_limits<float>::min() is the
    // smallest positive normal value, not the lowest one.
    case DataType::Float:
      return -FLT_MAX;
    case DataType::Double:
      return -DBL_MAX;
    // Bit and the unsigned types start at 0 and share this case with invalid codes.
    default:
      return 0;
  }
}

double dataMax(DataType t) {
  switch (t) {
    case DataType::Bit:
      return 1;
    case DataType::UChar:
      return 255;
    case DataType::Char:
      return 127;
    case DataType::UShort:
      return 65535;
    case DataType::Short:
      return 32767;
    // A double holds every 32-bit integer exactly, so no limit in this function is rounded except
    // by its own type.
    case DataType::ULong:
      return 4294967295.0;
    case DataType::Long:
      return 2147483647.0;
    case DataType::Float:
      return FLT_MAX;
    case DataType::Double:
      return DBL_MAX;
    default:
      return 0;
  }
}

}  // namespace pictora
