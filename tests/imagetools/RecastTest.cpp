// recast end to end: files that it writes are read by ImageMagick with the same pixels, files
// that ImageMagick writes are read by it with the same pixels, and every refusal leaves the
// destination as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/pictora/Formats.h"
#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::slurp;

// Neither size is a multiple of 8 or 16, so packed bit rows need padding (37 bits take 5 bytes,
// with 3 bits spare) and 16 by 16 tiles run over the right and bottom edges. The two sizes differ,
// so rows and columns cannot be swapped unnoticed.
constexpr int W = 37, H = 23;

/// A binary PPM (P6), PGM of two-byte samples (P5, 65535) or PBM (P4) with a fixed pattern.
std::string picture(char kind) {
  // A P4 header stops after the width and height, so the bitmap kind adds no maximum value line.
  // Any kind other than '4' and '5' is written as 8-bit RGB.
  std::string out = std::string("P") + kind + "\n" + std::to_string(W) + " " + std::to_string(H) +
                    "\n" +
                    (kind == '4'   ? ""
                     : kind == '5' ? "65535\n"
                                   : "255\n");
  for (int y = 0; y < H; ++y) {
    if (kind == '4') {
      // Each row starts on a new byte, 5 bytes for 37 pixels. The last 3 bits of a row are padding
      // and may be set here, though they belong to no pixel.
      for (int b = 0; b < (W + 7) / 8; ++b) out += char((y * 31 + b * 77) & 0xff);
      continue;
    }
    for (int x = 0; x < W; ++x) {
      if (kind == '5') {
        // The sum reaches 36 * 1733 + 22 * 2711 = 122030, so the modulo wraps it into 16 bits. Low
        // bytes vary as well as high ones, which exposes a path that keeps just 8 bits.
        int v = (x * 1733 + y * 2711) % 65536;
        // PGM stores two-byte samples with the high byte first.
        out += char(v >> 8), out += char(v & 0xff);
      } else {
        // Red depends on the column alone (at most 252) and green on the row alone (at most 242),
        // so a flip, a turn or a channel swap changes the data. It also makes all 851 pixels
        // different colours.
        out += char(x * 7), out += char(y * 11), out += char((x * y) % 251);
      }
    }
  }
  return out;
}

/// The raw pixels of the image file as ImageMagick shows it, in `form` ("rgb", "gray").
std::string magickPixels(const std::string& file, const std::string& form, int depth = 8) {
  // The turn to upright lets files of different stored orientations be compared as the same
  // picture. High byte first matches the sample order of PGM, so 16-bit output can be compared
  // directly with a PGM payload.
  auto r = runProgram({"/usr/bin/convert", file, "-auto-orient", "-depth", std::to_string(depth),
                       "-endian", "MSB", form + ":-"});
  // A failed conversion is recorded but does not stop the caller, which goes on with whatever
  // output there was.
  EXPECT_EQ(r.status, 0) << file << ": " << r.err;
  return r.out;
}

std::string payload(const std::string& pnm) {
  // The data after the header of a P4, P5 or P6 file written by recast.
  std::size_t at = 0;
  // The fields are the magic, width and height, plus the maximum value except in P4. The header
  // must hold no comment, since its words would be counted as fields.
  int fields = pnm[1] == '4' ? 3 : 4;
  for (int f = 0; f < fields; ++f) {
    while (at < pnm.size() && std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
    while (at < pnm.size() && !std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
  }
  // Exactly one whitespace byte ends the header, and data bytes that look like spaces must stay.
  // For "P6\n37 23\n255\n" the loop stops at index 12, so the data starts at 13.
  return pnm.substr(at + 1);
}

// The list is taken by value because the program path is put in front of it. Callers pass just the
// options and file names.
testing_support::ProgramRun recast(std::vector<std::string> args) {
  args.insert(args.begin(), program("recast"));
  return runProgram(args);
}

double meanDifference(const std::string& a, const std::string& b) {
  // Data of unequal size, or none at all, gets a value far above any limit used here, so two empty
  // outputs do not pass as equal.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i])));
  return sum / double(a.size());
}

// Works byte by byte, so the two halves of a 16-bit sample are compared separately: 0x00ff against
// 0x0100 gives 255, not 1. The 1000 for unequal sizes or no data is above any real byte
// difference.
int maxDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1000;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::abs(int(static_cast<unsigned char>(a[i])) -
                                   int(static_cast<unsigned char>(b[i]))));
  return most;
}

