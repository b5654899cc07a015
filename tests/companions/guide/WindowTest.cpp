// The reader's window on a small guide: it opens with its contents, lays out its picture,
// scrolls to a heading, and says what it cannot show.

// The image layer before X, whose None macro breaks its enumerations; then Motif, whose headers
// define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include "platform/pictora/Formats.h"
#include <gtest/gtest.h>
#include <Xm/List.h>
#include "support/GuiDriver.h"
#include "companions/guide/GuideWindow.h"
// clang-format on

#include <filesystem>
#include <fstream>

#include "platform/qwframe/Xt.h"
#include "support/TestSupport.h"

namespace {

using testing_support::GuiDriver;

/// A `width` x `height` PNG of one colour.
void writePng(const std::string& path, int width, int height, std::array<double, 3> rgb) {
  pictora::ImageInfo info;
  info.size = {width, height, 1, 3};
  info.model = pictora::ColorModel::Rgb;
  auto image = pictora::Image::create(info);
  ASSERT_TRUE(image) << image.message();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) image->set(image->offset(x, y, 0, c), rgb[std::size_t(c)]);
  const pictora::Format* png = pictora::findByFormatName("PNG");
  ASSERT_TRUE(png);
  auto bytes = pictora::encode(*png, std::span<const pictora::Image>(&*image, 1));
  ASSERT_TRUE(bytes) << bytes.message();
  std::ofstream(path, std::ios::binary) << *bytes;
}

std::vector<std::string> items(Widget list) {
  std::vector<std::string> out;
  const int n = qw::get<int>(list, XmNitemCount);
  XmStringTable table = qw::get<XmStringTable>(list, XmNitems);
  for (int i = 0; i < n; ++i) {
    char* text = static_cast<char*>(XmStringUnparse(table[i], nullptr, XmCHARSET_TEXT,
                                                    XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    out.push_back(text ? text : "");
    XtFree(text);
  }
  return out;
}

class GuideWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::guiApp(); }
  GuiDriver driver;
  testing_support::Scratch scratch;
};

TEST_F(GuideWindowTest, ShowsTheHeadingsAndThePictureAndScrollsToAHeading) {
  std::filesystem::create_directories(scratch.file("guide"));
  writePng(scratch.file("guide/red.png"), 120, 80, {255, 0, 0});
  std::string text = "# Small Guide\n\nFirst words.\n\n![A red square](guide/red.png)\n\n";
  text += "## Steps\n\n- one\n- two\n\n```\ncode line\n```\n\n";
  for (int i = 0; i < 60; ++i) text += "Filler paragraph number " + std::to_string(i) + ".\n\n";
  text += "## Last\n\n![gone](guide/missing.png)\n";
  const std::string file = scratch.write("guide.md", text);

  guide::GuideWindow window(file);
  EXPECT_FALSE(window.problem());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window.page()); }));
  driver.waitFor([] { return false; }, std::chrono::milliseconds(200));

  EXPECT_EQ(window.getTitle(), "Small Guide");
  EXPECT_EQ(items(window.contents()),
            (std::vector<std::string>{"Small Guide", "   Steps", "   Last"}));
  ASSERT_EQ(window.pictures().size(), 1u);  // the missing one is said in words
  const auto& placed = window.pictures()[0];
  EXPECT_EQ(placed.width, 120);
  EXPECT_EQ(placed.height, 80);
  const Dimension width = qw::get<Dimension>(XtParent(window.page()), XmNwidth);
  const Dimension height = qw::get<Dimension>(XtParent(window.page()), XmNheight);
  EXPECT_LE(width, 1024);
  EXPECT_LE(height, 740);

  // The picture is on the screen where the layout put it, in its own colour.
  auto shot = driver.capture(window.page());
  ASSERT_TRUE(shot) << shot.message();
  Position pageX = 0, pageY = 0, shellX = 0, shellY = 0;
  XtTranslateCoords(window.page(), 0, 0, &pageX, &pageY);
  XtTranslateCoords(window.shell(), 0, 0, &shellX, &shellY);
  const int x = pageX - shellX + placed.x + placed.width / 2;
  const int y = pageY - shellY + placed.y + placed.height / 2 - window.top();
  ASSERT_LT(x, shot->width);
  ASSERT_LT(y, shot->height);
  const std::uint8_t* px = shot->pixel(x, y);
  EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), (std::array<int, 3>{255, 0, 0}));
  std::filesystem::create_directories(testing_support::helper("screenshots"));
  EXPECT_TRUE(driver.screenshot(window.page(), testing_support::helper("screenshots/guide.png")));

  // Choosing the last heading in the contents scrolls it to the top of the page.
  ASSERT_EQ(window.headingTops().size(), 3u);
  EXPECT_GT(window.headingTops()[2], window.pageHeight() / 2);
  XmListSelectPos(window.contents(), 3, True);
  ASSERT_TRUE(driver.waitFor([&] { return window.top() > 0; }));
  EXPECT_EQ(window.top(),
            std::min(window.headingTops()[2],
                     window.pageHeight() - int(qw::get<Dimension>(window.page(), XmNheight))));
  driver.click(window.page(), 5);  // the wheel down at the end goes no further
  driver.waitFor([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_LE(window.top() + int(qw::get<Dimension>(window.page(), XmNheight)), window.pageHeight());
  window.showHeading(0);
  EXPECT_EQ(window.top(), 0);
}

TEST_F(GuideWindowTest, WordsOfACodeSpanStayOneRunSpacedInTheirOwnFont) {
  // Placed with the plain font's narrower space, the third word was drawn over the run before.
  const std::string file = scratch.write(
      "guide.md", "# G\n\nthresholds such as `0, 10, 100` and **one two three** here\n");
  guide::GuideWindow window(file);
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window.page()); }));
  std::vector<std::string> texts;
  for (const auto& run : window.runs())
    if (run.style != guide::Style::plain) texts.push_back(run.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0, 10, 100", "one two three"}));
}

TEST_F(GuideWindowTest, AGuideThatCannotBeReadSaysWhy) {
  // A missing file, and a folder, which opens as a stream that reads nothing.
  std::filesystem::create_directories(scratch.file("guide folder"));
  for (auto [name, why] : {std::pair{"no guide.md", "No such file or directory"},
                           std::pair{"guide folder", "it is a folder"}}) {
    guide::GuideWindow window(scratch.file(name));
    ASSERT_TRUE(window.problem()) << name;
    EXPECT_NE(window.problem()->find(name), std::string::npos);
    EXPECT_NE(window.problem()->find(std::string("cannot be read: ") + why), std::string::npos)
        << *window.problem();
    ASSERT_EQ(window.blocks().size(), 2u);
    EXPECT_EQ(guide::plainText(window.blocks()[1].spans), *window.problem());
  }
}

}  // namespace
