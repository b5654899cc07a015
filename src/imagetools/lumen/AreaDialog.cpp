// The save-area question.

#include "imagetools/lumen/AreaDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include "platform/qwframe/Xt.h"

namespace lumen {

// Builds a question box with three radio toggles and keeps the chosen one in area_. Each toggle's
// callback goes through setArea, so area_ follows the toggles whether the user or prepost sets
// them. The caller sets the permission first, then posts, then reads area().
AreaDialog::AreaDialog() : QwDialogManager("areaDialog", QwDialogKind::Question) {
  setTitle("Lumen: Save");
}

Widget AreaDialog::createDialog(Widget parent) {
  Widget box = QwDialogManager::createDialog(parent);
  Widget form = qw::make(xmFormWidgetClass, "form11", box);
  Widget label = qw::make(xmLabelWidgetClass, "areaLabel", form,
                          {{XmNtopAttachment, XmATTACH_FORM}, {XmNleftAttachment, XmATTACH_FORM}});
  qw::setLabel(label, "Area");
  Widget radio = qw::make(XmCreateRadioBox, "areaRadiobox", form,
                          {{XmNorientation, (unsigned char)XmHORIZONTAL},
                           {XmNpacking, (unsigned char)XmPACK_TIGHT},
                           {XmNradioAlwaysOne, true},
                           {XmNtopAttachment, XmATTACH_WIDGET},
                           {XmNtopWidget, label},
                           {XmNleftAttachment, XmATTACH_FORM},
                           {XmNrightAttachment, XmATTACH_FORM},
                           {XmNbottomAttachment, XmATTACH_FORM}});
  auto make = [&](const char* name, const char* text, bool on) {
    Widget t = qw::make(xmToggleButtonWidgetClass, name, radio,
                        {{XmNset, on}, {XmNindicatorType, (unsigned char)XmONE_OF_MANY}});
    qw::setLabel(t, text);
    qw::on(t, XmNvalueChangedCallback, [this, t](XtPointer data) {
      setArea(t, static_cast<XmToggleButtonCallbackStruct*>(data)->set != 0);
    });
    return t;
  };
  full_ = make("fullImageButton", "Full Image", true);
  cropped_ = make("croppedImageButton", "Cropped Image", false);
  window_ = make("fullWindowButton", "Full Window", false);
  area_ = FullImage;  // what the toggles show; the caller's allowImageAreas stands
  return box;
}

Widget AreaDialog::prepost() {
  // The base step comes first: the toggles are null until createDialog has run, and the calls
  // below need real widgets.
  Widget box = QwDialogManager::prepost();
  if (!allowImageAreas_) {
    XmToggleButtonSetState(window_, True, True);  // with notification: the area follows
    // Cleared without notification; the choice was already made by the line above.
    XmToggleButtonSetState(full_, False, False);
    XmToggleButtonSetState(cropped_, False, False);
  }
  // Allowing the areas again makes these two sensitive but selects neither, so a forced full
  // window stays chosen until the user picks another.
  XtSetSensitive(full_, allowImageAreas_);
  XtSetSensitive(cropped_, allowImageAreas_);
  return box;
}

Widget AreaDialog::toggle(Area a) const {
  return a == CroppedImage ? cropped_ : a == FullImage ? full_ : window_;
}

// A click in the radio box reports twice, once for the toggle going off and once for the one going
// on. Ignoring the off report makes the result independent of their order.
void AreaDialog::setArea(Widget w, bool on) {
  if (!on) return;
  area_ = w == full_ ? FullImage : w == window_ ? FullWindow : CroppedImage;
}

}  // namespace lumen
