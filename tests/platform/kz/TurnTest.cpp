// The thumb wheel and the dial: their arithmetic, and the widgets under real pointer and keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/kz/Kz.h"
#include "platform/kz/TurnGeometry.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"

// clang-format off
#include <Xm/RowColumn.h>
// clang-format on

namespace {

using kz::TurnRange;
using testing_support::GuiDriver;

// The maximum is the minimum plus angleRange / 360 turns of `units` each: -100 + 10 * 20 = 100 for
// the second case. The last one comes to 1/360 of a unit, which would leave the range empty, so
// the result is kept at least one above the minimum.
TEST(TurnGeometry, AnUnsetMaximumFollowsFromTheTurnAndItsUnits) {
  struct Case {
    int minimum, angleRange, units, maximum;
  } cases[] = {
      {-100, 360, 200, 100},     // brightness: one turn of 200 units
      {-100, 3600, 20, 100},     // zoom: ten turns of 20
      {-1000, 1000, 720, 1000},  // saturation
      {100, 360, 299, 399},      // kernel radius
      {5, 1, 1, 6},              // never an empty range
  };
  for (const Case& c : cases)
    EXPECT_EQ(kz::impliedMaximum(c.minimum, c.angleRange, c.units), c.maximum) << c.minimum;
}

// The four numbers of a range are minimum, maximum, degrees turned between them, and units in a
// full turn. A drag is given as start value, pixels moved and length of the wheel.
TEST(TurnGeometry, TheWheelFollowsThePointerAndStopsAtItsEnds) {
  TurnRange range{-100, 100, 360, 200};
  // Half the length moves the surface a radius: a radian, 200 / 2π units.
  EXPECT_EQ(kz::wheelDragValue(range, 0, 50, 100), 32);
  EXPECT_EQ(kz::wheelDragValue(range, 0, -50, 100), -32);
  // 400 pixels are eight radians, about 255 units, so the sum is far past the end and is held at
  // 100.
  EXPECT_EQ(kz::wheelDragValue(range, 90, 400, 100), 100);
  EXPECT_EQ(kz::wheelDragValue(range, 7, 30, 1), 7);  // no length: nothing moves
  // Value 0 lies halfway through the range, so the wheel has made half of its 360 degrees.
  EXPECT_DOUBLE_EQ(kz::wheelRotation(range, 0), 180.0);
  EXPECT_EQ(kz::wheelNotch(range), 8);
  // With so few units in a turn a notch would round to nothing; it stays at one unit so that a
  // step still moves the value.
  EXPECT_EQ(kz::wheelNotch({0, 10, 360, 3}), 1);
}

TEST(TurnGeometry, TheDialPointsClockwiseFromUpAndSnapsAcrossItsGap) {
  TurnRange circle{0, 360, 360, 360};
  TurnRange partial{0, 270, 270, 360};  // the gap is the upper-left quarter
  struct Case {
    const TurnRange* range;
    double angle;
    int value;
  } cases[] = {
      {&circle, 90, 90},    {&circle, -90, 270},  {&circle, 719, 359},
      {&partial, 200, 200}, {&partial, 300, 270}, {&partial, 340, 0},
  };
  // Angles are first brought into one turn: -90 becomes 270 and 719 becomes 359. The partial
  // dial's gap runs from 270 to 360, so 300 is nearer to the end, 270, and 340 nearer to the
  // start, 0.
  for (const Case& c : cases) EXPECT_EQ(kz::dialValueAt(*c.range, c.angle), c.value) << c.angle;
  // The angle is the value's share of the range times the angle range, 50 / 100 * 270.
  EXPECT_DOUBLE_EQ(kz::dialAngle({0, 100, 270, 360}, 50), 135.0);

  // Nine markers on a full circle: eight 45° apart, the ninth on the first.
  std::vector<double> full = kz::markerAngles(circle, 9);
  // Markers are spaced with one at either end, 360 / 8 = 45 degrees. On a full circle the two ends
  // coincide and one is dropped; on the partial dial below both stay, 270 / 3 = 90 apart.
  ASSERT_EQ(full.size(), 8u);
  EXPECT_DOUBLE_EQ(full[1], 45.0);
  EXPECT_EQ(kz::markerAngles(partial, 4), (std::vector<double>{0, 90, 180, 270}));
  EXPECT_TRUE(kz::markerAngles(circle, 0).empty());

  EXPECT_EQ(kz::nextMarkerValue(circle, 9, 10, true), 45);
  // A value already on a marker moves on to the next one instead of staying put; at the first
  // marker a step down stays there.
  EXPECT_EQ(kz::nextMarkerValue(circle, 9, 45, true), 90);
  EXPECT_EQ(kz::nextMarkerValue(circle, 9, 45, false), 0);
  EXPECT_EQ(kz::nextMarkerValue(circle, 9, 0, false), 0);
  EXPECT_EQ(kz::nextMarkerValue(circle, 0, 0, true), 36);  // a tenth without markers
}

class TurnWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QwSimpleWindow>("turnWindow");
    box = qw::make(xmRowColumnWidgetClass, "turnBox", window->workArea(),
                   {{XmNorientation, XmVERTICAL}, {XmNspacing, 8}, {XmNmarginWidth, 10}});
    window->addView(box);
  }
  // Make the widgets before calling this. A failed ASSERT leaves only this method, not the test
  // that called it.
  void showAll() {
    window->show();
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(box); }));
  }
  void shoot(Widget w, const std::string& file) {
    std::filesystem::create_directories(testing_support::helper("screenshots"));
    ASSERT_TRUE(driver.screenshot(w, testing_support::helper("screenshots/" + file)));
  }
  // Declared before the window so that it is built first and destroyed last: the window needs the
  // driver's display for its whole life.
  GuiDriver driver;
  std::unique_ptr<QwSimpleWindow> window;
  Widget box = nullptr;
  std::vector<std::pair<int, int>> seen;
  KzValueCallback record = [this](int reason, int value) { seen.emplace_back(reason, value); };
};

