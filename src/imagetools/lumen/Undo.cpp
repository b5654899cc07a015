// The panel's parameter slots: setting, recording, undo and redo, reset, and the refresh of the
// widgets that show each slot.

#include <cmath>

#include "fmt/printf.h"
#include "imagetools/lumen/ControlPanel.h"

namespace lumen {

// Holds each slot twice: `current_` is what the picture and widgets show, `recorded_` is what the
// undo list has last noted. A change enters through `setParam`, which records it, stores it,
// refreshes the widgets and updates the view, or leaves the update for the end of a deferred
// group. Undo and redo move entries between two lists and set the values without recording them
// again. A group lies between two ParamGroup entries, 0 to 1 and 1 to 0, and counts as one step.
ControlPanel::ControlPanel(const pictora::Image& source, PanelView& view, PaintHost& host)
    : source_(source), view_(view), host_(host) {
  for (const Slot& s : slots()) current_[s.type] = recorded_[s.type] = s.initial;
  rotZoom_.resampling = pictora::Resampling::Nearest;
}

void ControlPanel::attachWindow() {
  using pictora::ColorModel;
  ColorModel m = source_.info.model;
  if (m == ColorModel::Negative || m == ColorModel::Luminance || m == ColorModel::LuminanceAlpha ||
      (m == ColorModel::Multispectral && source_.info.size.c < 3)) {
    view_.setSensitive("saturationFrame", false);
    view_.setItemActive("greyscaleButton", false);
  }
  view_.showText("widthValue", fmt::format("{}", source_.info.size.x));
  view_.showText("heightValue", fmt::format("{}", source_.info.size.y));
  double range = source_.info.maxValue - source_.info.minValue;
  // Each choice needs a wide enough value range: 0 to 255 enables "minComp8" but neither of the
  // larger ones, and 0 to 4095 enables "minComp12" but not "minComp16".
  view_.setItemActive("minComp8", range >= 16);
  view_.setItemActive("minComp12", range >= 256);
  view_.setItemActive("minComp16", range >= 4096);
  updateUndoMenuItems();
}

void ControlPanel::setParam(ParamType type, float value, int flags) {
  // Bit 1 of `flags` suppresses recording. Recording comes before the equality test so that the
  // last value of an unrecorded drag, already current, still gets its undo entry.
  if (!(flags & 1)) record(type, value);
  if (value == current_[type]) return;
  lock_.lock();
  current_[type] = value;
  changed_ = true;
  slotChanged_[type] = true;
  // Must follow the store into `current_`, from which the zoom refresh computes the partner's
  // factor.
  refresh(type, value, flags);
  if (!defer_) {
    // The lock is still held here, and LockMode::Locked says so; only the deferred branch releases
    // it in this function.
    updateView(LockMode::Locked);
  } else {
    lock_.unlock();
  }
}

void ControlPanel::record(ParamType type, float value) {
  // Whatever is recorded ends the chance to redo, even a value equal to the last one.
  freeRedo();
  if (value == recorded_[type]) {
    updateUndoMenuItems();
    return;
  }
  undo_.push_back({type, recorded_[type], value});
  recorded_[type] = value;
  // A settled drag of a coupled zoom: the partner already follows, and its record must too.
  if ((type == ParamHorizZoom || type == ParamVertZoom) && current_[ParamIndependentZoom] == 0 &&
      value == current_[type]) {
    // Not reached on a direct set, where `current_` still holds the old value; there `updateZoom`
    // moves both records.
    ParamType partner = type == ParamHorizZoom ? ParamVertZoom : ParamHorizZoom;
    recorded_[partner] = current_[partner];
  }
  if (undo_.size() > kUndoLimit) undo_.pop_front();
  updateUndoMenuItems();
}

void ControlPanel::undo() {
  if (undo_.empty()) return;
  ParamValue r = undo_.back();
  undo_.pop_back();
  if (r.type != ParamGroup) {
    // Set by hand, since flag 1 skips `record`, and before `setParam`, because `updateZoom`
    // compares the two arrays to decide whether the partner's record follows.
    recorded_[r.type] = r.oldValue;
    setParam(r.type, r.oldValue, 1);
    redo_.push_front(r);
  } else {
    setDefer(1);
    recorded_[ParamGroup] = r.oldValue;
    // Back to the opening marker, or to the end of the list when the cap has taken it. Then
    // the group is whole again on the redo list, and closed, so that redo takes it as one
    // step and the next group opens with a marker of its own.
    for (;;) {
      // Walking backwards and pushing to the front leaves the opening marker first on the redo
      // list, the order in which `redo` reads a group.
      redo_.push_front(r);
      if (undo_.empty()) {
        redo_.push_front({ParamGroup, 0, 1});
        recorded_[ParamGroup] = 0;
        break;
      }
      r = undo_.back();
      undo_.pop_back();
      recorded_[r.type] = r.oldValue;
      if (r.type == ParamGroup) {
        redo_.push_front(r);
        break;
      }
      setParam(r.type, r.oldValue, 1);
    }
    setDefer(0);
  }
  updateUndoMenuItems();
}

void ControlPanel::redo() {
  if (redo_.empty()) return;
  ParamValue r = redo_.front();
  redo_.pop_front();
  if (r.type != ParamGroup) {
    recorded_[r.type] = r.newValue;
    setParam(r.type, r.newValue, 1);
    undo_.push_back(r);
  } else {
    setDefer(1);
    recorded_[ParamGroup] = r.newValue;
    for (;;) {
      // Appends the entries in forward order, so the closing marker ends up last, where `undo`
      // recognises a group.
      undo_.push_back(r);
      if (redo_.empty()) break;
      r = redo_.front();
      redo_.pop_front();
      recorded_[r.type] = r.newValue;
      if (r.type == ParamGroup) {
        undo_.push_back(r);
        break;
      }
      setParam(r.type, r.newValue, 1);
    }
    setDefer(0);
  }
  updateUndoMenuItems();
}

void ControlPanel::reset() {
  // The markers make the whole reset one undo step, and deferring gives it one view update.
  record(ParamGroup, 1);
  setDefer(1);
  setParam(ParamAngle, 0, 0);
  current_[ParamIndependentZoom] = 1;  // so that the two factors are set without coupling
  setParam(ParamHorizZoom, 1, 0);
  setParam(ParamVertZoom, 1, 0);
  // `current_` was forced to 1 above, so this call passes the equality test and its refresh takes
  // the new ratio, 1 / 1. An undo entry arises only if the recorded value was not 0.
  setParam(ParamIndependentZoom, 0, 0);
  // Relies on enum order: the slots after the independent zoom are those not yet reset.
  for (int t = ParamHorizontalFlip; t < kParamCount; ++t)
    setParam(ParamType(t), slot(ParamType(t)).initial, 0);
  record(ParamGroup, 0);
  setDefer(0);
}

void ControlPanel::setDefer(int on) {
  defer_ = on != 0;
  if (!defer_) updateView(LockMode::Unlocked);
}

void ControlPanel::updateUndoMenuItems() {
  view_.setItemActive("undoButton", !undo_.empty());
  view_.setItemActive("redoButton", !redo_.empty());
}

void ControlPanel::refresh(ParamType type, float value, int flags) {
  const Slot& s = slot(type);
  // Bit 2 leaves the text field alone and bit 4 the widget; the zoom and negate cases ignore both.
  bool text = !(flags & 2), widget = !(flags & 4);
  switch (s.shows) {
    case Shows::Nothing:
      return;
    case Shows::Zoom:
      updateZoom(type);
      return;
    case Shows::Dial: {
      if (text) view_.showText(s.textField, fmt::sprintf("%g", double(value)));
      // The dial runs against the angle: 90 shows as 270. An angle of 405 gives -45, which the
      // next line turns into 315.
      int v = (360 - int(std::trunc(value + 0.5f))) % 360;
      if (widget) view_.showValue(s.widget, v < 0 ? v + 360 : v);
      return;
    }
    case Shows::Wheel:
      if (text) view_.showText(s.textField, fmt::sprintf("%g", double(value)));
      if (widget) view_.showValue(s.widget, int(std::trunc(value * 100.0f)));
      return;
    case Shows::Toggle:
      // Coupling freezes the present ratio: 2 across and 0.5 down give 4. A vertical factor of 0
      // would divide by zero, so it gives 1.
      if (type == ParamIndependentZoom && value == 0)
        zoomRatio_ =
            current_[ParamVertZoom] == 0 ? 1 : current_[ParamHorizZoom] / current_[ParamVertZoom];
      if (widget) view_.showToggle(s.widget, int(value) != 0);
      return;
    case Shows::Radio:
      if (widget)
        for (std::string_view item : s.items)
          if (!item.empty()) view_.showToggle(item, item == itemFor(type, int(value)));
      return;
    case Shows::Menu:
      if (widget && !itemFor(type, int(value)).empty())
        view_.showChoice(s.widget, itemFor(type, int(value)));
      return;
    case Shows::NegateButton:
      view_.showToggle(s.widget, int(value) != 0);
      return;
  }
}

void ControlPanel::updateZoom(ParamType changed) {
  bool coupled = current_[ParamIndependentZoom] == 0;
  if (coupled) {
    ParamType partner = changed == ParamVertZoom ? ParamHorizZoom : ParamVertZoom;
    // With ratio 4, setting the horizontal factor to 8 makes the vertical one 2.
    current_[partner] = changed == ParamVertZoom ? current_[ParamVertZoom] * zoomRatio_
                                                 : current_[ParamHorizZoom] / zoomRatio_;
    // Recorded values move together, so undoing one factor restores its partner too.
    if (recorded_[changed] == current_[changed]) recorded_[partner] = current_[partner];
  }
  if (changed == ParamHorizZoom || coupled) showZoom(ParamHorizZoom);
  if (changed == ParamVertZoom || coupled) showZoom(ParamVertZoom);
}

void ControlPanel::showZoom(ParamType t) {
  bool h = t == ParamHorizZoom;
  float z = current_[t];
  view_.showText(slot(t).textField, fmt::sprintf("%g", double(z)));
  // The wheel counts powers of 1.1, rounded: factor 1 is at 0, and factor 2 is at 7 (7.27). The
  // factor must be positive for the logarithm.
  view_.showValue(slot(t).widget, int(std::floor(std::log(z) / std::log(1.1f) + 0.5f)));
  int extent = h ? source_.info.size.x : source_.info.size.y;
  view_.showText(h ? "widthValue" : "heightValue",
                 fmt::format("{}", std::lround(double(extent) * double(z))));
}

void ControlPanel::refreshSlot(ParamType t) {
  // Bypasses `refresh` for the zoom slots and their toggle, because there it would recompute the
  // partner or the ratio; this method only displays.
  if (slot(t).shows == Shows::Zoom) return showZoom(t);
  if (t == ParamIndependentZoom) return view_.showToggle(slot(t).widget, current_[t] != 0);
  refresh(t, current_[t], 0);
}

}  // namespace lumen