TEST(RecastWrites, WhatImageMagickReadsWithTheSamePixels) {
  Scratch dir;
  std::string rgb = dir.write("rgb.ppm", picture('6'));
  std::string grey16 = dir.write("grey.pgm", picture('5'));
  std::string bits = dir.write("bits.pbm", picture('4'));
  // The reference pixels come from ImageMagick's reading of the sources, so both sides of each
  // comparison pass through the same decoder and settings.
  std::string rgbPixels = magickPixels(rgb, "rgb");
  std::string greyPixels = magickPixels(grey16, "gray", 16);
  std::string bitPixels = magickPixels(bits, "gray");
  // 37 * 23 * 3 = 2553 bytes. Without this check, a reference that came out empty could match an
  // equally empty result.
  ASSERT_EQ(rgbPixels.size(), std::size_t(W * H * 3));
  struct Case {
    std::string source, out, form;
    std::vector<std::string> options;
    bool lossy = false;
  };
  // Options appear both joined to their value ("-p32,16") and apart ("-p", "16,16"), so both
  // spellings are exercised. The 256-colour palette has to be lossy because the source has 851
  // colours, while the CMYK file is expected to come back exactly.
  std::vector<Case> cases = {
      {rgb, "none.tif", "rgb", {"-Pnone"}},
      {rgb, "lzw.tif", "rgb", {"-Plzw"}},
      {rgb, "zip.tif", "rgb", {"-Pzip", "-Oseparate"}},
      {rgb, "packbits.tif", "rgb", {"-Pmacrle"}},
      {rgb, "tiles.tif", "rgb", {"-p", "16,16", "-Plzw"}},
      {rgb, "planetiles.tif", "rgb", {"-p32,16", "-O", "separate", "-c", "rt"}},
      {rgb, "palette.tif", "rgb", {"-C", "palette", "-n", "256"}, true},
      {rgb, "jpeg.tif", "rgb", {"-P", "jpeg", "-q", "95"}, true},
      {rgb, "picture.png", "rgb", {}},
      {rgb, "picture.jpg", "rgb", {"-q", "95"}, true},
      {rgb, "picture.ppm", "rgb", {"-fPPM"}},
      {rgb, "cmyk.tif", "rgb", {"-C", "cmyk"}},
      {grey16, "grey.tif", "gray", {"-Pzip"}},
      {grey16, "greytiles.tif", "gray", {"-c", "lb", "-p", "16,32"}},
      {grey16, "grey.png", "gray", {}},
      {bits, "fax3.tif", "gray", {"-Pfax3"}},
      {bits, "fax4.tif", "gray", {"-Pfax4", "-c", "br"}},
      {bits, "bits.png", "gray", {"-C", "l"}},
  };
  // These are the eight orientations a TIFF file can state. The lossy flag keeps its default, so
  // each must give exactly the upright source pixels once ImageMagick has turned it.
  for (const char* o : {"tl", "tr", "br", "bl", "lt", "rt", "rb", "lb"})
    cases.push_back({rgb, std::string("orient-") + o + ".tif", "rgb", {"-c", o, "-Plzw"}});
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(c.source);
    args.push_back(dir.file(c.out));
    auto r = recast(args);
    // A refused conversion ends the whole test here, while a pixel mismatch further down lets the
    // remaining cases run.
    ASSERT_EQ(r.status, 0) << c.out << ": " << r.err;
    EXPECT_EQ(r.out, "");
    std::string expected = c.source == rgb      ? rgbPixels
                           : c.source == grey16 ? greyPixels
                                                : bitPixels;
    // Grey sources are compared at 16 bits so that a loss in the low byte shows.
    std::string got = magickPixels(dir.file(c.out), c.form, c.source == grey16 ? 16 : 8);
    // JPEG and the reduced palette change pixels, so their average error per byte is bounded
    // instead, at 8 steps out of 255.
    if (c.lossy)
      EXPECT_LT(meanDifference(got, expected), 8.0) << c.out;
    else
      EXPECT_TRUE(got == expected) << c.out << " differs";
  }
}

