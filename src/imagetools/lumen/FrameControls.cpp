// The frame controls' steppers and loop.

#include "imagetools/lumen/FrameControls.h"

#include <algorithm>

namespace lumen {

FrameControls::FrameControls(FrameHost& host, ImageShape shape, int subImages, int currentSubImage)
    : host_(host) {
  configure(shape);
  Stepper& s = steppers_[SubImage];
  s.last = std::max(subImages - 1, 0);
  s.current = s.last > 0 ? std::clamp(currentSubImage, 0, s.last) : 0;
  show(SubImage);
}

void FrameControls::show(Kind kind) {
  const Stepper& s = steppers_[kind];
  host_.setSensitive(s.section, s.last > 0);
  host_.setScale(s.scale, s.last, s.current);
}

void FrameControls::configure(ImageShape shape) {
  steppers_[Frame] = {steppers_[Frame].section, steppers_[Frame].scale, 0,
                      std::max(shape.frames - 1, 0)};
  steppers_[Component] = {steppers_[Component].section, steppers_[Component].scale, 0,
                          std::max(shape.channels - 1, 0)};
  show(Frame);
  show(Component);
}

void FrameControls::toggleAutoLoop(bool on) {
  autoLoop_ = on;
  // Auto switched off and on again before the old step fired: that step goes on with the loop,
  // rather than a second chain that would step it twice as fast.
  if (on && !stepPending_) {
    stepPending_ = true;
    host_.addTimeout(interval_);
  }
}

void FrameControls::toggleReverseLoop(bool on) {
  bounce_ = on;
  if (!on) forward_ = true;
}

void FrameControls::loopStep() {
  stepPending_ = false;
  if (!autoLoop_) return;
  Stepper& f = steppers_[Frame];
  int at = f.current, n = f.last + 1, next;
  if (forward_) {
    if (at + 1 < n)
      next = at + 1;
    else if (bounce_)
      forward_ = false, next = std::max(at - 1, 0);
    else
      next = 0;
  } else {
    if (at > 0)
      next = at - 1;
    else if (bounce_)
      forward_ = true, next = std::min(1, n - 1);
    else
      next = n - 1;
  }
  f.current = next;
  host_.setZ(next);
  host_.queuePaint();
  host_.setScale(f.scale, f.last, next);
  stepPending_ = true;
  host_.addTimeout(interval_);
}

void FrameControls::setFrame(int frame) {
  if (autoLoop_) host_.showAutoLoop(false);
  autoLoop_ = false;
  steppers_[Frame].current = frame;
  host_.setZ(frame);
  host_.queuePaint();
}

void FrameControls::step(Kind kind, bool right) {
  Stepper& s = steppers_[kind];
  int to = right ? std::min(s.current + 1, s.last) : std::max(s.current - 1, 0);
  host_.setScale(s.scale, s.last, to);
  switch (kind) {
    case Frame:
      setFrame(to);
      break;
    case Component:
      setComponent(to);
      break;
    case SubImage:
      setSubImage(to);
      break;
  }
}

void FrameControls::setComponent(int component) {
  steppers_[Component].current = component;
  showComponent();
}

void FrameControls::toggleSingleComponent(bool on) {
  single_ = on;
  showComponent();
}

void FrameControls::showComponent() {
  host_.showChannel(single_ ? steppers_[Component].current : -1);
  host_.queuePaint();
}

void FrameControls::setSubImage(int index) {
  steppers_[SubImage].current = index;
  ImageShape shape = host_.setCurrentSubImage(index);
  // The view, the channel shown and both scales start again at 0, and each section's
  // sensitivity follows the new sizes either way.
  configure(shape);
  host_.setZ(0);
  if (single_) host_.showChannel(0);
  host_.queuePaint();
}

}  // namespace lumen
