// The viewer's panel widgets and menus under Xvfb: the wheels, dial, radio box and option menus
// of the process window with its Edit and Operator menus; the View and Options menus of the
// main window, its tool windows, printing, the save-area question and the popup mode.

// clang-format off
#include "imagetools/LumenFixture.h"  // before X
#include "imagetools/lumen/AreaDialog.h"
#include "imagetools/lumen/ViewerTools.h"
// clang-format on

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/MwmUtil.h>
#include <Xm/Scale.h>
#include <Xm/TabStack.h>
#include <Xm/ToggleB.h>

#include <cmath>
#include <fstream>
#include <set>

#include "platform/kz/Kz.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"

namespace {

using namespace lumen_tests;
using lumen::AreaDialog;
using lumen::ControlWindow;
using lumen::ParamAngle;
using lumen::ParamBrightness;

/// Turns a wheel or the dial as a user does: drag positions, then the one it is let go at.
void turn(Widget w, std::initializer_list<int> drag, int settle) {
  for (int v : drag) {
    XmScaleCallbackStruct cb{XmCR_DRAG, nullptr, v};
    XtCallCallbacks(w, XmNdragCallback, &cb);
  }
  XmScaleCallbackStruct cb{XmCR_VALUE_CHANGED, nullptr, settle};
  XtCallCallbacks(w, XmNvalueChangedCallback, &cb);
}

/// The colour of pixel (x, y) of `w` as the screen shows it.
std::array<int, 3> pixelOf(GuiDriver& driver, Widget w, int x, int y) {
  auto shot = driver.capture(w);
  if (!shot) return {-1, -1, -1};
  Position sx = 0, sy = 0, wx = 0, wy = 0;
  XtTranslateCoords(qw::shellOf(w), 0, 0, &sx, &sy);
  XtTranslateCoords(w, Position(x), Position(y), &wx, &wy);
  const std::uint8_t* p = shot->pixel(wx - sx, wy - sy);
  return {p[0], p[1], p[2]};
}

/// Posts a menu from its cascade, takes its picture and takes it down again.
void shootMenu(GuiDriver& driver, QwMenu* pane, const std::string& file) {
  ASSERT_NE(pane, nullptr);
  bool taken = false;
  driver.pressAndReleaseOn(pane->cascade(), [&]() -> Widget {
    if (!qw::isViewable(pane->pane())) return nullptr;
    if (!taken) taken = driver.screenshot(pane->pane(), "screenshots/" + file).ok();
    return pane->cascade();
  });
  EXPECT_TRUE(taken) << file;
  // Let go over its cascade, the menu stays posted: Escape takes it down.
  driver.key("Escape");
  EXPECT_TRUE(driver.waitFor([&] { return !qw::isViewable(pane->pane()); })) << file;
}

struct LumenMenus : LumenWindows {
  LumenWindow& window(int count = 1) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
      paths.push_back(writeFrames(scratch.file(std::string(1, char('a' + i)) + ".orv")));
    return openWindow(driver, paths);
  }
};

