#pragma once
// Private records of the thumb wheel and of the dial, its subclass. Only ThumbWheel.cpp and
// Dial.cpp see them; users go through Kz.h.

#include <Xm/PrimitiveP.h>
#include <Xm/Xm.h>  // first: it fixes the layout of Motif's own records

#include <array>

#include "platform/kz/TurnGeometry.h"

namespace kz {

/// Shades of the background from dark to light, for the wheel's curved face and the dial's
/// knob; allocated once per widget.
inline constexpr int kShades = 12;

struct TurnClassPart {
  /// Draws the face into the widget's back buffer; the shell of shadows and focus is common.
  void (*draw)(Widget w, Drawable into, int x, int y, int width, int height);
  /// Maps a press or a drag to a value; `start` is true on the press.
  void (*pointer)(Widget w, XEvent* event, int x, int y, bool start);
  XtPointer extension;
};

struct TurnClassRec {
  CoreClassPart core_class;
  XmPrimitiveClassPart primitive_class;
  TurnClassPart turn_class;
};

struct TurnPart {
  // resources
  int minimum;
  int maximum;
  int value;
  int home_position;
  int angle_range;
  int units_per_rotation;
  unsigned char orientation;
  XtCallbackList value_changed_callback;
  XtCallbackList drag_callback;
  // private
  GC gc;
  Pixmap buffer;
  Dimension buffer_width;
  Dimension buffer_height;
  std::array<Pixel, kShades> shades;
  bool shades_allocated;
  bool dragging;
  int drag_origin;
  int drag_start_value;
};

struct TurnRec {
  CorePart core;
  XmPrimitivePart primitive;
  TurnPart turn;
};

struct DialPart {
  int markers;
  int visual;
};

struct DialClassPart {
  XtPointer extension;
};

struct DialClassRec {
  CoreClassPart core_class;
  XmPrimitiveClassPart primitive_class;
  TurnClassPart turn_class;
  DialClassPart dial_class;
};

struct DialRec {
  CorePart core;
  XmPrimitivePart primitive;
  TurnPart turn;
  DialPart dial;
};

inline TurnPart& turn(Widget w) { return reinterpret_cast<TurnRec*>(w)->turn; }
inline TurnRange rangeOf(Widget w) {
  const TurnPart& t = turn(w);
  return {t.minimum, t.maximum, t.angle_range, t.units_per_rotation};
}
/// Sets the value from the user's hand and calls the list for `reason`.
void turnTo(Widget w, long value, int reason, XEvent* event);
/// Draws the widget again at once (after a change of value).
void redraw(Widget w);
/// The shade for a surface at `light` (0 dark to 1 light).
Pixel shadeOf(Widget w, double light);

}  // namespace kz

extern kz::TurnClassRec kzThumbWheelClassRec;
extern kz::DialClassRec kzDialClassRec;
