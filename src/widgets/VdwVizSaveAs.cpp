/*
 * Adds a format menu and a full-window or main-window choice to a file selection dialog, and keeps
 * the suffix of the selected file name in step with the format. The format list is built once,
 * while the dialog is created, and a format's position in it is also its menu index. Picking an
 * entry leads to `setFormatButton`, which looks the format up by that index, records it and swaps
 * the suffix. The area form keeps its own choice in `imageArea`, updated by its toggles'
 * callbacks.
 */
#include "widgets/VdwVizSaveAs.h"

#include <algorithm>

#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"

// clang-format off
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace {

// Menu order for these names, matched exactly; a name that the database lacks or cannot write is
// skipped.
constexpr const char* kPreferred[] = {"ORV", "JFIF", "TIFF", "GIF", "RunPix", "pxTCL", "Paged"};
constexpr const char* kDefault = "ORV";

constexpr const char* kAreaResources[] = {
    "*vdwImageAreaLabel.labelString:  Image Area  ",
    "*vdwImageAreaFullWindowToggle.labelString:  Full Window",
    "*vdwImageAreaMainWindowToggle.labelString:  Main Window",
    nullptr,
};

// An empty suffix matches nothing; otherwise a format without one would claim every file name in
// `replaceSuffix`. The size test comes before the subtraction, which would wrap for a name shorter
// than the suffix.
bool endsWith(const std::string& s, const std::string& suffix) {
  return !suffix.empty() && s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Two passes: the preferred names in their order, then the other writable formats in database
// order, without "YUV". `taken` keeps each name single. For example, writable GIF, YUV, ABC and
// ORV give ORV, GIF, ABC.
std::vector<ImageFormatEntry> offeredFormats(const ImageFormatDatabase& database) {
  std::vector<ImageFormatEntry> all = database.formats();
  std::vector<ImageFormatEntry> offered;
  auto taken = [&](const std::string& name) {
    return std::any_of(offered.begin(), offered.end(),
                       [&](const ImageFormatEntry& e) { return e.name == name; });
  };
  for (const char* name : kPreferred) {
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const ImageFormatEntry& e) { return e.name == name; });
    if (it != all.end() && it->writable && !taken(it->name)) offered.push_back(*it);
  }
  for (const ImageFormatEntry& e : all)
    if (e.writable && e.name != "YUV" && !taken(e.name)) offered.push_back(e);
  return offered;
}

// The first offered format whose suffix ends the name decides how much is cut, so order matters
// where one suffix ends another. With suffixes ".gif" and ".tif", choosing the latter turns
// "a.gif" into "a.tif"; "a" or "a.GIF" matches neither and comes back unchanged, with nothing
// appended.
std::string replaceSuffix(const std::string& file, const std::vector<ImageFormatEntry>& offered,
                          const ImageFormatEntry& chosen) {
  for (const ImageFormatEntry& e : offered)
    if (endsWith(file, e.suffix))
      return file.substr(0, file.size() - e.suffix.size()) + chosen.suffix;
  return file;
}

VdwImageAreaForm::VdwImageAreaForm(const char* name, Widget parent) : QwComponent(name) {
  // Must precede the creation of the children, since Xt reads a widget's resources as it is
  // created.
  setDefaultResources(parent, kAreaResources);
  Widget form = qw::make(xmFormWidgetClass, name, parent, {}, false);
  setBaseWidget(form);
  Widget row = qw::make(xmRowColumnWidgetClass, "vdwImageAreaRC", form,
                        {{XmNorientation, XmHORIZONTAL},
                         {XmNradioBehavior, true},
                         {XmNradioAlwaysOne, true},
                         {XmNtopAttachment, XmATTACH_FORM},
                         {XmNleftAttachment, XmATTACH_FORM}});
  qw::make(xmLabelWidgetClass, "vdwImageAreaLabel", row);
  const char* names[] = {"vdwImageAreaFullWindowToggle", "vdwImageAreaMainWindowToggle"};
  for (int i = 0; i < 2; ++i) {
    Widget t = qw::make(xmToggleButtonWidgetClass, names[i], row,
                        {{XmNset, i == 0},
                         {XmNindicatorType, XmONE_OF_MANY},
                         {XmNalignment, XmALIGNMENT_BEGINNING}});
    // A radio change reports both toggles, the one going off and the one coming on; only the
    // latter may store its index (0 full window, 1 main window).
    qw::on(t, XmNvalueChangedCallback, [this, i](XtPointer data) {
      if (static_cast<XmToggleButtonCallbackStruct*>(data)->set) imageArea = i;
    });
  }
  // The callbacks report changes only, so the starting value is read from the first toggle.
  imageArea = XmToggleButtonGetState(XtNameToWidget(row, names[0])) ? 0 : 1;
}

