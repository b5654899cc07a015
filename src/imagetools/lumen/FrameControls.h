#pragma once
// The frame controls of one view, without widgets: three steppers of one kind (frames,
// components, sub-images), each with its current and last index, and the frame loop, forwards
// with wrap-around or back and forth. The window layer implements FrameHost and turns widget
// callbacks into the calls below; everything runs on the main thread.

#include <array>
#include <string_view>

namespace lumen {

/// The frames and channels of the image that a view shows.
struct ImageShape {
  int frames = 1, channels = 1;
};

/// The view, the image file, the widgets and the event loop, as the frame controls use them.
class FrameHost {
 public:
  virtual ~FrameHost() = default;
  virtual void setSensitive(std::string_view section, bool sensitive) = 0;
  /// Sets a scale's range 0..`last` and its value, without calling back.
  virtual void setScale(std::string_view scale, int last, int value) = 0;
  /// Shows the Auto toggle's state, without calling back.
  virtual void showAutoLoop(bool on) = 0;
  virtual void setZ(int frame) = 0;
  /// Shows only channel `channel`, or every channel when it is negative.
  virtual void showChannel(int channel) = 0;
  /// Makes sub-image `index` of the file current and gives the frames and channels it has.
  virtual ImageShape setCurrentSubImage(int index) = 0;
  virtual void queuePaint() = 0;
  /// Calls `loopStep` after `milliseconds`.
  virtual void addTimeout(int milliseconds) = 0;
};

class FrameControls {
 public:
  enum Kind { Frame = 0, Component = 1, SubImage = 2 };
  /// One stepper: what it shows, and the widgets that show it.
  struct Stepper {
    std::string_view section, scale;
    int current = 0, last = 0;
  };

  FrameControls(FrameHost& host, ImageShape shape, int subImages, int currentSubImage);

  /// The speed scale, 0 (slow) to 100 (fast).
  void setFrameRate(int value) { interval_ = 1000 / (value + 1) - 8; }
  void toggleAutoLoop(bool on);
  void toggleReverseLoop(bool on);
  /// One step of the running loop; the host calls it when a timeout fires.
  void loopStep();

  /// The frame scale, while dragged or when released: stops the loop.
  void setFrame(int frame);
  /// An arrow of a stepper: one towards the right or left, within its range.
  void step(Kind kind, bool right);
  void setComponent(int component);
  void toggleSingleComponent(bool on);
  /// Another sub-image: frames and components start again at 0.
  void setSubImage(int index);

  [[nodiscard]] const Stepper& stepper(Kind k) const { return steppers_[k]; }
  [[nodiscard]] int interval() const { return interval_; }
  [[nodiscard]] bool autoLoop() const { return autoLoop_; }

 private:
  void configure(ImageShape shape);
  void showComponent();
  void show(Kind kind);

  FrameHost& host_;
  std::array<Stepper, 3> steppers_ = {{{"frameFrame", "frameScale"},
                                       {"componentFrame", "componentScale"},
                                       {"subImageFrame", "subImageScale"}}};
  bool autoLoop_ = false, bounce_ = false, forward_ = true, single_ = false;
  bool stepPending_ = false;  // a loop step's timeout is waiting: the loop is one chain
  int interval_ = 1;
};

}  // namespace lumen