TEST(RecastReads, WhatImageMagickWritesWithTheSamePixels) {
  Scratch dir;
  std::string rgb = dir.write("rgb.ppm", picture('6'));
  std::string grey16 = dir.write("grey.pgm", picture('5'));
  // The form decides both how recast is asked to convert the file and how the expected data is
  // produced: "pbm" compares packed bits, the other two compare whole samples.
  struct Case {
    std::string source, out;
    std::vector<std::string> magick;
    std::string form;
    int depth = 8;
  };
  std::vector<Case> cases = {
      {rgb, "lzw.tif", {"-compress", "LZW"}, "rgb"},
      {rgb, "zip.tif", {"-compress", "Zip", "-interlace", "plane"}, "rgb"},
      {rgb, "rle.tif", {"-compress", "RLE"}, "rgb"},
      {rgb, "tiles.tif", {"-define", "tiff:tile-geometry=16x16"}, "rgb"},
      {rgb, "jpeg.tif", {"-compress", "JPEG"}, "rgb"},
      {rgb, "rt.tif", {"-orient", "RightTop"}, "rgb"},
      {rgb, "bl.tif", {"-orient", "BottomLeft", "-compress", "LZW"}, "rgb"},
      {rgb, "lb.tif", {"-orient", "LeftBottom", "-interlace", "plane"}, "rgb"},
      {rgb, "alpha.tif", {"-alpha", "set"}, "rgb"},
      {rgb, "palette.tif", {"-colors", "16", "-type", "Palette"}, "rgb"},
      {rgb, "group4.tif", {"-monochrome", "-compress", "Group4"}, "pbm"},
      {rgb, "fax.tif", {"-monochrome", "-compress", "Fax"}, "pbm"},
      {rgb, "bitsrb.tif", {"-monochrome", "-depth", "1", "-orient", "RightBottom"}, "pbm"},
      {rgb, "bits.png", {"-monochrome"}, "pbm"},
      {rgb, "picture.png", {}, "rgb"},
      {rgb, "alpha.png", {"-alpha", "set"}, "rgb"},
      {rgb, "palette.png", {"-colors", "20", "PNG8:"}, "rgb"},
      {rgb, "picture.gif", {}, "rgb"},
      {rgb, "picture.jpg", {}, "rgb"},
      {grey16, "grey16.tif", {"-compress", "LZW"}, "gray", 16},
      {grey16, "grey16.png", {}, "gray", 16},
      {grey16, "grey16.pgm", {}, "gray", 16},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/usr/bin/convert", c.source};
    std::string target = dir.file(c.out);
    for (const std::string& m : c.magick) {
      // A word ending in a colon is a format prefix for the output name, not an option: "PNG8:"
      // turns the target into "PNG8:" followed by the path of palette.png.
      if (m.back() == ':')
        target = m + target;
      else
        args.push_back(m);
    }
    args.push_back(target);
    auto made = runProgram(args);
    ASSERT_EQ(made.status, 0) << c.out << ": " << made.err;
    // The suffix is added to the full name, giving "lzw.tif.pnm", so the result cannot overwrite
    // the file being read.
    std::string ppm = dir.file(c.out + ".pnm");
    std::vector<std::string> options = {"-fPPM"};
    // The pbm cases get no model or type option, so the one-bit data is left as it was read.
    if (c.form == "rgb") options.insert(options.end(), {"-C", "rgb"});
    if (c.form == "gray")
      options.insert(options.end(), {"-C", "l", "-t", c.depth == 16 ? "ushort" : "uchar"});
    options.push_back(dir.file(c.out));
    options.push_back(ppm);
    auto r = recast(options);
    ASSERT_EQ(r.status, 0) << c.out << ": " << r.err;
    // The expected pixels come from the file ImageMagick made, not from the source. Losses from
    // JPEG, fewer colours or the reduction to black and white therefore count on both sides, and
    // an exact match can be asked for.
    std::string expected =
        c.form == "pbm"
            ? payload(
                  runProgram({"/usr/bin/convert", dir.file(c.out), "-auto-orient", "pbm:-"}).out)
            : magickPixels(dir.file(c.out), c.form, c.depth);
    std::string got = payload(slurp(ppm));
    // ImageMagick takes a 16-bit colour map entry down to 8 bits by truncating, we round.
    int allowed = c.out == "palette.tif" ? 1 : 0;
    EXPECT_LE(maxDifference(got, expected), allowed) << c.out;
  }
}

