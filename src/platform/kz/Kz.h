#pragma once
// Widget extensions over Motif: a horizontal paned window and the finder (a path field with a
// drop pocket).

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
