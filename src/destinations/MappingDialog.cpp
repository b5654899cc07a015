/*
 * Shows a MappingModel as two scrolled lists and passes the user's clicks to it. The base dialog
 * asks for layout(), which creates the lists, and filled() then puts the model's texts into them.
 * Clicking a target maps the sources selected at that moment. After a change the handlers call
 * showTargets(), which redraws the target texts and sets OK from the model, so the widgets hold no
 * mapping of their own.
 */
#include "destinations/MappingDialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>

#include <algorithm>

#include "base/Messages.h"
#include "platform/kz/Kz.h"
#include "platform/qwframe/Xt.h"

namespace destinations {

namespace {

/// One half of the two lists: a frame holding a heading over a scrolled list.
Widget half(Widget paned, const char* frameName, const char* formName, const char* labelName,
            const std::string& heading, const char* listName, Widget& list) {
  Widget frame = qw::make(xmFrameWidgetClass, frameName, paned);
  Widget form = qw::make(xmFormWidgetClass, formName, frame);
  Widget label = qw::make(xmLabelWidgetClass, labelName, form,
                          {{XmNtopAttachment, XmATTACH_FORM},
                           {XmNleftAttachment, XmATTACH_FORM},
                           {XmNrightAttachment, XmATTACH_FORM},
                           {XmNalignment, XmALIGNMENT_BEGINNING}});
  qw::setLabel(label, heading);
  list = qw::make(XmCreateScrolledList, listName, form,
                  // Sideways scrolling shows a long item whole.
                  {{XmNvisibleItemCount, 12},
                   {XmNwidth, Dimension{250}},
                   {XmNlistSizePolicy, XmCONSTANT},
                   {XmNscrollBarDisplayPolicy, XmSTATIC}});
  // A scrolled list sits inside a scrolled window, and it is that parent which the form places;
  // attachments on the list itself would have no effect on the form.
  qw::set(XtParent(list), {{XmNtopAttachment, XmATTACH_WIDGET},
                           {XmNtopWidget, label},
                           {XmNleftAttachment, XmATTACH_FORM},
                           {XmNrightAttachment, XmATTACH_FORM},
                           {XmNbottomAttachment, XmATTACH_FORM}});
  return frame;
}

void setItems(Widget list, const std::vector<std::string>& texts) {
  XmListDeleteAllItems(list);
  // Position 0 means the end of the list, so the items keep the order of the texts.
  for (const std::string& t : texts) XmListAddItemUnselected(list, qw::XmText(t), 0);
}

}  // namespace

MappingDialog::MappingDialog(const char* name, MappingSetup setup)
    : vd::ParamDialog(name,
                      {"mapping_form", setup.title, 561, 349, setup.help, vd::DialogEnding::ok}),
      model_(std::move(setup)) {}

MappingDialog::~MappingDialog() = default;

qw::form::Node MappingDialog::layout() {
  using namespace qw::form;
  // The builder below keeps this reference; it points into model_, which lives as long as the
  // dialog.
  const MappingSetup& s = model_.state();
  return column(
      "mappingColumn",
      {label("mapping_top_label", s.title),
       custom("mappingWindow",
              [this, &s](Widget parent, const char* name) {
                Widget paned = qw::make(kzHorzPanedWindowWidgetClass, name, parent);
                Widget from = half(paned, "frame2", "map_from_form", "mapping_left_label",
                                   s.source_label, "mapping_left_scrolledList", sources_);
                Widget to = half(paned, "frame3", "map_to_form", "mapping_right_label",
                                 s.target_label, "mapping_right_scrolledList", targets_);
                // Both lists show more of a long name in a larger dialog.
                KzShareWidth(paned, from, to);
                // With multiple selection each click toggles one source, so several can be
                // gathered before a target is clicked; otherwise a click replaces the selection.
                qw::set(sources_, {{XmNselectionPolicy,
                                    s.multiple_sources ? XmMULTIPLE_SELECT : XmBROWSE_SELECT}});
                qw::set(targets_, {{XmNselectionPolicy, XmBROWSE_SELECT}});
                // Motif counts list positions from 1, the model from 0: the third target arrives
                // as 3 and is passed on as 2.
                qw::on(targets_, XmNbrowseSelectionCallback, [this](XtPointer data) {
                  targetSelected(static_cast<XmListCallbackStruct*>(data)->item_position - 1);
                });
                return paned;
              })
           .growing(),
       buttons(
           "mappingButtons",
           {qw::form::button("map_all_button", "Map All", this, &MappingDialog::mapAll),
            qw::form::button("clear_mapping_button2", "Clear", this, &MappingDialog::clearSelected),
            qw::form::button("clear_all_mappings_button2", "Clear All", this,
                             &MappingDialog::clearAll)})});
}

void MappingDialog::filled() {
  setItems(sources_, model_.state().sources);
  // The button is left unmapped but still managed, so the form keeps its place in the row.
  if (!model_.state().show_map_all) XtSetMappedWhenManaged(form()["map_all_button"], False);
  showTargets();
}

void MappingDialog::showTargets() {
  // Row by row in place: the list stays where the user scrolled it and keeps its selection.
  std::vector<std::string> texts;
  for (std::size_t t = 0; t < model_.state().targets.size(); ++t)
    texts.push_back(model_.targetText(t));
  // Mapping the last target may have added one to the model, so the whole set of texts is built
  // anew and can be longer than what the list shows.
  qw::showListItems(targets_, texts);
  setOkSensitive(model_.okSensitive());
}

void MappingDialog::targetSelected(int index) {
  Widget sources = sources_;
  int* positions = nullptr;
  int count = 0;
  std::vector<std::int32_t> chosen;
  // The list hands out an allocated array of positions counted from 1, which the caller must free.
  // With no selection the pointer stays null, which XtFree accepts.
  if (XmListGetSelectedPos(sources, &positions, &count))
    for (int i = 0; i < count; ++i) chosen.push_back(positions[i] - 1);
  XtFree(reinterpret_cast<char*>(positions));
  // A target clicked with no source selected changes no mapping; use Clear to empty a target.
  if (chosen.empty() || index < 0) {
    setOkSensitive(model_.okSensitive());
    return;
  }
  // On a refusal the model is unchanged and the sources stay selected, so the user can adjust the
  // combination and click again.
  if (std::optional<std::string> refused = model_.map(chosen, static_cast<std::size_t>(index))) {
    reportError(*refused);
    return;
  }
  // The next target starts from an empty selection; otherwise it would be offered the same sources
  // again, which the model refuses unless repeats are allowed.
  XmListDeselectAllItems(sources);
  showTargets();
}

void MappingDialog::mapAll() {
  model_.mapAll();
  showTargets();
}

void MappingDialog::clearSelected() {
  Widget list = targets_;
  int* selected = nullptr;
  int count = 0;
  // The positions are a copy, so they stay valid while the model is changed. Clearing empties a
  // target without removing it, so the later positions still name the same targets.
  if (XmListGetSelectedPos(list, &selected, &count))
    for (int i = 0; i < count; ++i) model_.clear(static_cast<std::size_t>(selected[i] - 1));
  XtFree(reinterpret_cast<char*>(selected));
  XmListDeselectAllItems(list);
  showTargets();
}

void MappingDialog::clearAll() {
  model_.clearAll();
  showTargets();
}

}  // namespace destinations