TEST_F(LumenMenus, TheProcessWindowsWidgetsDriveTheirSlots) {
  LumenWindow& w = window();
  lumen::ControlPanel& panel = w.view(0).panel();
  w.showProcess();
  ControlWindow* process = w.processWindow(0);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(process->widget("sharpnessWheel")); }));
  auto active = [&](const char* item) { return XtIsSensitive(process->item(item)->baseWidget()); };
  // A new window: the Enhance tab, its entry inactive, nothing to undo or redo.
  EXPECT_FALSE(active("enhanceButton"));
  EXPECT_TRUE(active("geomButton") && active("optionButton"));
  EXPECT_FALSE(active("undoButton") || active("redoButton"));
  shootMenu(driver, process->menu("enhanceEditPane"), "lumen-process-edit.png");
  shootMenu(driver, process->menu("enhanceOperatorPane"), "lumen-process-operator.png");

  // A whole drag of a wheel is one undo step; the field follows the wheel.
  turn(process->widget("brightnessWheel"), {10, 20, 30}, 40);
  EXPECT_EQ(panel.value(ParamBrightness), 0.4f);
  EXPECT_EQ(panel.undoCount(), 1u);
  EXPECT_EQ(textOf(process->widget("brightnessValue")), "0.4");
  EXPECT_TRUE(active("undoButton"));
  // Typed text beyond the bounds is clamped but stays as typed; the wheel shows the value.
  enter(driver, process->widget("brightnessValue"), "5");
  ASSERT_TRUE(driver.waitFor([&] { return panel.value(ParamBrightness) == 1; }));
  EXPECT_EQ(textOf(process->widget("brightnessValue")), "5");
  EXPECT_EQ(KzThumbWheelGetValue(process->widget("brightnessWheel")), 100);

  // The user's choice of tab deactivates its entry and activates the others.
  XmTabStackSelectTab(XtParent(process->widget("rotationFrame")), True);
  ASSERT_TRUE(driver.waitFor([&] { return process->shownPane() == ControlWindow::Geom; }));
  EXPECT_FALSE(active("geomButton"));
  EXPECT_TRUE(active("enhanceButton"));
  // The dial turns the picture the other way round; a zoom wheel gives powers of 1.1.
  turn(process->widget("rotationDial"), {10}, 90);
  EXPECT_EQ(panel.value(ParamAngle), 270);
  EXPECT_EQ(textOf(process->widget("rotationValue")), "270");
  turn(process->widget("horizZoomWheel"), {}, 10);
  EXPECT_FLOAT_EQ(panel.value(lumen::ParamVertZoom), std::pow(1.1f, 10.0f));
  EXPECT_EQ(textOf(process->widget("widthValue")), std::to_string(std::lround(40 * 2.5937424)));
  enter(driver, process->widget("widthValue"), "80");
  ASSERT_TRUE(driver.waitFor([&] { return panel.value(lumen::ParamHorizZoom) == 2; }));
  shoot(driver, process->shell(), "lumen-process-geom.png");

  // Options: resampling by radio box, the cubic family and the texture size by option menus; a
  // picture of 256 values offers no more than 8 bits per component.
  process->selectPane(ControlWindow::Options);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(process->widget("bicubicToggle")); }));
  driver.click(process->widget("bicubicToggle"));
  ASSERT_TRUE(driver.waitFor([&] { return panel.value(lumen::ParamResampling) == 4; }));
  EXPECT_FALSE(XmToggleButtonGetState(process->widget("nearestToggle")));
  XtCallCallbacks(process->item("mitchellChoice")->baseWidget(), XmNactivateCallback, nullptr);
  ASSERT_TRUE(driver.waitFor([&] { return painted(w) && panel.rotZoom().B == 1.0 / 3; }));
  EXPECT_EQ(panel.rotZoom().resampling, pictora::Resampling::Bicubic);
  EXPECT_TRUE(active("minComp4") && active("minComp8"));
  EXPECT_FALSE(active("minComp12") || active("minComp16"));
  shoot(driver, process->shell(), "lumen-process-options.png");

  // Undo takes the cubic family back and shows it on its menu.
  pick(driver, process->menu("enhanceEditPane"), "undoButton");
  ASSERT_TRUE(driver.waitFor([&] { return panel.value(lumen::ParamBicubicFamily) == 0; }));
  Widget family = process->widget("bicubicFamilyMenu");
  EXPECT_EQ(qw::get<Widget>(family, XmNmenuHistory), process->item("bsplineChoice")->baseWidget());

  // Closed by the window manager, it hides; Process... shows the same one with its history.
  process->handleWmDeleteMessage();
  ASSERT_TRUE(driver.waitFor([&] { return !qw::isViewable(process->workArea()); }));
  w.showProcess();
  EXPECT_EQ(w.processWindow(0), process);
  EXPECT_GT(panel.undoCount(), 3u);
}

TEST_F(LumenMenus, TheFillColourChooserGoesWithItsProcessWindow) {
  LumenWindow& w = window();
  w.showProcess();
  ControlWindow* process = w.processWindow(0);
  process->selectPane(ControlWindow::Options);
  ASSERT_TRUE(
      driver.waitFor([&] { return qw::isViewable(process->widget("setFillColorButton")); }));
  driver.click(process->widget("setFillColorButton"));
  ASSERT_TRUE(driver.waitFor([] { return getTheColorChooserDialog()->showing() > 0; }));
  // The picture goes with its process window while the chooser is up: the chooser, which
  // would call the window back, goes too.
  w.deleteImage();
  EXPECT_EQ(w.images(), 0);
  EXPECT_EQ(getTheColorChooserDialog()->showing(), 0);
}

