/*
 * Keeps the reader single through two things the X server holds: a selection whose owner is the
 * reader's window, and a property on that window which serves as the call. A later program finds
 * the owner with runningReader and writes the property with callForward; the handlers that
 * becomeTheReader adds then raise the window, or report that the selection is lost.
 */
#include "companions/guide/OneReader.h"

#include <X11/StringDefs.h>
#include <X11/Xatom.h>

namespace guide {
namespace {

Atom readerAtom(Display* d) { return XInternAtom(d, "_VELDRUN_GUIDE_READER", False); }
Atom forwardAtom(Display* d) { return XInternAtom(d, "_VELDRUN_GUIDE_FORWARD", False); }

struct Reader {
  Widget shell;
  std::function<void()> lost;
};

void comeForward(Widget shell) {
  Display* d = XtDisplay(shell);
  const Window w = XtWindow(shell);
  XMapRaised(d, w);
  // A window manager may keep a window that raises itself behind the one in use; asked as a
  // pager asks, it brings the window forward and gives it the focus.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, RootWindowOfScreen(XtScreen(shell)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

void called(Widget shell, XtPointer, XEvent* event, Boolean* goOn) {
  *goOn = True;
  if (event->type != PropertyNotify || event->xproperty.state != PropertyNewValue) return;
  Display* d = XtDisplay(shell);
  if (event->xproperty.atom != forwardAtom(d)) return;
  // Taking the property away raises a PropertyNotify of its own, with the state PropertyDelete,
  // which the test above drops.
  XDeleteProperty(d, XtWindow(shell), forwardAtom(d));
  comeForward(shell);
}

void cleared(Widget, XtPointer client, XEvent* event, Boolean* goOn) {
  *goOn = True;
  auto* reader = static_cast<Reader*>(client);
  if (event->type != SelectionClear ||
      event->xselectionclear.selection != readerAtom(XtDisplay(reader->shell)))
    return;
  if (reader->lost) reader->lost();
}

void forget(Widget, XtPointer client, XtPointer) { delete static_cast<Reader*>(client); }

}  // namespace

std::optional<Window> runningReader(Display* display) {
  const Window owner = XGetSelectionOwner(display, readerAtom(display));
  if (owner == 0) return std::nullopt;
  return owner;
}

bool callForward(Display* display, Window window) {
  // The reader may have ended since it was found: its window is then gone, which is no error.
  static bool failed;
  failed = false;
  // Errors of earlier requests are brought in first, so they go to the handler that was set before
  // and do not count as a failed call.
  XSync(display, False);
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
    failed = true;
    return 0;
  });
  XChangeProperty(display, window, forwardAtom(display), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(""), 0);
  // X reports errors late: without this wait, the error for a window that is gone would arrive
  // after the old handler is back.
  XSync(display, False);
  XSetErrorHandler(previous);
  return !failed;
}

void becomeTheReader(Widget shell, std::function<void()> lost) {
  auto* reader = new Reader{shell, std::move(lost)};
  // The handlers go in before the selection is taken, so a call made as soon as the owner can be
  // found is heard.
  XtAddEventHandler(shell, PropertyChangeMask, False, called, nullptr);
  // SelectionClear has no event mask, so it is asked for as a nonmaskable event; other such events
  // come too, and cleared sorts them out.
  XtAddEventHandler(shell, NoEventMask, True, cleared, reader);
  XtAddCallback(shell, XtNdestroyCallback, forget, reader);
  XSetSelectionOwner(XtDisplay(shell), readerAtom(XtDisplay(shell)), XtWindow(shell), CurrentTime);
  XFlush(XtDisplay(shell));
}

}  // namespace guide
