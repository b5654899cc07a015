// The thumb wheel, and the machinery that the dial shares with it: resources, value and
// callbacks, keys, the back buffer, and the shell of shadows and focus ring.

#include <Xm/DrawP.h>
#include <Xm/TraitP.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>

#include "platform/kz/Kz.h"
#include "platform/kz/TurnP.h"

namespace kz {
namespace {

// Marks a maximum that nobody set; validate() replaces it with the implied one. A caller who
// passes INT_MIN as the maximum gets the same treatment.
constexpr int kUnset = INT_MIN;

#define TURN_OFFSET(field) static_cast<Cardinal>(offsetof(TurnRec, turn.field))
// Offsets are taken in TurnRec, so the fields' types and the sizes given here must agree. The
// unset maximum travels inside the default pointer and is cut back to an int when Xt stores it.
XtResource resources[] = {
    {const_cast<char*>(XmNminimum), const_cast<char*>(XmCMinimum), const_cast<char*>(XmRInt),
     sizeof(int), TURN_OFFSET(minimum), const_cast<char*>(XmRImmediate), XtPointer(0)},
    {const_cast<char*>(XmNmaximum), const_cast<char*>(XmCMaximum), const_cast<char*>(XmRInt),
     sizeof(int), TURN_OFFSET(maximum), const_cast<char*>(XmRImmediate),
     reinterpret_cast<XtPointer>(static_cast<long>(kUnset))},
    {const_cast<char*>(XmNvalue), const_cast<char*>(XmCValue), const_cast<char*>(XmRInt),
     sizeof(int), TURN_OFFSET(value), const_cast<char*>(XmRImmediate), XtPointer(0)},
    {const_cast<char*>("homePosition"), const_cast<char*>("HomePosition"),
     const_cast<char*>(XmRInt), sizeof(int), TURN_OFFSET(home_position),
     const_cast<char*>(XmRImmediate), XtPointer(0)},
    {const_cast<char*>("angleRange"), const_cast<char*>("AngleRange"), const_cast<char*>(XmRInt),
     sizeof(int), TURN_OFFSET(angle_range), const_cast<char*>(XmRImmediate), XtPointer(360)},
    {const_cast<char*>("unitsPerRotation"), const_cast<char*>("UnitsPerRotation"),
     const_cast<char*>(XmRInt), sizeof(int), TURN_OFFSET(units_per_rotation),
     const_cast<char*>(XmRImmediate), XtPointer(100)},
    {const_cast<char*>(XmNorientation), const_cast<char*>(XmCOrientation),
     const_cast<char*>(XmROrientation), sizeof(unsigned char), TURN_OFFSET(orientation),
     const_cast<char*>(XmRImmediate), XtPointer(XmHORIZONTAL)},
    {const_cast<char*>(XmNvalueChangedCallback), const_cast<char*>(XmCCallback),
     const_cast<char*>(XmRCallback), sizeof(XtCallbackList), TURN_OFFSET(value_changed_callback),
     const_cast<char*>(XmRImmediate), nullptr},
    {const_cast<char*>(XmNdragCallback), const_cast<char*>(XmCCallback),
     const_cast<char*>(XmRCallback), sizeof(XtCallbackList), TURN_OFFSET(drag_callback),
     const_cast<char*>(XmRImmediate), nullptr},
};
#undef TURN_OFFSET

// Traversal, Return and Escape as every Motif primitive has them, and our own turning.
char translations[] =
    "<Btn1Down>: KzTurnPress()\n"
    "<Btn1Motion>: KzTurnMotion()\n"
    "<Btn1Up>: KzTurnRelease()\n"
    "<Btn4Down>: KzTurnStep(notch)\n"
    "<Btn5Down>: KzTurnStep(-notch)\n"
    ":<Key>osfRight: KzTurnStep(1)\n"
    ":<Key>osfUp: KzTurnStep(1)\n"
    ":<Key>osfLeft: KzTurnStep(-1)\n"
    ":<Key>osfDown: KzTurnStep(-1)\n"
    ":<Key>osfPageUp: KzTurnStep(page)\n"
    ":<Key>osfPageDown: KzTurnStep(-page)\n"
    ":<Key>osfBeginLine: KzTurnHome()\n"
    ":<Key>osfActivate: PrimitiveParentActivate()\n"
    ":<Key>osfCancel: PrimitiveParentCancel()\n"
    ":<Key>osfHelp: PrimitiveHelp()\n"
    "s ~m ~a <Key>Tab: PrimitivePrevTabGroup()\n"
    "~m ~a <Key>Tab: PrimitiveNextTabGroup()\n"
    "<FocusIn>: PrimitiveFocusIn()\n"
    "<FocusOut>: PrimitiveFocusOut()\n"
    "<Enter>: PrimitiveEnter()\n"
    "<Leave>: PrimitiveLeave()";

// XtClass gives the widget's actual class, so draw and pointer resolve to the subclass's
// procedures for a dial.
TurnClassPart& classOf(Widget w) { return reinterpret_cast<TurnClassRec*>(XtClass(w))->turn_class; }

// The width of the frame on one side; callers double it.
Dimension frameOf(Widget w) {
  auto* r = reinterpret_cast<TurnRec*>(w);
  return static_cast<Dimension>(r->primitive.shadow_thickness + r->primitive.highlight_thickness);
}

int axisLength(Widget w) {
  TurnPart& t = turn(w);
  int length = t.orientation == XmVERTICAL ? w->core.height : w->core.width;
  return length - 2 * frameOf(w);
}

// Brings the resources into a state the rest relies on: positive turning units and angle, minimum
// below maximum, value and home within them. The order matters, as the implied maximum needs the
// corrected units and angle, and clamping needs the final range. With minimum 0 and the defaults
// of 360 degrees and 100 units the maximum becomes 100. Once filled in, that maximum stays, even
// if the minimum changes later.
void validate(TurnPart& t) {
  if (t.units_per_rotation <= 0) t.units_per_rotation = 100;
  if (t.angle_range <= 0) t.angle_range = 360;
  if (t.maximum == kUnset)
    t.maximum = impliedMaximum(t.minimum, t.angle_range, t.units_per_rotation);
  if (t.maximum <= t.minimum) t.maximum = t.minimum + 1;
  TurnRange range{t.minimum, t.maximum, t.angle_range, t.units_per_rotation};
  t.value = clampValue(range, t.value);
  t.home_position = clampValue(range, t.home_position);
}

// Derives the shades of the face from the background colour, darkest first. The factor runs from
// 0.62 to 1.04, and above 1 a constant is added so that a black background gets lighter too. A
// component of 50000 gives 31000 at the dark end and 52000 + 1600 = 53600 at the light end.
void allocateShades(Widget w) {
  TurnPart& t = turn(w);
  Display* display = XtDisplay(w);
  XColor base;
  base.pixel = w->core.background_pixel;
  XQueryColor(display, w->core.colormap, &base);
  t.shades_allocated = true;
  for (int i = 0; i < kShades; ++i) {
    double k = 0.62 + 0.42 * i / (kShades - 1);  // a face lit from the front
    XColor c;
    auto scaled = [k](unsigned short v) {
      return static_cast<unsigned short>(std::min(65535.0, v * k + (k > 1 ? (k - 1) * 40000 : 0)));
    };
    c.red = scaled(base.red);
    c.green = scaled(base.green);
    c.blue = scaled(base.blue);
    c.flags = DoRed | DoGreen | DoBlue;
    t.shades[static_cast<std::size_t>(i)] =
        XAllocColor(display, w->core.colormap, &c) ? c.pixel : w->core.background_pixel;
  }
}

void freeShades(Widget w) {
  TurnPart& t = turn(w);
  if (!t.shades_allocated) return;
  XFreeColors(XtDisplay(w), w->core.colormap, t.shades.data(), kShades, 0);
  t.shades_allocated = false;
}

// Runs for the dial as well, since Xt calls a superclass's initialize before the subclass's own.
// The GC and the pixmap wait for expose(), which has a window to make them from.
void initialize(Widget, Widget w, ArgList, Cardinal*) {
  TurnPart& t = turn(w);
  // Comes first, because drag_start_value below copies the corrected value.
  validate(t);
  t.gc = nullptr;
  t.buffer = None;
  t.buffer_width = t.buffer_height = 0;
  t.shades_allocated = false;
  t.dragging = false;
  t.drag_origin = 0;
  t.drag_start_value = t.value;
  bool dial = XtIsSubclass(w, kzDialWidgetClass);
  Dimension frame = frameOf(w);
  Dimension along = dial ? 56 : 140, across = dial ? 56 : 20;
  if (t.orientation == XmVERTICAL) std::swap(along, across);
  // Fills in just the dimensions that the creator left at 0. A horizontal wheel with a frame of 4
  // becomes 148 by 28. queryGeometry() repeats these figures, so change them together.
  if (w->core.width == 0) w->core.width = static_cast<Dimension>(along + 2 * frame);
  if (w->core.height == 0) w->core.height = static_cast<Dimension>(across + 2 * frame);
  allocateShades(w);
}

void destroy(Widget w) {
  TurnPart& t = turn(w);
  // A widget that was never shown has neither GC nor pixmap.
  if (t.gc) XtReleaseGC(w, t.gc);
  if (t.buffer != None) XFreePixmap(XtDisplay(w), t.buffer);
  freeShades(w);
}

// Draws the whole widget into a pixmap and copies it over in one step, so a turning face does not
// flicker. turnTo() and redraw() call it with a null event and region, so it must not use either.
void expose(Widget w, XEvent*, Region) {
  // Without a window there is nothing to draw on, so a value set before realizing appears at the
  // first real expose.
  if (!XtIsRealized(w) || w->core.width == 0 || w->core.height == 0) return;
  TurnPart& t = turn(w);
  auto* r = reinterpret_cast<TurnRec*>(w);
  Display* display = XtDisplay(w);
  // The mask names the fields this code changes as it draws. XtAllocateGC may share a GC between
  // widgets, and only fields declared modifiable may be altered.
  if (!t.gc) t.gc = XtAllocateGC(w, 0, 0, nullptr, GCForeground | GCLineWidth, 0);
  // The class has no resize procedure; a new size is noticed here, and the pixmap is replaced
  // before anything is drawn.
  if (t.buffer == None || t.buffer_width != w->core.width || t.buffer_height != w->core.height) {
    if (t.buffer != None) XFreePixmap(display, t.buffer);
    t.buffer = XCreatePixmap(display, XtWindow(w), w->core.width, w->core.height, w->core.depth);
    t.buffer_width = w->core.width;
    t.buffer_height = w->core.height;
  }
  XSetForeground(display, t.gc, w->core.background_pixel);
  XFillRectangle(display, t.buffer, t.gc, 0, 0, w->core.width, w->core.height);
  Dimension ht = r->primitive.highlight_thickness, st = r->primitive.shadow_thickness;
  int inset = ht + st;
  int width = w->core.width - 2 * inset, height = w->core.height - 2 * inset;
  // The face gets the area inside the ring and the shadows. A widget no larger than its frame
  // skips it, so draw can count on positive sizes.
  if (width > 0 && height > 0) classOf(w).draw(w, t.buffer, inset, inset, width, height);
  // A dial gets no rectangular shadow from here.
  if (!XtIsSubclass(w, kzDialWidgetClass))
    XmeDrawShadows(display, t.buffer, r->primitive.top_shadow_GC, r->primitive.bottom_shadow_GC,
                   static_cast<Position>(ht), static_cast<Position>(ht),
                   static_cast<Dimension>(w->core.width - 2 * ht),
                   static_cast<Dimension>(w->core.height - 2 * ht), st, XmSHADOW_IN);
  XCopyArea(display, t.buffer, XtWindow(w), t.gc, 0, 0, w->core.width, w->core.height, 0, 0);
  // Drawn on the window after the copy, which would otherwise wipe out the focus ring.
  if (r->primitive.highlighted)
    XmeDrawHighlight(display, XtWindow(w), r->primitive.highlight_GC, 0, 0, w->core.width,
                     w->core.height, ht);
}

Boolean setValues(Widget old, Widget, Widget w, ArgList, Cardinal*) {
  TurnPart& t = turn(w);
  // Clamps whatever was just set, without running a callback.
  validate(t);
  // The shades derive from the background, so a new one needs a new set; the old cells go first,
  // while their pixels are still in the array.
  if (old->core.background_pixel != w->core.background_pixel) {
    freeShades(w);
    allocateShades(w);
  }
  // True makes Xt clear and expose the widget, so any changed resource shows at once.
  return True;
}

// The natural size does not depend on the value or the range. The answer is Yes for a proposal
// that matches it in both dimensions, No if the widget already has it, and Almost otherwise.
XtGeometryResult queryGeometry(Widget w, XtWidgetGeometry* request, XtWidgetGeometry* reply) {
  bool dial = XtIsSubclass(w, kzDialWidgetClass);
  Dimension frame = frameOf(w);
  Dimension along = dial ? 56 : 140, across = dial ? 56 : 20;
  if (turn(w).orientation == XmVERTICAL) std::swap(along, across);
  reply->request_mode = CWWidth | CWHeight;
  reply->width = static_cast<Dimension>(along + 2 * frame);
  reply->height = static_cast<Dimension>(across + 2 * frame);
  if ((request->request_mode & (CWWidth | CWHeight)) == (CWWidth | CWHeight) &&
      request->width == reply->width && request->height == reply->height)
    return XtGeometryYes;
  if (reply->width == w->core.width && reply->height == w->core.height) return XtGeometryNo;
  return XtGeometryAlmost;
}

// Starts a drag and takes the keyboard focus. The starting value and position are stored before
// pointer() runs, because a face may turn on the press itself and release() has to compare with
// the value from before.
void press(Widget w, XEvent* event, String*, Cardinal*) {
  XmProcessTraversal(w, XmTRAVERSE_CURRENT);
  TurnPart& t = turn(w);
  t.dragging = true;
  t.drag_start_value = t.value;
  int x = event->xbutton.x, y = event->xbutton.y;
  t.drag_origin = t.orientation == XmVERTICAL ? y : x;
  classOf(w).pointer(w, event, x, y, true);
}

void motion(Widget w, XEvent* event, String*, Cardinal*) {
  // Motion counts only between a press and its release.
  if (!turn(w).dragging) return;
  classOf(w).pointer(w, event, event->xmotion.x, event->xmotion.y, false);
}

void release(Widget w, XEvent* event, String*, Cardinal*) {
  TurnPart& t = turn(w);
  if (!t.dragging) return;
  // Cleared before the callbacks run, so that they find the drag finished.
  t.dragging = false;
  // The value is already set; this only reports it. A drag from 40 to 55 and back to 40 has run
  // the drag callbacks but ends without a value-changed one.
  if (t.value != t.drag_start_value) turnTo(w, t.value, XmCR_VALUE_CHANGED, event);
}

// The parameter is "page", "notch" or a unit step, with a leading minus for down. The number of a
// unit step is not parsed: any other word moves by one.
void step(Widget w, XEvent* event, String* params, Cardinal* count) {
  TurnPart& t = turn(w);
  // Keys and the mouse wheel are ignored while a drag is on, since the next motion would compute
  // its value from the press and undo them.
  if (t.dragging || *count < 1) return;
  std::string_view how = params[0];
  bool down = how.starts_with('-');
  if (down) how.remove_prefix(1);
  TurnRange range = rangeOf(w);
  long target = t.value;
  // Page moves a dial to its next marker but a wheel by one notch. The mouse wheel's "notch" is
  // the same for both.
  if (how == "page" && XtIsSubclass(w, kzDialWidgetClass))
    target = nextMarkerValue(range, reinterpret_cast<DialRec*>(w)->dial.markers, t.value, !down);
  else if (how == "page" || how == "notch")
    target = t.value + (down ? -1L : 1L) * wheelNotch(range);
  else
    target = t.value + (down ? -1 : 1);
  turnTo(w, target, XmCR_VALUE_CHANGED, event);
}

void home(Widget w, XEvent* event, String*, Cardinal*) {
  if (!turn(w).dragging) turnTo(w, turn(w).home_position, XmCR_VALUE_CHANGED, event);
}

// The names must match those in `translations`; Xt binds the two by string.
XtActionsRec actions[] = {
    {const_cast<char*>("KzTurnPress"), press},     {const_cast<char*>("KzTurnMotion"), motion},
    {const_cast<char*>("KzTurnRelease"), release}, {const_cast<char*>("KzTurnStep"), step},
    {const_cast<char*>("KzTurnHome"), home},
};

// The wheel's face: a cylinder lit from the front, grooved every 15 degrees, with the home
// position marked in the focus colour.
void drawWheel(Widget w, Drawable into, int x, int y, int width, int height) {
  // The face is drawn in three layers: shaded bands, grooves over them, and the home mark on top.
  // Positions along the axis are projected from angles on a cylinder seen from the side, so
  // grooves crowd together towards the ends.
  TurnPart& t = turn(w);
  Display* display = XtDisplay(w);
  bool vertical = t.orientation == XmVERTICAL;
  int length = vertical ? height : width;
  double radius = length / 2.0;
  auto band = [&](int from, int size, Pixel pixel) {
    XSetForeground(display, t.gc, pixel);
    if (vertical)
      XFillRectangle(display, into, t.gc, x, y + from, static_cast<unsigned>(width),
                     static_cast<unsigned>(size));
    else
      XFillRectangle(display, into, t.gc, x + from, y, static_cast<unsigned>(size),
                     static_cast<unsigned>(height));
  };
  // Runs of one shade are filled at once.
  int runStart = 0;
  Pixel runPixel = 0;
  // Runs one step past the last pixel to flush the final band. The test p > runStart keeps the
  // first pixel from flushing a band that has no colour yet.
  for (int p = 0; p <= length; ++p) {
    Pixel pixel = 0;
    if (p < length) {
      // s goes from about -1 to 1 along the axis, and the root is the cosine of the surface angle
      // there. For a length of 140 the light is about 0.12 at pixel 0 and nearly 1 at pixel 70.
      double s = (p + 0.5 - radius) / radius;
      pixel = shadeOf(w, std::sqrt(std::max(0.0, 1 - s * s)));
    }
    if (p == length || (p > runStart && pixel != runPixel)) {
      band(runStart, p - runStart, runPixel);
      runStart = p;
    }
    runPixel = pixel;
  }
  TurnRange range = rangeOf(w);
  double turned = wheelRotation(range, t.value) - wheelRotation(range, t.home_position);
  // Growing angles move right on a horizontal wheel and up on a vertical one. With a radius of 70,
  // 30 degrees falls on pixel 105 or 35.
  auto place = [&](double degrees) {  // a surface angle to a pixel along the axis
    double s = std::sin(degrees * std::numbers::pi / 180);
    return static_cast<int>(std::lround(vertical ? radius - s * radius : radius + s * radius));
  };
  // The pattern repeats every 15 degrees, so only the remainder matters. Turned by 50, the grooves
  // start at 5 - 90 = -85 and run to 80; the cosine test then drops those two, too close to the
  // edge to show. fmod keeps the sign, so the first angle can lie beyond -90, where the same test
  // skips it.
  double first = std::fmod(turned, 15.0);
  for (double a = first - 90; a < 90; a += 15) {
    if (std::cos(a * std::numbers::pi / 180) < 0.2) continue;
    int p = place(a);
    // A dark line with a light one beside it reads as a groove.
    band(p, 1, shadeOf(w, 0));
    band(vertical ? p - 1 : p + 1, 1, shadeOf(w, 1));
  }
  // The angle is not reduced to one turn, so the mark shows near the home value alone and not
  // again a full rotation later.
  if (std::abs(turned) < 80 && XtIsSensitive(w)) {
    int p = place(turned);
    band(p - 1, 3, reinterpret_cast<TurnRec*>(w)->primitive.highlight_color);
  }
}

void wheelPointer(Widget w, XEvent* event, int x, int y, bool start) {
  if (start) return;  // a press only takes hold of the face
  TurnPart& t = turn(w);
  // Right and up count as positive. The distance is measured from the press and applied to the
  // value at the press, so rounding does not build up over many small motions.
  int moved = t.orientation == XmVERTICAL ? t.drag_origin - y : x - t.drag_origin;
  turnTo(w, wheelDragValue(rangeOf(w), t.drag_start_value, moved, axisLength(w)), XmCR_DRAG, event);
}

void classInitialize() {
  // Our records embed Motif's: their sizes must agree with the library's own.
  if (xmPrimitiveClassRec.core_class.widget_size != sizeof(XmPrimitiveRec))
    XtError("kz: the Motif primitive record differs from its header");
}

}  // namespace

// Maps light from 0 (darkest) to 1 (lightest) to the nearest allocated shade; values outside are
// clamped, which keeps the index in the array.
Pixel shadeOf(Widget w, double light) {
  int i = static_cast<int>(std::lround(std::clamp(light, 0.0, 1.0) * (kShades - 1)));
  return turn(w).shades[static_cast<std::size_t>(i)];
}

// Drags, keys, the mouse wheel and Home all change the value through here, so clamping, redrawing
// and reporting stay in one order. The face is redrawn before the callbacks run, and the call data
// lives on the stack, so a callback must copy what it wants to keep.
void turnTo(Widget w, long value, int reason, XEvent* event) {
  TurnPart& t = turn(w);
  int v = clampValue(rangeOf(w), value);
  // A drag that stays on the same unit is silent. Other reasons report even without a change: at a
  // maximum of 100, a step up is clamped back to 100, draws nothing, and still runs the
  // value-changed list with 100.
  if (v == t.value && reason == XmCR_DRAG) return;
  bool moved = v != t.value;
  t.value = v;
  if (moved) expose(w, nullptr, nullptr);
  XmScaleCallbackStruct data{reason, event, v};
  XtCallCallbackList(w, reason == XmCR_DRAG ? t.drag_callback : t.value_changed_callback, &data);
}

// Gives code outside the unnamed namespace a way to repaint a widget.
void redraw(Widget w) { expose(w, nullptr, nullptr); }

}  // namespace kz