TEST_F(LumenMenus, ViewMenuOrdersSizesAndCentresViews) {
  LumenWindow& w = window(2);
  shootMenu(driver, w.pane("viewPane"), "lumen-view-menu.png");
  shootMenu(driver, w.pane("optionPane"), "lumen-options-menu.png");
  shootMenu(driver, w.pane("filePane"), "lumen-file-menu.png");
  lumen::ImageView* b = &w.view(1);
  driver.click(b->widget());
  ASSERT_TRUE(driver.waitFor([&] { return b->selected() && !w.view(0).selected(); }));
  pick(driver, w, "viewPane", "raiseButton");
  ASSERT_TRUE(driver.waitFor([&] {
    return &w.view(0) == b &&
           qw::get<Position>(b->widget(), XmNx) < qw::get<Position>(w.view(1).widget(), XmNx);
  }));
  pick(driver, w, "viewPane", "lowerButton");
  ASSERT_TRUE(driver.waitFor([&] { return &w.view(1) == b; }));

  // Resize Window fits each view to its processed picture.
  b->panel().setParam(lumen::ParamHorizZoom, 4, 0);
  ASSERT_TRUE(driver.waitFor([&] { return painted(w); }));
  pick(driver, w, "viewPane", "resizeButton");
  ASSERT_TRUE(driver.waitFor([&] {
    // The row gives its views one height, that of the tallest.
    return painted(w) && qw::get<Dimension>(b->widget(), XmNwidth) == 160 &&
           qw::get<Dimension>(b->widget(), XmNheight) >= 120;
  }));

  // A picture larger than its view pans; Center brings it back, and so does a change of size
  // with Auto recenter on.
  b->panel().setParam(lumen::ParamHorizZoom, 8, 0);
  ASSERT_TRUE(driver.waitFor([&] { return painted(w); }));
  int middle = b->visibleArea().x;
  b->pan(30, 10);
  EXPECT_EQ(b->visibleArea().x, middle + 30);
  pick(driver, w, "viewPane", "centerButton");
  ASSERT_TRUE(driver.waitFor([&] { return b->visibleArea().x == middle; }));
  pick(driver, w, "optionPane", "recenterButton");
  b->pan(30, 10);
  b->panel().setParam(lumen::ParamHorizZoom, 6, 0);
  ASSERT_TRUE(driver.waitFor([&] { return painted(w) && b->panOffset().x == 0; }));
}

TEST_F(LumenMenus, DisplayModesAndBackground) {
  LumenWindow& w = window();
  lumen::ImageView& v = w.view(0);
  Widget area = v.widget();
  int W = qw::get<Dimension>(area, XmNwidth), H = qw::get<Dimension>(area, XmNheight);
  // Samples across the picture, which is centred in its view.
  std::vector<std::array<int, 3>> before;
  for (int x = 2; x < kW; x += 7) before.push_back(pixelOf(driver, area, (W - kW) / 2 + x, H / 2));
  EXPECT_TRUE(
      XmToggleButtonGetState(w.pane("optionPane")->findNamedItem("rgbButton")->baseWidget()));

  // Without RGB mode each channel takes one of six levels.
  pick(driver, w, "optionPane", "rgbButton");
  ASSERT_TRUE(driver.waitFor([&] { return !w.rgbMode() && painted(w); }));
  driver.settle();
  int levels = 0;
  for (int x = 2; x < kW; x += 7) {
    auto p = pixelOf(driver, area, (W - kW) / 2 + x, H / 2);
    levels += p[0] % 51 == 0;
  }
  EXPECT_EQ(levels, int(before.size()));
  pick(driver, w, "optionPane", "rgbButton");

  // Double buffering shows the same picture.
  pick(driver, w, "optionPane", "bufferButton");
  ASSERT_TRUE(driver.waitFor([&] { return w.doubleBuffer() && painted(w); }));
  driver.settle();
  std::vector<std::array<int, 3>> after;
  for (int x = 2; x < kW; x += 7) after.push_back(pixelOf(driver, area, (W - kW) / 2 + x, H / 2));
  EXPECT_EQ(after, before);

  // Background Color... colours the space around the picture.
  driver.when([] { return getTheColorChooserDialog()->showing() > 0; },
              [] {
                getTheColorChooserDialog()->setColor(200, 0, 0);
                XtCallCallbacks(getTheColorChooserDialog()->okButton(), XmNactivateCallback,
                                nullptr);
              });
  pick(driver, w, "optionPane", "backgroundButton");
  driver.finish();
  ASSERT_TRUE(driver.waitFor([&] { return painted(w); }));
  driver.settle();
  EXPECT_EQ(pixelOf(driver, area, 3, 3), (std::array<int, 3>{200, 0, 0}));
  shoot(driver, w.shell(), "lumen-background.png");
}

