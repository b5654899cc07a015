// The image layer: what every format keeps, what it converts, and how it refuses bad input.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/pictora/Formats.h"
#include "platform/pictora/Statistics.h"

namespace {

using namespace pictora;

/// A picture whose every sample differs from its neighbours', scaled into the type.
Image pattern(Dims size, DataType type, ColorModel model) {
  ImageInfo info;
  info.size = size;
  info.type = type;
  info.model = model;
  Image image = std::move(Image::create(info).value());
  // Samples run from 0 to `top`, which is 1 for bits, the type's own maximum for small types and
  // at most 250 otherwise, so that no value is clamped when stored.
  double top = std::min(dataMax(type), 250.0);
  for (std::size_t i = 0; i < info.samples(); ++i) {
    double v = double((i * 37 + i / 7) % std::size_t(top + 1));
    // Types that can go below zero are shifted down by half, so both signs occur. The quarter
    // added to the others that are not integers has an exact binary form and survives a comparison
    // with ==.
    if (dataMin(type) < 0) v -= top / 2;
    if (!isIntegerType(type)) v += 0.25;
    image.set(i, v);
  }
  if (model == ColorModel::Palette) {
    // Factor 257 spreads 0..255 over the full 16 bits, since 255 * 257 = 65535. The first
    // component rises while the second falls, so no two entries are equal and a swapped or shifted
    // map shows.
    for (int k = 0; k < 256; ++k)
      image.info.colorMap.push_back({std::uint16_t(k * 257), std::uint16_t(65535 - k * 257), 0});
  }
  setNaturalRange(image);
  return image;
}

void expectSamePixels(const Image& a, const Image& b) {
  // Size and type are checked first, because the loop takes its bound from `a` alone and would
  // read past the end of a smaller `b`. The samples are compared exactly, by index.
  ASSERT_EQ(a.info.size, b.info.size);
  ASSERT_EQ(a.info.type, b.info.type);
  for (std::size_t i = 0; i < a.info.samples(); ++i)
    ASSERT_EQ(a.get(i), b.get(i)) << "sample " << i;
}

TEST(Orv, KeepsEveryTypeOrderOrientationModelAndFrameCount) {
  const DataType types[] = {DataType::Bit,    DataType::UChar, DataType::Char,
                            DataType::UShort, DataType::Short, DataType::ULong,
                            DataType::Long,   DataType::Float, DataType::Double};
  const ColorModel models[] = {ColorModel::Rgb, ColorModel::Negative, ColorModel::Cmyk,
                               ColorModel::LuminanceAlpha, ColorModel::Multispectral};
  const Format& orv = *findByFormatName("orv");
  // Counts the pictures to vary depth and compression without two more loops. Both use run % 3, so
  // depth 1 goes with no compression, 2 with OrvRle and 3 with Zip. Eight orientations are not a
  // multiple of 3, so over the three orders each orientation meets all three pairs for a given
  // type and model.
  int run = 0;
  for (DataType type : types)
    for (ColorModel model : models)
      for (int order : {1, 2, 4})
        for (int orientation = 1; orientation <= 8; ++orientation) {
          // A multispectral picture has no channel count implied by its model, so the test picks
          // 5.
          int channels = model == ColorModel::Multispectral ? 5 : colorModelChannels(model);
          Image image = pattern({7, 5, 1 + run % 3, channels}, type, model);
          image.info.order = Order(order);
          image.info.orientation = Orientation(orientation);
          image.info.compression = run % 3 == 0   ? Compression::Uncompressed
                                   : run % 3 == 1 ? Compression::OrvRle
                                                  : Compression::Zip;
          // Pages of 4 x 4 do not divide the 7 x 5 picture: the last column of pages holds 3
          // pixels across and the last row only 1 down, which tests partly filled pages.
          image.info.page = {4, 4, 1, channels};
          image.info.description = "test picture";
          ++run;
          auto bytes = encode(orv, std::span<const Image>(&image, 1));
          ASSERT_TRUE(bytes.ok()) << bytes.message();
          auto file = ImageFile::fromBytes(bytes.value());
          ASSERT_TRUE(file.ok()) << file.message();
          // These fields are checked before read() is called, so they have to come from opening
          // the file alone.
          const ImageInfo& info = file->info();
          EXPECT_EQ(info.order, image.info.order);
          EXPECT_EQ(info.orientation, image.info.orientation);
          EXPECT_EQ(info.model, model);
          EXPECT_EQ(info.compression, image.info.compression);
          EXPECT_EQ(info.page, image.info.page);
          EXPECT_EQ(info.description, "test picture");
          auto back = file->read();
          ASSERT_TRUE(back.ok()) << back.message();
          // Comparing by index also shows that reading leaves the samples in the file's own order
          // and orientation instead of turning them for display.
          expectSamePixels(image, back.value());
        }
}

TEST(Orv, AppendAddsASubImageAndKeepsTheOthers) {
  const Format& orv = *findByFormatName("ORV");
  Image a = pattern({4, 3, 1, 1}, DataType::UChar, ColorModel::Luminance);
  Image b = pattern({2, 2, 2, 3}, DataType::Float, ColorModel::Rgb);
  Image c = pattern({5, 1, 1, 1}, DataType::UChar, ColorModel::Palette);
  Image both[] = {a, b};
  // The last argument names the current sub-image. The check after the append expects it still to
  // be 1, so adding a picture must not move it.
  auto bytes = encode(orv, both, 1);
  ASSERT_TRUE(bytes.ok());
  auto more = appendTo(orv, bytes.value(), c);
  ASSERT_TRUE(more.ok()) << more.message();
  auto file = ImageFile::fromBytes(more.value());
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->count(), 3);
  EXPECT_EQ(file->current(), 1);
  expectSamePixels(b, file->read(1).value());
  auto last = file->read(2);
  expectSamePixels(c, last.value());
  // expectSamePixels does not look at the colour map, so it is compared separately.
  EXPECT_EQ(last->info.colorMap, c.info.colorMap);
}

