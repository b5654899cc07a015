#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host/ViewerPlace.h"

namespace {

using host::Box;
using host::Point;

// A window of 660x560 on a 1024x768 screen: a viewer where no side has room goes to the right
// edge, one of veldrun's own windows over the main window, below its menu bar where it can.
TEST(ViewerPlace, BesideTheMainWindowWhereItFits) {
  using host::Crowded;
  struct Case {
    Box main;
    Crowded crowded;
    Point place;
  } cases[] = {
      {{0, 0, 360, 600}, Crowded::rightEdge, {360, 0}},        // room to the right
      {{0, 0, 360, 600}, Crowded::centred, {360, 0}},          //   whichever the window
      {{300, 0, 500, 200}, Crowded::rightEdge, {300, 200}},    // none to the right: below
      {{700, 300, 324, 460}, Crowded::rightEdge, {40, 208}},   // none right or below: left
      {{100, 100, 900, 700}, Crowded::rightEdge, {364, 100}},  // room nowhere: at the right edge
      {{100, 100, 900, 700}, Crowded::centred, {220, 170}},    //   or centred over it,
      {{0, 0, 754, 600}, Crowded::centred, {47, 60}},          //   below its menu bar
      {{0, 200, 754, 560}, Crowded::centred, {47, 208}},       //   as far as the screen allows
      {{-40, -30, 300, 300}, Crowded::rightEdge, {260, 0}},    // a frame partly off the screen
  };
  for (const Case& c : cases) {
    const Point p = host::placeBeside(c.main, 660, 560, 1024, 768, c.crowded, 60);
    EXPECT_EQ(p, c.place) << c.main.x << "," << c.main.y;
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + 660, 1024);
    EXPECT_LE(p.y + 560, 768);
  }
}

TEST(ViewerPlace, ReadsOnlyAWellFormedPlace) {
  EXPECT_EQ(host::parsePlace(host::formatPlace({364, 20})), (Point{364, 20}));
  EXPECT_EQ(host::parsePlace("+0+0"), (Point{0, 0}));
  for (const char* bad : {"", "+", "+10", "10+20", "+10+", "+-1+2", "+1+2x", "+ 1+2", "+1++2",
                          "-10+20", "+40000+1", "+99999999999+1", "640x480+1+2"})
    EXPECT_EQ(host::parsePlace(bad), std::nullopt) << bad;
}

// The windows of one run, 700x560 on a 1024x768 screen: each a step on from the one before,
// away from the screen's edges, and all on the screen.
TEST(ViewerPlace, TheWindowsOfARunCascadeWithinTheScreen) {
  struct Case {
    Point first;
    int nth;
    Point place;
  } cases[] = {
      {{0, 0}, 0, {0, 0}},         {{0, 0}, 2, {64, 64}},     // down and right
      {{324, 0}, 1, {292, 32}},    {{324, 0}, 3, {228, 96}},  // at the right edge: leftwards
      {{100, 208}, 1, {132, 176}},                            // at the bottom: upwards
      {{324, 208}, 2, {260, 144}},                            // in the corner: both ways
      {{10, 100}, 12, {69, 66}},                              // too far either way: round
      {{900, 700}, 0, {324, 208}},                            // a first place off the screen
  };
  for (const Case& c : cases) {
    const Point p = host::cascade(c.first, c.nth, 700, 560, 1024, 768);
    EXPECT_EQ(p, c.place) << c.first.x << "," << c.first.y << " #" << c.nth;
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + 700, 1024);
    EXPECT_LE(p.y + 560, 768);
  }
}

// Only a viewer started while the main window is on the screen is given a place; the viewers
// of one run are counted, each asking for the place after the one before.
TEST(ViewerPlace, TheEnvironmentCarriesThePlaceOnlyWhenThereIsOne) {
  EXPECT_TRUE(host::viewerPlaceEnvironment().empty());
  host::setViewerPlacement([](int) { return std::optional<Point>(); });
  EXPECT_TRUE(host::viewerPlaceEnvironment().empty());
  host::setViewerPlacement([](int nth) { return std::optional<Point>(Point{640 - nth, 12}); });
  EXPECT_EQ(host::viewerPlaceEnvironment(),
            std::vector<std::string>{"VELDRUN_VIEWER_PLACE=+640+12"});
  EXPECT_EQ(host::viewerPlaceEnvironment(), host::viewerPlaceEnvironment());  // no run, no count
  {
    const host::ViewerRun run;
    EXPECT_EQ(host::viewerPlaceEnvironment(),
              std::vector<std::string>{"VELDRUN_VIEWER_PLACE=+640+12"});
    {
      const host::ViewerRun inner;  // goes on counting
      EXPECT_EQ(host::viewerPlaceEnvironment(),
                std::vector<std::string>{"VELDRUN_VIEWER_PLACE=+639+12"});
    }
    EXPECT_EQ(host::viewerPlaceEnvironment(),
              std::vector<std::string>{"VELDRUN_VIEWER_PLACE=+638+12"});
  }
  const host::ViewerRun next;  // a new run starts again at the first place
  EXPECT_EQ(host::viewerPlaceEnvironment(),
            std::vector<std::string>{"VELDRUN_VIEWER_PLACE=+640+12"});
  host::setViewerPlacement({});
  EXPECT_TRUE(host::viewerPlaceEnvironment().empty());
}

}  // namespace
