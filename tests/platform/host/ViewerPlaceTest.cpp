#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/ViewerPlace.h"
#include "platform/host/ViewerStart.h"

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

// A run's viewer is waited for until it says its window shows, or ends, or the wait is over; a
// viewer outside a run is not waited for and is given no descriptor.
TEST(ViewerPlace, ARunStartsEachViewerOnceTheOneBeforeShows) {
  using Clock = std::chrono::steady_clock;
  // A viewer of sh: `then` runs after it has waited `delay` seconds; it lives 5 seconds.
  auto start = [](const std::string& delay, const std::string& then, int waitMs) {
    host::SpawnOptions o;
    o.argv = {"sh", "-c", "sleep " + delay + "; " + then + "; exec sleep 5"};
    o.nullInput = true;
    // Its output elsewhere, so that the test's own ends when the test does.
    static const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    o.fds = {{quiet, 1}, {quiet, 2}};
    const auto begun = Clock::now();
    EXPECT_TRUE(host::startViewer(o, waitMs));
    return std::chrono::duration<double>(Clock::now() - begun).count();
  };
  const std::string say = "printf x >&\"$VELDRUN_VIEWER_SHOWN\"";
  {
    const host::ViewerRun run;
    const double told = start("0.3", say, 60000);
    EXPECT_GE(told, 0.3);
    EXPECT_LT(told, 4.5);                         // on its word, long before its end
    EXPECT_LT(start("0", "exit 0", 60000), 4.5);  // ended before its window showed
    const double silent = start("0", "true", 300);
    EXPECT_GE(silent, 0.3);  // the wait's bound, then the next
    EXPECT_LT(silent, 4.5);
  }
  // The wait hook is served again and again while a run waits, and not outside one.
  int served = 0;
  host::setViewerWaitHook([&served] { ++served; });
  {
    const host::ViewerRun run;
    EXPECT_GE(start("0", "true", 300), 0.3);
  }
  EXPECT_GE(served, 2);
  const int inRun = served;
  (void)start("0", "true", 300);
  EXPECT_EQ(served, inRun);
  host::setViewerWaitHook({});
  // Outside a run: no wait, and no variable for the viewer.
  const std::string said =
      (std::filesystem::temp_directory_path() / ("shown-" + std::to_string(::getpid()))).string();
  EXPECT_LT(start("0.3",
                  "printf %s \"${VELDRUN_VIEWER_SHOWN-none}\" >" + said + ".part; mv " + said +
                      ".part " + said,
                  60000),
            0.3);
  std::string value;
  for (int i = 0; i < 200 && value.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(said);
    std::getline(in, value);
  }
  EXPECT_EQ(value, "none");
  std::filesystem::remove(said);
}

TEST(ViewerPlace, AViewerTellsOnlyAPipeThatItsWindowShows) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  ::setenv(host::kViewerShownVariable, std::to_string(ends[1]).c_str(), 1);
  const int fd = host::takeViewerShown();
  EXPECT_EQ(fd, ends[1]);
  EXPECT_EQ(std::getenv(host::kViewerShownVariable), nullptr);  // none of its programs sees it
  EXPECT_EQ(host::takeViewerShown(), -1);
  host::tellViewerShown(fd);
  char got[2] = {};
  EXPECT_EQ(::read(ends[0], got, 2), 1);  // one byte, and the end: the viewer closed it
  EXPECT_EQ(::read(ends[0], got, 2), 0);
  ::close(ends[0]);
  // A starter that no longer waits: the viewer goes on (no SIGPIPE).
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  ::setenv(host::kViewerShownVariable, std::to_string(ends[1]).c_str(), 1);
  host::tellViewerShown(host::takeViewerShown());
  // Nothing else is written to: a file, a closed descriptor, the standard ones, no number.
  const int file = ::open("/dev/null", O_WRONLY);
  for (const std::string& bad : {std::to_string(file), std::string("1000"), std::string("2"),
                                 std::string("3x"), std::string("")}) {
    ::setenv(host::kViewerShownVariable, bad.c_str(), 1);
    EXPECT_EQ(host::takeViewerShown(), -1) << bad;
    EXPECT_EQ(std::getenv(host::kViewerShownVariable), nullptr) << bad;
  }
  ::close(file);
}

}  // namespace
