// The frame controls window: widgets over FrameControls.

// clang-format off
#include "imagetools/lumen/FrameWindow.h"
// clang-format on

#include <Xm/Scale.h>

#include <algorithm>

#include "platform/pictora/Formats.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

using namespace qw::form;

// Builds the panel from form nodes and passes the user's steps, scale moves and toggles to
// FrameControls. Its answers come back through the FrameHost methods below, which look widgets up
// by name in form_ or act on the view. form_ has to exist before controls_, because the
// FrameControls constructor receives *this as its host. The loop runs on Xt timeouts: addTimeout
// books one, its callback calls loopStep, and the ids kept in timeouts_ let the destructor cancel
// what still waits.
FrameWindow::FrameWindow(ImageView& view) : QwSimpleWindow("frameControlsWindow"), view_(view) {
  Node speed = custom("rateScale", [this](Widget parent, const char* name) {
    Widget w = qw::make(xmScaleWidgetClass, name, parent,
                        {{XmNorientation, (unsigned char)XmHORIZONTAL},
                         {XmNminimum, 0},
                         {XmNmaximum, 100},
                         {XmNvalue, 50},
                         {XmNshowValue, false}},
                        false);
    qw::on(w, XmNvalueChangedCallback, [this](XtPointer data) {
      controls_->setFrameRate(static_cast<XmScaleCallbackStruct*>(data)->value);
    });
    return w;
  });
  Node loop = row("loopRow",
                  {toggle("autoToggle", "Auto", [this](bool on) { controls_->toggleAutoLoop(on); }),
                   toggle("reverseToggle", "Back and forth",
                          [this](bool on) { controls_->toggleReverseLoop(on); }),
                   label("rateLabel", "Speed:"), speed.growing()});
  Node single =
      toggle("singleToggle", "Single", [this](bool on) { controls_->toggleSingleComponent(on); });
  form_ = std::make_unique<Form>(
      workArea(),
      column(
          "framePanel",
          {label("nameLabel", view.path()), section(FrameControls::Frame, "Frame", std::move(loop)),
           section(FrameControls::Component, "Channel", std::move(single)),
           section(FrameControls::SubImage, "Sub-image", separator("subImageEnd")),
           buttons("actions", {button("closeButton", "Close", [this] { hide(); })})}));
  addView(form_->root());
  const auto& s = view.image().info.size;
  controls_ = std::make_unique<FrameControls>(*this, ImageShape{s.z, s.c}, view.subImages(),
                                              view.subImage());
  // Same number as the scale's initial XmNvalue, so the slider and the loop's speed agree from the
  // start.
  controls_->setFrameRate(50);
}

FrameWindow::~FrameWindow() {
  // The loop's timeouts call into the controls: they go first.
  for (XtIntervalId id : timeouts_) XtRemoveTimeOut(id);
  timeouts_.clear();
}

Node FrameWindow::section(FrameControls::Kind kind, const char* title, Node extra) {
  std::string_view sectionName = kind == FrameControls::Frame       ? "frameFrame"
                                 : kind == FrameControls::Component ? "componentFrame"
                                                                    : "subImageFrame";
  // Drops the five letters of "Frame" to get the stem of the child names: "componentFrame" gives
  // "component", hence "componentScale" and "componentLeft". A new section name must keep that
  // ending.
  std::string base(sectionName.substr(0, sectionName.size() - 5));
  Node scale = custom(base + "Scale", [this, kind](Widget parent, const char* name) {
    Widget w = qw::make(xmScaleWidgetClass, name, parent,
                        {{XmNorientation, (unsigned char)XmHORIZONTAL},
                         {XmNminimum, 0},
                         {XmNmaximum, 1},
                         {XmNshowValue, true}},
                        false);
    auto moved = [this, kind](XtPointer data) {
      // setScale raises quiet_ while it moves the slider, so a callback arriving then is not taken
      // for a user's move and sent back to the controls.
      if (quiet_) return;
      int v = static_cast<XmScaleCallbackStruct*>(data)->value;
      if (kind == FrameControls::Frame) controls_->setFrame(v);
      if (kind == FrameControls::Component) controls_->setComponent(v);
      if (kind == FrameControls::SubImage) controls_->setSubImage(v);
    };
    qw::on(w, XmNvalueChangedCallback, moved);
    // Only the frame scale follows the pointer during a drag. The other two act once the value is
    // settled; for sub-images each change opens and reads the file again.
    if (kind == FrameControls::Frame) qw::on(w, XmNdragCallback, moved);
    return w;
  });
  return frame(
      std::string(sectionName), title,
      column(base + "Column",
             {row(base + "Row",
                  {button(base + "Left", "<", [this, kind] { controls_->step(kind, false); }),
                   scale.growing(),
                   button(base + "Right", ">", [this, kind] { controls_->step(kind, true); })}),
              std::move(extra)}));
}

void FrameWindow::setSensitive(std::string_view section, bool sensitive) {
  XtSetSensitive((*form_)[section], sensitive);
}

// `last` is the highest index, not a count: five frames give last = 4 and a range of 0..4. The
// value is clamped to the same range that is set with it.
void FrameWindow::setScale(std::string_view scale, int last, int value) {
  quiet_ = true;
  Widget w = (*form_)[scale];
  // A scale needs a range of at least one; a single position shows as 0 of 0..1, insensitive.
  qw::set(w,
          {{XmNmaximum, std::max(last, 1)}, {XmNvalue, std::clamp(value, 0, std::max(last, 1))}});
  quiet_ = false;
}

void FrameWindow::showAutoLoop(bool on) { form_->setState("autoToggle", on); }

// If opening, selecting or reading fails, the view keeps its present picture. The shape returned
// is read from the view afterwards, so it describes what is really shown in either case.
ImageShape FrameWindow::setCurrentSubImage(int index) {
  auto file = pictora::ImageFile::open(view_.path());
  if (file && file->setCurrent(index)) {
    auto image = file->read();
    if (image) view_.replaceImage(std::move(image.value()), index);
  }
  const auto& s = view_.image().info.size;
  return {s.z, s.c};
}

void FrameWindow::addTimeout(int milliseconds) {
  XtIntervalId id = XtAppAddTimeOut(
      theApplication->context(), unsigned(std::max(milliseconds, 1)),
      [](XtPointer self, XtIntervalId* fired) {
        auto* w = static_cast<FrameWindow*>(self);
        // The id is spent once it has fired. It leaves the set before loopStep, which may book the
        // next timeout, so the destructor never removes a dead id.
        w->timeouts_.erase(*fired);
        w->controls_->loopStep();
      },
      this);
  timeouts_.insert(id);
}

}  // namespace lumen
