// The reader's window on a small guide: it opens with its contents, lays out its picture,
// scrolls to a heading, and says what it cannot show.

// The image layer before X, whose None macro breaks its enumerations; then Motif, whose headers
// define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include "platform/pictora/Formats.h"
#include "platform/host/Process.h"
#include <gtest/gtest.h>
#include <Xm/List.h>
#include "support/GuiDriver.h"
#include "companions/guide/GuideWindow.h"
// clang-format on

#include <X11/Xutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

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
  driver.settle();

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
  driver.settle();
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

/// A grey PNG that says it is `width` x `height` pixels: a small one with its header changed,
/// its check sum made again. The pixels it holds are far too few, which the header is read
/// before.
std::string pngClaiming(const std::string& small, std::uint32_t width, std::uint32_t height) {
  std::string png = testing_support::slurp(small);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + std::size_t(i)] = char(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  png[24] = 8;  // bits a sample
  png[25] = 0;  // grey
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= std::uint8_t(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put(29, ~crc);
  return png;
}

/// Every text the page shows, its runs joined by blanks.
std::string pageText(const guide::GuideWindow& window) {
  std::string text;
  for (const auto& run : window.runs()) text += run.text + " ";
  return text;
}

TEST_F(GuideWindowTest, InputsTheReaderDoesNotExpectAreCutOrRefusedAndSaid) {
  namespace fs = std::filesystem;
  writePng(scratch.file("small.png"), 4, 4, {0, 0, 255});
  writePng(scratch.file("tall.png"), 2, 70000, {0, 128, 0});
  scratch.write("huge.png", pngClaiming(scratch.file("small.png"), 40000, 40000));
  fs::create_directories(scratch.file("pictures"));
  ASSERT_EQ(::mkfifo(scratch.file("pictures/fifo.png").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(scratch.file("fifo.md").c_str(), 0600), 0);
  fs::create_symlink("/proc/self/mem", scratch.file("pictures/mem.png"));
  writePng(scratch.file("outside.png"), 4, 4, {255, 0, 0});
  // A guide of 3 GB, nearly all of it a hole in the file.
  const std::string big = scratch.write("big.md", "# Big\n\nThe words at its start.\n");
  ASSERT_EQ(::truncate(big.c_str(), 3LL << 30), 0);
  std::string deep = "# Deep\n\n";
  for (int i = 0; i < 2000; ++i) deep += std::string(std::size_t(i) * 2, ' ') + "- level\n";
  std::string tallCode = "# Code\n\n```\n";
  for (int i = 0; i < 8000; ++i) tallCode += "line " + std::to_string(i) + "\n";
  tallCode += "```\n";

  struct Case {
    std::string name, file;
    std::string says;  // on the page, or in the problem
  } cases[] = {
      {"a FIFO as the guide", scratch.file("fifo.md"), "cannot be read: it is not a file"},
      {"a guide of 3 GB", big, "Only the first 1 MB of the guide is shown"},
      {"a NUL among the words",
       scratch.write("nul.md", std::string("# N\n\nbefore\0after, hidden\n", 26)), "after, hidden"},
      {"a word of 300,000 characters",
       scratch.write("word.md", "# W\n\nA " + std::string(300000, 'w') + " word.\n"),
       "299,000 more characters left out"},
      {"a code line of 300,000 characters",
       scratch.write("line.md", "# L\n\n```\n" + std::string(300000, 'c') + "\n```\n"),
       "Code lines longer than 1,000 characters are cut there."},
      {"a picture of 2 x 70,000 pixels", scratch.write("tall.md", "# T\n\n![tall](tall.png)\n"),
       "\"tall.png\" is shown shrunk to 1 x 4,000 pixels: at 2 x 70,000 it is taller than the "
       "reader shows (4,000 pixels)."},
      {"a PNG of 40,000 x 40,000 pixels", scratch.write("huge.md", "# H\n\n![huge](huge.png)\n"),
       "at 40,000 x 40,000 pixels it is larger than the reader shows"},
      {"a list 2,000 levels deep", scratch.write("deep.md", deep),
       "List items nested deeper than 10 levels"},
      {"a code block of 8,000 lines", scratch.write("code.md", tallCode), ""},
      {"a FIFO as a picture", scratch.write("pictures/p.md", "# P\n\n![f](fifo.png)\n"),
       "cannot be shown: it is not a file"},
      {"/proc/self/mem as a picture",
       scratch.write("pictures/m.md", "# M\n\n![m](mem.png)\n\n![n](/proc/self/mem)\n"),
       "\"mem.png\" cannot be shown: it is not a file beside the guide"},
      {"a picture outside the guide's folder",
       scratch.write("pictures/o.md", "# O\n\n![o](../outside.png)\n"),
       "cannot be shown: it is not a file beside the guide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guide::GuideWindow window(c.file);
    window.show();
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window.page()); }));
    // Drawn at the top, in the middle and at the end: X would end the test on a request it
    // refuses.
    for (int top : {0, window.pageHeight() / 2, window.pageHeight()}) {
      window.scrollTo(top);
      XSync(XtDisplay(window.page()), False);
    }
    const std::string said = pageText(window) + (window.problem() ? *window.problem() : "");
    EXPECT_NE(said.find(c.says), std::string::npos) << said.substr(0, 2000);
    for (const auto& run : window.runs()) {
      EXPECT_LE(run.text.size(), 1100u);
      EXPECT_LT(run.x, 1000);
      EXPECT_EQ(run.text.find('\0'), std::string::npos) << "a run that X draws cut short";
    }
    for (const auto& placed : window.pictures()) EXPECT_LE(placed.height, 4000);
    window.scrollTo(0);
    std::filesystem::create_directories(testing_support::helper("screenshots"));
    EXPECT_TRUE(driver.screenshot(window.shell(),
                                  testing_support::helper("screenshots/guide-unexpected-" +
                                                          std::to_string(&c - cases) + ".png")));
    if (c.name == "/proc/self/mem as a picture") {
      EXPECT_NE(said.find("\"/proc/self/mem\" cannot be shown: it is not a file beside the guide"),
                std::string::npos);
    }
  }
}

