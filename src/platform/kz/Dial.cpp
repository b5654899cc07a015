// The dial: a round knob over the thumb wheel's machinery. Only its face and its answer to
// the pointer are its own.

#include <Xm/XmP.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "platform/kz/Kz.h"
#include "platform/kz/TurnP.h"

namespace kz {
namespace {

// The dial plugs two functions into its superclass's class record: drawDial paints the face and
// dialPointer turns a pointer position into a value. Both take their geometry from circleOf, so
// the angle a user points at and the angle the needle shows are measured round the same centre.
// The value, the range and the GC stay in the turn part; dialPointer hands its new value to
// turnTo, and drawDial reads the value back when it paints. The dial's own part holds just the two
// settings of its look, which initialize and setValues bring into range before drawing uses them.
#define DIAL_OFFSET(field) static_cast<Cardinal>(offsetof(DialRec, field))
XtResource resources[] = {
    {const_cast<char*>("dialMarkers"), const_cast<char*>("DialMarkers"), const_cast<char*>(XmRInt),
     sizeof(int), DIAL_OFFSET(dial.markers), const_cast<char*>(XmRImmediate), XtPointer(0)},
    {const_cast<char*>("dialVisual"), const_cast<char*>("DialVisual"), const_cast<char*>(XmRInt),
     sizeof(int), DIAL_OFFSET(dial.visual), const_cast<char*>(XmRImmediate), XtPointer(0)},
    // One unit a degree unless told otherwise.
    {const_cast<char*>("unitsPerRotation"), const_cast<char*>("UnitsPerRotation"),
     const_cast<char*>(XmRInt), sizeof(int), DIAL_OFFSET(turn.units_per_rotation),
     const_cast<char*>(XmRImmediate), XtPointer(360)},
};
#undef DIAL_OFFSET

DialPart& dial(Widget w) { return reinterpret_cast<DialRec*>(w)->dial; }

// The centre is kept in doubles because an odd width puts it on half a pixel; rounding waits until
// a point is asked for.
struct Circle {
  double cx, cy, radius;
  // The cosine is subtracted since y grows downwards in X. With centre (50, 50) and r 40, 0
  // degrees gives (50, 10) and 90 degrees gives (90, 50).
  [[nodiscard]] XPoint at(double degrees, double r) const {  // clockwise from up
    double a = degrees * std::numbers::pi / 180;
    return {static_cast<short>(std::lround(cx + r * std::sin(a))),
            static_cast<short>(std::lround(cy - r * std::cos(a)))};
  }
};

// A window of 100 x 80 with highlight 2 and shadow 2 has inset 4, so side is 72 and the circle has
// centre (50, 40) and radius 36. In a window smaller than its insets side goes negative, and the
// radius stays at 2.
Circle circleOf(Widget w) {
  auto* r = reinterpret_cast<DialRec*>(w);
  int inset = r->primitive.highlight_thickness + r->primitive.shadow_thickness;
  double side = std::min(w->core.width, w->core.height) - 2.0 * inset;
  return {w->core.width / 2.0, w->core.height / 2.0, std::max(2.0, side / 2)};
}

// Takes only the centre from `c`; the radius is `r`. Angles here are X's, counterclockwise from
// three o'clock, unlike those of Circle::at.
void arc(Display* display, Drawable into, GC gc, const Circle& c, double r, int from, int span,
         bool fill) {
  int x = static_cast<int>(std::lround(c.cx - r)), y = static_cast<int>(std::lround(c.cy - r));
  // X wants an unsigned diameter, so a radius of zero or less must not reach it.
  auto d = static_cast<unsigned>(std::max(1L, std::lround(2 * r)));
  if (fill)
    XFillArc(display, into, gc, x, y, d, d, from * 64, span * 64);
  else
    XDrawArc(display, into, gc, x, y, d, d, from * 64, span * 64);
}

// Markers on a ring outside the knob; the knob is lit from the upper left; the pointer is a
// needle (visual 0) or a dimple near the rim (visual 1).
void drawDial(Widget w, Drawable into, int, int, int, int) {
  TurnPart& t = turn(w);
  DialPart& d = dial(w);
  Display* display = XtDisplay(w);
  GC gc = t.gc;
  Circle c = circleOf(w);
  bool sensitive = XtIsSensitive(w);
  TurnRange range = rangeOf(w);
  Pixel ink = sensitive ? reinterpret_cast<DialRec*>(w)->primitive.foreground : shadeOf(w, 0);
  // Markers take six pixels of the radius: at radius 36 the knob gets 30 and the markers run from
  // 32 to 36.
  double knob = d.markers > 0 ? c.radius - 6 : c.radius - 1;
  if (knob < 3) knob = c.radius;
  XSetLineAttributes(display, gc, 1, LineSolid, CapRound, JoinRound);
  XSetForeground(display, gc, ink);
  for (double a : markerAngles(range, d.markers)) {
    XPoint inner = c.at(a, knob + 2), outer = c.at(a, c.radius);
    XDrawLine(display, into, gc, inner.x, inner.y, outer.x, outer.y);
  }
  XSetForeground(display, gc, shadeOf(w, 0.75));
  arc(display, into, gc, c, knob, 0, 360, true);
  XSetForeground(display, gc, shadeOf(w, 1));
  // From 45 degrees counterclockwise over 180 is the upper left half of the rim, the lit one; the
  // arc from 225 below is the other half.
  arc(display, into, gc, c, knob - 1, 45, 180, false);
  XSetForeground(display, gc, shadeOf(w, 0));
  arc(display, into, gc, c, knob - 1, 225, 180, false);
  double angle = dialAngle(range, t.value);
  if (d.visual == 1) {
    // A knob of 30 gets a dimple of radius 5 centred 19.8 out, which keeps it inside the rim.
    double dimple = std::max(2.5, knob / 6);
    XPoint p = c.at(angle, knob * 0.66);
    Circle hole{static_cast<double>(p.x), static_cast<double>(p.y), dimple};
    XSetForeground(display, gc, sensitive ? shadeOf(w, 0.2) : shadeOf(w, 0.5));
    arc(display, into, gc, hole, dimple, 0, 360, true);
    XSetForeground(display, gc, shadeOf(w, 1));
    // The light falls on the lower right edge, opposite to the knob's own, so that the dimple
    // looks sunk.
    arc(display, into, gc, hole, dimple, 225, 180, false);
  } else {
    XSetLineAttributes(display, gc, 2, LineSolid, CapRound, JoinRound);
    XSetForeground(display, gc, ink);
    XPoint from = c.at(angle, knob * 0.15), to = c.at(angle, knob - 3);
    XDrawLine(display, into, gc, from.x, from.y, to.x, to.y);
    // The GC belongs to the turn part, so the needle's width of 2 is not left behind in it.
    XSetLineAttributes(display, gc, 1, LineSolid, CapRound, JoinRound);
  }
}

void dialPointer(Widget w, XEvent* event, int x, int y, bool) {
  Circle c = circleOf(w);
  double dx = x - c.cx, dy = y - c.cy;
  if (dx == 0 && dy == 0) return;  // the centre points nowhere
  // Swapping the usual arguments of atan2 makes 0 point up and angles grow clockwise, as in
  // Circle::at. The result lies between -180 and 180: straight right is 90, straight left is -90,
  // not 270.
  double angle = std::atan2(dx, -dy) * 180 / std::numbers::pi;
  turnTo(w, dialValueAt(rangeOf(w), angle), XmCR_DRAG, event);
}

void initialize(Widget, Widget w, ArgList, Cardinal*) {
  DialPart& d = dial(w);
  d.markers = std::clamp(d.markers, 0, 360);
  if (d.visual != 1) d.visual = 0;
}

// Running initialize again first means that the comparison sees corrected values: setting
// dialVisual from 0 to 7 ends as 0 and asks for no redraw.
Boolean setValues(Widget old, Widget request, Widget w, ArgList args, Cardinal* count) {
  initialize(request, w, args, count);
  return dial(old).markers != dial(w).markers || dial(old).visual != dial(w).visual;
}

}  // namespace
}  // namespace kz

