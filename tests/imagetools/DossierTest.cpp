// dossier's reports: short lines, long blocks, sub-images and unreadable files.

#include <gtest/gtest.h>

#include "platform/pictora/Formats.h"
#include "support/TestSupport.h"

namespace {

using namespace pictora;
using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;

// Makes a one-channel picture whose page equals its size, so both lines of a report show the same
// numbers. value() is taken unchecked, so the size must be one that create accepts.
Image grey(int w, int h, std::string description = {}) {
  ImageInfo info;
  info.size = {w, h, 1, 1};
  info.page = info.size;
  info.description = std::move(description);
  return std::move(Image::create(info).value());
}

// Puts the program's path in front, as runProgram takes the whole command line.
testing_support::ProgramRun dossier(std::vector<std::string> args) {
  args.insert(args.begin(), program("dossier"));
  return runProgram(args);
}

TEST(Dossier, ShortLinesLongBlocksAndUsage) {
  Scratch dir;
  Image a = grey(3, 2, "a little picture");
  std::string one = dir.file("one.orv"), two = dir.file("two.ppm");
  ASSERT_TRUE(base::replaceFile(one, encode(*findByFormatName("ORV"), std::span(&a, 1)).value()));
  ASSERT_TRUE(base::replaceFile(two, encode(*findByFormatName("PPM"), std::span(&a, 1)).value()));

  // One file gets the full block without any option. The description survives only if the ORV file
  // stores it, so this also covers writing and reading it back.
  auto single = dossier({one});
  EXPECT_EQ(single.status, 0);
  EXPECT_EQ(single.out, "Image file:\t\t" + one +
                            "\nFile format:\t\tORV\n"
                            "Dimensions (w,h,z,c):\t3, 2, 1, 1\n"
                            "Page Size (w,h,z,c):\t3, 2, 1, 1\n"
                            "Data type:\t\tunsigned char\n"
                            "Dimension order:\tinterleaved\n"
                            "Color model:\t\tluminance\n"
                            "Coordinate space:\tupper left\n"
                            "Statistical Min/Max:\t0 - 255\n"
                            "Display Min/Max:\t0 - 255\n"
                            "Image description:\ta little picture\n");

  // Several files get one line each, in the order given.
  auto pair = dossier({one, two});
  EXPECT_EQ(pair.out,
            one + ":\tORV format (luminance 3x2)\n" + two + ":\tPPM format (luminance 3x2)\n");

  // An abbreviated option is accepted and brings back the full blocks, with two blank lines
  // between them.
  auto verbose = dossier({"-verb", one, two});
  EXPECT_NE(verbose.out.find("a little picture\n\n\nImage file:\t\t" + two), std::string::npos);

  // An option without files prints the usage to standard output and fails.
  auto alone = dossier({"-verbose"});
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.out, "Usage: " + program("dossier") + " [-gui -verbose] <imgfiles>\n");

  // An unreadable file does not stop the run: the next one is still reported, but the exit status
  // stays 1.
  auto missing = dossier({dir.file("nothing.tif"), two});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Could not open image file: " + dir.file("nothing.tif") + "\n" + two +
                             ":\tPPM format (luminance 3x2)\n");
  // The error stream says why.
  EXPECT_EQ(missing.err,
            "cannot open \"" + dir.file("nothing.tif") + "\": No such file or directory\n");
  // A directory gets a message of its own instead of a system error text.
  auto folder = dossier({dir.path()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "cannot open \"" + dir.path() + "\": it is a directory\n");
}

TEST(Dossier, SubImagesAndTheCurrentOne) {
  Scratch dir;
  // Each picture has a different size, so the dimensions in the output show which sub-image was
  // read.
  Image images[] = {grey(1, 1), grey(2, 2), grey(3, 3)};
  std::string three = dir.file("three.orv");
  // The last argument makes sub-image 1 the current one, which the listing marks as "(default)".
  ASSERT_TRUE(base::replaceFile(three, encode(*findByFormatName("ORV"), images, 1).value()));

  auto all = dossier({three});
  EXPECT_NE(
      all.out.find("Number of sub-images:\t3\n\nSub-image:\t\t0\nDimensions (w,h,z,c):\t1, 1"),
      std::string::npos);
  EXPECT_NE(all.out.find("\nSub-image:\t\t1\t\t(default)\nDimensions (w,h,z,c):\t2, 2"),
            std::string::npos);
  EXPECT_NE(all.out.find("\nSub-image:\t\t2\nDimensions (w,h,z,c):\t3, 3"), std::string::npos);

  // A colon and a zero-based number after the path pick one sub-image. The others are left out,
  // and with them the default mark, which belongs to number 1.
  auto only = dossier({three + ":2"});
  EXPECT_EQ(only.out.find("Sub-image:\t\t0"), std::string::npos);
  EXPECT_NE(only.out.find("\nSub-image:\t\t2\nDimensions (w,h,z,c):\t3, 3"), std::string::npos);
  EXPECT_EQ(only.out.find("(default)"), std::string::npos);
}

}  // namespace