TEST_F(GuideWindowTest, EachPictureFileIsReadOnceAndThePicturesTogetherHoldABoundedSize) {
  // A guide of a megabyte can name a large picture fifty thousand times, each read in whole
  // and each given a pixmap of its own on the server, or as many large pictures as it likes.
  writePng(scratch.file("a.png"), 4096, 4096, {0, 0, 255});
  for (const char* other : {"b.png", "c.png"})
    std::filesystem::copy_file(scratch.file("a.png"), scratch.file(other));
  std::string text = "# Pictures\n\n";
  for (int i = 0; i < 5; ++i) text += "![a](a.png)\n\n";
  text += "![b](b.png)\n\n![c](c.png)\n";
  guide::GuideWindow window(scratch.write("pictures.md", text));
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window.page()); }));
  // The five of a.png and b.png are shown; c.png would pass what the pictures may hold.
  ASSERT_EQ(window.pictures().size(), 6u);
  EXPECT_NE(pageText(window).find("\"c.png\" cannot be shown: the guide's pictures before it "
                                  "take the 33,554,432 pixels that the reader holds."),
            std::string::npos)
      << pageText(window);
  for (int top : {0, window.pageHeight() / 2, window.pageHeight()}) window.scrollTo(top);
  XSync(XtDisplay(window.page()), False);
}

