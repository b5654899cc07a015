// The slot table and the value rules of the panel's arrows and text fields.

#include "imagetools/lumen/Params.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumen {

// Builds the slot table once and answers from it the questions of stepping, typed text and item
// lookup. Arrow and text input both end in the same clamp, so neither can leave a slot's bounds,
// while a slot without bounds takes the number as it is. `itemFor` and `valueOfItem` are inverses
// over a slot's named items.
const std::array<Slot, kParamCount>& slots() {
  using S = Shows;
  // Rows must stay in enum order, since `slot` indexes by ParamType without checking `type`. The
  // tiny lower bound of the zooms keeps them above zero, which the panel's logarithm and ratio
  // need.
  static const std::array<Slot, kParamCount> table = {{
      {ParamGroup, "group", 0, S::Nothing, "", "", {}, {}, {}},
      {ParamAngle, "angle", 0, S::Dial, "rotationValue", "rotationDial", {}, {}, {}},
      {ParamHorizZoom,
       "horizontal zoom",
       1,
       S::Zoom,
       "horizZoomValue",
       "horizZoomWheel",
       {},
       0.000001f,
       {}},
      {ParamVertZoom,
       "vertical zoom",
       1,
       S::Zoom,
       "vertZoomValue",
       "vertZoomWheel",
       {},
       0.000001f,
       {}},
      {ParamIndependentZoom,
       "independent zoom",
       0,
       S::Toggle,
       "",
       "independentZoomToggle",
       {},
       {},
       {}},
      {ParamHorizontalFlip, "horizontal flip", 0, S::Toggle, "", "horizontalToggle", {}, {}, {}},
      {ParamVerticalFlip, "vertical flip", 0, S::Toggle, "", "verticalToggle", {}, {}, {}},
      {ParamResampling,
       "resampling",
       2,
       S::Radio,
       "",
       "radiobox",
       {},
       {},
       {},
       {"nearestToggle", "bilinearToggle", "bicubicToggle", "minifyToggle"},
       2},
      {ParamBicubicFamily,
       "bicubic family",
       0,
       S::Menu,
       "",
       "bicubicFamilyMenu",
       {},
       {},
       {},
       {"bsplineChoice", "mitchellChoice", "catmulRomChoice"},
       0},
      {ParamMinComponentSize,
       "minimum component size",
       4,
       S::Menu,
       "",
       "minBitsMenu",
       {},
       {},
       {},
       {"minComp4", "minComp8", "minComp12", "minComp16"},
       4,
       4},
      {ParamSharpness, "sharpness", 0, S::Wheel, "sharpnessValue", "sharpnessWheel",
       Stepping{0.1f, 10}, -1.0f, 10.0f},
      {ParamKernelRadius, "kernel radius", 1.5f, S::Wheel, "kernelRadiusValue", "kernelRadiusWheel",
       Stepping{0.25f, 4}, 1.0f, 3.99999f},
      {ParamSeparable, "separable", 0, S::Toggle, "", "separableToggle", {}, {}, {}},
      {ParamBrightness, "brightness", 0, S::Wheel, "brightnessValue", "brightnessWheel",
       Stepping{0.01f, 100}, -1.0f, 1.0f},
      {ParamContrast, "contrast", 0, S::Wheel, "contrastValue", "contrastWheel",
       Stepping{0.01f, 100}, -1.0f, 1.0f},
      {ParamHaze, "haze", 0, S::Wheel, "hazeValue", "hazeWheel", Stepping{0.01f, 100}, -1.0f, 1.0f},
      {ParamSaturation, "saturation", 1, S::Wheel, "saturationValue", "saturationWheel",
       Stepping{0.1f, 10}, -10.0f, 10.0f},
      {ParamNegate, "negate", 0, S::NegateButton, "", "negateButton", {}, {}, {}},
  }};
  return table;
}

namespace {

float clampToSlot(const Slot& s, float v) {
  if (s.high && v > *s.high) v = *s.high;
  if (s.low && v < *s.low) v = *s.low;
  return v;
}

}  // namespace

float stepValue(ParamType t, float value, bool up) {
  const Slot& s = slot(t);
  if (!s.arrows) return value;
  float sum = value + (up ? s.arrows->step : -s.arrows->step);
  float scaled = sum * s.arrows->per;
  // Radius 1.6 stepped up: 1.85 x 4 = 7.4, rounded to 7, gives 1.75. At 3.75 the result 4 is then
  // cut to 3.99999.
  float v = float(std::floor(double(scaled) + 0.5) / double(s.arrows->per));
  return clampToSlot(s, v);
}

float stepAngle(float angle, bool up) {
  constexpr double notch = 11.25;
  // Between notches the step goes to the nearest one in that direction: 20 goes up to 22.5 and
  // down to 11.25. On a notch it moves a whole notch.
  double v =
      up ? std::floor(angle / notch) * notch + notch : std::ceil(angle / notch) * notch - notch;
  // One turn is enough for an angle already in [0, 360): 0 stepped down gives -11.25, hence
  // 348.75.
  if (v < 0) v += 360;
  if (v >= 360) v -= 360;
  return float(v);
}

float textValue(ParamType t, const char* text) {
  // Text without a leading number reads as 0 and is then clamped, so an empty radius becomes 1.
  return clampToSlot(slot(t), float(std::atof(text)));
}

std::string_view itemFor(ParamType t, int value) {
  const Slot& s = slot(t);
  int k = (value - s.firstValue) / s.itemStep;
  // The remainder test comes first because division truncates towards zero: for component size 3,
  // k is 0 yet the remainder is -1. Size 12 gives k = 2, "minComp12".
  if ((value - s.firstValue) % s.itemStep != 0 || k < 0 || k >= int(s.items.size())) return {};
  return s.items[std::size_t(k)];
}

std::optional<int> valueOfItem(ParamType t, std::string_view item) {
  const Slot& s = slot(t);
  // Unused places in `items` are empty and must not match an empty name. "bilinearToggle" is at k
  // = 1, so its value is 2 + 1 = 3.
  for (std::size_t k = 0; k < s.items.size(); ++k)
    if (!s.items[k].empty() && s.items[k] == item) return s.firstValue + int(k) * s.itemStep;
  return std::nullopt;
}

}  // namespace lumen
