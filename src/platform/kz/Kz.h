#pragma once
// Widget extensions over Motif: a horizontal paned window, the finder (a path field with a
// drop pocket), a column, and the thumb wheel and dial (over Motif's scale).

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

/// A horizontal paned window of two or more panes with a movable sash between neighbours.
Widget KzCreateHorzPanedWindow(Widget parent, const char* name);

/// The finder: a path text field with a drop pocket beside it. Its base widget is a form.
struct KzFinderCallbacks {
  std::function<void()> activate;      // Return in the text field
  std::function<void()> valueChanged;  // every change of the text
};
Widget KzCreateFinder(Widget parent, const char* name, KzFinderCallbacks callbacks = {});
/// The finder's current text.
[[nodiscard]] std::string KzFinderGetTextString(Widget finder);
/// Child 0 is the text field, 2 the drop pocket; null for others.
[[nodiscard]] Widget KzFinderGetChild(Widget finder, int index);

/// A column of children stacked top to bottom, each as wide as the widest.
Widget KzCreateColumn(Widget parent, const char* name);

/// A thumb wheel or a dial: a value between a minimum and a maximum that the user turns. The
/// callback receives the reason (XmCR_VALUE_CHANGED once let go, XmCR_DRAG while turning) and
/// the value.
using KzValueCallback = std::function<void(int reason, int value)>;
Widget KzCreateThumbWheel(Widget parent, const char* name, int minimum, int maximum, int value,
                          KzValueCallback callback = {});
Widget KzCreateDial(Widget parent, const char* name, int minimum, int maximum, int value,
                    KzValueCallback callback = {});
[[nodiscard]] int KzThumbWheelGetValue(Widget wheel);
/// Sets a wheel's or a dial's value without calling its callback.
void KzDialSetValue(Widget w, int value);