TEST_F(GuideWindowTest, ACodeBlockTallerThanXReachesIsShadedWhereverItIsScrolledTo) {
  // Drawn whole, its box's height and its far end wrapped around X's 16-bit coordinates, and
  // the shade went missing from most of it.
  std::string text = "# Code\n\n```\n";
  for (int i = 0; i < 8000; ++i) text += "line " + std::to_string(i) + "\n";
  guide::GuideWindow window(scratch.write("code.md", text + "```\n"));
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window.page()); }));
  ASSERT_GT(window.pageHeight(), 70000);
  for (int top : {40000, 60000, 70000}) {
    window.scrollTo(top);
    auto shot = driver.capture(window.page());
    ASSERT_TRUE(shot) << shot.message();
    Position pageX = 0, pageY = 0, shellX = 0, shellY = 0;
    XtTranslateCoords(window.page(), 0, 0, &pageX, &pageY);
    XtTranslateCoords(window.shell(), 0, 0, &shellX, &shellY);
    // Inside the box, left of the text: the shade of a code block.
    const std::uint8_t* px = shot->pixel(pageX - shellX + 20, pageY - shellY + 100);
    EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), (std::array<int, 3>{240, 240, 240}))
        << "scrolled to " << top;
  }
}

/// The reader's windows titled `title` on the display, at most `depth` levels under `parent` (a
/// window manager puts each window in a frame of its own).
std::vector<Window> readerWindows(Display* d, const std::string& title, Window parent = 0,
                                  int depth = 3) {
  std::vector<Window> found;
  Window root = 0, up = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, parent ? parent : DefaultRootWindow(d), &root, &up, &children, &n))
    return found;
  for (unsigned int i = 0; i < n; ++i) {
    XClassHint hint{};
    if (XGetClassHint(d, children[i], &hint)) {
      char* name = nullptr;
      if (hint.res_name && std::string(hint.res_name) == "veldrunGuide" &&
          XFetchName(d, children[i], &name) && name && title == name)
        found.push_back(children[i]);
      if (name) XFree(name);
      XFree(hint.res_name);
      XFree(hint.res_class);
    } else if (depth > 1) {
      for (Window w : readerWindows(d, title, children[i], depth - 1)) found.push_back(w);
    }
  }
  if (children) XFree(children);
  return found;
}

bool viewable(Display* d, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

TEST_F(GuideWindowTest, OneReaderADisplayThatASecondStartBringsForwardAndThatEndsWithItsWindow) {
  ASSERT_TRUE(testing_support::startWindowManager());
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  const std::string file = scratch.write("guide.md", "# One Reader\n\nWords.\n");
  auto start = [&] {
    host::SpawnOptions options;
    options.argv = {"veldrun_guide", file};
    options.program = testing_support::program("veldrun_guide");
    options.nullInput = true;
    return host::spawn(options);
  };
  auto waitUntil = [](const std::function<bool()>& condition) {
    for (int tries = 0; tries < 200 && !condition(); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return condition();
  };
  auto first = start();
  ASSERT_TRUE(first) << first.message();
  ASSERT_TRUE(waitUntil([&] {
    auto w = readerWindows(d, "One Reader");
    return w.size() == 1 && viewable(d, w[0]);
  }));
  const Window w = readerWindows(d, "One Reader")[0];
  XIconifyWindow(d, w, DefaultScreen(d));
  XFlush(d);
  ASSERT_TRUE(waitUntil([&] { return !viewable(d, w); }));

  // A second start, as Help > User Guide makes, brings the first forward and ends.
  auto second = start();
  ASSERT_TRUE(second) << second.message();
  std::optional<host::ExitStatus> ended = second->waitFor(std::chrono::seconds(10));
  if (!ended) second->kill(SIGKILL);
  ASSERT_TRUE(ended) << "the second reader is still running";
  EXPECT_TRUE(ended->success()) << ended->describe();
  EXPECT_TRUE(waitUntil([&] { return viewable(d, w); }));
  EXPECT_EQ(readerWindows(d, "One Reader").size(), 1u);
  EXPECT_FALSE(first->poll());

  // Closing the window, as a window manager does, ends the reader.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  ended = first->waitFor(std::chrono::seconds(10));
  if (!ended) first->kill(SIGKILL);
  ASSERT_TRUE(ended) << "the reader runs on with its window closed";
  EXPECT_TRUE(ended->success()) << ended->describe();
  XCloseDisplay(d);
}

}  // namespace