TEST_F(LumenMenus, ToneChangesOnWideSamplesShowInTheirOwnRange) {
  // 12-bit and float samples: the tone table's output is shown over its own range, not over
  // the source's (which would paint almost everything white).
  struct Case {
    pictora::DataType type;
    double top;
  };
  for (Case c : {Case{pictora::DataType::UShort, 4095}, Case{pictora::DataType::Float, 1}}) {
    pictora::ImageInfo info;
    info.size = {kW, kH, 1, 1};
    info.type = c.type;
    auto image = std::move(pictora::Image::create(info).value());
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) image.set(image.offset(x, y, 0, 0), c.top * x / (kW - 1));
    image.info.minValue = image.info.scaleMin = 0;
    image.info.maxValue = image.info.scaleMax = c.top;
    auto bytes = pictora::encode(*pictora::findByFormatName("ORV"), std::span(&image, 1));
    ASSERT_TRUE(bytes.ok());
    std::string path = scratch.file("wide.orv");
    ASSERT_TRUE(base::replaceFile(path, bytes.value()).ok());
    LumenWindow& w = openWindow(driver, {path});
    Widget area = w.view(0).widget();
    int W = qw::get<Dimension>(area, XmNwidth), H = qw::get<Dimension>(area, XmNheight);
    int middle = pixelOf(driver, area, W / 2, H / 2)[0];
    EXPECT_NEAR(middle, 128, 12);
    w.view(0).panel().setParam(lumen::ParamContrast, 0.25f, 0);  // the curve t squared
    ASSERT_TRUE(driver.waitFor([&] { return painted(w) && w.view(0).panel().lutEnabled(); }));
    driver.settle();
    EXPECT_NEAR(pixelOf(driver, area, W / 2, H / 2)[0], 64, 12) << int(c.type);
    LumenWindow::all().clear();
  }
}

TEST_F(LumenMenus, DetailHistogramInfoAndPrint) {
  LumenWindow& w = window();
  lumen::ImageView& v = w.view(0);
  // Detail (by its accelerator): the values under the pointer, the one under it marked.
  driver.click(v.widget());
  Display* keys = XtDisplay(v.widget());
  KeyCode control = XKeysymToKeycode(keys, XK_Control_L);
  XTestFakeKeyEvent(keys, control, True, 0);
  driver.key("d");
  XTestFakeKeyEvent(keys, control, False, 0);
  XSync(keys, False);
  ASSERT_TRUE(driver.waitFor([&] { return w.tools().detailWindow() != nullptr; }));
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(w.tools().detailWindow()->workArea()); }));
  Display* d = XtDisplay(v.widget());
  int W = qw::get<Dimension>(v.widget(), XmNwidth), H = qw::get<Dimension>(v.widget(), XmNheight);
  Position rx = 0, ry = 0;
  XtTranslateCoords(v.widget(), Position((W - kW) / 2 + 10), Position((H - kH) / 2 + 5), &rx, &ry);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, 0);
  XSync(d, False);
  ASSERT_TRUE(driver.waitFor([&] {
    return w.tools().detailText().find(": 10, 5") != std::string::npos;
  })) << w.tools().detailText();
  EXPECT_NE(w.tools().detailText().find(std::to_string(sample(10, 5, 0)) + "*"), std::string::npos)
      << w.tools().detailText();
  shoot(driver, w.tools().detailWindow()->shell(), "lumen-detail.png");

  // Histogram: of the part shown, every pixel counted.
  pick(driver, w, "optionPane", "histogramButton");
  ASSERT_TRUE(driver.waitFor([&] { return w.tools().histogramWindow() != nullptr; }));
  ASSERT_EQ(w.tools().histogram().size(), 1u);
  EXPECT_EQ(w.tools().histogram()[0].total, std::uint64_t(kW * kH));
  ASSERT_TRUE(
      driver.waitFor([&] { return qw::isViewable(w.tools().histogramWindow()->workArea()); }));
  shoot(driver, w.tools().histogramWindow()->shell(), "lumen-histogram.png");

  // Info: the attributes of the picture's file.
  pick(driver, w, "optionPane", "infoButton");
  ASSERT_TRUE(driver.waitFor([&] { return w.tools().infoWindow() != nullptr; }));
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(w.tools().infoWindow()->workArea()); }));
  EXPECT_NE(w.tools().infoWindow()->getTitle().find("a.orv"), std::string::npos);
  shoot(driver, w.tools().infoWindow()->shell(), "lumen-info.png");

  // Print: PostScript of the picture to the spool command, here a script that keeps it.
  std::string kept = scratch.file("printed.ps"), spooler = scratch.file("spool.sh");
  std::ofstream(spooler) << "#!/bin/sh\nfor a; do last=$a; done\ncp \"$last\" " << kept << "\n";
  std::filesystem::permissions(spooler, std::filesystem::perms::owner_all);
  XrmDatabase db = XtDatabase(d);
  XrmPutLineResource(&db, ("*printCommand: " + spooler).c_str());
  driver.clickWhenShown("printDialog*OK");
  pick(driver, w, "filePane", "printButton");
  driver.finish();
  std::string ps = testing_support::slurp(kept);
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u) << ps.substr(0, 40);
  EXPECT_NE(ps.find("40 30 8 [40 0 0 -30 0 30]"), std::string::npos);
  EXPECT_NE(ps.find("showpage"), std::string::npos);
}

