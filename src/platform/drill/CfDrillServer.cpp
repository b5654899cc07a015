/*
 * Publishes one window as the place to deliver drill requests and turns a valid path written there
 * into a callback. Construction advertises the window first and then installs the event handler,
 * which passes changes of the request property to propertyChanged for reading and checking. The
 * destroy callback clears widget_, and the destructor and propertyChanged then do nothing.
 */
#include "platform/drill/CfDrillServer.h"

#include <X11/StringDefs.h>
#include <X11/Xatom.h>

#include <cstdlib>
#include <cstring>

#include "platform/drill/DrillAtoms.h"

CfDrillServer::CfDrillServer(Widget widget) { constructorCommon(widget); }

CfDrillServer::CfDrillServer(QwComponent* component) { constructorCommon(component->baseWidget()); }

CfDrillServer::~CfDrillServer() {
  if (!widget_) return;
  // Xt finds a registration by its function and client data, so these arguments must match those
  // in constructorCommon.
  XtRemoveCallback(widget_, XtNdestroyCallback, widgetDestroyed, this);
  XtRemoveEventHandler(widget_, PropertyChangeMask, False, propertyChangedEH, this);
}

void CfDrillServer::widgetDestroyed(Widget, XtPointer self, XtPointer) {
  static_cast<CfDrillServer*>(self)->widget_ = nullptr;
}

void CfDrillServer::constructorCommon(Widget widget) {
  widget_ = widget;
  Display* display = XtDisplay(widget);
  Window window = XtWindow(widget);
  // Every program started from now on finds this window.
  setenv(drill::kWindowVariable, drill::windowText(window).c_str(), 1);
  // Xlib takes format 32 data as an array of longs, even where a long has 64 bits.
  unsigned long id = window;
  XChangeProperty(display, window, drill::cfDrillThruServeAtom(display), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
  XSetSelectionOwner(display, drill::cfDrillThruServeAtom(display), window, CurrentTime);
  (void)drill::cfDrillThruRequestAtom(display);
  XtAddEventHandler(widget, PropertyChangeMask, False, propertyChangedEH, this);
  XtAddCallback(widget, XtNdestroyCallback, widgetDestroyed, this);
}

void CfDrillServer::propertyChangedEH(Widget, XtPointer self, XEvent* event, Boolean* go_on) {
  *go_on = True;
  if (event->type != PropertyNotify) return;
  auto* server = static_cast<CfDrillServer*>(self);
  // Deleting the request raises this event too; the read that follows finds no property, gets no
  // XA_STRING type and ends without a callback.
  if (event->xproperty.atom != drill::cfDrillThruRequestAtom(XtDisplay(server->widget_))) return;
  server->propertyChanged();
}

void CfDrillServer::propertyChanged() {
  if (!widget_) return;
  Display* display = XtDisplay(widget_);
  Window window = XtWindow(widget_);
  const Atom request = drill::cfDrillThruRequestAtom(display);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts units of four bytes: 4096 / 4 = 1024 units. A request of exactly 4096 bytes
  // therefore leaves nothing over, and the size test below refuses it.
  int status = XGetWindowProperty(display, window, request, 0, drill::kRequestLimit / 4, True,
                                  XA_STRING, &type, &format, &items, &after, &data);
  if (status != Success) return;
  std::string path;
  bool accepted = type == XA_STRING && format == 8 && data != nullptr;
  if (accepted) {
    path.assign(reinterpret_cast<const char*>(data), items);
    // A read that left bytes over did not delete the property; a request that long is refused.
    if (after > 0) XDeleteProperty(display, window, request);
    accepted = after == 0 && path.size() < drill::kRequestLimit && !path.empty() &&
               path.find('\0') == std::string::npos;
  }
  // The path already holds a copy, so the buffer can go before the early return.
  if (data) XFree(data);
  if (!accepted) return;
  CfDrillRequest call{path.c_str()};
  callCallbacks(drillServerCallback, &call);
}
