// The spring box: its layout, and the widget resizing with its window.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/kz/Kz.h"
#include "platform/kz/SpringLayout.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"

// clang-format off
#include <Xm/ArrowB.h>
#include <Xm/Label.h>
#include <Xm/TextF.h>
#include <X11/Shell.h>
// clang-format on

namespace {

using kz::SpringChild;
using kz::SpringPlace;

TEST(SpringLayout, RoomIsSharedBySpringsAndTakenFromStretchingChildrenFirst) {
  // After the two sizes come three spring weights along the box (before the child, the child
  // itself, after it), then the same three across it. A child without weights, like this one,
  // keeps its size and sits at the start.
  SpringChild fixed{20, 10};
  SpringChild centred{30, 10, 1, 0, 1, 1, 0, 1};
  SpringChild stretching{30, 10, 0, 1, 0, 0, 1, 0};
  struct Case {
    const char* what;
    std::vector<SpringChild> children;
    int along, across;
    std::vector<SpringPlace> places;
  } cases[] = {
      {"no springs: packed at the start, 2 apart",
       {fixed, fixed},
       100,
       30,
       {{0, 0, 20, 10}, {22, 0, 20, 10}}},
      {"springs on both sides centre a child both ways", {centred}, 100, 30, {{35, 10, 30, 10}}},
      {"a stretching child takes the rest",
       {fixed, stretching},
       100,
       30,
       {{0, 0, 20, 10}, {22, 0, 78, 30}}},
      {"shared springs round exactly",
       {centred, centred, centred},
       101,
       10,
       {{1, 0, 30, 10}, {36, 0, 30, 10}, {70, 0, 30, 10}}},
      {"too small: the stretching child gives up space first",
       {fixed, stretching},
       40,
       5,
       {{0, 0, 20, 5}, {22, 0, 18, 5}}},
      {"and then everyone", {fixed, fixed}, 22, 10, {{0, 0, 10, 10}, {12, 0, 10, 10}}},
  };
  // The rounding case, worked: three children of 30 and two gaps of 2 need 94 of the 101, so six
  // equal springs share 7. The places 7/6, 32 + 21/6 and 64 + 35/6 are 1.17, 35.5 and 69.83, hence
  // 1, 36 and 70. Rounding each spring to 1 first would lose a pixel.
  for (const Case& c : cases)
    EXPECT_EQ(kz::springLayout(c.children, 2, c.along, c.across), c.places) << c.what;
  // Along the box the sizes add up with their gaps, 20 + 30 + 30 + 2 * 2 = 84; across it the
  // largest one counts.
  EXPECT_EQ(kz::springPreferred({fixed, centred, stretching}, 2), std::make_pair(84, 10));
}

TEST(SpringBox, AWheelAboveArrowsAndAFieldFollowsItsWindow) {
  testing_support::GuiDriver driver;
  QwSimpleWindow window("springWindow");
  Widget column = qw::make(kzSpringBoxWidgetClass, "springBox2", window.workArea(),
                           {{XmNorientation, XmVERTICAL}, {KzNminSpacing, 2}});
  // The horizontal spring makes the label fill the column's width; equal springs above and below
  // centre it in spare height.
  Widget title = qw::make(xmLabelWidgetClass, "controlPanelName", column,
                          {{KzNhorizontalSpring, 100}, {KzNtopSpring, 50}, {KzNbottomSpring, 50}});
  qw::setLabel(title, "image.orv");
  Widget wheel = qw::make(kzThumbWheelWidgetClass, "hazeWheel", column,
                          {{KzNhorizontalSpring, 100}, {XmNminimum, -100}});
  // No orientation is given, so the checks below rely on the default placing children side by
  // side. The row needs a horizontal spring of its own, or the field inside it would not get the
  // column's extra width.
  Widget row = qw::make(kzSpringBoxWidgetClass, "springbox6", column,
                        {{KzNminSpacing, 2}, {KzNhorizontalSpring, 100}});
  Widget down =
      qw::make(xmArrowButtonWidgetClass, "hazeDownArrow", row,
               {{XmNarrowDirection, XmARROW_DOWN}, {KzNtopSpring, 50}, {KzNbottomSpring, 50}});
  Widget field = qw::make(xmTextFieldWidgetClass, "hazeValue", row,
                          {{XmNcolumns, short{10}}, {KzNhorizontalSpring, 100}});
  Widget up =
      qw::make(xmArrowButtonWidgetClass, "hazeUpArrow", row,
               {{XmNarrowDirection, XmARROW_UP}, {KzNtopSpring, 50}, {KzNbottomSpring, 50}});
  window.addView(column);
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(up); }));

  auto x = [](Widget w) { return qw::get<Position>(w, XmNx); };
  auto width = [](Widget w) { return qw::get<Dimension>(w, XmNwidth); };
  // At its own size nothing is stretched: the field sits between its arrows.
  Dimension fieldWidth = width(field);
  EXPECT_EQ(x(field), x(down) + width(down) + 2);
  EXPECT_EQ(x(up), x(field) + fieldWidth + 2);
  EXPECT_GE(qw::get<Position>(wheel, XmNy), qw::get<Dimension>(title, XmNheight));

  // The window grows: the column, the wheel and the row take the width, the field all of it.
  Dimension before = width(column);
  qw::set(window.shell(), {{XmNwidth, static_cast<Dimension>(width(window.shell()) + 120)}});
  // The new size reaches the column through X events, so the event loop has to run before anything
  // is measured.
  ASSERT_TRUE(driver.waitFor([&] { return width(column) > before; }));
  // The gain is measured rather than taken as 120, so the checks hold whatever share of the
  // window's growth the column gets.
  int gained = width(column) - before;
  EXPECT_EQ(width(field), fieldWidth + gained);
  EXPECT_EQ(width(wheel), width(column));
  EXPECT_EQ(width(title), width(column));
  EXPECT_EQ(x(up) + width(up), width(column));
  EXPECT_EQ(x(down), 0);
  std::filesystem::create_directories(testing_support::helper("screenshots"));
  ASSERT_TRUE(driver.screenshot(column, testing_support::helper("screenshots/springbox.png")));
}

}  // namespace
