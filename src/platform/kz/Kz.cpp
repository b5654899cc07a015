/*
 * Thin functions over the Kz widget classes: most create a widget through qw::make or bind a C++
 * callable to Xt callback lists, and the rest look up children or read and set values by resource.
 * The wheel and the dial share one creation path and one callback form. The paned window's share
 * carries state between events: KzShareWidth allocates it, each configure or map event passes it
 * to PaneShare for a target width, and the widget's destruction frees it.
 */
#include "platform/kz/Kz.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/kz/PaneShare.h"
#include "platform/qwframe/Xt.h"

Widget KzCreateHorzPanedWindow(Widget parent, const char* name) {
  return qw::make(kzHorzPanedWindowWidgetClass, name, parent, {}, false);
}

namespace {

struct SharedWidth {
  Widget left, right;
  std::optional<kz::PaneShare> share;  // from the first width the paned window shows
};

// The paned window has already given the change to the right pane. Panes of 300 and 300 in a
// window made 100 narrower arrive as 300 and 200; the share answers 250, and the left pane is
// moved there.
void shareWidth(Widget paned, SharedWidth& s) {
  const int leftWidth = qw::get<Dimension>(s.left, XmNwidth);
  const int leftMin = qw::get<Dimension>(s.left, XmNpaneMinimum);
  // Both minimums enter the share once, at the first event. leftMin is still read each time,
  // because it has to be put back below.
  if (!s.share) s.share.emplace(leftMin, qw::get<Dimension>(s.right, XmNpaneMinimum));
  const int target = s.share->resized(qw::get<Dimension>(paned, XmNwidth), leftWidth,
                                      qw::get<Dimension>(s.right, XmNwidth));
  if (target == leftWidth) return;
  // Held at the target for a moment, the pane takes it; its own bounds then come back.
  const int leftMax = qw::get<Dimension>(s.left, XmNpaneMaximum);
  qw::set(s.left, {{XmNpaneMinimum, target}, {XmNpaneMaximum, target}});
  qw::set(s.left, {{XmNpaneMinimum, leftMin}, {XmNpaneMaximum, leftMax}});
}

}  // namespace

// Each call adds its own handler and record, so call it once for a pair. The panes are kept as
// plain pointers and must last as long as events reach `paned`.
void KzShareWidth(Widget paned, Widget left, Widget right) {
  auto* shared = new SharedWidth{left, right, std::nullopt};
  XtAddEventHandler(
      paned, StructureNotifyMask, False,
      [](Widget w, XtPointer data, XEvent* event, Boolean*) {
        // Shown, the paned window has the width that the share starts from.
        if (event->type == ConfigureNotify || event->type == MapNotify)
          shareWidth(w, *static_cast<SharedWidth*>(data));
      },
      shared);
  XtAddCallback(
      paned, XmNdestroyCallback,
      [](Widget, XtPointer data, XtPointer) { delete static_cast<SharedWidth*>(data); }, shared);
}

Widget KzCreateFinder(Widget parent, const char* name, KzFinderCallbacks callbacks) {
  Widget finder = qw::make(kzFinderWidgetClass, name, parent, {}, false);
  // An empty std::function would throw when called, so nothing is bound for it.
  if (callbacks.activate)
    qw::on(finder, XmNactivateCallback, [fn = callbacks.activate](XtPointer) { fn(); });
  if (callbacks.valueChanged)
    qw::on(finder, XmNvalueChangedCallback, [fn = callbacks.valueChanged](XtPointer) { fn(); });
  return finder;
}

Widget KzFinderGetChild(Widget finder, int index) {
  if (index == 0) return XtNameToWidget(finder, "finderText");
  if (index == 2) return XtNameToWidget(finder, "dropPocket");
  return nullptr;
}

std::string KzFinderGetTextString(Widget finder) {
  // Motif returns an allocated copy, which is released with XtFree once `out` holds the text.
  char* text = XmTextFieldGetString(KzFinderGetChild(finder, 0));
  std::string out = text ? text : "";
  XtFree(text);
  return out;
}

Widget KzColorChooserGetChild(Widget chooser, int index) {
  static constexpr const char* kChildren[] = {"buttonBox", "radioBox", "colorFrame", "listSW"};
  if (!chooser || index < 0 || index >= static_cast<int>(std::size(kChildren))) return nullptr;
  return XtNameToWidget(chooser, kChildren[index]);
}

Widget KzCreateColumn(Widget parent, const char* name) {
  return qw::make(xmRowColumnWidgetClass, name, parent,
                  {{XmNorientation, XmVERTICAL}, {XmNpacking, XmPACK_COLUMN}}, false);
}

void KzAddValueCallback(Widget w, KzValueCallback callback) {
  if (!callback) return;
  auto forward = [callback = std::move(callback)](XtPointer data) {
    auto* s = static_cast<XmScaleCallbackStruct*>(data);
    callback(s->reason, s->value);
  };
  // `forward` is handed over twice, so it must not be moved; the reason tells the callee which
  // list ran.
  qw::on(w, XmNvalueChangedCallback, forward);
  qw::on(w, XmNdragCallback, forward);
}

namespace {

Widget turning(WidgetClass cls, Widget parent, const char* name, int minimum, int maximum,
               int value, KzValueCallback callback) {
  Widget w = qw::make(cls, name, parent,
                      {{XmNminimum, minimum}, {XmNmaximum, maximum}, {XmNvalue, value}}, false);
  KzAddValueCallback(w, std::move(callback));
  return w;
}

}  // namespace

Widget KzCreateThumbWheel(Widget parent, const char* name, int minimum, int maximum, int value,
                          KzValueCallback callback) {
  return turning(kzThumbWheelWidgetClass, parent, name, minimum, maximum, value,
                 std::move(callback));
}

Widget KzCreateDial(Widget parent, const char* name, int minimum, int maximum, int value,
                    KzValueCallback callback) {
  return turning(kzDialWidgetClass, parent, name, minimum, maximum, value, std::move(callback));
}

int KzThumbWheelGetValue(Widget wheel) { return qw::get<int>(wheel, XmNvalue); }

// Ends in the class's setValues, where validate() clamps; the callbacks run from turnTo(), which
// this path does not reach.
void KzDialSetValue(Widget w, int value) { qw::set(w, {{XmNvalue, value}}); }
