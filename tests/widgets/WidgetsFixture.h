#pragma once
// A window to hold one component under test, and screenshots into the build's test folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "widgets/DialogFrontend.h"
#include "widgets/OpenDialogs.h"

// clang-format off
#include <Xm/Form.h>
#include <Xm/PushB.h>
// clang-format on

class WidgetWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogFrontend::install();
    window = std::make_unique<QwSimpleWindow>("testWindow");
    form = qw::make(xmFormWidgetClass, "testForm", window->workArea(), {}, false);
  }
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
    window.reset();
  }
  /// Shows the window at a given size and waits until it is on the screen.
  void open(int width, int height) {
    qw::set(window->shell(), {{XmNwidth, static_cast<Dimension>(width)},
                              {XmNheight, static_cast<Dimension>(height)}});
    window->addView(form);
    window->show();
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(form); }));
    driver.settle();  // let it paint
  }
  void shoot(Widget w, const std::string& file) {
    std::filesystem::create_directories(testing_support::helper("screenshots"));
    ASSERT_TRUE(driver.screenshot(w, testing_support::helper("screenshots/" + file)));
  }
  testing_support::GuiDriver driver;
  std::unique_ptr<QwSimpleWindow> window;
  Widget form = nullptr;
};
