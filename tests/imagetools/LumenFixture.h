#pragma once
// What the viewer's window tests share: a picture of three frames in the suite's own format,
// menu picking, typing into fields, waiting for paints and screenshots.

// clang-format off
#include <gtest/gtest.h>
#include "base/Files.h"  // the suite's headers before X, whose macros None and Status break them
#include "imagetools/lumen/LumenWindow.h"
#include "support/GuiDriver.h"
// clang-format on

#include <Xm/TextF.h>

#include <filesystem>

#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"
#include "support/TestSupport.h"

namespace lumen_tests {

using lumen::LumenWindow;
using testing_support::GuiDriver;

inline constexpr int kW = 40, kH = 30, kFrames = 3;

/// The sample at (x, y) of frame z of the fixture: a ramp across, a step per frame.
inline int sample(int x, int y, int z) { return (x * 4 + y + z * 60) % 256; }

/// A grey picture of three frames in the suite's own format.
inline std::string writeFrames(const std::string& path) {
  pictora::ImageInfo info;
  info.size = {kW, kH, kFrames, 1};
  auto image = std::move(pictora::Image::create(info).value());
  for (int z = 0; z < kFrames; ++z)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) image.set(image.offset(x, y, z, 0), sample(x, y, z));
  const pictora::Format& orv = *pictora::findByFormatName("ORV");
  auto bytes = pictora::encode(orv, std::span(&image, 1));
  EXPECT_TRUE(bytes.ok());
  EXPECT_TRUE(base::replaceFile(path, bytes.value()).ok());
  return path;
}

/// Runs an item of a sub-menu (which the driver cannot post) as its activation does.
inline void activate(GuiDriver& driver, const char* item) {
  Widget w = driver.find(std::string("mainWindow*") + item);
  ASSERT_NE(w, nullptr) << item;
  XtCallCallbacks(w, XmNactivateCallback, nullptr);
}

/// Posts a pane of a menu bar and picks an item of it, as a user does.
inline void pick(GuiDriver& driver, QwMenu* pane, const char* item) {
  ASSERT_NE(pane, nullptr) << item;
  Widget cascade = pane->cascade();
  ASSERT_TRUE(driver.pressAndReleaseOn(cascade, [&] { return driver.find(item); })) << item;
}
inline void pick(GuiDriver& driver, LumenWindow& window, const char* pane, const char* item) {
  pick(driver, window.pane(pane), item);
}

inline std::string textOf(Widget field) {
  char* s = XmTextFieldGetString(field);
  std::string out = s;
  XtFree(s);
  return out;
}

inline void enter(GuiDriver& driver, Widget field, const std::string& text) {
  // A click right after a menu closed can meet the menu's grab: click until the field has the
  // keyboard.
  for (int tries = 0; tries < 5 && XmGetFocusWidget(field) != field; ++tries) {
    driver.click(field);
    driver.waitFor([&] { return XmGetFocusWidget(field) == field; },
                   std::chrono::milliseconds(300));
  }
  XmTextFieldSetString(field, const_cast<char*>(""));
  driver.type(text);
  driver.key("Return");
}

inline bool painted(LumenWindow& w) {
  for (int i = 0; i < w.images(); ++i)
    if (w.view(i).paintPending() || w.view(i).paintsFinished() == 0) return false;
  return true;
}

inline void shoot(GuiDriver& driver, Widget w, const std::string& name) {
  std::filesystem::create_directories("screenshots");
  EXPECT_TRUE(driver.screenshot(w, "screenshots/" + name).ok());
}

/// A window with the pictures at `paths`, shown and painted.
inline LumenWindow& openWindow(GuiDriver& driver, const std::vector<std::string>& paths,
                               lumen::WindowFlags flags = {}) {
  std::vector<lumen::OpenedImage> images;
  for (const std::string& p : paths) {
    auto opened = lumen::openImageFile(p);
    EXPECT_TRUE(opened.ok()) << opened.message();
    if (opened) images.push_back(std::move(opened.value()));
  }
  LumenWindow& window = LumenWindow::create(std::move(images), flags);
  EXPECT_TRUE(driver.waitFor([&] { return painted(window); }));
  return window;
}

struct LumenWindows : ::testing::Test {
  void TearDown() override { LumenWindow::all().clear(); }
  testing_support::Scratch scratch;
  GuiDriver driver;
};

}  // namespace lumen_tests
