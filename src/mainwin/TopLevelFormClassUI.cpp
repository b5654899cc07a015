/*
 * Builds the main window's content as a vertical stack of three panes (data source strip, work
 * area, status text) and gives the rest of the program methods to fill them. The constructor
 * creates the forms first and then binds actions, because binding looks widgets up by name. Button
 * presses go out to the TopLevelFormClass object or to the callbacks in FormParts. Results come
 * back through the show and set methods, which write into the same named widgets. Whether a button
 * is sensitive depends both on which actions were supplied at construction and on the state shown
 * last. Questions and file choices go through shared dialogs, set up afresh for each request.
 */
#include "mainwin/TopLevelFormClassUI.h"

// clang-format off
#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/Text.h>
// clang-format on

#include <algorithm>

#include "mainwin/FormTexts.h"
#include "mainwin/TopLevelFormClass.h"
#include "platform/kz/Kz.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"

namespace mainwin {

namespace {

using namespace qw::form;

/// The buttons of the table operations, in panel order, with their captions.
constexpr std::pair<const char*, const char*> kOperationButtons[] = {
    {"add_column_button", "Add Column..."},       {"filter_button", "Filter Rows..."},
    {"remove_columns_button1", "Remove Columns"}, {"bin_column_button1", "Bin Columns..."},
    {"aggregate_button1", "Aggregate..."},        {"change_types_button1", "Change Types..."},
    {"sampleButton", "Sample Rows..."},           {"run_classifier_button1", "Apply Classifier..."},
};

// The direction is captured by value because the widget is made later, when the enclosing form
// runs the builder, and by then this function has returned.
Node arrow(const char* name, unsigned char direction) {
  return custom(name, [direction](Widget parent, const char* n) {
    return qw::make(xmArrowButtonWidgetClass, n, parent,
                    {{XmNarrowDirection, direction},
                     {XmNwidth, static_cast<Dimension>(30)},
                     {XmNheight, static_cast<Dimension>(26)}},
                    false);
  });
}

/// The status text: read-only, its lines wrapped instead of scrolled sideways.
Widget makeStatusText(Widget parent, const char*) {
  // Word wrap takes effect in a Motif text only when it is multi-line and has no horizontal
  // scrolling, so these three settings belong together. The length limit is the same constant that
  // appendStatus passes on when it adds text.
  Widget text = qw::make(XmCreateScrolledText, "scrolledText1", parent,
                         {{XmNrows, 3},
                          {XmNcolumns, 60},
                          {XmNeditMode, XmMULTI_LINE_EDIT},
                          {XmNeditable, false},
                          {XmNcursorPositionVisible, false},
                          {XmNwordWrap, true},
                          {XmNscrollHorizontal, false},
                          {XmNmaxLength, static_cast<int>(TopLevelFormClassUI::kStatusLimit)}},
                         false);
  XtManageChild(text);
  // XmCreateScrolledText returns the text, not the scrolled window around it. The layout has to
  // place the outer widget, so the parent is returned, and the constructor finds the text again by
  // its name.
  return XtParent(text);
}

// The shared minimum width of 130 makes the values beside stacked captions start at the same x
// position, as long as no caption needs more than that.
Node caption(const char* name, const char* text) { return label(name, text).min(130, 0); }

}  // namespace

// The form is kept by reference and the callbacks use it on later events, so it must outlive this
// object's widgets. The parts are needed only during construction: what the callbacks use of them
// is copied.
TopLevelFormClassUI::TopLevelFormClassUI(Widget parent, TopLevelFormClass& form,
                                         const FormParts& parts)
    : QwComponent("topLevelFormClassUI"), form_(form) {
  Widget base = qw::make(
      xmFormWidgetClass, "topLevelFormClassUI", parent,
      {{XmNwidth, static_cast<Dimension>(750)}, {XmNheight, static_cast<Dimension>(672)}}, false);
  setBaseWidget(base);
  panes_ = qw::make(xmPanedWindowWidgetClass, "panedwindow", base,
                    {{XmNtopAttachment, XmATTACH_FORM},
                     {XmNbottomAttachment, XmATTACH_FORM},
                     {XmNleftAttachment, XmATTACH_FORM},
                     {XmNrightAttachment, XmATTACH_FORM},
                     {XmNmarginWidth, 4},
                     {XmNmarginHeight, 4}});

  strip_ = std::make_unique<Form>(
      panes_,
      frame("frame8", "Data Source",
            column("dataSourceForm",
                   {row("sourceRow",
                        {caption("curServerLabel", "Server:"),
                         label("server_name_label", "<not connected to server>").min(180, 0),
                         label("dataSourceLabel", "Data source:"),
                         label("data_source_label", "<no data source>").growing()}),
                    row("cwdRow", {caption("cwdLabel", "Working directory:"),
                                   label("working_directory_label", "").growing()})})));
  // Leaves this pane out when the paned window shares out a change of height, so that resizing the
  // window goes to the other panes first.
  qw::set(strip_->root(), {{XmNskipAdjust, true}});
  // The strip keeps the height of its two rows, once it has it, when the status pane is dragged
  // taller.
  XtAddEventHandler(
      strip_->root(), StructureNotifyMask, False,
      [](Widget w, XtPointer, XEvent* event, Boolean*) {
        // The handler also receives moves and resizes. Only mapping matters here, since by then
        // the strip has been given its height.
        if (event->type != MapNotify) return;
        auto height = static_cast<int>(qw::get<Dimension>(w, XmNheight));
        // A height of 1 or less means no layout has happened yet, and freezing it would collapse
        // the strip. With a height of 70, minimum and maximum both become 70. When the strip is
        // mapped again at 70, the minimum already matches and nothing is set.
        if (height > 1 && qw::get<int>(w, XmNpaneMinimum) != height)
          qw::set(w, {{XmNpaneMinimum, height}, {XmNpaneMaximum, height}});
      },
      nullptr);

  Widget work = KzCreateHorzPanedWindow(panes_, "bottom_hpaned");
  // Room for the operation buttons, the history and three rows of the column list.
  qw::set(work, {{XmNpaneMinimum, 390}});
  // The layout below picks these by index: 0 to 3 fill the left column, 4 to 7 the right one. The
  // table must therefore keep at least eight entries, and a ninth would not be shown until it is
  // placed here.
  std::vector<Node> opButtons;
  for (auto [name, text] : kOperationButtons) opButtons.push_back(button(name, text));
  operations_ = std::make_unique<Form>(
      work,
      frame(
          "frame", "Table Operations",
          column(
              "form4",
              {row("opButtons",
                   {column("opColumn1", {opButtons[0], opButtons[1], opButtons[2], opButtons[3]})
                        .growing(),
                    column("opColumn2", {opButtons[4], opButtons[5], opButtons[6], opButtons[7]})
                        .growing()}),
               separator("historySeparator"),
               row("historyRow",
                   {label("historyLabel", "History:"), arrow("back_history_arrow", XmARROW_LEFT),
                    label("curViewLabel", "step"), label("view_from_label", "1"),
                    label("ofLabel", "of"), label("view_of_label", "1"),
                    arrow("foreward_history_arrow", XmARROW_RIGHT),
                    label("historySpace", "").growing()}),
               // Room for the longest operation word on either side.
               row("opNamesRow",
                   {label("prevLabel", "Previous:"), label("prev_op_label", "").min(110, 0),
                    label("nextLabel", "Next:"), label("next_op_label", "").min(110, 0).growing()}),
               row("historyButtons", {button("edit_history_button", "Edit History..."),
                                      button("edit_op_button", "Edit Operation...")}),
               separator("columnsSeparator"),
               label("current_columns_label", "Columns of the current table:"),
               list("currentColumns_scrolledList", 8)
                   .multipleSelection()
                   .keepsWidth()
                   .growing()})));
  qw::set(operations_->root(), {{XmNpaneMinimum, 360}});
  destination_ = std::make_unique<Form>(
      work, frame("frame1", "Destination",
                  column("form5",
                         {custom("dataDestinationPlace", [this, &parts](Widget p, const char* n) {
                            // The parts are captured by reference, so this builder must run before
                            // the constructor returns. It also sets deck_ as a side effect.
                            return makeDeckPlace(p, n, parts);
                          }).growing()})));
  // Room for the buttons of the deck's pages, the mining tab's search for columns the widest.
  qw::set(destination_->root(), {{XmNpaneMinimum, 350}});
  // Managed after both panes exist and have their minimum widths, so the first layout already
  // takes them into account.
  XtManageChild(work);
  work_ = work;
  KzShareWidth(work, operations_->root(), destination_->root());

  status_ = std::make_unique<Form>(
      panes_, frame("frame11", "Status",
                    row("form11",
                        {custom("statusTextPlace", makeStatusText).growing(),
                         column("statusButtons", {button("statusClearButton", "Clear", this,
                                                         &TopLevelFormClassUI::clear_status)})})));
  // The status pane keeps its height: the work area gives up and takes back height, so a window
  // made lower and then as high as before looks as it did. Dragged, it grows as far as the work
  // area lets it, to show more of a run's lines.
  qw::set(status_->root(), {{XmNpaneMinimum, 80}, {XmNpaneMaximum, 1000}, {XmNskipAdjust, true}});
  // The leading asterisk lets the search go down any number of levels, which is needed because the
  // scrolled window lies between the form and the text.
  statusText_ = XtNameToWidget(status_->root(), "*scrolledText1");

  // The operation buttons come with the operation dialogs; removing columns also needs a
  // selection in the column list.
  for (auto [name, text] : kOperationButtons)
    XtSetSensitive((*operations_)[name], parts.operations != nullptr);
  // Nothing is selected yet, so this overrides what the loop above set for this button. The
  // selection callback turns it on later.
  XtSetSensitive((*operations_)["remove_columns_button1"], false);
  if (parts.operations) bindOperations();
  // A widget whose action no part of the program brings stays insensitive.
  for (const char* name :
       {"edit_history_button", "edit_op_button", "back_history_arrow", "foreward_history_arrow"}) {
    Widget w = (*operations_)[name];
    // Actions are looked up by widget name, so the keys in the map must be spelled exactly like
    // the names given in the layout above.
    auto action = parts.actions.find(name);
    XtSetSensitive(w, action != parts.actions.end());
    if (action != parts.actions.end())
      qw::on(w, XmNactivateCallback, [this, act = action->second](XtPointer) { act(form_); });
  }
  // The list itself stays usable without an action. This callback is separate from the one in
  // bindOperations, and both can be registered for the same selection event.
  if (auto list = parts.actions.find("currentColumns_scrolledList"); list != parts.actions.end())
    qw::on((*operations_)["currentColumns_scrolledList"], XmNextendedSelectionCallback,
           [this, act = list->second](XtPointer) { act(form_); });
  // Remembered because showHistoryRow sets the sensitivity again at each step and must not enable
  // arrows that have nothing to call.
  historyBound_ = parts.actions.contains("back_history_arrow");
  // Editing an operation posts its dialog: without the operation dialogs there is none.
  editBound_ = parts.actions.contains("edit_op_button") && parts.operations;
  // The loop above enabled this button if its action exists. It is switched off again when the
  // operation dialogs are missing.
  if (!editBound_) XtSetSensitive((*operations_)["edit_op_button"], false);
}

TopLevelFormClassUI::~TopLevelFormClassUI() = default;

// Connects each operation button to its member function on the form. Called once, from the
// constructor, after operations_ is built; a second call would register each callback twice.
void TopLevelFormClassUI::bindOperations() {
  Form& f = *operations_;
  TopLevelFormClass& form = form_;
  // The names must match those in kOperationButtons, since each is used to look up the button
  // created from that table.
  const std::pair<const char*, void (TopLevelFormClass::*)()> actions[] = {
      {"add_column_button", &TopLevelFormClass::add_column_callback},
      {"filter_button", &TopLevelFormClass::filter_callback},
      {"remove_columns_button1", &TopLevelFormClass::remove_column_callback},
      {"bin_column_button1", &TopLevelFormClass::bin_column_callback},
      {"aggregate_button1", &TopLevelFormClass::aggregate_callback},
      {"change_types_button1", &TopLevelFormClass::change_types_callback},
      {"sampleButton", &TopLevelFormClass::sample_callback},
      {"run_classifier_button1", &TopLevelFormClass::run_classifier_callback},
  };
  // The member pointer is copied into the callback because this array is local. The form is
  // captured by reference and refers to the object behind form_, not to the local name.
  for (auto [name, member] : actions)
    qw::on(f[name], XmNactivateCallback, [&form, member](XtPointer) { (form.*member)(); });
  // The remove-columns button follows the column list's selection.
  Widget list = f["currentColumns_scrolledList"];
  // Listens for both selection policies, so the button keeps following the list whichever of the
  // two reports the change.
  for (const char* reason : {XmNextendedSelectionCallback, XmNbrowseSelectionCallback})
    qw::on(list, reason, [this](XtPointer) {
      // The form decides whether the current selection may be removed. Here the answer is only
      // shown.
      XtSetSensitive((*operations_)["remove_columns_button1"], form_.canRemoveColumns());
    });
}

// Returns the widget for the destination pane. The deck factory gets the first chance; without a
// factory, a deck or a base widget of the deck, an empty frame takes the place, so the layout
// always has a child to put there.
Widget TopLevelFormClassUI::makeDeckPlace(Widget parent, const char* name, const FormParts& parts) {
  (void)name;  // the deck and the empty frame both go by "dataDestination"
  if (parts.deck) {
    // The deck is stored in the member, not in a local, because its widgets stay in use long after
    // this builder returns.
    deck_ = parts.deck(parent, form_);
    if (deck_ && deck_->baseWidget()) return deck_->baseWidget();
  }
  // No deck in this program: its place stays an empty frame.
  return qw::make(xmFrameWidgetClass, "dataDestination", parent,
                  {{XmNshadowType, XmSHADOW_ETCHED_IN},
                   {XmNwidth, static_cast<Dimension>(320)},
                   {XmNheight, static_cast<Dimension>(300)}},
                  false);
}

// --- Status area ------------------------------------------------------------------------------

std::string TopLevelFormClassUI::statusText() const {
  // Motif hands over an allocated copy that the caller must release with XtFree. The text is moved
  // into a std::string first, and XtFree accepts null.
  char* text = XmTextGetString(statusText_);
  std::string copy = text ? text : "";
  XtFree(text);
  return copy;
}

// Adds text at the end and scrolls to it, keeping the whole within kStatusLimit by way of the free
// function of the same name.
void TopLevelFormClassUI::appendStatus(std::string_view text) {
  Widget w = statusText_;
  const std::string current = statusText();
  // The namespace is spelled out because the plain name would find this member function instead of
  // the free one.
  std::string next = mainwin::appendStatus(current, text, kStatusLimit);
  // Equal sizes mean nothing was dropped: 100 characters plus 20 giving 120 can simply be inserted
  // at the end. Any other size means the text was changed to fit, so the widget's content is
  // replaced as a whole.
  if (next.size() == current.size() + text.size()) {
    XmTextInsert(w, XmTextGetLastPosition(w), const_cast<char*>(std::string(text).c_str()));
  } else {
    XmTextSetString(w, next.data());
  }
  // The position is asked for again because the text has just changed length.
  XmTextShowPosition(w, XmTextGetLastPosition(w));
}

void TopLevelFormClassUI::clear_status() { XmTextSetString(statusText_, const_cast<char*>("")); }

// --- FormScreen -------------------------------------------------------------------------------

void TopLevelFormClassUI::set_current_columns(const std::vector<std::string>& items) {
  Widget list = (*operations_)["currentColumns_scrolledList"];
  // Emptying the list drops its selection without running the selection callbacks, so the remove
  // button has to be switched off by hand on the next line.
  XmListDeleteAllItems(list);
  XtSetSensitive((*operations_)["remove_columns_button1"], false);
  for (const std::string& item : items) {
    qw::XmText text(item);
    // Position 0 appends, which keeps the items in the order given. selectedColumns relies on
    // this, as its indices refer to that order. The list keeps its own copy of the string.
    XmListAddItemUnselected(list, text, 0);
  }
}

// Returns zero-based indices of the selected columns, empty when nothing is selected.
std::vector<int> TopLevelFormClassUI::selectedColumns() const {
  int* positions = nullptr;
  int count = 0;
  std::vector<int> selected;
  if (XmListGetSelectedPos((*operations_)["currentColumns_scrolledList"], &positions, &count)) {
    // Motif counts list positions from 1, so positions 1 and 4 become indices 0 and 3.
    for (int i = 0; i < count; ++i) selected.push_back(positions[i] - 1);
    // The array belongs to the caller, but only when the call reports a selection, hence the
    // release inside this branch.
    XtFree(reinterpret_cast<char*>(positions));
  }
  return selected;
}

void TopLevelFormClassUI::showColumn(int row) {
  // Sets the first visible item so that the wanted row has up to four rows above it. Row 10 is
  // list position 11, so position 7 goes to the top. For row 2 the sum gives -1, which is raised
  // to 1, the first valid position.
  XmListSetPos((*operations_)["currentColumns_scrolledList"], std::max(1, row + 1 - 4));
}

void TopLevelFormClassUI::showHistoryRow(const HistoryRow& row) {
  // Kept so that the row shown last stays available after the labels are filled.
  row_ = row;
  Form& f = *operations_;
  f.setText("view_from_label", std::to_string(row.position));
  f.setText("view_of_label", std::to_string(row.count));
  f.setText("prev_op_label", row.previous);
  f.setText("next_op_label", row.next);
  // An arrow needs both a bound action and a step to go to in its direction.
  XtSetSensitive(f["foreward_history_arrow"], historyBound_ && row.forward);
  XtSetSensitive(f["back_history_arrow"], historyBound_ && row.back);
  // Editing follows the backward flag: with no step back, there is no operation to edit.
  XtSetSensitive(f["edit_op_button"], editBound_ && row.back);
}

void TopLevelFormClassUI::showDataSource(const std::string& server, const std::string& source) {
  strip_->setText("server_name_label", server);
  // A long path or query is cut at its start rather than lost past the window's edge.
  qw::showFitted((*strip_)["data_source_label"], source);
}

void TopLevelFormClassUI::showReceiptDirectory(const std::string& path) {
  qw::showFitted((*strip_)["working_directory_label"], path);
}

void TopLevelFormClassUI::showTitle(const std::string& title) {
  // The main window can be null, in which case there is no title to change.
  if (main_window) main_window->setTitle(title);
}

// Switches whole panels and menus on or off. Xt combines a widget's own sensitivity with that of
// its ancestors, so single buttons keep their own setting and show it again once the panel is
// enabled.
void TopLevelFormClassUI::setSensitivity(bool panels, bool menus) {
  XtSetSensitive(operations_->root(), panels);
  XtSetSensitive(destination_->root(), panels);
  if (!main_window) return;
  // A pane the main window does not have is skipped. The cascade is the menu's entry in the bar,
  // so making it insensitive keeps the menu from being opened.
  for (const char* pane : {"filePane2", "filePane3"})
    if (QwMenu* menu = main_window->menu(pane)) XtSetSensitive(menu->cascade(), menus);
}

// Asks for a session file and returns the chosen path, or nothing if the dialog was not accepted.
// The starting selection is the suggested name, else the previous choice if it fits, else the bare
// directory.
std::optional<std::string> TopLevelFormClassUI::chooseSessionFile(const std::string& title,
                                                                  const std::string& suggested,
                                                                  const std::string& directory) {
  // The dialog is shared, so its title, pattern, directory and selection are set on each call. The
  // previous path is read before any of these change.
  QwFileSelectionDialog* dialog = getTheFileSelectionDialog();
  // The previous choice stays offered only when it is a session in the same directory.
  std::optional<std::string> previous = dialog->selectedPath();
  dialog->setTitle(title);
  dialog->setFilterPattern("*.veldrun");
  dialog->setDirectory(directory);
  if (!suggested.empty()) {
    // A suggestion wins over the previous choice and is passed through withSessionSuffix, so a
    // name can be given without the suffix.
    dialog->setSelection(directory + "/" + withSessionSuffix(suggested));
  } else if (previous && std::string_view(*previous).ends_with(kSessionSuffix) &&
             directoryOf(*previous) == directory) {
    dialog->setSelection(*previous);
  } else {
    // Ending with a slash offers the directory with no file name filled in.
    dialog->setSelection(directory + "/");
  }
  if (postDialog(dialog, DT_FILE_SELECTION, nullptr, 0, "") != 1) return std::nullopt;
  return dialog->selectedPath();
}

// Asks whether to save and maps the button pressed to a SaveAnswer. Only 1 and 2 have a meaning of
// their own; any other result counts as cancel, so an unexpected one neither saves nor discards.
SaveAnswer TopLevelFormClassUI::askToSave(const std::string& question) {
  QwDialogManager* dialog = getTheQuestionDialog();
  dialog->setButtonLabels("Save", "Cancel", "Don't Save");
  int reason = postDialog(dialog, DT_QUESTION, nullptr, 0, question.c_str(), 1, 1, 1);
  // The question dialog is shared, so the labels are taken back before the next question uses it.
  dialog->setButtonLabels(nullptr, nullptr, nullptr);
  // Escape and closing the question answer Cancel.
  return reason == 1 ? SaveAnswer::save : reason == 2 ? SaveAnswer::dontSave : SaveAnswer::cancel;
}

SaveAnswer TopLevelFormClassUI::askBeforeDrillThrough(const std::string& question) {
  QwDialogManager* dialog = getTheQuestionDialog();
  dialog->setButtonLabels("Save", "Cancel Drill-Through", "Don't Save");
  // Registered under its own name, so that a second request sees it waiting.
  int reason =
      postDialog(dialog, DT_QUESTION, kDrillThroughDialogName, 0, question.c_str(), 1, 1, 1);
  dialog->setButtonLabels(nullptr, nullptr, nullptr);
  // Same mapping as in askToSave: 1 is the first button, 2 the third, and everything else cancels.
  return reason == 1 ? SaveAnswer::save : reason == 2 ? SaveAnswer::dontSave : SaveAnswer::cancel;
}

void TopLevelFormClassUI::takeDownDialogs() { unpostAllDialogs(); }

bool TopLevelFormClassUI::askOkOrNo(const std::string& question) {
  QwDialogManager* dialog = getTheQuestionDialog();
  dialog->setButtonLabels(nullptr, "No", nullptr);
  // Only 1 counts as agreement, so dismissing the question in any other way means no. The result
  // is stored because the labels must be reset before returning.
  const bool yes = postDialog(dialog, DT_QUESTION, nullptr, 0, question.c_str()) == 1;
  dialog->setButtonLabels(nullptr, nullptr, nullptr);
  return yes;
}

Widget TopLevelFormClassUI::dialogParent() const {
  // Dialogs attach to the main window's shell when there is one, otherwise to this component's own
  // base widget.
  return main_window ? main_window->shell() : baseWidget();
}

}  // namespace mainwin
