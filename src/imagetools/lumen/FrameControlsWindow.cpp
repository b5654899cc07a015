// The frame controls window: widgets over FrameControls.

// clang-format off
#include "imagetools/lumen/FrameControlsWindow.h"
// clang-format on

#include <Xm/ArrowB.h>
#include <Xm/Scale.h>

#include <algorithm>

#include "platform/pictora/Formats.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

using namespace qw::form;

namespace {

// The node only stores the recipe: the widget is made when the form calls the lambda with a
// parent, so `action` is held by value and copied on into the callback.
Node arrowButton(const std::string& name, bool right, std::function<void()> action) {
  return custom(name, [right, action](Widget parent, const char* n) {
    Widget w = qw::make(xmArrowButtonWidgetClass, n, parent,
                        {{XmNarrowDirection, (unsigned char)(right ? XmARROW_RIGHT : XmARROW_LEFT)},
                         {XmNwidth, Dimension(15)},
                         {XmNheight, Dimension(15)}},
                        false);
    qw::on(w, XmNactivateCallback, [action](XtPointer) { action(); });
    return w;
  });
}

/// The speed scale starts at its fastest.
constexpr int kInitialSpeed = 100;

}  // namespace

// Builds the form first and the controls second. The FrameControls constructor calls straight back
// into `setSensitive` and `setScale`, which look their widgets up in `form_`, while the widget
// callbacks reach `controls_` only once the user acts.
FrameControlsWindow::FrameControlsWindow(ImageView& view)
    : QwSimpleWindow("frameControlsWindow"), view_(view) {
  Node speed = custom("scale", [this](Widget parent, const char* name) {
    Widget w = qw::make(xmScaleWidgetClass, name, parent,
                        {{XmNorientation, (unsigned char)XmHORIZONTAL},
                         {XmNminimum, 0},
                         {XmNmaximum, 100},
                         {XmNvalue, kInitialSpeed},
                         {XmNshowValue, false}},
                        false);
    // The rate becomes a delay of 1000 / (value + 1) - 8 milliseconds: 992 at 0, 11 at 50, 1 at
    // 100. A step already waiting keeps its old delay; the next one takes the new.
    auto moved = [this](XtPointer data) {
      controls_->setFrameRate(static_cast<XmScaleCallbackStruct*>(data)->value);
    };
    qw::on(w, XmNvalueChangedCallback, moved);
    qw::on(w, XmNdragCallback, moved);
    return w;
  });
  Node loop = column(
      "form4",
      {row("speedRow", {label("label15", "slow"), speed.growing(), label("label21", "fast")}),
       row("springbox1",
           {toggle("autoLoopToggle", "Auto", [this](bool on) { controls_->toggleAutoLoop(on); }),
            toggle("reverseLoopToggle", "Reverse",
                   [this](bool on) { controls_->toggleReverseLoop(on); })})});
  Node single = toggle("singleComponentToggle", "Single",
                       [this](bool on) { controls_->toggleSingleComponent(on); });
  // The sub-image section has no control of its own, so it passes a separator, which `section`
  // drops.
  form_ = std::make_unique<Form>(
      workArea(),
      column("form10", {label("frameName", view.path()),
                        section(FrameControls::Frame, "Frame Number", std::move(loop)),
                        section(FrameControls::Component, "Component", std::move(single)),
                        section(FrameControls::SubImage, "Sub-image", separator("subImageEnd"))}));
  addView(form_->root());
  const auto& s = view.image().info.size;
  controls_ = std::make_unique<FrameControls>(*this, ImageShape{s.z, s.c}, view.subImages(),
                                              view.subImage());
  // Brings the loop's delay in line with the value the speed scale was made with.
  controls_->setFrameRate(kInitialSpeed);
}

FrameControlsWindow::~FrameControlsWindow() {
  // The loop's timeouts call into the controls: they go first.
  for (XtIntervalId id : timeouts_) XtRemoveTimeOut(id);
  timeouts_.clear();
}

