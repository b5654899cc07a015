// The finder's drop pocket: its name, and real drags to and from it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/kz/Kz.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"

// clang-format off
#include <Xm/RowColumn.h>
#include <X11/Xutil.h>
#include <Xm/TextF.h>
// clang-format on

namespace {

TEST(DropPocket, TextDroppedOnItIsTheFindersAndItsNameCanBeDraggedToAnother) {
  testing_support::GuiDriver driver;
  QwSimpleWindow window("pocketWindow");
  Widget box = qw::make(xmRowColumnWidgetClass, "box", window.workArea(),
                        {{XmNorientation, XmVERTICAL}, {XmNspacing, 12}});
  int activated = 0;
  Widget finder = KzCreateFinder(box, "finder", {[&] { ++activated; }, {}});
  XtManageChild(finder);
  Widget source = qw::make(xmTextFieldWidgetClass, "source", box, {{XmNcolumns, short{30}}});
  int otherActivated = 0;
  Widget other = KzCreateFinder(box, "otherFinder", {[&] { ++otherActivated; }, {}});
  XtManageChild(other);
  window.addView(box);
  window.show();
  Widget pocket = KzFinderGetChild(finder, 2);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(other); }));

  // The name is a compound string, handed out as a copy.
  qw::setLabel(pocket, "/data/out put.txt", "name");
  EXPECT_EQ(qw::getLabel(pocket, "name"), "/data/out put.txt");

  auto dragOnto = [&](Widget from, int fx, int fy, Widget onto) {
    Position x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    XtTranslateCoords(from, 0, 0, &x0, &y0);
    XtTranslateCoords(onto, 0, 0, &x1, &y1);
    int dx = x1 - x0 + qw::get<Dimension>(onto, XmNwidth) / 2;
    int dy = y1 - y0 + qw::get<Dimension>(onto, XmNheight) / 2;
    driver.drag(from, fx, fy, dx, dy, 16, 2);
  };

  // Selected text dragged from a field onto the pocket becomes the finder's, as if typed.
  XmTextFieldSetString(source, const_cast<char*>("/data/people.csv"));
  XmTextFieldSetSelection(source, 0, 16, CurrentTime);
  dragOnto(source, 20, qw::get<Dimension>(source, XmNheight) / 2, pocket);
  ASSERT_TRUE(driver.waitFor([&] { return activated == 1; }));
  EXPECT_EQ(KzFinderGetTextString(finder), "/data/people.csv");

  // The pocket's name dragged onto another finder's pocket.
  dragOnto(pocket, qw::get<Dimension>(pocket, XmNwidth) / 2,
           qw::get<Dimension>(pocket, XmNheight) / 2, KzFinderGetChild(other, 2));
  ASSERT_TRUE(driver.waitFor([&] { return otherActivated == 1; }));
  EXPECT_EQ(KzFinderGetTextString(other), "/data/out put.txt");
  EXPECT_EQ(activated, 1);
}

TEST(DropPocket, DrawsARaisedOutlineBesideTheFieldAndTheFinderNone) {
  testing_support::GuiDriver driver;
  QwSimpleWindow window("pocketWindow");
  Widget finder = KzCreateFinder(window.workArea(), "finder");
  window.addView(finder);
  window.show();
  Widget pocket = KzFinderGetChild(finder, 2);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(pocket); }));
  driver.settle();
  // The form's own shadow would show only as stubs in the gap between field and pocket.
  EXPECT_EQ(qw::get<Dimension>(finder, XmNshadowThickness), 0);
  const int edge = qw::get<Dimension>(pocket, XmNhighlightThickness);
  const int width = qw::get<Dimension>(pocket, XmNwidth),
            height = qw::get<Dimension>(pocket, XmNheight);
  ASSERT_GT(qw::get<Dimension>(pocket, XmNshadowThickness), 0);
  XImage* image =
      XGetImage(XtDisplay(pocket), XtWindow(pocket), 0, 0, width, height, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  const Pixel top = qw::get<Pixel>(pocket, XmNtopShadowColor);
  const Pixel bottom = qw::get<Pixel>(pocket, XmNbottomShadowColor);
  EXPECT_EQ(XGetPixel(image, edge, height / 2), top);
  EXPECT_EQ(XGetPixel(image, width / 2, edge), top);
  EXPECT_EQ(XGetPixel(image, width - 1 - edge, height / 2), bottom);
  EXPECT_EQ(XGetPixel(image, width / 2, height - 1 - edge), bottom);
  XDestroyImage(image);
}

}  // namespace
