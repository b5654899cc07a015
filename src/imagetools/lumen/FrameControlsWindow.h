#pragma once
// FrameControlsWindow: the frame controls of one view on the screen. Three stepper sections
// (frames, channels, sub-images) of one kind, each an arrow on either side of a scale, the
// loop's Auto and Reverse toggles and its speed from slow to fast. It is the FrameHost of the
// view's FrameControls; closing it hides it. Destroying it removes the loop's pending timeout and
// unhooks it from the view before the view can go.

#include <memory>
#include <set>

// clang-format off
#include "imagetools/lumen/FrameControls.h"
#include "imagetools/lumen/ImageView.h"  // before X
#include <X11/Intrinsic.h>
// clang-format on
#include "platform/qwframe/Form.h"
#include "platform/qwframe/Window.h"

namespace lumen {

class FrameControlsWindow : public QwSimpleWindow, public FrameHost {
 public:
  explicit FrameControlsWindow(ImageView& view);
  ~FrameControlsWindow() override;
  const char* className() const override { return "FrameControlsWindow"; }

  [[nodiscard]] qw::form::Form& form() { return *form_; }
  [[nodiscard]] FrameControls& controls() { return *controls_; }

  // FrameHost
  void setSensitive(std::string_view section, bool sensitive) override;
  void setScale(std::string_view scale, int last, int value) override;
  void showAutoLoop(bool on) override;
  void setZ(int frame) override { view_.setZ(frame); }
  void showChannel(int channel) override { view_.showChannel(channel); }
  ImageShape setCurrentSubImage(int index) override;
  void queuePaint() override { view_.queuePaint(false); }
  void addTimeout(int milliseconds) override;

 private:
  qw::form::Node section(FrameControls::Kind kind, const char* title, qw::form::Node extra);

  ImageView& view_;
  std::unique_ptr<qw::form::Form> form_;
  std::unique_ptr<FrameControls> controls_;
  std::set<XtIntervalId> timeouts_;
  bool quiet_ = false;  // set while the program moves a scale
};

}  // namespace lumen
