// The viewer's frame controls without a display: the loop, the steppers, and a change of
// sub-image.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "imagetools/lumen/FrameControls.h"

namespace {

using namespace lumen;

// Records the last value of each call for the tests to read. The starting values are ones the
// controls do not send; channel starts at -2 because -1 already means all channels together.
struct FakeHost : FrameHost {
  std::map<std::string, bool, std::less<>> sensitive;
  std::map<std::string, std::pair<int, int>, std::less<>> scale;  // last, value
  std::vector<ImageShape> subImages;
  int z = -1, channel = -2, current = -1, paints = 0, timeouts = 0;
  bool autoShown = true;
  void setSensitive(std::string_view s, bool on) override { sensitive[std::string(s)] = on; }
  void setScale(std::string_view s, int last, int value) override {
    scale[std::string(s)] = {last, value};
  }
  void showAutoLoop(bool on) override { autoShown = on; }
  void setZ(int frame) override { z = frame; }
  void showChannel(int c) override { channel = c; }
  // The returned shape is how the controls learn the new ranges. The index is not checked, so a
  // test must fill subImages before it changes the sub-image.
  ImageShape setCurrentSubImage(int index) override {
    current = index;
    return subImages[std::size_t(index)];
  }
  void queuePaint() override { ++paints; }
  // Only counts the request. No timer runs, so the tests call loopStep themselves in its place.
  void addTimeout(int) override { ++timeouts; }
};

// Runs the given number of loop steps and lists the frame shown after each.
std::vector<int> loop(FrameControls& c, FakeHost& host, int steps) {
  std::vector<int> seen;
  for (int i = 0; i < steps; ++i) {
    c.loopStep();
    seen.push_back(host.z);
  }
  return seen;
}

TEST(FrameControls, LoopsForwardsOrBackAndForth) {
  FakeHost host;
  FrameControls c(host, {5, 3}, 1, 0);
  c.toggleAutoLoop(true);
  // Five frames are numbered 0 to 4, so the step after 4 wraps to 0.
  EXPECT_EQ(loop(c, host, 6), (std::vector<int>{1, 2, 3, 4, 0, 1}));
  // Setting the frame also switches the loop off, so it has to be switched on again.
  c.setFrame(0);
  c.toggleAutoLoop(true);
  c.toggleReverseLoop(true);
  // Going back and forth, the end frames 4 and 0 are shown once per turn, not twice.
  EXPECT_EQ(loop(c, host, 9), (std::vector<int>{1, 2, 3, 4, 3, 2, 1, 0, 1}));
  // Moving the frame scale stops the loop and clears the toggle; the pending step does nothing.
  c.setFrame(3);
  EXPECT_FALSE(c.autoLoop());
  EXPECT_FALSE(host.autoShown);
  int timeouts = host.timeouts;
  c.loopStep();
  EXPECT_EQ(host.z, 3);
  EXPECT_EQ(host.timeouts, timeouts);

  // Auto off and on again before the waiting step fires: still one chain of steps.
  FakeHost quick;
  FrameControls once(quick, {5, 3}, 1, 0);
  once.toggleAutoLoop(true);
  once.toggleAutoLoop(false);
  once.toggleAutoLoop(true);
  // A second timeout here would leave two chains running, and the loop would go at double speed.
  EXPECT_EQ(quick.timeouts, 1);
  once.loopStep();
  EXPECT_EQ(quick.timeouts, 2);
  EXPECT_EQ(quick.z, 1);

  c.setFrameRate(0);
  EXPECT_EQ(c.interval(), 992);
  // Even at 100 the interval stays at 1 and does not reach zero.
  c.setFrameRate(100);
  EXPECT_EQ(c.interval(), 1);
}

TEST(FrameControls, SectionsWithNothingToStepAreInsensitive) {
  FakeHost host;
  FrameControls one(host, {1, 1}, 1, 0);
  EXPECT_FALSE(host.sensitive["frameFrame"]);
  EXPECT_FALSE(host.sensitive["componentFrame"]);
  EXPECT_FALSE(host.sensitive["subImageFrame"]);

  FakeHost rgb;
  FrameControls c(rgb, {1, 3}, 1, 0);
  // Three components are numbered 0 to 2, so the third step has nowhere to go and stays at 2
  // instead of wrapping.
  c.step(FrameControls::Component, true);
  c.step(FrameControls::Component, true);
  c.step(FrameControls::Component, true);
  EXPECT_EQ(c.stepper(FrameControls::Component).current, 2);
  // Showing a single component uses the stepper's current one; switching it off sends -1.
  c.toggleSingleComponent(true);
  EXPECT_EQ(rgb.channel, 2);
  c.toggleSingleComponent(false);
  EXPECT_EQ(rgb.channel, -1);
}

TEST(FrameControls, AnotherSubImageStartsAgainAtZeroWithItsOwnRanges) {
  FakeHost host;
  for (ImageShape s : {ImageShape{5, 3}, ImageShape{1, 4}, ImageShape{7, 1}})
    host.subImages.push_back(s);
  FrameControls c(host, {5, 3}, 3, 0);
  EXPECT_TRUE(host.sensitive["subImageFrame"]);
  c.step(FrameControls::Frame, true);
  c.step(FrameControls::Frame, true);
  c.toggleSingleComponent(true);
  c.step(FrameControls::Component, true);
  EXPECT_EQ(host.z, 2);
  EXPECT_EQ(host.channel, 1);

  // Frame and component go back to 0, but the single-component mode stays on, so the host is sent
  // channel 0 and not -1.
  c.step(FrameControls::SubImage, true);
  EXPECT_EQ(host.current, 1);
  EXPECT_EQ(host.z, 0);
  EXPECT_EQ(host.channel, 0);
  EXPECT_FALSE(host.sensitive["frameFrame"]);
  // Scales take the last index, not the count: four components give 3, and the seven frames of the
  // next sub-image give 6.
  EXPECT_EQ(host.scale["componentScale"], (std::pair<int, int>{3, 0}));

  c.setSubImage(2);
  EXPECT_TRUE(host.sensitive["frameFrame"]);  // sensitive again
  EXPECT_FALSE(host.sensitive["componentFrame"]);
  EXPECT_EQ(host.scale["frameScale"], (std::pair<int, int>{6, 0}));
  EXPECT_EQ(c.stepper(FrameControls::Frame).current, 0);
}

}  // namespace