// Xt allocates widget_size bytes for each dial, so it must cover the whole DialRec. The XtInherit
// entries are filled in from the superclass when the class is initialized.
kz::DialClassRec kzDialClassRec = {
    .core_class =
        {
            .superclass = reinterpret_cast<WidgetClass>(&kzThumbWheelClassRec),
            .class_name = const_cast<char*>("KzDial"),
            .widget_size = sizeof(kz::DialRec),
            .class_initialize = nullptr,
            .class_part_initialize = nullptr,
            .class_inited = False,
            .initialize = kz::initialize,
            .initialize_hook = nullptr,
            .realize = XtInheritRealize,
            .actions = nullptr,
            .num_actions = 0,
            .resources = kz::resources,
            .num_resources = XtNumber(kz::resources),
            .xrm_class = NULLQUARK,
            .compress_motion = True,
            .compress_exposure = XtExposeCompressMaximal,
            .compress_enterleave = True,
            .visible_interest = False,
            .destroy = nullptr,
            .resize = XtInheritResize,
            .expose = XtInheritExpose,
            .set_values = kz::setValues,
            .set_values_hook = nullptr,
            .set_values_almost = XtInheritSetValuesAlmost,
            .get_values_hook = nullptr,
            .accept_focus = nullptr,
            .version = XtVersion,
            .callback_private = nullptr,
            .tm_table = XtInheritTranslations,
            .query_geometry = XtInheritQueryGeometry,
            .display_accelerator = nullptr,
            .extension = nullptr,
        },
    .primitive_class =
        {
            .border_highlight = XmInheritBorderHighlight,
            .border_unhighlight = XmInheritBorderUnhighlight,
            .translations = nullptr,
            .arm_and_activate = nullptr,
            .syn_resources = nullptr,
            .num_syn_resources = 0,
            .extension = nullptr,
        },
    .turn_class = {.draw = kz::drawDial, .pointer = kz::dialPointer, .extension = nullptr},
    .dial_class = {.extension = nullptr},
};

WidgetClass kzDialWidgetClass = reinterpret_cast<WidgetClass>(&kzDialClassRec);