TEST(RecastWrites, FloatImagesKeepTheirValuesAsImageMagickSeesThem) {
  Scratch dir;
  std::string src = dir.file("float.tif");
  auto made =
      runProgram({"/usr/bin/convert", dir.write("rgb.ppm", picture('6')), "-define",
                  "quantum:format=floating-point", "-depth", "32", "-compress", "zip", src});
  ASSERT_EQ(made.status, 0) << made.err;
  // The three rounds cover separate planes, tiles with a turned orientation, and widening to
  // double. They share one output name, so later rounds also replace an existing file.
  for (std::vector<std::string> opts : std::vector<std::vector<std::string>>{
           {"-Oseparate", "-Pzip"}, {"-c", "rb", "-p", "16,16"}, {"-t", "double"}}) {
    std::string out = dir.file("out.tif");
    opts.push_back(src);
    opts.push_back(out);
    auto r = recast(opts);
    ASSERT_EQ(r.status, 0) << r.err;
    // Reading both at 16 bits reveals changes that 8-bit samples would hide.
    EXPECT_TRUE(magickPixels(out, "rgb", 16) == magickPixels(src, "rgb", 16)) << opts[0];
  }
}

TEST(Recast, CommandLineErrorsReportEveryWrongWordThenTheUsage) {
  auto one = recast({"only-one"});
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.err.find("Usage: "), std::string::npos);

  // Two wrong words in one run: both must be reported, so parsing has to go on after the first,
  // and the usage text comes after them.
  auto words = recast({"-t", "nibble", "-O", "diagonal", "a", "b"});
  EXPECT_EQ(words.status, 1);
  EXPECT_NE(words.err.find("Unknown data type: nibble.\n"), std::string::npos);
  EXPECT_NE(words.err.find("Unknown order: diagonal. Use"), std::string::npos);
  EXPECT_LT(words.err.find("Unknown order"), words.err.find("Usage: "));
  EXPECT_EQ(words.out, "");

  // The values just outside each end of the accepted range.
  for (const char* q : {"0", "101"}) {
    auto r = recast({"-q", q, "a", "b"});
    EXPECT_NE(r.err.find(std::string("Quality value ") + q + " must be between 1 and 100.\n"),
              std::string::npos);
  }
  auto format = recast({"-fBMP", "a", "b"});
  EXPECT_NE(format.err.find("Unknown file format name: BMP.  Use one of:\n\tORV\n"),
            std::string::npos);
}