TEST_F(LumenMenus, SaveAsksForTheAreaAndWritesIt) {
  LumenWindow& w = window(2);
  std::string path = scratch.file("a.orv");
  w.view(0).panel().setParam(lumen::ParamHorizZoom, 8, 0);
  ASSERT_TRUE(driver.waitFor([&] { return painted(w); }));
  AreaDialog& dialog = LumenWindow::areaDialog();
  auto read = [&] {
    auto file = pictora::ImageFile::open(path);
    EXPECT_TRUE(file.ok());
    return file ? file->read().value().info.size : pictora::Dims{};
  };

  // Both selected: only the full window can be saved, and is.
  bool offered = true;
  driver.when([&] { return driver.shown("areaDialog*OK"); },
              [&] {
                offered = XtIsSensitive(dialog.toggle(AreaDialog::FullImage)) ||
                          XtIsSensitive(dialog.toggle(AreaDialog::CroppedImage));
                shoot(driver, dialog.messageBox(), "lumen-save-area.png");
                driver.click(driver.find("areaDialog*OK"));
              });
  pick(driver, w, "viewPane", "selectAllButton");
  pick(driver, w, "filePane", "saveButton");
  driver.finish();
  EXPECT_FALSE(offered);
  EXPECT_EQ(dialog.area(), AreaDialog::FullWindow);
  Dimension vw = qw::get<Dimension>(w.viewer(), XmNwidth),
            vh = qw::get<Dimension>(w.viewer(), XmNheight);
  EXPECT_EQ(read(), (pictora::Dims{vw, vh, 1, 3}));

  // One selected: the image areas are offered again; the cropped one is the part shown.
  driver.click(w.view(0).widget());
  ASSERT_TRUE(driver.waitFor([&] { return !w.view(1).selected(); }));
  driver.when([&] { return driver.shown("areaDialog*OK"); },
              [&] {
                // Offered again, with the last choice still on.
                offered = XtIsSensitive(dialog.toggle(AreaDialog::CroppedImage)) &&
                          XmToggleButtonGetState(dialog.toggle(AreaDialog::FullWindow));
                driver.click(dialog.toggle(AreaDialog::CroppedImage));
                driver.click(driver.find("areaDialog*OK"));
              });
  pick(driver, w, "filePane", "saveButton");
  driver.finish();
  EXPECT_TRUE(offered);
  lumen::ImageView& a = w.view(0);
  EXPECT_EQ(read(), (pictora::Dims{a.visibleArea().w, a.visibleArea().h, 1, 1}));
}

TEST_F(LumenMenus, PopupModeAndNoBorders) {
  std::string path = writeFrames(scratch.file("a.orv"));
  LumenWindow& w = openWindow(driver, {path}, {true, false});
  EXPECT_TRUE(w.flags().usePopup);
  // No title bar or window menu: the window manager's frame is reduced to a border.
  int decorations = qw::get<int>(w.shell(), XmNmwmDecorations);
  EXPECT_EQ(decorations & (MWM_DECOR_TITLE | MWM_DECOR_MENU), 0);
  EXPECT_NE(decorations & MWM_DECOR_BORDER, 0);
  EXPECT_FALSE(XtIsManaged(w.menuBar()));
  ASSERT_NE(w.popup(), nullptr);
  for (const char* pane : {"filePane", "viewPane", "optionPane", "helpMenu"})
    EXPECT_NE(w.pane(pane), nullptr) << pane;
  // The third button on a picture posts the menu.
  driver.click(w.view(0).widget(), 3);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(w.popup()->pane()); }));
  shoot(driver, w.popup()->pane(), "lumen-popup.png");
  driver.key("Escape");
  ASSERT_TRUE(driver.waitFor([&] { return !qw::isViewable(w.popup()->pane()); }));
  EXPECT_NE(w.pane("optionPane")->findNamedItem("processButton"), nullptr);
}

}  // namespace
