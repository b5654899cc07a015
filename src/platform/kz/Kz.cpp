#include "platform/kz/Kz.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <iterator>

#include "platform/qwframe/Xt.h"

Widget KzCreateHorzPanedWindow(Widget parent, const char* name) {
  return qw::make(xmPanedWindowWidgetClass, name, parent,
                  {{XmNorientation, XmHORIZONTAL}, {XmNsashWidth, Dimension{8}}}, false);
}

Widget KzCreateFinder(Widget parent, const char* name, KzFinderCallbacks callbacks) {
  Widget form = qw::make(xmFormWidgetClass, name, parent, {}, false);
  Widget pocket = qw::make(kzDropPocketWidgetClass, "dropPocket", form,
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
  qw::on(pocket, "dropCallback", [text, fn = callbacks.activate](XtPointer data) {
    XmTextFieldSetString(text, static_cast<char*>(data));
    if (fn) fn();
  });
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

void KzDialSetValue(Widget w, int value) { qw::set(w, {{XmNvalue, value}}); }