TEST(Recast, RefusalsLeaveTheDestinationWhole) {
  Scratch dir;
  std::string rgb = dir.write("rgb.ppm", picture('6'));
  std::string keep = dir.write("keep.gif", "the old contents");

  // Four channels are listed for a model that has three. The message is compared whole, so nothing
  // else may be printed.
  auto channels = recast({"-C", "rgb", "-s", "0,0,0,4", rgb, dir.file("new.tif")});
  EXPECT_EQ(channels.status, 1);
  EXPECT_EQ(channels.err, "Number of channels doesn't match color model\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.tif")));

  // GIF stores palette indices, so RGB is refused, and this must happen before the existing file
  // is touched.
  auto model = recast({"-C", "rgb", rgb, keep});
  EXPECT_EQ(model.status, 1);
  EXPECT_NE(model.err.find("File format doesn't support requested color model.\n"),
            std::string::npos);
  EXPECT_EQ(slurp(keep), "the old contents");

  // TIFF tile sizes must be multiples of 16, which 20 is not.
  auto page = recast({"-p", "20,20", rgb, dir.file("page.tif")});
  EXPECT_EQ(page.status, 1);
  EXPECT_NE(page.err.find("File format doesn't support requested page size.\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("page.tif")));

  // The same name for input and output, refused: the input is still there.
  std::string self = dir.write("self.ppm", picture('6'));
  // The output must not be opened for truncation before the model is checked, or the input would
  // be lost with it.
  EXPECT_EQ(recast({"-C", "hsv", self, self}).status, 1);
  EXPECT_EQ(slurp(self), picture('6'));

  // Appending to a file that refuses the model keeps it as it was.
  std::string tif = dir.file("two.tif");
  ASSERT_EQ(recast({rgb, tif}).status, 0);
  std::string before = slurp(tif);
  EXPECT_EQ(recast({"-a", "-C", "hsv", rgb, tif}).status, 1);
  EXPECT_EQ(slurp(tif), before);

  // A cut input is an error, and the destination stays.
  std::string cut = dir.write("cut.tif", before.substr(0, before.size() / 2));
  std::string old = dir.write("old.png", "old");
  auto r = recast({cut, old});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Couldn't open image file " + cut + ": "), std::string::npos);
  EXPECT_EQ(slurp(old), "old");
}

TEST(Recast, AFullDiskIsACopyErrorAndKeepsTheOldFile) {
  Scratch dir;
  std::string rgb = dir.write("rgb.ppm", picture('6'));
  std::string out = dir.write("out.tif", "previous");
  // A file size limit of 1 KiB makes the write fail as a full disk would.
  auto r = runProgram({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
                       program("recast"), "-Pnone", rgb, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error performing copy operation: "), std::string::npos);
  EXPECT_EQ(slurp(out), "previous");
  // The two entries are rgb.ppm and out.tif; a leftover temporary file would make three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);  // no file left beside it
}

TEST(Recast, RegionsRangesWarningsAndAppend) {
  Scratch dir;
  std::string rgb = dir.write("rgb.ppm", picture('6'));
  std::string part = dir.file("part.ppm");
  // Zero for width and height means the rest of the picture: from 10,10 that leaves 37 - 10 = 27
  // by 23 - 10 = 13.
  ASSERT_EQ(recast({"-o", "10,10,0,0", rgb, part}).status, 0);
  EXPECT_EQ(slurp(part).substr(0, 9), "P6\n27 13\n");
  EXPECT_TRUE(payload(slurp(part)) ==
              payload(runProgram({"/usr/bin/convert", rgb, "-crop", "27x13+10+10", "ppm:-"}).out));

  // PNG holds integer samples, rows from the top left and deflate compression, so each of these is
  // adjusted with a warning and the run still succeeds.
  auto warned = recast({"-t", "float", "-c", "rt", rgb, dir.file("w.png")});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err,
            "Warning: converting orientation to upper left.\n"
            "         converting data type to unsigned short.\n"
            "         converting compression type to zip.\n");

  // -h on a float image converted to bytes: the data's own range, truncated. Grey made RGB
  // with -h takes the range of the one grey channel that it copies.
  std::string floats = dir.file("f.orv");
  ASSERT_EQ(recast({"-t", "float", "-C", "l", rgb, floats}).status, 0);
  std::string g16 = dir.write("g.pgm", picture('5'));
  // The pairs are copied into the loop variables, so the options can be extended in place.
  for (auto [from, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {floats, {"-t", "uchar"}}, {g16, {"-C", "rgb"}}}) {
    auto source = pictora::ImageFile::open(from)->read();
    auto ranges = pictora::channelRanges(source.value());
    std::string out = dir.file("ranged.orv");
    options.insert(options.begin(), "-h");
    options.insert(options.end(), {from, out});
    ASSERT_EQ(recast(options).status, 0);
    auto written = pictora::ImageFile::open(out);
    ASSERT_TRUE(written.ok());
    const pictora::ImageInfo& got = written->info();
    // A float maximum of 241.9 would have to be stored as 241, not rounded to 242. The 16-bit grey
    // values are whole, so truncation leaves them alone.
    EXPECT_EQ(got.minValue, std::trunc(ranges[0].min)) << from;
    EXPECT_EQ(got.maxValue, std::trunc(ranges[0].max)) << from;
    EXPECT_EQ(got.scaleMax, got.maxValue);
  }

  // A palette of the number of colours asked for, with and without error diffusion.
  for (const char* dither : {"-n8", "-D"}) {
    std::string few = dir.file("few.orv");
    ASSERT_EQ(recast({"-C", "palette", "-n", "8", dither, rgb, few}).status, 0);
    EXPECT_EQ(pictora::ImageFile::open(few)->info().colorMap.size(), 8u) << dither;
  }

  // Append: a second directory in a TIFF file, which ImageMagick sees too.
  std::string tif = dir.file("two.tif");
  ASSERT_EQ(recast({rgb, tif}).status, 0);
  // The added image has another data type than the first, so a file may mix them.
  ASSERT_EQ(recast({"-a", "-t", "ushort", rgb, tif}).status, 0);
  // ImageMagick numbers images from zero, so "[1]" is the second one.
  EXPECT_EQ(runProgram({"/usr/bin/identify", tif}).out.find(tif + "[1]") != std::string::npos,
            true);

  // Append: a second sub-image in an ORV file.
  std::string orv = dir.file("two.orv");
  ASSERT_EQ(recast({rgb, orv}).status, 0);
  ASSERT_EQ(recast({"-a", "-C", "l", rgb, orv}).status, 0);
  auto two = runProgram({program("dossier"), orv});
  // The count is 2 while the index of the second sub-image is 1, as they are numbered from zero.
  EXPECT_NE(two.out.find("Number of sub-images:\t2\n"), std::string::npos);
  EXPECT_NE(two.out.find("\nSub-image:\t\t1\nDimensions"), std::string::npos);
}

}  // namespace