TEST(Formats, CutOrCorruptFilesAreErrors) {
  Image rgb = pattern({40, 30, 1, 3}, DataType::UChar, ColorModel::Rgb);
  for (std::string_view name : {"ORV", "TIFF", "PNG", "JFIF", "GIF", "PPM"}) {
    const Format& format = *findByFormatName(name);
    bool refused = false;
    // The formats cannot all hold an RGB picture as it is, so grant says what the format will take
    // and conform converts to that. GIF, for one, gets a palette.
    ImageInfo target = grant(format, rgb.info, {}, refused);
    auto image = conform(rgb, target, 1);
    ASSERT_TRUE(image.ok()) << name;
    auto bytes = encode(format, std::span<const Image>(&image.value(), 1));
    ASSERT_TRUE(bytes.ok()) << name << ": " << bytes.message();
    // The longer cut keeps the header and loses picture data; 12 bytes stop within the first
    // fields.
    for (std::size_t keep : {bytes->size() * 2 / 3, std::size_t(12)}) {
      auto file = ImageFile::fromBytes(bytes->substr(0, keep));
      // Either step may notice the damage: opening the file, or reading the pixels if the header
      // was still whole.
      bool failed = !file.ok() || !file->read().ok();
      EXPECT_TRUE(failed) << name << " cut to " << keep << " bytes was read";
    }
  }
  EXPECT_FALSE(ImageFile::fromBytes("not an image at all").ok());
  // An ORV header that claims a huge image is refused before anything is allocated for it.
  Image small = pattern({2, 2, 1, 1}, DataType::UChar, ColorModel::Luminance);
  std::string orv = encode(*findByFormatName("ORV"), std::span<const Image>(&small, 1)).value();
  orv[16] = '\x7f';  // the width's high byte
  EXPECT_FALSE(ImageFile::fromBytes(orv).ok());
}

TEST(Formats, GrantReplacesWhatAFormatCannotHoldButRefusesARequestedModel) {
  Image rgb = pattern({8, 8, 1, 3}, DataType::Float, ColorModel::Rgb);
  // Set by grant on each call, in both directions: it is left true by the first call and has to be
  // false after the second.
  bool refused = false;
  // The type is None and the page empty, so neither is requested. The order is requested, but
  // replacing it is not a refusal; the HSV model is what sets the flag.
  FileConfig sequentialHsv{DataType::None,          Order::Sequential, ColorModel::Hsv,
                           Orientation::LeftBottom, Compression::Jpeg, {}};
  ImageInfo tiff = grant(*findByFormatName("TIFF"), rgb.info, sequentialHsv, refused);
  EXPECT_TRUE(refused);
  EXPECT_EQ(tiff.order, Order::Interleaved);
  EXPECT_EQ(tiff.orientation, Orientation::LeftBottom);
  EXPECT_EQ(tiff.compression, Compression::Lzw);  // JPEG holds only bytes

  // The picture is RGB and float, yet becoming a byte palette is no refusal here, since the empty
  // request asked for no model.
  ImageInfo gif = grant(*findByFormatName("GIF"), rgb.info, {}, refused);
  EXPECT_FALSE(refused);
  EXPECT_EQ(gif.model, ColorModel::Palette);
  EXPECT_EQ(gif.type, DataType::UChar);

  FileConfig tiles;
  // TIFF tile sides are multiples of 16, so 50 grows to 64 while 64 stays. The channel count 0 is
  // unset and is filled from the picture.
  tiles.page = {50, 64, 1, 0};
  ImageInfo tiled = grant(*findByFormatName("TIFF"), rgb.info, tiles, refused);
  EXPECT_EQ(tiled.page, (Dims{64, 64, 1, 3}));
}

