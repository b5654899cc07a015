/*
 * Converts between a control's value, its angle and pointer movement with plain functions over a
 * TurnRange, keeping no state between calls. Values worked out from a drag, an angle or a marker
 * pass through clampValue, so going past an end stops at that end. Several functions divide by
 * fields of the range, so the units of a turn must not be zero and the maximum must lie above the
 * minimum.
 */
#include "platform/kz/TurnGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kz {

int impliedMaximum(int minimum, int angleRange, int unitsPerRotation) {
  // Half a turn at 100 units a turn spans 50; a span that rounds to 0 is raised to 1 below.
  long span = std::lround(static_cast<double>(angleRange) * unitsPerRotation / 360.0);
  return static_cast<int>(std::clamp<long>(minimum + std::max(1L, span), minimum + 1L, 1L << 30));
}

int clampValue(const TurnRange& range, long value) {
  return static_cast<int>(std::clamp<long>(value, range.minimum, range.maximum));
}

double wheelRotation(const TurnRange& range, int value) {
  return (value - range.minimum) * 360.0 / range.unitsPerRotation;
}

int wheelDragValue(const TurnRange& range, int startValue, int pixels, int length) {
  // Too short a wheel has no usable radius to divide by, so the start value stands.
  if (length <= 1) return clampValue(range, startValue);
  double degrees = pixels / (length / 2.0) * 180.0 / std::numbers::pi;
  return clampValue(range, startValue + std::lround(degrees * range.unitsPerRotation / 360.0));
}

int wheelNotch(const TurnRange& range) {
  // A notch is 15 degrees: 100 units a turn give 4, and 10 units give 1 instead of 0.
  return std::max(1, static_cast<int>(std::lround(range.unitsPerRotation / 24.0)));
}

double dialAngle(const TurnRange& range, int value) {
  return static_cast<double>(value - range.minimum) * range.angleRange /
         (range.maximum - range.minimum);
}

int dialValueAt(const TurnRange& range, double angle) {
  // fmod keeps the sign, so -90 needs the added turn to become 270.
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  double span = range.maximum - range.minimum;
  if (a <= range.angleRange)
    return clampValue(range, range.minimum + std::lround(a / range.angleRange * span));
  // With a range of 270 degrees the gap splits at 315: 300 gives the maximum, 330 the minimum.
  double middleOfGap = range.angleRange + (360.0 - range.angleRange) / 2;
  return a < middleOfGap ? range.maximum : range.minimum;
}

std::vector<double> markerAngles(const TurnRange& range, int markers) {
  std::vector<double> out;
  if (markers <= 0) return out;
  if (markers == 1) return {0.0};
  double spacing = static_cast<double>(range.angleRange) / (markers - 1);
  for (int i = 0; i < markers; ++i) {
    if (i == markers - 1 && range.angleRange % 360 == 0) break;
    out.push_back(i * spacing);
  }
  return out;
}

int nextMarkerValue(const TurnRange& range, int markers, int value, bool up) {
  double span = range.maximum - range.minimum;
  // Both ends carry a marker, so five markers over 0 to 100 make four steps of 25.
  double step = span / (markers >= 2 ? markers - 1 : 10);
  double position = (value - range.minimum) / step;
  double k = up ? std::floor(position + 1e-9) + 1 : std::ceil(position - 1e-9) - 1;
  return clampValue(range, range.minimum + std::lround(k * step));
}

}  // namespace kz