VdwVizSaveAsFileselection::VdwVizSaveAsFileselection(const char* name,
                                                     const ImageFormatDatabase& database)
    : QwFileSelectionDialog(name), database_(database) {
  setTitle("Save Image As");
}

VdwVizSaveAsFileselection::~VdwVizSaveAsFileselection() = default;

Widget VdwVizSaveAsFileselection::createDialog(Widget parent) {
  Widget box = QwFileSelectionDialog::createDialog(parent);
  Widget details = qw::make(xmFormWidgetClass, "vdwVizSaveAsDetails", box,
                            {{XmNresizePolicy, XmRESIZE_GROW}, {XmNshadowThickness, 0}}, false);
  menu_ = std::make_unique<QwOptionMenu>("vdwVizSaveAsFormatMenu", details, "Format");
  qw::set(menu_->baseWidget(), {{XmNtopAttachment, XmATTACH_FORM},
                                {XmNtopOffset, 10},
                                {XmNleftAttachment, XmATTACH_FORM},
                                {XmNleftOffset, 14}});
  area_ = std::make_unique<VdwImageAreaForm>("vdwImageArea", details);
  // Attached below the menu, which therefore has to be created first.
  qw::set(area_->baseWidget(), {{XmNtopAttachment, XmATTACH_WIDGET},
                                {XmNtopWidget, menu_->baseWidget()},
                                {XmNtopOffset, 6},
                                {XmNleftAttachment, XmATTACH_FORM},
                                {XmNleftOffset, 14}});
  area_->show();
  // Managed once its children exist: the box takes its work area as it is managed.
  XtManageChild(details);
  offered_ = offeredFormats(database_);
  for (std::size_t i = 0; i < offered_.size(); ++i) {
    int index = static_cast<int>(i);
    menu_->addAction("format" + std::to_string(i), offered_[i].description,
                     [this, index] { setFormatButton(index); });
    // Sets the starting format directly, not through `setFormatButton`, so the file name is left
    // alone. If this format is not offered, no entry is chosen here.
    if (offered_[i].name == kDefault) {
      menu_->set(index);
      format_ = offered_[i];
    }
  }
  return box;
}

// An index outside the offered list is ignored; before the dialog is created the list is empty, so
// `menu_` is not touched while null.
void VdwVizSaveAsFileselection::setFormatButton(int index) {
  if (index < 0 || index >= static_cast<int>(offered_.size())) return;
  const ImageFormatEntry& chosen = offered_[static_cast<std::size_t>(index)];
  std::string file = selectionText();
  std::string renamed = replaceSuffix(file, offered_, chosen);
  format_ = chosen;
  menu_->set(index);
  if (renamed != file) setSelection(renamed);
}

std::unique_ptr<VdwImageAreaForm> VdwImageAreaForm::CreateVdwImageAreaForm(const char* name,
                                                                           Widget parent) {
  return std::make_unique<VdwImageAreaForm>(name, parent);
}

VdwBuilderInterface VdwImageAreaForm::RegisterVdwImageAreaFormInterface() { return {}; }
