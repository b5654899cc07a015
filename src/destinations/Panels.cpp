/*
 * Builds two Motif panels: one maps the selected column to the requirements of a chosen tool and
 * starts that tool, the other writes the table to a data file on this computer or on the server.
 * The callbacks pass the user's action to the panel's model, and refresh then redraws the menu,
 * list, labels and button sensitivity from that model. Widgets are looked up by name in the form,
 * so the form must exist before list() or refresh runs. Tool indices count the empty entries of
 * toolMenu, while positions in the option menu leave them out, so refresh and change_tool convert
 * between the two.
 */
#include "destinations/Panels.h"

#include <Xm/List.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include "base/Messages.h"
#include "destinations/RunProtocol.h"
#include "optiondialogs/ArborlookForm.h"
#include "optiondialogs/DensecloudForm.h"
#include "optiondialogs/GeoshadeForm.h"
#include "optiondialogs/PointfieldForm.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"

namespace destinations {

using namespace qw::form;

VizToolDestPanel::VizToolDestPanel(const char* name, Widget parent) : QwComponent(name) {
  form_ = std::make_unique<Form>(
      parent,
      column(name, {row("toolRow", {label("toolLabel", "Tool:"),
                                    custom("select_tool_optionMenu2",
                                           [this](Widget p, const char* n) {
                                             // Runs while the form is being built, so the menu
                                             // already exists when the constructor reaches
                                             // refresh, which sets its position. The panel keeps
                                             // ownership; the form gets only the base widget.
                                             menu_ = std::make_unique<QwOptionMenu>(n, p);
                                             const auto entries = toolMenu();
                                             for (std::size_t i = 0; i < entries.size(); ++i) {
                                               // An empty entry stands for a separator. It gets no
                                               // action, but i still moves on, so the tools after
                                               // it keep their toolMenu index.
                                               if (!*entries[i]) {
                                                 menu_->addSeparator();
                                                 continue;
                                               }
                                               // Captured by value, and still the toolMenu index:
                                               // with entries "A", "", "B", choosing B calls
                                               // takeTool(2), although B is the second choice in
                                               // the menu.
                                               const int index = static_cast<int>(i);
                                               menu_->addAction(entries[i], entries[i],
                                                                [this, index] { takeTool(index); });
                                             }
                                             return menu_->baseWidget();
                                           })}),
                    // On a row of its own: beside the menu it was squeezed until its label
                    // clipped at the main window's default size.
                    row("settingsRow", {label("vis_tool_settings_label", "Settings of the tool:"),
                                        button("change_tool_options_button1", "Options...", this,
                                               &VizToolDestPanel::change_tool_options_callback)}),
                    label("vis_requirements_label", "Map the selected column to:"),
                    qw::form::list("tool_requires_scrolledList1", 7).growing().min(0, 120),
                    buttons("actions", {button("clear_mapping_button", "Clear", this,
                                               &VizToolDestPanel::doClear_mapping),
                                        button("clear_all_mappings_button", "Clear All", this,
                                               &VizToolDestPanel::doClear_all_mappings),
                                        button("invoke_tool_button1", "Invoke", this,
                                               &VizToolDestPanel::invoke_tool_callback)})}));
  setBaseWidget(form_->root());
  installDestroyHandler();
  // Hooked up only after form_ is assigned, because list() goes through it. One click on a row is
  // the whole mapping gesture; there is no separate button for it.
  qw::on(list(), XmNbrowseSelectionCallback, [this](XtPointer) { req_browse_select_callback(); });
  refresh();
}

VizToolDestPanel::~VizToolDestPanel() = default;

Widget VizToolDestPanel::list() const { return (*form_)["tool_requires_scrolledList1"]; }

// Gives the selected row counted from zero, or nothing when no row is selected. If several were
// selected, the first would count.
std::optional<int> VizToolDestPanel::selectedRow() const {
  int* positions = nullptr;
  int count = 0;
  std::optional<int> row;
  // Motif counts list positions from 1 and the model's rows start at 0, so position 3 becomes row
  // 2.
  if (XmListGetSelectedPos(list(), &positions, &count) && count > 0) row = positions[0] - 1;
  // Motif allocates the position array and leaves freeing it to the caller. Without a selection
  // the pointer is still null, which XtFree accepts.
  XtFree(reinterpret_cast<char*>(positions));
  return row;
}

// Redraws the whole panel from the model. With keepPlace the rows are updated in place, which
// suits changes to the mappings of the same tool; without it the list is emptied first, so the old
// scroll position and selection do not carry over to other rows.
void VizToolDestPanel::refresh(bool keepPlace) {
  // The menu's entries skip the separator's index.
  int item = model.toolIndex();
  const auto entries = toolMenu();
  // Takes one off for each separator before the tool: with a single separator at index 2, tool
  // index 4 becomes menu position 3. An index of 0 or below skips the loop and is passed on as it
  // is.
  for (int i = 0; i < model.toolIndex(); ++i)
    if (!*entries[static_cast<std::size_t>(i)]) --item;
  menu_->set(item);
  // Only the rows that changed are replaced: the list stays where the user scrolled it, and
  // the next click lands on the row the user sees.
  Widget l = list();
  if (!keepPlace) XmListDeleteAllItems(l);
  qw::showListItems(l, model.rowTexts());
  update_clear_buttons();
  XtSetSensitive((*form_)["change_tool_options_button1"], model.hasOptions());
}

// Both buttons follow whether anything is mapped at all, not whether the selected row is.
void VizToolDestPanel::update_clear_buttons() {
  const bool mapped = model.anyMapped();
  XtSetSensitive((*form_)["clear_mapping_button"], mapped);
  XtSetSensitive((*form_)["clear_all_mappings_button"], mapped);
}

// Redraws a single row, counted from zero, and leaves the others alone. A row outside the model's
// current rows is ignored.
void VizToolDestPanel::update_requirement(int row) {
  const std::vector<std::string> rows = model.rowTexts();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  XmString s =
      XmStringCreateLocalized(const_cast<char*>(rows[static_cast<std::size_t>(row)].c_str()));
  // The list takes positions from 1, hence row + 1. It keeps its own copy of the string, so ours
  // has to be freed afterwards.
  XmListReplaceItemsPos(list(), &s, 1, row + 1);
  XmStringFree(s);
  update_clear_buttons();
}

// Does the reverse of the conversion in refresh: it walks toolMenu, counts only the real entries
// and stops counting nothing else, so with a separator at index 2, menu position 3 gives index 4.
// If no entry matches, takeTool receives -1.
void VizToolDestPanel::change_tool() {
  // The menu's index counts its separator as an entry of its own.
  const int chosen = menu_->getIndex();
  const auto entries = toolMenu();
  int index = -1;
  for (int i = 0, item = 0; i < static_cast<int>(entries.size()); ++i) {
    if (!*entries[static_cast<std::size_t>(i)]) continue;
    if (item++ == chosen) index = i;
  }
  takeTool(index);
}

// The panel is redrawn before the warning is posted, so the list already shows the new tool's rows
// and the surviving mappings when the user reads it.
void VizToolDestPanel::takeTool(int index) {
  const int dropped = model.changeTool(index);
  refresh();
  if (dropped > 0)
    reportWarning("Due to changes in the source table, not all tool mappings could be maintained.");
}

void VizToolDestPanel::setSelectedTool(const std::string& name) {
  model.selectTool(name);
  refresh();
}

// Returns the number of dropped mappings without a warning; telling the user is left to the
// caller, unlike in takeTool.
int VizToolDestPanel::update_parent_table() {
  const int dropped = model.updateParentTable();
  refresh();
  return dropped;
}

int VizToolDestPanel::restore(const tooloptions::ToolOptions& saved) {
  const int dropped = model.restore(saved);
  refresh();
  return dropped;
}

// The model's result is ignored on purpose: the list is redrawn from the model whether or not the
// mapping was taken, so it shows what really holds.
void VizToolDestPanel::req_browse_select_callback() {
  const std::optional<int> row = selectedRow();
  (void)model.mapSelected(row);
  refresh(true);
}

// The selection is read before refresh touches the list. With no row selected the model receives
// an empty optional.
void VizToolDestPanel::doClear_mapping() {
  model.clearMapping(selectedRow());
  refresh(true);
}

void VizToolDestPanel::doClear_all_mappings() {
  model.clearAllMappings();
  refresh(true);
}

void VizToolDestPanel::invoke_tool_callback() {
  model.invoke(starter);
  refresh(true);
}

// Picks the dialog by the tool's name and points it at the model's own record for that tool, so
// there is no copy to write back here. A tool without a dialog in this chain returns early.
void VizToolDestPanel::change_tool_options_callback() {
  bool accepted = false;
  const std::string& tool = model.toolName();
  // Names stay unset both when there is no table and when the lookup yields nothing. Either way
  // the warning appears and the dialog gets an empty list, so it can still be posted.
  auto arrayed = [&](const char* warning) {
    std::optional<std::vector<std::string>> names;
    if (model.currentOptions()->table)
      names = GetArrayedColumnNames(*model.currentOptions()->table);
    if (!names) reportWarning(warning);
    return names.value_or(std::vector<std::string>{});
  };
  model.optionsPosting();
  if (tool == "Arborlook") {
    auto& dialog = optiondialogs::getTheArborlookOptionsDialog();
    dialog.options = &model.tree;
    accepted = optiondialogs::postOptionDialog(dialog, "arborlookOptionsHelp", model.sessionName());
  } else if (tool == "Geoshade") {
    const std::vector<std::string> names = arrayed(
        "Warning: Sliders will not be created for Geoshade because there\nare arrayed "
        "columns with different indices.");
    auto& dialog = optiondialogs::getTheGeoshadeOptionsDialog();
    dialog.options = &model.map;
    dialog.arrayedColumns = &names;
    accepted = optiondialogs::postOptionDialog(dialog, "geoshadeOptionsHelp", model.sessionName());
    // The dialog object outlives this call but names is a local, so the pointer is cleared before
    // names goes away. The Pointfield branch does the same.
    dialog.arrayedColumns = nullptr;
  } else if (tool == "Pointfield") {
    const std::vector<std::string> names = arrayed(
        "Warning: Sliders will not be created for Pointfield because there\nare arrayed "
        "columns with different indices.");
    auto& dialog = optiondialogs::getTheMDTrailOptionsDialog();
    dialog.options = &model.scatter;
    dialog.arrayedColumns = &names;
    accepted =
        optiondialogs::postOptionDialog(dialog, "pointfieldOptionsHelp", model.sessionName());
    dialog.arrayedColumns = nullptr;
  } else if (tool == "Densecloud") {
    auto& dialog = optiondialogs::getTheDensecloudOptionsDialog();
    dialog.options = &model.splat;
    accepted =
        optiondialogs::postOptionDialog(dialog, "densecloudOptionsHelp", model.sessionName());
  } else {
    return;
  }
  // Called after Cancel too, with accepted false, so that the optionsPosting above gets its
  // counterpart.
  model.optionsClosed(accepted);
  refresh();
}

DataFileDestPanel::DataFileDestPanel(const char* name, Widget parent) : QwComponent(name) {
  form_ = std::make_unique<Form>(
      parent,
      column(name, {label("locatedLabel", "Write the table to a data file:"),
                    toggle("client_toggle", "On this computer",
                           [this](bool on) {
                             // Clicking the toggle that is already on would switch it off and
                             // leave no place chosen, so it is put back on and the model is not
                             // told.
                             if (!on) return form_->setState("client_toggle", true);
                             // The other toggle must be cleared first, because change_file_type
                             // reads the choice from server_toggle alone.
                             form_->setState("server_toggle", false);
                             change_file_type();
                           }),
                    row("clientRow", {label("file_name_label", "").growing(),
                                      button("select_client_file_button", "Choose...", this,
                                             &DataFileDestPanel::select_client_file_callback)}),
                    toggle("server_toggle", "On the server, named:",
                           [this](bool on) {
                             if (!on) return form_->setState("server_toggle", true);
                             form_->setState("client_toggle", false);
                             change_file_type();
                           }),
                    field("file_name_textfield", 16, [this] { focusLostCallback(); }),
                    label("clientFileLabel", "Makes a schema and a data file."),
                    buttons("createButtons", {button("button3", "Create File", this,
                                                     &DataFileDestPanel::create_file_callback)})}));
  setBaseWidget(form_->root());
  installDestroyHandler();
  // A name typed and then left by Tab or a click also reaches the model, through the same handler
  // as the field's own callback.
  qw::on((*form_)["file_name_textfield"], XmNlosingFocusCallback,
         [this](XtPointer) { focusLostCallback(); });
  // One place or the other: drawn as the one choice they are.
  for (const char* t : {"client_toggle", "server_toggle"})
    qw::set((*form_)[t], {{XmNindicatorType, XmONE_OF_MANY}});
  form_->setState("client_toggle", true);
  refresh();
}

// The model decides which toggle is on, and the controls of the place not chosen become
// insensitive. Both names stay displayed, so switching back and forth does not blank them here.
void DataFileDestPanel::refresh() {
  const bool server = model.serverFile;
  form_->setState("client_toggle", !server);
  form_->setState("server_toggle", server);
  XtSetSensitive((*form_)["select_client_file_button"], !server);
  XtSetSensitive((*form_)["file_name_textfield"], server);
  form_->setText("file_name_label", model.clientLabel());
  form_->setText("file_name_textfield", model.serverName);
  XtSetSensitive((*form_)["button3"], model.canCreate());
}

void DataFileDestPanel::update_parent_table() {
  model.updateParentTable();
  refresh();
}

void DataFileDestPanel::change_file_type() {
  model.changeFileType(form_->state("server_toggle"));
  refresh();
}

// Stores the name only for the saved place and leaves the other one alone. The toggles are not
// consulted; refresh sets them from the model.
void DataFileDestPanel::restore(bool server, const std::string& name) {
  (server ? model.serverName : model.clientName) = name;
  model.changeFileType(server);
  refresh();
}

// The model may answer with a different name than the one typed, and the field then shows the
// model's version.
void DataFileDestPanel::focusLostCallback() {
  const std::string shown = model.serverNameTyped(form_->text("file_name_textfield"));
  form_->setText("file_name_textfield", shown);
}

void DataFileDestPanel::select_client_file_callback() {
  QwFileSelectionDialog* dialog = getTheFileSelectionDialog();
  dialog->setFilterPattern("*.schema");
  dialog->setTitle("Choose the Output Data File");
  // Only an earlier choice ending in .schema, the pattern filtered for, is offered again.
  // Otherwise the selection is cleared, so none is left from an earlier use of the dialog.
  if (model.clientName.ends_with(".schema"))
    dialog->setSelection(model.clientName);
  else
    dialog->setSelection("");
  // A choice counts only if the dialog returns 1 and also has a path; anything else is reported to
  // the model as no choice.
  if (postDialog(dialog, DT_FILE_SELECTION, nullptr, 0, "") == 1 && dialog->selectedPath())
    model.clientFileChosen(*dialog->selectedPath());
  else
    model.clientFileNotChosen();
  refresh();
}

void DataFileDestPanel::create_file_callback() {
  model.create();
  refresh();
}

}  // namespace destinations
