/*
 * Greys text widgets while they are insensitive by swapping their background, and restores it
 * afterwards. Xt's per-display hooks report widget creation, changes and destruction; created and
 * changed filter these and pass the widget to follow, which compares its sensitivity with the map
 * of saved backgrounds. A widget has an entry in that map exactly while it is greyed.
 */
#include "platform/qwframe/Sensitivity.h"

#include <X11/IntrinsicP.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/qwframe/Xt.h"

namespace qw {

namespace {

/// The background that each greyed text had while it could be typed into.
std::unordered_map<Widget, Pixel>& ownBackgrounds() {
  static std::unordered_map<Widget, Pixel> backgrounds;
  return backgrounds;
}

bool isText(Widget w) { return XtIsWidget(w) && (XmIsTextField(w) || XmIsText(w)); }

void follow(Widget w) {
  if (!isText(w) || !XtParent(w)) return;
  auto& own = ownBackgrounds();
  const auto it = own.find(w);
  const bool greyed = it != own.end();
  const bool sensitive = XtIsSensitive(w) != 0;
  // Nothing to do when the look already fits. This also stops a second greying from saving the
  // grey as the widget's own background.
  if (sensitive == !greyed) return;
  if (sensitive) {
    const Pixel back = it->second;
    // The map is updated before the background is set, since that set-values runs the change hook
    // again.
    own.erase(it);
    set(w, {{XmNbackground, back}});
    return;
  }
  // A text in a scrolled window takes the background of the window's parent.
  Widget around = XtParent(w);
  if (XmIsText(w) && XtParent(around)) around = XtParent(around);
  own.emplace(w, get<Pixel>(w, XmNbackground));
  set(w, {{XmNbackground, get<Pixel>(around, XmNbackground)}});
}

void changed(Widget, XtPointer, XtPointer data) {
  auto* change = static_cast<XtChangeHookDataRec*>(data);
  if (!change || !change->widget) return;
  if (std::strcmp(change->type, XtHdestroy) == 0) {
    // Xt may reuse the address for a new widget, which must not inherit this entry.
    ownBackgrounds().erase(change->widget);
    return;
  }
  if (std::strcmp(change->type, XtHsetValues) != 0 || !isText(change->widget)) return;
  // A parent made insensitive tells each child through a set-values of its own.
  auto* values = static_cast<XtChangeHookSetValuesDataRec*>(change->event_data);
  const Widget w = change->widget;
  // Both flags count, as a widget is sensitive only if it and its ancestors are. Other set-values
  // calls, including the background changes made by follow, end here.
  if (values && values->old && values->old->core.sensitive == w->core.sensitive &&
      values->old->core.ancestor_sensitive == w->core.ancestor_sensitive)
    return;
  follow(w);
}

void created(Widget, XtPointer, XtPointer data) {
  auto* creation = static_cast<XtCreateHookDataRec*>(data);
  // A widget created insensitive may never report a change, so it is checked at once.
  if (creation && creation->widget) follow(creation->widget);
}

}  // namespace

void showInsensitiveText(Display* display) {
  static std::set<Display*> watched;
  if (!display || !watched.insert(display).second) return;
  Widget hooks = XtHooksOfDisplay(display);
  XtAddCallback(hooks, XtNchangeHook, changed, nullptr);
  XtAddCallback(hooks, XtNcreateHook, created, nullptr);
}

}  // namespace qw