TEST(Conversion, TypeChangesKeepValuesClamped) {
  struct Case {
    DataType from, to;
    double in, out;
  } cases[] = {
      {DataType::Float, DataType::UChar, 300.7, 255},
      {DataType::Float, DataType::UChar, -4, 0},
      {DataType::Float, DataType::Char, 99.6, 100},
      {DataType::Short, DataType::UShort, -5, 0},
      {DataType::UShort, DataType::Bit, 7, 1},
      {DataType::Double, DataType::Long, -3e12, -2147483648.0},
      {DataType::UChar, DataType::Float, 200, 200},
  };
  for (const Case& c : cases) {
    ImageInfo info;
    info.size = {1, 1, 1, 1};
    info.type = c.from;
    Image one = std::move(Image::create(info).value());
    one.set(0, c.in);
    // Values are rounded, then held within the new type: 99.6 becomes 100, and 7 as a bit becomes
    // 1. Long has 32 bits here, whatever the machine's own long is, so -3e12 ends at -2^31.
    EXPECT_EQ(convertType(one, c.to).get(0), c.out) << dataTypeName(c.from) << " " << c.in;
  }
}

TEST(Conversion, ColourModelsLookTheSame) {
  // Going through doubles keeps byte rounding out of the round trip, so the tolerance can be as
  // tight as 1e-6.
  Image rgb =
      convertType(pattern({16, 4, 1, 3}, DataType::UChar, ColorModel::Rgb), DataType::Double);
  for (ColorModel m :
       {ColorModel::Hsv, ColorModel::Cmy, ColorModel::Cmyk, ColorModel::Abgr, ColorModel::Rgba}) {
    auto there = convertModel(rgb, m, 1);
    ASSERT_TRUE(there.ok());
    auto back = convertModel(there.value(), ColorModel::Rgb, 1);
    for (std::size_t i = 0; i < rgb.info.samples(); ++i)
      ASSERT_NEAR(back->get(i), rgb.get(i), 1e-6) << colorModelName(m) << " sample " << i;
  }
  // A picture of few colours becomes a palette exactly; a grey one shows white as white.
  Image few = pattern({9, 9, 1, 3}, DataType::UChar, ColorModel::Rgb);
  // i / 3 gives the three neighbouring samples of a pixel the same value, so the picture has just
  // the greys 0, 60, 120 and 180, and the palette needs at most four entries.
  for (std::size_t i = 0; i < few.info.samples(); ++i) few.set(i, double((i / 3) % 4) * 60);
  auto palette = convertModel(few, ColorModel::Palette, 2);
  ASSERT_TRUE(palette.ok());
  EXPECT_LE(palette->info.colorMap.size(), 4u);
  auto again = convertModel(palette.value(), ColorModel::Rgb, 1);
  expectSamePixels(few, again.value());
  ImageInfo white;
  white.size = {1, 1, 1, 1};
  Image w = std::move(Image::create(white).value());
  w.set(0, 255);
  // Negative counts the other way round, so full white, 255, is stored as 0.
  EXPECT_EQ(convertModel(w, ColorModel::Negative, 1)->get(0), 0);
}

TEST(Orientation, MapTileFindsTheSameArea) {
  // A 6 x 4 picture; the displayed rectangle x 1..2, y 0..2 in each orientation's stored
  // coordinates holds the same pixels as the display does.
  Rect shown{1, 0, 2, 3};
  for (int o = 1; o <= 8; ++o) {
    Orientation orient = Orientation(o);
    Rect stored = mapTile(Orientation::TopLeft, orient, 6, 4, shown);
    int seen = 0;
    for (int r = stored.y; r < stored.y + stored.h; ++r)
      for (int c = stored.x; c < stored.x + stored.w; ++c) {
        // storedToDisplay takes the row before the column, unlike the x, y order of Rect.
        Point d = storedToDisplay(orient, 6, 4, r, c);
        EXPECT_TRUE(d.x >= 1 && d.x <= 2 && d.y >= 0 && d.y <= 2) << o;
        ++seen;
      }
    // The count is needed as well: an empty or too small rectangle would pass the check on each
    // pixel. The area is 2 x 3 = 6 in any orientation.
    EXPECT_EQ(seen, 6) << o;
  }
}

TEST(Statistics, HistogramOverARegion) {
  ImageInfo info;
  info.size = {4, 4, 1, 2};
  Image image = std::move(Image::create(info).value());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      image.set(image.offset(x, y, 0, 0), x * 10);
      image.set(image.offset(x, y, 0, 1), 255);
    }
  // The range is set by hand because it decides the bins: 0 to 255 gives 256 of them, one for each
  // byte value, even though the region holds only a few values.
  image.info.minValue = 0, image.info.maxValue = 255;
  auto stats = imageStats(image, {1, 1, 2, 3});
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[0].min, 10);
  EXPECT_EQ(stats[0].max, 20);
  EXPECT_EQ(stats[0].total, 6u);
  EXPECT_EQ(stats[0].bins.size(), 256u);
  // The region covers x 1..2 and y 1..3, so channel 0 has 10 and 20 three times each.
  EXPECT_EQ(stats[0].bins[10], 3u);
  EXPECT_EQ(stats[1].bins[255], 6u);
  // A value sits in the middle of its bin: with bins one wide the lowest edge is -0.5, and bin 20
  // is centred on 20.
  EXPECT_DOUBLE_EQ(stats[0].lowest + stats[0].binWidth / 2 + 20 * stats[0].binWidth, 20);
}

}  // namespace
