/*
 * Sends progress text to the registered status area, or to the base class's dialog while none is
 * set. The area is borrowed, so it must be unregistered before it is destroyed.
 */
#include "mainwin/FormFrontend.h"

#include "mainwin/TopLevelFormClassUI.h"

namespace mainwin {

namespace {
TopLevelFormClassUI* statusArea = nullptr;
}  // namespace

void FormFrontend::install() {
  static FormFrontend frontend;
  setFrontend(&frontend);
}

void FormFrontend::setStatusArea(TopLevelFormClassUI* area) { statusArea = area; }

void FormFrontend::statusToWindow(const std::string& text) {
  if (statusArea) {
    statusArea->appendStatus(text);
  } else {
    DialogFrontend::statusToWindow(text);
  }
}

}  // namespace mainwin
