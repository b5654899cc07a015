#pragma once
// The arithmetic of the thumb wheel and the dial, kept apart from their widgets so that it is
// tested without a display.
//
// Both widgets turn through `angleRange` degrees from `minimum` to `maximum`; a full turn is
// `unitsPerRotation` units. When no maximum is given it follows from the other two. The wheel
// is a cylinder seen from its side: a point under the pointer moves with the pointer, so
// dragging across half the wheel's length turns it by a quarter turn. The dial points
// straight up at its minimum and turns clockwise.

#include <vector>

namespace kz {

struct TurnRange {
  int minimum = 0;
  int maximum = 100;
  int angleRange = 360;
  int unitsPerRotation = 100;
};

/// The maximum implied by a minimum, an angle range and the units of one turn.
[[nodiscard]] int impliedMaximum(int minimum, int angleRange, int unitsPerRotation);
[[nodiscard]] int clampValue(const TurnRange& range, long value);

/// The wheel's rotation at `value`, in degrees from its minimum.
[[nodiscard]] double wheelRotation(const TurnRange& range, int value);
/// The value after dragging a wheel of `length` pixels by `pixels` from `startValue`.
[[nodiscard]] int wheelDragValue(const TurnRange& range, int startValue, int pixels, int length);
/// The units of one groove of the wheel's surface: what one notch of the mouse wheel turns.
[[nodiscard]] int wheelNotch(const TurnRange& range);

/// The dial's pointer at `value`, in degrees clockwise from straight up.
[[nodiscard]] double dialAngle(const TurnRange& range, int value);
/// The value whose pointer lies at `angle` (degrees clockwise from up, any turn). An angle in
/// the gap of a dial that turns less than a full circle takes the nearer end.
[[nodiscard]] int dialValueAt(const TurnRange& range, double angle);
/// The angles of `markers` evenly spaced marks from the minimum to the maximum; on a full
/// circle the last mark falls on the first and is left out.
[[nodiscard]] std::vector<double> markerAngles(const TurnRange& range, int markers);
/// The value of the next marker above (`up`) or below `value`, or a tenth of the range when
/// there are fewer than two markers.
[[nodiscard]] int nextMarkerValue(const TurnRange& range, int markers, int value, bool up);

}  // namespace kz
