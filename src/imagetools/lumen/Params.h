#pragma once
// The eighteen parameter slots of the viewer's processing panel, in one table: default, the step
// of the arrow buttons, the bounds that the arrows and text fields keep, and the widgets that
// show each slot. The panel's undo model, its widget callbacks and its layout all read this
// table; nothing here knows of X.

#include <array>
#include <optional>
#include <string_view>

namespace lumen {

enum ParamType : int {
  ParamGroup = 0,
  ParamAngle,
  ParamHorizZoom,
  ParamVertZoom,
  ParamIndependentZoom,
  ParamHorizontalFlip,
  ParamVerticalFlip,
  ParamResampling,
  ParamBicubicFamily,
  ParamMinComponentSize,
  ParamSharpness,
  ParamKernelRadius,
  ParamSeparable,
  ParamBrightness,
  ParamContrast,
  ParamHaze,
  ParamSaturation,
  ParamNegate,
};
inline constexpr int kParamCount = 18;

/// How a slot's widget shows its value.
enum class Shows {
  Nothing,       // the group marker
  Dial,          // (360 - round(value)) mod 360
  Zoom,          // the coupled zoom display
  Toggle,        // a toggle button's state
  Radio,         // one of several toggles, by value
  Menu,          // an option menu's item, by value
  Wheel,         // trunc(value x 100)
  NegateButton,  // the process window's toggle, without its callback
};

/// How the arrow buttons step a slot: the value plus or minus `step`, rounded to a multiple of
/// 1 / `per`, then kept within the bounds.
struct Stepping {
  float step = 0;
  float per = 1;
};

struct Slot {
  ParamType type;
  std::string_view name;
  float initial;
  Shows shows;
  std::string_view textField;  // empty when the slot has none
  std::string_view widget;     // the wheel, dial, toggle or menu
  std::optional<Stepping> arrows;
  std::optional<float> low, high;  // the bounds of arrows and text fields
  /// For Radio and Menu slots: the item shown for the values 0, 1, 2, ... from `firstValue`.
  std::array<std::string_view, 4> items = {};
  int firstValue = 0;
  int itemStep = 1;
};

/// The table, indexed by ParamType.
const std::array<Slot, kParamCount>& slots();
inline const Slot& slot(ParamType t) { return slots()[std::size_t(t)]; }

/// The value an arrow press gives: up or down by the slot's step, rounded, clamped (upper bound
/// first). For slots without arrows (rotation and zoom are stepped their own way), `value`.
[[nodiscard]] float stepValue(ParamType t, float value, bool up);
/// The rotation arrows: to the next notch of 11.25 degrees, within [0, 360).
[[nodiscard]] float stepAngle(float angle, bool up);
/// The value that typed text gives: atof, clamped to the slot's bounds.
[[nodiscard]] float textValue(ParamType t, const char* text);

/// The widget item that shows `value` for a Radio or Menu slot; empty when none does.
[[nodiscard]] std::string_view itemFor(ParamType t, int value);
/// The value of an item of a Radio or Menu slot; nothing for an unknown item.
[[nodiscard]] std::optional<int> valueOfItem(ParamType t, std::string_view item);

}  // namespace lumen
