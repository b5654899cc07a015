/*
 * Switches a matrix's redisplay off and on around nested suspensions and can keep the old picture
 * on screen meanwhile by mapping a child window over it. A count decides when the matrix is told,
 * while the cover follows its own flag, so any nested call may bring it and it goes when the count
 * returns to zero.
 */
#include "widgets/VdwXbaeMatrix.h"

#include <Xbae/Matrix.h>

#include "platform/qwframe/Xt.h"

VdwXbaeMatrix::VdwXbaeMatrix(const char* name, Widget parent) : QwComponent(name) {
  setBaseWidget(qw::make(xbaeMatrixWidgetClass, name, parent, {}, false));
}

std::unique_ptr<VdwXbaeMatrix> VdwXbaeMatrix::CreateVdwXbaeMatrix(const char* name, Widget parent) {
  return std::make_unique<VdwXbaeMatrix>(name, parent);
}

void VdwXbaeMatrix::disableRedisplay(bool cover) {
  Widget matrix = baseWidget();
  if (cover && !covered_ && XtIsRealized(matrix)) {
    Display* display = XtDisplay(matrix);
    if (cover_ == 0) {
      Screen* screen = XtScreen(matrix);
      XWindowAttributes attributes;
      XGetWindowAttributes(display, XtWindow(matrix), &attributes);
      XSetWindowAttributes none{};
      // No background: nothing is painted over what the matrix shows.
      cover_ = XCreateWindow(display, XtWindow(matrix), 0, 0,
                             static_cast<unsigned>(WidthOfScreen(screen)),
                             static_cast<unsigned>(HeightOfScreen(screen)), 0, attributes.depth,
                             InputOutput, attributes.visual, 0, &none);
    }
    // Waiting exposures are drawn first, because the cover keeps whatever pixels lie beneath it at
    // the moment it is mapped.
    XmUpdateDisplay(matrix);
    XMapRaised(display, cover_);
    covered_ = true;
  }
  if (count_++ == 0) XbaeMatrixDisableRedisplay(matrix);
}

void VdwXbaeMatrix::enableRedisplay(bool force) {
  Widget matrix = baseWidget();
  // A count of 1 makes the next decrement reach zero at any depth, so one forced call ends three
  // suspensions.
  if (force) count_ = 1;
  if (count_ > 0 && --count_ == 0) {
    if (covered_) {
      XUnmapWindow(XtDisplay(matrix), cover_);
      covered_ = false;
    }
    XbaeMatrixEnableRedisplay(matrix, True);
  }
  XmUpdateDisplay(matrix);
}

VdwBuilderInterface VdwXbaeMatrix::RegisterVdwXbaeMatrixInterface() { return {}; }
