// The viewer's processing panel without a display: undo, zoom coupling, the arrow and text
// rules of the slot table, the chain and its repaint throttle, tone table, kernel and
// histogram scale.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "imagetools/lumen/ControlPanel.h"

namespace {

using namespace lumen;
using pictora::DataType;
using pictora::Image;
using pictora::ImageInfo;

// Keeps the last thing shown under each widget name. Reading with [] adds a default entry, so
// EXPECT_FALSE also passes for a name the panel never touched, while EXPECT_TRUE needs a real
// call.
struct FakeView : PanelView {
  std::map<std::string, std::string, std::less<>> text;
  std::map<std::string, int, std::less<>> value;
  std::map<std::string, bool, std::less<>> toggle, active, sensitive;
  std::map<std::string, std::string, std::less<>> choice;
  void showText(std::string_view f, const std::string& t) override { text[std::string(f)] = t; }
  void showValue(std::string_view w, int v) override { value[std::string(w)] = v; }
  void showToggle(std::string_view w, bool on) override { toggle[std::string(w)] = on; }
  void showChoice(std::string_view m, std::string_view i) override {
    choice[std::string(m)] = std::string(i);
  }
  void setItemActive(std::string_view i, bool a) override { active[std::string(i)] = a; }
  void setSensitive(std::string_view w, bool s) override { sensitive[std::string(w)] = s; }
};

// Nothing runs by itself here: time moves when a test sets clock, a timeout is just noted, and
// queuePaint is counted without painting. The tests play the window's part by calling applyParams,
// doTimeout and paintDone themselves.
struct FakeHost : PaintHost {
  double clock = 0;
  std::vector<int> timeouts;
  int aborts = 0, paints = 0, cleanups = 0, modifications = 0;
  double now() override { return clock; }
  void addTimeout(int ms) override { timeouts.push_back(ms); }
  void abortPaint() override { ++aborts; }
  // The bool counts as 0 or 1, so cleanups is the number of queued paints that asked for a
  // cleanup.
  void queuePaint(bool cleanup) override { ++paints, cleanups += cleanup; }
  void modified() override { ++modifications; }
};

// Builds a ramp that starts over after top: with top 255, sample 256 is 0 again. The limits are
// set by hand from top and not measured, so an 8 x 8 picture with top 4095 claims 0 to 4095
// although its samples reach only 63.
Image picture(int w, int h, DataType type, double top, int channels = 1) {
  ImageInfo info;
  info.size = {w, h, 1, channels};
  info.type = type;
  info.model = channels == 3 ? pictora::ColorModel::Rgb : pictora::ColorModel::Luminance;
  Image image = std::move(Image::create(info).value());
  // With top 0 the divisor is 1 and all samples become 0, which gives the constant picture of the
  // histogram test.
  for (std::size_t i = 0; i < info.samples(); ++i) image.set(i, double(i % std::size_t(top + 1)));
  image.info.minValue = image.info.scaleMin = 0;
  image.info.maxValue = image.info.scaleMax = top;
  return image;
}

struct Panel : ::testing::Test {
  Image source = picture(40, 30, DataType::UChar, 255, 3);
  FakeView view;
  FakeHost host;
  // Members are built in the order of declaration, so the panel stands after the picture, view and
  // host it is given, and is destroyed before them.
  ControlPanel panel{source, view, host};
};

TEST_F(Panel, ADragIsOneUndoStepAndUndoRefreshesItsWidgets) {
  // Five calls make one record. Undo therefore goes back to 0, the value before the first call,
  // and not to 0.25, the one before the last.
  for (float v : {0.05f, 0.1f, 0.2f, 0.25f}) panel.setParam(ParamBrightness, v, 4 | 1);
  panel.setParam(ParamBrightness, 0.3f, 4);
  EXPECT_EQ(panel.undoCount(), 1u);
  EXPECT_TRUE(view.active["undoButton"]);
  panel.undo();
  EXPECT_EQ(panel.value(ParamBrightness), 0);
  EXPECT_EQ(view.text["brightnessValue"], "0");
  EXPECT_EQ(view.value["brightnessWheel"], 0);
  EXPECT_TRUE(view.active["redoButton"]);

  // A drag that ends where it began records nothing, and empties the redo list.
  panel.setParam(ParamSharpness, 0.4f, 5);
  panel.setParam(ParamSharpness, 0, 4);
  EXPECT_EQ(panel.undoCount(), 0u);
  // The undo above had left a record to redo, so 0 here shows that the drag cleared the list
  // although it added nothing to the undo list.
  EXPECT_EQ(panel.redoCount(), 0u);
  EXPECT_FALSE(view.active["redoButton"]);
}

TEST_F(Panel, ResetIsOneGroupWithOneRepaint) {
  panel.reset();
  EXPECT_EQ(panel.undoCount(), 2u);  // just the markers
  EXPECT_EQ(host.paints, 1);
  // One undo takes both markers, so an empty group does not cost the user a second step.
  panel.undo();
  EXPECT_EQ(panel.undoCount(), 0u);

  panel.setParam(ParamAngle, 30, 0);
  panel.setParam(ParamHaze, 0.2f, 0);
  panel.negate(1);
  EXPECT_TRUE(view.toggle["negateButton"]);
  panel.reset();
  // Three single changes, then the reset: two markers around the angle, the haze and the negation.
  EXPECT_EQ(panel.undoCount(), 3u + 5u);
  int before = host.paints;
  panel.undo();
  // Three settings come back, but the repaint is asked for once per group and not once per record.
  EXPECT_EQ(host.paints, before + 1);
  EXPECT_EQ(panel.value(ParamAngle), 30);
  EXPECT_EQ(panel.value(ParamHaze), 0.2f);
  EXPECT_TRUE(view.toggle["negateButton"]);
  panel.redo();
  EXPECT_EQ(panel.value(ParamAngle), 0);
  EXPECT_FALSE(view.toggle["negateButton"]);
  EXPECT_EQ(panel.undoCount(), 8u);
}

TEST_F(Panel, TheUndoListKeepsAHundredRecords) {
  // Each call gives a new angle and so its own record; the 101st pushes out the first.
  for (int i = 1; i <= 101; ++i) panel.setParam(ParamAngle, float(i), 0);
  EXPECT_EQ(panel.undoCount(), 100u);
  for (int i = 0; i < 50; ++i) panel.undo();
  // The angle stood at 101, and fifty steps back make it 51. Fifty records remain, so the haze
  // change below brings the count to 51 and drops the fifty that could be redone.
  EXPECT_EQ(panel.value(ParamAngle), 51);
  panel.setParam(ParamHaze, 0.5f, 0);
  EXPECT_EQ(panel.undoCount(), 51u);
  EXPECT_EQ(panel.redoCount(), 0u);
  // A group whose opening marker the cap has dropped undoes to the end of the list.
  panel.reset();
  // The values run from 1 to 7 and start over, so no call repeats the angle before it and none is
  // dropped as no change. The 120 records push everything older out of the list.
  for (int i = 0; i < 120; ++i) panel.setParam(ParamAngle, float(i % 7 + 1), 0);
  panel.reset();
  while (panel.undoCount() > 0) panel.undo();
  // Getting here is part of the check: if undo stopped taking records off, the loop above would
  // not end.
  EXPECT_EQ(panel.undoCount(), 0u);
}

TEST_F(Panel, AGroupCutByTheCapIsStillOneStepBothWays) {
  panel.setParam(ParamAngle, 30, 0);
  panel.setParam(ParamHaze, 0.2f, 0);
  panel.reset();  // markers around the angle and the haze: six records
  for (int i = 1; i <= 97; ++i) panel.setParam(ParamBrightness, float(i) / 100, 0);
  ASSERT_EQ(panel.undoCount(), 100u);  // the oldest three went, the opening marker with them
  // Takes back the single brightness changes, 0.97 down to 0.01, which leaves the two reset values
  // and the closing marker.
  for (int i = 0; i < 97; ++i) panel.undo();
  panel.undo();  // what is left of the reset
  EXPECT_EQ(panel.undoCount(), 0u);
  EXPECT_EQ(panel.value(ParamAngle), 30);
  EXPECT_EQ(panel.value(ParamHaze), 0.2f);

  // Redo takes the reset again, and only the reset.
  std::size_t later = panel.redoCount();
  panel.redo();
  EXPECT_EQ(panel.value(ParamAngle), 0);
  EXPECT_EQ(panel.value(ParamHaze), 0);
  // Brightness still at 0 shows that redo stopped at the end of the reset and did not run on into
  // the 97 changes recorded after it.
  EXPECT_EQ(panel.value(ParamBrightness), 0);
  EXPECT_EQ(panel.redoCount(), 97u);
  EXPECT_LT(panel.redoCount(), later);

  // The next group opens with its own marker: undoing it stops at the change before it.
  panel.undo();
  // A new change after an undo clears what could be redone, so the reset that follows is recorded
  // on a list holding just this change.
  panel.setParam(ParamSharpness, 1, 0);
  panel.reset();
  panel.undo();
  EXPECT_EQ(panel.value(ParamSharpness), 1);
  EXPECT_EQ(panel.value(ParamAngle), 30);
  // The record left is the sharpness change. An undo that missed the opening marker would have run
  // on through it and emptied the list.
  EXPECT_EQ(panel.undoCount(), 1u);
}

TEST_F(Panel, CoupledZoomKeepsItsRatioAndUndoRestoresThePartner) {
  panel.setParam(ParamIndependentZoom, 1, 0);
  panel.setParam(ParamHorizZoom, 2, 0);
  // Coupling takes over the ratio the factors have at this moment, 2 / 1. A vertical zoom of 1.5
  // then gives 3 across, and the 40 x 30 picture is shown as 120 x 45.
  panel.setParam(ParamIndependentZoom, 0, 0);  // ratio 2
  panel.setParam(ParamVertZoom, 1.5f, 0);
  EXPECT_EQ(panel.value(ParamHorizZoom), 3);
  EXPECT_EQ(view.text["widthValue"], "120");
  EXPECT_EQ(view.text["heightValue"], "45");

  // A new panel starts coupled at 1 : 1. It writes to the same view and host as the fixture's
  // panel, so from here on the checks read the panel's values and not the widgets.
  ControlPanel fresh(source, view, host);
  fresh.setParam(ParamHorizZoom, 2, 0);  // the vertical follows: 2
  fresh.setParam(ParamVertZoom, 3, 0);   // the horizontal follows: 3
  fresh.undo();
  // One undo brings back both factors. Restoring the vertical zoom alone would leave 3 : 2, a
  // ratio that was never set.
  EXPECT_EQ(fresh.value(ParamVertZoom), 2);
  EXPECT_EQ(fresh.value(ParamHorizZoom), 2);
  fresh.undo();
  EXPECT_EQ(fresh.value(ParamHorizZoom), 1);
  EXPECT_EQ(fresh.value(ParamVertZoom), 1);

  ControlPanel ratio(source, view, host);
  ratio.setParam(ParamIndependentZoom, 1, 0);
  ratio.setParam(ParamHorizZoom, 2, 0);
  ratio.setParam(ParamVertZoom, 4, 0);
  ratio.setParam(ParamIndependentZoom, 0, 0);
  // The ratio was frozen at 2 / 4, so a horizontal zoom of 1 needs a vertical one of 1 / 0.5 = 2.
  ratio.setParam(ParamHorizZoom, 1, 0);
  EXPECT_EQ(ratio.value(ParamVertZoom), 2);
}

TEST(SlotRules, ArrowsAndTextFieldsRoundAndClamp) {
  EXPECT_EQ(stepValue(ParamContrast, 0.999f, true), 1.0f);
  EXPECT_EQ(stepValue(ParamKernelRadius, 1.1f, false), 1.0f);
  // 0.9 has no exact float, so this one allows a rounding error. The limits 1 and -1 are exact and
  // can be compared with EXPECT_EQ.
  EXPECT_FLOAT_EQ(stepValue(ParamSaturation, 1.0f, false), 0.9f);
  EXPECT_EQ(stepValue(ParamSharpness, -0.95f, false), -1.0f);
  // The angle goes to the next multiple of 11.25 and not by 11.25: 10 becomes 11.25, not 21.25.
  // Below 0 it wraps round, 360 - 11.25 = 348.75.
  EXPECT_EQ(stepAngle(10, true), 11.25f);
  EXPECT_EQ(stepAngle(11.25f, true), 22.5f);
  EXPECT_EQ(stepAngle(0, false), 348.75f);
  // Typed text comes out as a usable value whatever it says: 5 is cut to the limit 1, text that is
  // no number gives a radius of 1, and a zoom of 0 becomes a tiny positive factor.
  EXPECT_EQ(textValue(ParamBrightness, "5"), 1.0f);
  EXPECT_EQ(textValue(ParamKernelRadius, "junk"), 1.0f);
  EXPECT_EQ(textValue(ParamHorizZoom, "0"), 0.000001f);
  EXPECT_EQ(itemFor(ParamMinComponentSize, 12), "minComp12");
  EXPECT_EQ(valueOfItem(ParamResampling, "bicubicToggle"), 4);
  // An item that does not belong to the slot gives no value, so a caller has to check before using
  // the result.
  EXPECT_FALSE(valueOfItem(ParamBicubicFamily, "other").has_value());
}

TEST_F(Panel, TypedBrightnessKeepsItsTextAndMovesTheWheel) {
  view.text["brightnessValue"] = "5";
  panel.setParam(ParamBrightness, textValue(ParamBrightness, "5"), 2);
  // The value was cut to 1 and the wheel shows it as 100, but the field keeps what was typed. A
  // panel that wrote its own value back would leave 1 here.
  EXPECT_EQ(view.text["brightnessValue"], "5");
  EXPECT_EQ(view.value["brightnessWheel"], 100);
  panel.setParam(ParamResampling, 3, 0);
  EXPECT_TRUE(view.toggle["bilinearToggle"]);
  EXPECT_FALSE(view.toggle["nearestToggle"]);
}

TEST_F(Panel, ApplyPushesOnlyWhatChangedAndReportsAModificationOnce) {
  // Arms a single report. The redraw without changes below does not use it up; the first paint
  // that applies a change does, and later ones stay silent until it is armed again.
  panel.armModified();
  EXPECT_EQ(panel.applyParams(), 0);  // a plain redraw: nothing changed
  panel.paintDone();
  EXPECT_EQ(host.modifications, 0);

  panel.setParam(ParamBrightness, 0.2f, 0);
  panel.setParam(ParamContrast, 0.3f, 0);
  panel.setParam(ParamHorizZoom, 2, 0);
  panel.setParam(ParamSaturation, 0.5f, 0);
  EXPECT_EQ(panel.applyParams(), 0);
  // Brightness and contrast both feed the tone table, yet two changes before one paint cost one
  // build.
  EXPECT_EQ(panel.lutBuilds(), 1);
  EXPECT_EQ(panel.rotZoom().zoomX, 2);
  EXPECT_EQ(panel.rotZoom().zoomY, 2);
  EXPECT_TRUE(panel.saturationEnabled());
  EXPECT_EQ(host.modifications, 1);
  // The paint begun by the call before has not been ended by paintDone, so a second one is
  // refused.
  EXPECT_EQ(panel.applyParams(), kPaintRunning);
  panel.paintDone();

  panel.setParam(ParamSaturation, 1, 0);
  EXPECT_EQ(panel.applyParams(), 0);
  // A saturation of 1 leaves the colours as they are, so the step is switched off instead of
  // computing the same picture.
  EXPECT_FALSE(panel.saturationEnabled());
  EXPECT_EQ(host.modifications, 1);
  panel.paintDone();
}

TEST_F(Panel, ChangesDuringAPaintAreThrottled) {
  panel.setParam(ParamAngle, 5, 0);
  ASSERT_EQ(host.paints, 1);
  host.clock = 10.0;
  panel.applyParams();
  host.clock = 10.030;
  panel.setParam(ParamAngle, 6, 0);
  panel.setParam(ParamAngle, 7, 0);
  // The paint began at 10.0 and the change came 30 ms later; a wait of 53 ms ends 83 ms after the
  // start. The second change finds the timeout already set and adds none.
  EXPECT_EQ(host.timeouts, std::vector<int>{53});
  host.clock = 10.2;
  panel.doTimeout();
  panel.setParam(ParamAngle, 8, 0);
  // The timeout and the change after it together stop the running paint once, not once each.
  EXPECT_EQ(host.aborts, 1);
  panel.paintDone();  // the values changed meanwhile: the next paint is queued at once
  EXPECT_EQ(host.paints, 2);
  EXPECT_EQ(host.cleanups, 2);
}

TEST(ToneTable, IntegerAndWideSources) {
  FakeView view;
  FakeHost host;
  Image bytes = picture(16, 16, DataType::UChar, 255);
  ControlPanel p(bytes, view, host);
  p.setParam(ParamBrightness, 0.5f, 0);
  p.updateLut();
  ASSERT_TRUE(p.lutEnabled());
  ASSERT_EQ(p.lut().entries.size(), 256u);
  EXPECT_EQ(p.lut().type, DataType::UChar);
  // Brightness 0.5 brings the upper end down to 255 * 0.5 = 127.5. Entry 127 lies just below it,
  // and from 128 on the table is cut to 255.
  EXPECT_LT(p.lut().entries[127], 254);
  EXPECT_EQ(p.lut().entries[128], 255);
  EXPECT_EQ(p.lut().entries[255], 255);

  p.setParam(ParamBrightness, 0, 0);
  p.setParam(ParamHaze, -0.2f, 0);
  p.updateLut();
  // A negative haze lifts the dark end, 0.2 * 255 = 51, and leaves the bright end where it was.
  EXPECT_NEAR(p.lut().entries[0], 51, 1e-4);
  EXPECT_EQ(p.lut().entries[255], 255);
  p.setParam(ParamHaze, 0, 0);
  p.setParam(ParamContrast, 1, 0);
  p.updateLut();
  // Contrast 1 is a power of 5, so the middle of the range drops from 128 to about 8.1.
  EXPECT_NEAR(p.lut().entries[128], std::pow(128 / 255.0, 5) * 255, 1e-3);
  // A power of 0 would make entry 1 exactly 255; with 0.0001 it is about 254.86, and the tolerance
  // of 1e-3 tells the two apart.
  p.setParam(ParamContrast, -1, 0);
  p.updateLut();
  EXPECT_NEAR(p.lut().entries[1], std::pow(1 / 255.0f, 0.0001f) * 255, 1e-3);  // not 0 power
  p.setParam(ParamContrast, 0, 0);
  p.updateLut();
  EXPECT_FALSE(p.lutEnabled());

  Image twelve = picture(8, 8, DataType::UShort, 4095);
  ControlPanel q(twelve, view, host);
  q.setParam(ParamContrast, 0.5f, 0);
  q.updateLut();
  // The size follows from the picture's limits, 0 to 4095, not from the 64 samples it holds.
  EXPECT_EQ(q.lut().entries.size(), 4096u);
  EXPECT_EQ(q.lut().type, DataType::UShort);
  EXPECT_EQ(q.lut().lo, 0);
  EXPECT_EQ(q.lut().hi, 4095);

  Image wide = picture(8, 8, DataType::Float, 4096);
  ControlPanel r(wide, view, host);
  r.setParam(ParamHaze, 0.25f, 0);
  r.setParam(ParamBrightness, 0.25f, 0);
  r.updateLut();
  EXPECT_EQ(r.lut().entries.size(), 4096u);
  // For float samples the table spans just the part between the ends: 0.25 * 4096 = 1024 from
  // below and 4096 - 1024 = 3072 from above.
  EXPECT_EQ(r.lut().lo, 1024);
  EXPECT_EQ(r.lut().hi, 3072);
}

TEST(Kernel, NegativeSharpnessIsSeparableAndZeroSwitchesItOff) {
  FakeView view;
  FakeHost host;
  Image bytes = picture(8, 8, DataType::UChar, 255);
  ControlPanel p(bytes, view, host);
  p.setParam(ParamSharpness, -0.5f, 0);
  p.updateKernel();
  EXPECT_TRUE(p.convolutionEnabled());
  EXPECT_TRUE(p.kernel().separable);
  p.setParam(ParamSharpness, 0.5f, 0);
  p.updateKernel();
  EXPECT_FALSE(p.kernel().separable);
  p.setParam(ParamSharpness, 0, 0);
  // The radius alone must not switch the convolution on: at sharpness 0 there is nothing to
  // sharpen or smooth, whatever the kernel's size.
  p.setParam(ParamKernelRadius, 3, 0);
  p.updateKernel();
  EXPECT_FALSE(p.convolutionEnabled());
}

TEST(HistScale, ClipsFivePerCentAtEachEnd) {
  FakeView view;
  FakeHost host;
  Image flat = picture(20, 20, DataType::UChar, 255);
  for (std::size_t i = 0; i < flat.info.samples(); ++i) flat.set(i, 100);
  ControlPanel p(flat, view, host);
  p.histScale({0, 0, 20, 20});
  // All 400 samples are 100, so both clip points fall on that value. The ends are set one step
  // outside it, at 99 and 101, which keeps the range from shrinking to nothing.
  EXPECT_FLOAT_EQ(p.value(ParamHaze), 99 / 255.0f);
  EXPECT_FLOAT_EQ(p.value(ParamBrightness), (255 - 101) / 255.0f);
  // Two markers with the haze and the brightness between them, so one undo takes the whole scaling
  // back.
  EXPECT_EQ(p.undoCount(), 4u);
  p.histScale({0, 0, 20, 20});  // already there: only the markers
  EXPECT_EQ(p.undoCount(), 6u);

  ControlPanel few(flat, view, host);
  // Five per cent of 9 samples is 0.45, which rounds down to 0. Nothing is clipped, and the ends
  // stay at 0 and 255.
  few.histScale({0, 0, 3, 3});  // a clip count of 0: the first and the last bin
  EXPECT_EQ(few.value(ParamHaze), 0);
  EXPECT_EQ(few.value(ParamBrightness), 0);

  Image constant = picture(4, 4, DataType::UChar, 0);
  ControlPanel none(constant, view, host);
  // With the lowest and highest value both 0 there is no range to scale, and not even the markers
  // are recorded.
  none.histScale({0, 0, 4, 4});
  EXPECT_EQ(none.undoCount(), 0u);
}

TEST(Render, TheChainChangesOnlyTheVisibleArea) {
  FakeView view;
  FakeHost host;
  Image bytes = picture(10, 10, DataType::UChar, 255);
  ControlPanel p(bytes, view, host);
  p.negate(1);
  p.setParam(ParamHorizZoom, 2, 0);
  // Hands the zoom and the negation on to the chain, so it comes before render.
  p.applyParams();
  auto part = p.render({4, 0, 2, 1});
  ASSERT_TRUE(part.ok());
  EXPECT_EQ(part->info.size.x, 2);
  // Zoomed twice, result x 4 and 5 both show source x 2 of row 0, negated.
  EXPECT_EQ(part->get(0), 255 - bytes.get(2));
  // Source sample 2 of the ramp is 2, so both results are 253.
  EXPECT_EQ(part->get(1), 255 - bytes.get(2));
}

TEST_F(Panel, AccelerationKeepsResampledPartsUntilTheGeometryOrSourceChanges) {
  panel.setParam(ParamHorizZoom, 2, 0);
  panel.applyParams();
  panel.paintDone();
  pictora::Rect area{0, 0, 80, 60};
  auto first = panel.render(area);
  ASSERT_TRUE(first.ok());
  // A tone change alone reuses the resampled part and still shows the new tone.
  panel.setParam(ParamBrightness, 0.5f, 0);
  panel.applyParams();
  panel.paintDone();
  auto brighter = panel.render(area);
  ASSERT_TRUE(brighter.ok());
  // Two renders of the same area, one resampling: the part is kept as it was before the tone
  // table, so a new table can be applied to it.
  EXPECT_EQ(panel.resamples(), 1);
  EXPECT_GT(brighter->get(brighter->offset(20, 10, 0, 0)), first->get(first->offset(20, 10, 0, 0)));
  // Another zoom, another frame in place, or acceleration off: resampled again.
  panel.setParam(ParamHorizZoom, 3, 0);
  panel.applyParams();
  panel.paintDone();
  ASSERT_TRUE(panel.render(area).ok());
  EXPECT_EQ(panel.resamples(), 2);
  source.set(0, 7);
  // The pixel was written straight into the picture and no setting changed, so the panel has to be
  // told; otherwise the kept part would still show the old frame.
  panel.sourceChanged();
  auto changed = panel.render(area);
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(panel.resamples(), 3);
  int paints = host.paints;
  panel.setAccel(false);
  EXPECT_EQ(host.paints, paints + 1);
  ASSERT_TRUE(panel.render(area).ok());
  ASSERT_TRUE(panel.render(area).ok());
  // Without acceleration nothing is kept, so two equal renders add two to the 3 from before.
  EXPECT_EQ(panel.resamples(), 5);
}

TEST_F(Panel, TheFillColourShowsAroundARotatedPictureAndIsNotUndone) {
  panel.setParam(ParamAngle, 45, 0);
  panel.setFillColor(1, 0, 0);
  panel.applyParams();
  EXPECT_EQ(panel.undoCount(), 1u);  // the angle only
  // Turned by 45 degrees, the picture touches its bounding box only with its four tips, so the
  // box's corner lies outside the picture and must show the fill.
  auto corner = panel.render({0, 0, 1, 1});
  ASSERT_TRUE(corner.ok());
  EXPECT_EQ(corner->get(corner->offset(0, 0, 0, 0)), 255);
  EXPECT_EQ(corner->get(corner->offset(0, 0, 0, 1)), 0);
}

}  // namespace