TEST_F(TurnWidgets, DraggingTheWheelReportsDragsThenOneChangeAndKeysStepAndGoHome) {
  Widget wheel = qw::make(kzThumbWheelWidgetClass, "brightnessWheel", box,
                          {{XmNminimum, -100},
                           {KzNhomePosition, 0},
                           {KzNangleRange, 360},
                           {KzNunitsPerRotation, 200},
                           {XmNwidth, Dimension{160}}});
  KzAddValueCallback(wheel, record);
  EXPECT_EQ(qw::get<int>(wheel, XmNmaximum), 100);  // implied by the turn
  showAll();
  shoot(wheel, "thumbwheel-home.png");

  driver.drag(wheel, 40, 10, 100, 10);
  // The release ends the drag with a reason other than XmCR_DRAG, so waiting for that lets all the
  // motion reports come in first.
  ASSERT_TRUE(driver.waitFor([&] { return !seen.empty() && seen.back().first != XmCR_DRAG; }));
  EXPECT_EQ(seen.back().first, XmCR_VALUE_CHANGED);
  int turned = KzThumbWheelGetValue(wheel);
  EXPECT_EQ(seen.back().second, turned);
  // At a width of 160 the face is 156 long, with a radius of 78. The drag of 60 pixels is then
  // 60/78 of a radian, about 24 units.
  int face = qw::get<Dimension>(wheel, XmNwidth) - 4;  // inside the shadow and focus ring
  EXPECT_EQ(turned, kz::wheelDragValue({-100, 100, 360, 200}, 0, 60, face));
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front().first, XmCR_DRAG);
  shoot(wheel, "thumbwheel-turned.png");

  seen.clear();
  driver.key("Left");
  driver.key("Page_Up");
  ASSERT_TRUE(driver.waitFor([&] { return seen.size() == 2; }));
  // Left takes off one unit and Page_Up adds a notch, which is 8 for this range as in the geometry
  // test above.
  EXPECT_EQ(seen[0], std::make_pair(int{XmCR_VALUE_CHANGED}, turned - 1));
  EXPECT_EQ(seen[1].second, turned - 1 + 8);
  driver.key("Home");
  ASSERT_TRUE(driver.waitFor([&] { return seen.size() == 3; }));
  EXPECT_EQ(KzThumbWheelGetValue(wheel), 0);

  // The dial's setter and the wheel's getter serve both kinds of widget.
  KzDialSetValue(wheel, 5000);  // clamped, and silent
  EXPECT_EQ(KzThumbWheelGetValue(wheel), 100);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(TurnWidgets, ADialTurnsToWhereItIsPressedAndStepsFromMarkerToMarker) {
  Widget needle = KzCreateDial(box, "needleDial", 0, 360, 0, record);
  Widget knob = qw::make(kzDialWidgetClass, "rotationDial", box,
                         {{KzNdialMarkers, 9}, {KzNdialVisual, 1}, {XmNvalue, 30}});
  qw::set(needle, {{KzNdialMarkers, 5}, {KzNangleRange, 270}});
  XtManageChild(needle);
  KzAddValueCallback(knob, record);
  EXPECT_EQ(qw::get<int>(knob, XmNmaximum), 360);
  showAll();

  Dimension side = qw::get<Dimension>(knob, XmNwidth);
  driver.drag(knob, side / 2, side / 2 - 20, side / 2 + 20, side / 2);  // from up to right
  ASSERT_TRUE(driver.waitFor([&] { return !seen.empty() && seen.back().first != XmCR_DRAG; }));
  // The knob starts at 30, but the press straight above its centre turns it to 0 at once, before
  // any motion is reported.
  EXPECT_EQ(seen.front(), std::make_pair(int{XmCR_DRAG}, 0));
  EXPECT_EQ(seen.back(), std::make_pair(int{XmCR_VALUE_CHANGED}, 90));
  driver.key("Page_Up");
  // Nine markers lie 45 apart, so the step from 90 lands on 135.
  ASSERT_TRUE(driver.waitFor([&] { return KzThumbWheelGetValue(knob) == 135; }));

  // The needle dial turns 270° over 0 to 360: a press in its gap takes the nearer end.
  seen.clear();
  Dimension s = qw::get<Dimension>(needle, XmNwidth);
  // 20 left and 4 up is about 281 degrees clockwise from the top. That is 11 past the end at 270
  // and 79 short of the start, so the value becomes the maximum.
  driver.clickAt(needle, s / 2 - 20, s / 2 - 4);  // a little above left: the gap, near the end
  ASSERT_TRUE(driver.waitFor([&] { return !seen.empty() && seen.back().first != XmCR_DRAG; }));
  EXPECT_EQ(KzThumbWheelGetValue(needle), 360);
  shoot(knob, "dials.png");
}

}  // namespace