// The tm_table holds the translation text, which Xt parses when it sets the class up. turn_class
// carries the two procedures that make a face: draw paints it, and pointer turns a press or motion
// into a value. With no class_part_initialize here to pass them down, a subclass's record must
// name its own.
kz::TurnClassRec kzThumbWheelClassRec = {
    .core_class =
        {
            .superclass = reinterpret_cast<WidgetClass>(&xmPrimitiveClassRec),
            .class_name = const_cast<char*>("KzThumbWheel"),
            .widget_size = sizeof(kz::TurnRec),
            .class_initialize = kz::classInitialize,
            .class_part_initialize = nullptr,
            .class_inited = False,
            .initialize = kz::initialize,
            .initialize_hook = nullptr,
            .realize = XtInheritRealize,
            .actions = kz::actions,
            .num_actions = XtNumber(kz::actions),
            .resources = kz::resources,
            .num_resources = XtNumber(kz::resources),
            .xrm_class = NULLQUARK,
            .compress_motion = True,
            .compress_exposure = XtExposeCompressMaximal,
            .compress_enterleave = True,
            .visible_interest = False,
            .destroy = kz::destroy,
            .resize = nullptr,
            .expose = kz::expose,
            .set_values = kz::setValues,
            .set_values_hook = nullptr,
            .set_values_almost = XtInheritSetValuesAlmost,
            .get_values_hook = nullptr,
            .accept_focus = nullptr,
            .version = XtVersion,
            .callback_private = nullptr,
            .tm_table = kz::translations,
            .query_geometry = kz::queryGeometry,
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
    .turn_class = {.draw = kz::drawWheel, .pointer = kz::wheelPointer, .extension = nullptr},
};

// The handle that XtCreateWidget and XtIsSubclass take; the record behind it keeps its wider type
// for the turn_class part.
WidgetClass kzThumbWheelWidgetClass = reinterpret_cast<WidgetClass>(&kzThumbWheelClassRec);
