// The filter-panel dialog on its own: the panel works inside it, and OK, Cancel and the panel's
// Close end the posting without committing anything.

// clang-format off
#include <gtest/gtest.h>
#include <X11/Intrinsic.h>
// clang-format on

#include <filesystem>

#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "tabledialogs/FilterDialog.h"
#include "widgets/DialogFrontend.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwFilterPanel.h"

namespace {

class FilterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::guiApp();
    DialogFrontend::install();
  }
  // Runs after a failed test too: the driver is finished first, then whatever dialog is still
  // posted is taken down, so that the next test starts with none.
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
  }
  testing_support::GuiDriver driver;
};

TEST_F(FilterDialogTest, ThePanelFiltersAndTheButtonsEndThePostingWithNothingCommitted) {
  // `counts` is the value run() must return for that button. Cancel and the panel's own Close
  // expect the same notice, because both end in the dialog's cancel path.
  struct Case {
    const char* button;  // what ends the posting
    bool counts;
    const char* notice;
  } cases[] = {
      {"ok", true, "not implemented: Filter_frame::ok"},
      {"cancel", false, "not implemented: Filter_frame::cancel"},
      {"close", false, "not implemented: Filter_frame::cancel"},
  };
  for (const Case& c : cases) {
    tabledialogs::FilterDialog dialog;
    std::optional<FilterResult> seen;
    // Both steps are registered before run(), which does not return until the posting ends. The
    // first waits until the panel is built and viewable, since only then can its sizes be read and
    // its fields be typed into.
    driver.when([&] { return dialog.built() && qw::isViewable(dialog.panel()->baseWidget()); },
                [&] {
                  VdwFilterPanel& panel = *dialog.panel();
                  EXPECT_STREQ(qw::get<char*>(XtParent(dialog.messageBox()), XmNtitle), "Filter");
                  Widget frame = XtParent(panel.baseWidget());
                  EXPECT_STREQ(XtName(frame), "filter_frame");
                  EXPECT_GE(qw::get<Dimension>(panel.baseWidget(), XmNwidth), 372);
                  EXPECT_GE(qw::get<Dimension>(panel.baseWidget(), XmNheight), 314);
                  panel.setTable({{"age", FilterKind::Number, {}, false}}, {});
                  // The result is copied out of the callback's data. Filling `seen` is also what
                  // lets the second step begin.
                  panel.addCallback(VdwFilterPanel::filterCallback,
                                    [&](void* data) { seen = *static_cast<FilterResult*>(data); });
                  EXPECT_TRUE(driver.focus(panel.valueField("age")));
                  driver.type("25");
                  driver.click(XtNameToWidget(panel.baseWidget(), "*vdwFilterButton"));
                });
    driver.when(
        [&] { return seen.has_value(); },
        [&] {
          ASSERT_TRUE(seen->exp);
          EXPECT_EQ(seen->exp->column, "age");
          EXPECT_EQ(seen->exp->number, 25);
          // Only the "ok" round has `counts` set, so the pictures are taken once, and at the
          // natural size before the shell is shrunk.
          if (c.counts) {
            std::filesystem::create_directories(testing_support::helper("screenshots"));
            EXPECT_TRUE(
                driver.screenshot(XtParent(dialog.messageBox()),
                                  testing_support::helper("screenshots/filter-dialog.png")));
            Widget shell = XtParent(dialog.messageBox());
            EXPECT_TRUE(driver.shrinkToMinimum(shell));
            EXPECT_TRUE(driver.screenshot(
                shell, testing_support::helper("screenshots/filter-dialog-smallest.png")));
          }
          // Apply has nothing to apply: the notice, and the dialog stays up.
          testing::internal::CaptureStderr();
          dialog.apply();
          EXPECT_NE(
              testing::internal::GetCapturedStderr().find("not implemented: Filter_frame::apply"),
              std::string::npos);
          EXPECT_TRUE(qw::isViewable(dialog.messageBox()));
          // This capture is read only after run() has returned, because the notice comes while the
          // posting ends. Google Test allows one stderr capture at a time, so the one around
          // apply() has to be read before this one starts.
          testing::internal::CaptureStderr();
          // A std::string makes the comparisons below compare text and not pointers.
          const std::string b = c.button;
          driver.click(b == "ok" ? dialog.okButton()
                       : b == "cancel"
                           ? dialog.cancelButton()
                           : XtNameToWidget(dialog.panel()->baseWidget(), "*vdwFilterCloseButton"));
        });
    const bool counted = dialog.run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(counted, c.counts) << c.button;
    EXPECT_NE(err.find(c.notice), std::string::npos) << c.button << ": " << err;
    // The steps hold references to this round's `dialog` and `seen`, so the driver is finished
    // before both go out of scope.
    driver.finish();
    driver.settle();
  }
}

}  // namespace
