#include "platform/kz/Kz.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>

#include <algorithm>

#include "platform/qwframe/Xt.h"

Widget KzCreateHorzPanedWindow(Widget parent, const char* name) {
  return qw::make(xmPanedWindowWidgetClass, name, parent,
                  {{XmNorientation, XmHORIZONTAL}, {XmNsashWidth, Dimension{8}}}, false);
}

Widget KzCreateFinder(Widget parent, const char* name, KzFinderCallbacks callbacks) {
  Widget form = qw::make(xmFormWidgetClass, name, parent, {}, false);
  Widget pocket = qw::make(xmLabelWidgetClass, "dropPocket", form,
                           {{XmNrightAttachment, XmATTACH_FORM},
                            {XmNtopAttachment, XmATTACH_FORM},
                            {XmNbottomAttachment, XmATTACH_FORM},
                            {XmNshadowThickness, Dimension{1}},
                            {XmNwidth, Dimension{28}},
                            {XmNrecomputeSize, false}});
  qw::setLabel(pocket, "…");
  Widget text = qw::make(xmTextFieldWidgetClass, "finderText", form,
                         {{XmNleftAttachment, XmATTACH_FORM},
                          {XmNtopAttachment, XmATTACH_FORM},
                          {XmNbottomAttachment, XmATTACH_FORM},
                          {XmNrightAttachment, XmATTACH_WIDGET},
                          {XmNrightWidget, pocket},
                          {XmNrightOffset, 4}});
  if (callbacks.activate)
    qw::on(text, XmNactivateCallback, [fn = callbacks.activate](XtPointer) { fn(); });
  if (callbacks.valueChanged)
    qw::on(text, XmNvalueChangedCallback, [fn = callbacks.valueChanged](XtPointer) { fn(); });
  return form;
}

Widget KzFinderGetChild(Widget finder, int index) {
  if (index == 0) return XtNameToWidget(finder, "finderText");
  if (index == 2) return XtNameToWidget(finder, "dropPocket");
  return nullptr;
}

std::string KzFinderGetTextString(Widget finder) {
  char* text = XmTextFieldGetString(KzFinderGetChild(finder, 0));
  std::string out = text ? text : "";
  XtFree(text);
  return out;
}

Widget KzCreateColumn(Widget parent, const char* name) {
  return qw::make(xmRowColumnWidgetClass, name, parent,
                  {{XmNorientation, XmVERTICAL}, {XmNpacking, XmPACK_COLUMN}}, false);
}

namespace {

Widget valueWidget(Widget parent, const char* name, int minimum, int maximum, int value,
                   KzValueCallback callback, unsigned char orientation) {
  Widget scale = qw::make(xmScaleWidgetClass, name, parent,
                          {{XmNminimum, minimum},
                           {XmNmaximum, maximum},
                           {XmNvalue, std::clamp(value, minimum, maximum)},
                           {XmNorientation, orientation},
                           {XmNshowValue, true}},
                          false);
  if (callback) {
    auto forward = [callback](XtPointer data) {
      auto* s = static_cast<XmScaleCallbackStruct*>(data);
      callback(s->reason, s->value);
    };
    qw::on(scale, XmNvalueChangedCallback, forward);
    qw::on(scale, XmNdragCallback, forward);
  }
  return scale;
}

}  // namespace

Widget KzCreateThumbWheel(Widget parent, const char* name, int minimum, int maximum, int value,
                          KzValueCallback callback) {
  return valueWidget(parent, name, minimum, maximum, value, std::move(callback), XmHORIZONTAL);
}

Widget KzCreateDial(Widget parent, const char* name, int minimum, int maximum, int value,
                    KzValueCallback callback) {
  return valueWidget(parent, name, minimum, maximum, value, std::move(callback), XmVERTICAL);
}

int KzThumbWheelGetValue(Widget wheel) {
  int value = 0;
  XmScaleGetValue(wheel, &value);
  return value;
}

void KzDialSetValue(Widget w, int value) {
  int minimum = qw::get<int>(w, XmNminimum), maximum = qw::get<int>(w, XmNmaximum);
  XmScaleSetValue(w, std::clamp(value, minimum, maximum));
}
