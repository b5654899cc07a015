// The image save-as dialog: which formats it offers, renaming by suffix, and a posting driven
// with real clicks.

#include <gtest/gtest.h>

#include "platform/qwframe/Menus.h"
#include "widgets/VdwVizSaveAs.h"
#include "widgets/WidgetsFixture.h"

namespace {

/// A format database of the shape the image layer has.
class Formats : public ImageFormatDatabase {
 public:
  std::vector<ImageFormatEntry> formats() const override {
    return {{"PNM", "Portable anymap", ".pnm", true},
            {"TIFF", "TIFF image", ".tif", true},
            {"YUV", "YUV video frame", ".yuv", true},
            {"ORV", "Veldrun image", ".orv", true},
            {"GIF", "GIF image (read only)", ".gif", false},
            {"JFIF", "JPEG image", ".jpg", true},
            {"XBM", "X bitmap", ".xbm", true}};
  }
};

std::vector<std::string> names(const std::vector<ImageFormatEntry>& formats) {
  std::vector<std::string> out;
  for (const auto& f : formats) out.push_back(f.name);
  return out;
}

TEST(SaveAsFormats, PreferredFirstThenTheRestNeverReadOnlyOrYuv) {
  EXPECT_EQ(names(offeredFormats(Formats())),
            (std::vector<std::string>{"ORV", "JFIF", "TIFF", "PNM", "XBM"}));
}

TEST(SaveAsFormats, OnlyAKnownSuffixChanges) {
  std::vector<ImageFormatEntry> offered = offeredFormats(Formats());
  const ImageFormatEntry& tiff = offered[2];
  const ImageFormatEntry& orv = offered[0];
  EXPECT_EQ(replaceSuffix("/tmp/plot.orv", offered, tiff), "/tmp/plot.tif");
  EXPECT_EQ(replaceSuffix("/tmp/plot.tif", offered, orv), "/tmp/plot.orv");
  EXPECT_EQ(replaceSuffix("/tmp/plot.data", offered, tiff), "/tmp/plot.data");
  EXPECT_EQ(replaceSuffix("/tmp/plot.gif", offered, tiff), "/tmp/plot.gif");  // not offered
}

class SaveAs : public WidgetWindow {};

TEST_F(SaveAs, ChoosingAFormatRenamesAndOkHandsBackPathFormatAndArea) {
  Formats formats;
  VdwVizSaveAsFileselection dialog("saveAsDialog", formats);
  dialog.setSelection("/tmp/picture.orv");
  driver.when(
      [&] { return dialog.formatMenu() && qw::isViewable(dialog.formatMenu()->baseWidget()); },
      [&] {
        EXPECT_EQ(dialog.selectedFormat()->name, "ORV");
        // Option menus post on a press and choose on the release, which XTest clicks
        // do not reproduce reliably here: the entry is activated as the menu would.
        XtCallCallbacks(dialog.formatMenu()->item(2)->baseWidget(), XmNactivateCallback, nullptr);
      });
  driver.when([&] { return dialog.selectionText() == "/tmp/picture.tif"; },
              [&] { driver.click(driver.find("saveAsDialog*vdwImageAreaMainWindowToggle")); });
  driver.when([&] { return dialog.imageArea() == 1; },
              [&] {
                shoot(dialog.messageBox(), "saveas.png");
                driver.click(dialog.okButton());
              });
  EXPECT_EQ(postDialog(&dialog, DT_FILE_SELECTION, nullptr, 0, ""), 1);
  ASSERT_TRUE(dialog.selectedPath());
  EXPECT_EQ(*dialog.selectedPath(), "/tmp/picture.tif");
  EXPECT_EQ(dialog.selectedFormat()->name, "TIFF");
  EXPECT_EQ(dialog.imageArea(), 1);
  EXPECT_EQ(qw::get<char*>(XtParent(dialog.messageBox()), XmNtitle), std::string("Save Image As"));
}

}  // namespace
