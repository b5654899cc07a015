// The finder and the horizontal paned window as widget classes of their own: thin subclasses
// of Motif's form and paned window, so that they are made like any other widget.

#include <Xm/FormP.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>  // first: it fixes the layout of Motif's own records
// clang-format off
#include <Xm/PanedP.h>
}  // the header opens an extern "C" block that it never closes
// clang-format on

#include <cstddef>

#include "platform/kz/Kz.h"
#include "platform/qwframe/Xt.h"

namespace kz {
namespace {

// ---- the horizontal paned window: Motif's newer paned widget, on its side by default

XtResource panedResources[] = {
    {const_cast<char*>(XmNorientation), const_cast<char*>(XmCOrientation),
     const_cast<char*>(XmROrientation), sizeof(unsigned char),
     static_cast<Cardinal>(offsetof(XmPanedRec, paned.orientation)),
     const_cast<char*>(XmRImmediate), XtPointer(XmHORIZONTAL)},
};

XmPanedClassRec panedClassRec = {
    .core_class =
        {
            .superclass = reinterpret_cast<WidgetClass>(&xmPanedClassRec),
            .class_name = const_cast<char*>("KzHorzPanedWindow"),
            .widget_size = sizeof(XmPanedRec),
            .class_initialize = nullptr,
            .class_part_initialize = nullptr,
            .class_inited = False,
            .initialize = nullptr,
            .initialize_hook = nullptr,
            .realize = XtInheritRealize,
            .actions = nullptr,
            .num_actions = 0,
            .resources = panedResources,
            .num_resources = XtNumber(panedResources),
            .xrm_class = NULLQUARK,
            .compress_motion = True,
            .compress_exposure = XtExposeCompressMaximal,
            .compress_enterleave = True,
            .visible_interest = False,
            .destroy = nullptr,
            .resize = XtInheritResize,
            .expose = XtInheritExpose,
            .set_values = nullptr,
            .set_values_hook = nullptr,
            .set_values_almost = XtInheritSetValuesAlmost,
            .get_values_hook = nullptr,
            .accept_focus = nullptr,
            .version = XtVersion,
            .callback_private = nullptr,
            .tm_table = XtInheritTranslations,
            .query_geometry = XtInheritQueryGeometry,
            .display_accelerator = nullptr,
            .extension = nullptr,
        },
    .composite_class = {.geometry_manager = XtInheritGeometryManager,
                        .change_managed = XtInheritChangeManaged,
                        .insert_child = XtInheritInsertChild,
                        .delete_child = XtInheritDeleteChild,
                        .extension = nullptr},
    .constraint_class = {.resources = nullptr,
                         .num_resources = 0,
                         .constraint_size = sizeof(XmPanedConstraintsRec),
                         .initialize = nullptr,
                         .destroy = nullptr,
                         .set_values = nullptr,
                         .extension = nullptr},
    .manager_class = {.translations = XtInheritTranslations,
                      .syn_resources = nullptr,
                      .num_syn_resources = 0,
                      .syn_constraint_resources = nullptr,
                      .num_syn_constraint_resources = 0,
                      .parent_process = XmInheritParentProcess,
                      .extension = nullptr},
    .paned_class = {.extension = nullptr},
};

// ---- the finder: a form with the text field and the drop pocket

struct FinderPart {
  XtCallbackList activate_callback;
  XtCallbackList value_changed_callback;
};

struct FinderRec {
  CorePart core;
  CompositePart composite;
  ConstraintPart constraint;
  XmManagerPart manager;
  XmBulletinBoardPart bulletin_board;
  XmFormPart form;
  FinderPart finder;
};

struct FinderClassRec {
  CoreClassPart core_class;
  CompositeClassPart composite_class;
  ConstraintClassPart constraint_class;
  XmManagerClassPart manager_class;
  XmBulletinBoardClassPart bulletin_board_class;
  XmFormClassPart form_class;
  struct {
    XtPointer extension;
  } finder_class;
};

FinderPart& finder(Widget w) { return reinterpret_cast<FinderRec*>(w)->finder; }

XtResource finderResources[] = {
    {const_cast<char*>(XmNactivateCallback), const_cast<char*>(XmCCallback),
     const_cast<char*>(XmRCallback), sizeof(XtCallbackList),
     static_cast<Cardinal>(offsetof(FinderRec, finder.activate_callback)),
     const_cast<char*>(XmRImmediate), nullptr},
    {const_cast<char*>(XmNvalueChangedCallback), const_cast<char*>(XmCCallback),
     const_cast<char*>(XmRCallback), sizeof(XtCallbackList),
     static_cast<Cardinal>(offsetof(FinderRec, finder.value_changed_callback)),
     const_cast<char*>(XmRImmediate), nullptr},
};

void initializeFinder(Widget, Widget w, ArgList, Cardinal*) {
  // The field and the pocket draw their own edges; a shadow of the form round them would show
  // only as stubs in the gap between them.
  reinterpret_cast<FinderRec*>(w)->manager.shadow_thickness = 0;
  Widget pocket = qw::make(kzDropPocketWidgetClass, "dropPocket", w,
                           {{XmNrightAttachment, XmATTACH_FORM},
                            {XmNtopAttachment, XmATTACH_FORM},
                            {XmNbottomAttachment, XmATTACH_FORM},
                            {XmNshadowThickness, Dimension{1}},
                            {XmNwidth, Dimension{28}},
                            {XmNrecomputeSize, false}});
  qw::setLabel(pocket, "…");
  Widget text = qw::make(xmTextFieldWidgetClass, "finderText", w,
                         {{XmNleftAttachment, XmATTACH_FORM},
                          {XmNtopAttachment, XmATTACH_FORM},
                          {XmNbottomAttachment, XmATTACH_FORM},
                          {XmNrightAttachment, XmATTACH_WIDGET},
                          {XmNrightWidget, pocket},
                          {XmNrightOffset, 4}});
  // The field's own call data goes on to the finder's lists.
  qw::on(text, XmNactivateCallback,
         [w](XtPointer data) { XtCallCallbackList(w, finder(w).activate_callback, data); });
  qw::on(text, XmNvalueChangedCallback,
         [w](XtPointer data) { XtCallCallbackList(w, finder(w).value_changed_callback, data); });
  qw::on(pocket, "dropCallback", [w, text](XtPointer data) {
    XmTextFieldSetString(text, static_cast<char*>(data));
    XmAnyCallbackStruct call{XmCR_ACTIVATE, nullptr};
    XtCallCallbackList(w, finder(w).activate_callback, &call);
  });
}

FinderClassRec finderClassRec = {
    .core_class =
        {
            .superclass = reinterpret_cast<WidgetClass>(&xmFormClassRec),
            .class_name = const_cast<char*>("KzFinder"),
            .widget_size = sizeof(FinderRec),
            .class_initialize = nullptr,
            .class_part_initialize = nullptr,
            .class_inited = False,
            .initialize = initializeFinder,
            .initialize_hook = nullptr,
            .realize = XtInheritRealize,
            .actions = nullptr,
            .num_actions = 0,
            .resources = finderResources,
            .num_resources = XtNumber(finderResources),
            .xrm_class = NULLQUARK,
            .compress_motion = True,
            .compress_exposure = XtExposeCompressMaximal,
            .compress_enterleave = True,
            .visible_interest = False,
            .destroy = nullptr,
            .resize = XtInheritResize,
            .expose = XtInheritExpose,
            .set_values = nullptr,
            .set_values_hook = nullptr,
            .set_values_almost = XtInheritSetValuesAlmost,
            .get_values_hook = nullptr,
            .accept_focus = nullptr,
            .version = XtVersion,
            .callback_private = nullptr,
            .tm_table = XtInheritTranslations,
            .query_geometry = XtInheritQueryGeometry,
            .display_accelerator = nullptr,
            .extension = nullptr,
        },
    .composite_class = {.geometry_manager = XtInheritGeometryManager,
                        .change_managed = XtInheritChangeManaged,
                        .insert_child = XtInheritInsertChild,
                        .delete_child = XtInheritDeleteChild,
                        .extension = nullptr},
    .constraint_class = {.resources = nullptr,
                         .num_resources = 0,
                         .constraint_size = sizeof(XmFormConstraintRec),
                         .initialize = nullptr,
                         .destroy = nullptr,
                         .set_values = nullptr,
                         .extension = nullptr},
    .manager_class = {.translations = XtInheritTranslations,
                      .syn_resources = nullptr,
                      .num_syn_resources = 0,
                      .syn_constraint_resources = nullptr,
                      .num_syn_constraint_resources = 0,
                      .parent_process = XmInheritParentProcess,
                      .extension = nullptr},
    .bulletin_board_class = {.always_install_accelerators = False,
                             .geo_matrix_create = XmInheritGeoMatrixCreate,
                             .focus_moved_proc = XmInheritFocusMovedProc,
                             .extension = nullptr},
    .form_class = {.extension = nullptr},
    .finder_class = {.extension = nullptr},
};

}  // namespace
}  // namespace kz

WidgetClass kzHorzPanedWindowWidgetClass = reinterpret_cast<WidgetClass>(&kz::panedClassRec);
WidgetClass kzFinderWidgetClass = reinterpret_cast<WidgetClass>(&kz::finderClassRec);