// Builds one stepper's framed section. Its widget names must match those in the steppers of
// FrameControls, since the host calls find widgets by them.
Node FrameControlsWindow::section(FrameControls::Kind kind, const char* title, Node extra) {
  std::string_view sectionName = kind == FrameControls::Frame       ? "frameFrame"
                                 : kind == FrameControls::Component ? "componentFrame"
                                                                    : "subImageFrame";
  // Cuts the five letters of "Frame" off the end: "subImageFrame" gives "subImage", hence
  // "subImageScale" and "subImageLeftArrow".
  std::string base(sectionName.substr(0, sectionName.size() - 5));
  Node scale = custom(base + "Scale", [this, kind](Widget parent, const char* name) {
    Widget w = qw::make(xmScaleWidgetClass, name, parent,
                        {{XmNorientation, (unsigned char)XmHORIZONTAL},
                         {XmNminimum, 0},
                         {XmNmaximum, 1},
                         {XmNshowValue, true}},
                        false);
    auto moved = [this, kind](XtPointer data) {
      // Drops callbacks raised while `setScale` runs. Otherwise a loop step moving the frame scale
      // could come back as `setFrame`, which stops the loop.
      if (quiet_) return;
      int v = static_cast<XmScaleCallbackStruct*>(data)->value;
      if (kind == FrameControls::Frame) controls_->setFrame(v);
      if (kind == FrameControls::Component) controls_->setComponent(v);
      if (kind == FrameControls::SubImage) controls_->setSubImage(v);
    };
    qw::on(w, XmNvalueChangedCallback, moved);
    // Only frames follow the drag. A sub-image change opens and reads the file, so it waits for
    // the final value.
    if (kind == FrameControls::Frame) qw::on(w, XmNdragCallback, moved);
    return w;
  });
  // The order of the sections' parts: what they step first, then the stepper.
  std::vector<Node> parts;
  if (extra.kind != Kind::Separator) parts.push_back(std::move(extra));
  parts.push_back(
      row(base + "Row",
          {arrowButton(base + "LeftArrow", false, [this, kind] { controls_->step(kind, false); }),
           scale.growing(),
           arrowButton(base + "RightArrow", true, [this, kind] { controls_->step(kind, true); })}));
  return frame(std::string(sectionName), title, column(base + "Column", std::move(parts)));
}

// Xt passes insensitivity down to children, so an image with one frame also greys the Auto and
// Reverse toggles and the speed scale.
void FrameControlsWindow::setSensitive(std::string_view section, bool sensitive) {
  XtSetSensitive((*form_)[section], sensitive);
}

// Range and value go in one call, so that a shrinking range never meets the old value: from 9 of
// 0..9 to 0 of 0..4, for example.
void FrameControlsWindow::setScale(std::string_view scale, int last, int value) {
  quiet_ = true;
  Widget w = (*form_)[scale];
  // A scale needs a range of at least one; a single position shows as 0 of 0..1, insensitive.
  qw::set(w,
          {{XmNmaximum, std::max(last, 1)}, {XmNvalue, std::clamp(value, 0, std::max(last, 1))}});
  quiet_ = false;
}

void FrameControlsWindow::showAutoLoop(bool on) { form_->setState("autoLoopToggle", on); }

// If opening, selecting or reading fails, the view keeps its image, and the shape returned is that
// image's. The size is therefore read from the view after any replacement.
ImageShape FrameControlsWindow::setCurrentSubImage(int index) {
  auto file = pictora::ImageFile::open(view_.path());
  if (file && file->setCurrent(index)) {
    auto image = file->read();
    if (image) view_.replaceImage(std::move(image.value()), index);
  }
  const auto& s = view_.image().info.size;
  return {s.z, s.c};
}

// An Xt timeout fires once, so each loop step asks for the next. The floor of 1 keeps a negative
// delay from turning into a huge unsigned one.
void FrameControlsWindow::addTimeout(int milliseconds) {
  XtIntervalId id = XtAppAddTimeOut(
      theApplication->context(), unsigned(std::max(milliseconds, 1)),
      [](XtPointer self, XtIntervalId* fired) {
        auto* w = static_cast<FrameControlsWindow*>(self);
        // A fired id is spent: it leaves the set before `loopStep` may add a new one, so the
        // destructor removes only timeouts still waiting.
        w->timeouts_.erase(*fired);
        w->controls_->loopStep();
      },
      this);
  timeouts_.insert(id);
}

}  // namespace lumen
