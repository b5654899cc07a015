#pragma once
// Widget extensions over Motif: a horizontal paned window, the finder (a path field with a
// drop pocket), a column, the spring box, and the thumb wheel and dial.
//
// The thumb wheel and the dial are widget classes of their own over Motif's primitive: they
// take the keyboard focus, draw Motif's shadows and focus ring, and report through the
// ordinary Xt callback lists XmNvalueChangedCallback (once let go, reason XmCR_VALUE_CHANGED)
// and XmNdragCallback (while turning, XmCR_DRAG). Their call data is an
// XmScaleCallbackStruct: reason, event, value.
//
// Resources of both (all int unless said):
//   XmNminimum (0), XmNmaximum, XmNvalue (0), "homePosition" (0): the value that the Home key
//   returns to, marked on the face; "angleRange": the degrees turned from minimum to maximum
//   (360); "unitsPerRotation": the units of one full turn (wheel 100, dial 360). An unset
//   maximum is minimum + angleRange × unitsPerRotation / 360.
// The wheel: XmNorientation (XmHORIZONTAL). Dragging moves its face with the pointer; arrows
// step one unit, Page keys and the mouse wheel one groove.
// The dial: "dialMarkers" (0): marks spaced evenly from minimum to maximum (on a full circle
// the last falls on the first); "dialVisual": 0 a needle, 1 a knob with a dimple. Its minimum
// points straight up and values grow clockwise. A press points it at the pointer; Page keys
// step from marker to marker.

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

extern WidgetClass kzThumbWheelWidgetClass;
extern WidgetClass kzDialWidgetClass;  // a subclass of the thumb wheel
/// A manager that sets its children in a row (or, with XmNorientation XmVERTICAL, a column) at
/// their preferred sizes, at least "minSpacing" (2) apart, and shares any further room out by
/// springs, child constraints of relative weight (all 0 by default): "leftSpring" and
/// "rightSpring" before and after the child, "horizontalSpring" stretching it, and across the
/// row "topSpring", "verticalSpring" and "bottomSpring" (for a column the pairs swap roles).
/// A child without springs keeps its size, at the start and the top. The box asks for the
/// size that shows every child.
extern WidgetClass kzSpringBoxWidgetClass;

inline constexpr const char* KzNhomePosition = "homePosition";
inline constexpr const char* KzNangleRange = "angleRange";
inline constexpr const char* KzNunitsPerRotation = "unitsPerRotation";
inline constexpr const char* KzNdialMarkers = "dialMarkers";
inline constexpr const char* KzNdialVisual = "dialVisual";
inline constexpr const char* KzNminSpacing = "minSpacing";
inline constexpr const char* KzNleftSpring = "leftSpring";
inline constexpr const char* KzNrightSpring = "rightSpring";
inline constexpr const char* KzNtopSpring = "topSpring";
inline constexpr const char* KzNbottomSpring = "bottomSpring";
inline constexpr const char* KzNverticalSpring = "verticalSpring";
inline constexpr const char* KzNhorizontalSpring = "horizontalSpring";

/// A horizontal paned window of two or more panes with a movable sash between neighbours:
/// Motif's paned window with XmNorientation XmHORIZONTAL by default. Made unmanaged.
extern WidgetClass kzHorzPanedWindowWidgetClass;
Widget KzCreateHorzPanedWindow(Widget parent, const char* name);
/// Makes the panes `left` and `right` of the horizontal paned window `paned` share every change
/// of its width, half each within its XmNpaneMinimum (alone, the paned window gives it all to
/// the last pane), so a window made narrower and then as wide as before has its sash where it
/// was; a sash the user moved is where the share goes on from. Lasts as long as the paned window.
void KzShareWidth(Widget paned, Widget left, Widget right);

/// The drop pocket: a label that carries a name, the compound-string resource "name".
/// Dragging from it (mouse button 2) hands the name over as text; text dropped on it goes to
/// its "dropCallback" list, whose call data is the UTF-8 text (const char*).
extern WidgetClass kzDropPocketWidgetClass;

/// The finder: a path text field with a drop pocket beside it, a subclass of Motif's form. Its
/// XmNactivateCallback list runs on Return in the field, its XmNvalueChangedCallback list on
/// every change of the text. Text dropped on the pocket replaces the field's text and
/// activates the finder, as if typed and followed by Return. KzCreateFinder makes one
/// unmanaged and binds the callables.
extern WidgetClass kzFinderWidgetClass;
struct KzFinderCallbacks {
  std::function<void()> activate;      // Return in the text field
  std::function<void()> valueChanged;  // every change of the text
};
Widget KzCreateFinder(Widget parent, const char* name, KzFinderCallbacks callbacks = {});
/// The finder's current text.
[[nodiscard]] std::string KzFinderGetTextString(Widget finder);
/// Child 0 is the text field, 2 the drop pocket; null for others.
[[nodiscard]] Widget KzFinderGetChild(Widget finder, int index);

/// A child of the colour chooser widget of a QwColorChooserDialog (its `selector()`): 0 the
/// sliders, 1 the buttons that switch between sliders and named colours, 2 the swatch of the
/// colour, 3 the list of named colours; null for others.
[[nodiscard]] Widget KzColorChooserGetChild(Widget chooser, int index);

/// A column of children stacked top to bottom, each as wide as the widest.
Widget KzCreateColumn(Widget parent, const char* name);

/// Calls `callback(reason, value)` from both value lists of a wheel or a dial.
using KzValueCallback = std::function<void(int reason, int value)>;
void KzAddValueCallback(Widget w, KzValueCallback callback);

/// A thumb wheel or a dial with the given range and value (clamped into it); further
/// resources are set with XtSetValues or by creating the class directly.
Widget KzCreateThumbWheel(Widget parent, const char* name, int minimum, int maximum, int value,
                          KzValueCallback callback = {});
Widget KzCreateDial(Widget parent, const char* name, int minimum, int maximum, int value,
                    KzValueCallback callback = {});
/// The value of a wheel or a dial.
[[nodiscard]] int KzThumbWheelGetValue(Widget wheel);
/// Sets a wheel's or a dial's value, clamped to its range, without calling its callbacks.
void KzDialSetValue(Widget w, int value);
