/*
 * Lets the user pick a local schema file or a data file on the server; browser_ holds the state
 * and the widgets mirror it. choose posts the dialog and returns what ok stored in chosen_. In
 * local mode the finder's text leads: a click in the file list writes that text, and the reaction
 * to it, finderActivated, asks the browser for rows, a row to select and columns to preview. In
 * server mode the finder is insensitive and a click goes straight to the browser. Motif counts
 * list positions from 1 and the browser counts rows from 0, so each crossing adds or subtracts
 * one.
 */
#include "mainwin/sources/OpenDataFileDialog.h"

#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <algorithm>

#include "mainwin/sources/SourceDialogs.h"
#include "platform/kz/Kz.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"

namespace mainwin {

namespace {

/// Adds the bold italic rendition to a list's render table, for its emphasised rows (folders and
/// notices), which must stand out from the files in any colour.
void addBold(Widget list) {
  XmRenderTable table = nullptr;
  XtVaGetValues(list, XmNrenderTable, &table, nullptr);
  Arg args[4];
  XtSetArg(args[0], XmNfontType, XmFONT_IS_XFT);
  XtSetArg(args[1], XmNfontName, const_cast<char*>("DejaVu Sans"));
  XtSetArg(args[2], XmNfontStyle, const_cast<char*>("Bold Oblique"));
  XtSetArg(args[3], XmNfontSize, 9);
  XmRendition bold = XmRenditionCreate(list, const_cast<char*>("bold"), args, 4);
  // The new rendition is merged into a copy, so the table read from the list is not altered. The
  // null tag list with count 0 copies every rendition.
  XmRenderTable copy = XmRenderTableCopy(table, nullptr, 0);
  // This call frees the table it is given, so its result has to take the place of the old pointer.
  copy = XmRenderTableAddRenditions(copy, &bold, 1, XmMERGE_REPLACE);
  XtVaSetValues(list, XmNrenderTable, copy, nullptr);
  // The list made its own copy when the resource was set, so both objects are released here.
  XmRenditionFree(bold);
  XmRenderTableFree(copy);
}

// Rebuilds the list from nothing, which also drops its selection; a caller that wants a row
// selected must do so afterwards. The tag "bold" finds the rendition that addBold put in the
// table.
void setRows(Widget list, const std::vector<FileBrowser::Row>& rows) {
  XmListDeleteAllItems(list);
  for (const FileBrowser::Row& row : rows) {
    XmString item = XmStringGenerate(const_cast<char*>(row.text.c_str()), nullptr, XmCHARSET_TEXT,
                                     const_cast<char*>(row.emphasised ? "bold" : "ui"));
    // Position 0 appends, so rows[0] becomes list position 1. The list copies the string, which is
    // why it can be freed at once.
    XmListAddItemUnselected(list, item, 0);
    XmStringFree(item);
  }
}

void setItems(Widget list, const std::vector<std::string>& items) {
  std::vector<FileBrowser::Row> rows;
  for (const std::string& item : items) rows.push_back({item, false});
  setRows(list, rows);
}

}  // namespace

void SetPosition(Widget list, int position, bool notify) {
  int* selected = nullptr;
  int count = 0;
  // Motif allocates the position array only when this returns True, so it is freed inside the
  // branch and before either way out.
  if (XmListGetSelectedPos(list, &selected, &count)) {
    bool same = count == 1 && selected[0] == position;
    XtFree(reinterpret_cast<char*>(selected));
    if (same || count > 1) return;
  }
  int visible = 0, top = 0;
  XtVaGetValues(list, XmNvisibleItemCount, &visible, XmNtopItemPosition, &top, nullptr);
  // With 10 rows visible from position 1, position 25 is out of view and the list is scrolled to
  // start at 25 - 5 = 20. Near the start the maximum keeps the value legal: position 3 would give
  // -2 and becomes 1.
  if (position < top || position >= top + visible)
    XmListSetPos(list, std::max(1, position - visible / 2));
  XmListSelectPos(list, position, notify ? True : False);
}

OpenDataFileDialog::OpenDataFileDialog(TopLevelFormClass& form)
    : QwGenericDialog("OpenDataFileDialog"), form_(form), browser_(form.receipt_directory) {
  setTitle("Open Data File");
}

OpenDataFileDialog::~OpenDataFileDialog() = default;

Widget OpenDataFileDialog::createDialog(Widget parent) {
  Widget box = QwGenericDialog::createDialog(parent);
  qw::set(box, {{XmNdefaultButtonType, XmDIALOG_NONE}});
  using namespace qw::form;
  auto modeRow = [this](Widget p, const char* name) {
    mode_ = std::make_unique<QwRadioGroup>(name, p);
    (void)mode_->addToggle("use_local_file_toggle", "Schema files on this machine",
                           [this] { setMode(true); });
    (void)mode_->addToggle("use_remote_file_toggle", "Data files on the server",
                           [this] { setMode(false); });
    return mode_->baseWidget();
  };
  auto finderCell = [this](Widget p, const char* name) {
    finder_ = KzCreateFinder(p, name,
                             {[this] { finderActivated(true); },
                              [this] {
                                // Text written by UpdateText in quiet mode must not come back
                                // here, or finderActivated would be started again by its own
                                // result.
                                if (!writing_) finderActivated(false);
                              }});
    return finder_;
  };
  auto panes = [this](Widget p, const char* name) {
    Widget hpaned = KzCreateHorzPanedWindow(p, name);
    qw::set(hpaned, {{XmNheight, 220}});
    filesPane_ = std::make_unique<Form>(
        hpaned,
        column("form", {label("fLabel", "Files"),
                        list("file_name_scrolledList", 10).min(220, 0).keepsWidth().growing()}));
    previewPane_ = std::make_unique<Form>(
        hpaned, column("form1",
                       {label("pcLabel", "Columns"),
                        list("previewCols_scrolledList1", 10).min(180, 0).keepsWidth().growing()}));
    return hpaned;
  };
  // The three functions above run while this form is built, so mode_, finder_ and both pane forms
  // are set from here on. The callbacks below depend on that.
  top_ = std::make_unique<Form>(
      box, column("openDataFile_form",
                  {row("serverRow", {label("snLabel", "Server:"),
                                     label("server_label1", "<not connected to server>").growing(),
                                     qw::form::button("server_login_button", "Log In...",
                                                      [this] { server_login_callback(); })}),
                   custom("modeBox", modeRow), separator("separator4"),
                   custom("finder", finderCell), custom("hpaned", panes).growing()}));
  Widget files = (*filesPane_)["file_name_scrolledList"];
  addBold(files);
  qw::on(files, XmNbrowseSelectionCallback, [this](XtPointer data) {
    selectCallback(static_cast<XmListCallbackStruct*>(data)->item_position - 1);
  });
  qw::on(files, XmNdefaultActionCallback, [this](XtPointer) { selectionCallback(); });
  Widget preview = (*previewPane_)["previewCols_scrolledList1"];
  qw::on(preview, XmNbrowseSelectionCallback, [this, preview](XtPointer) {
    // The preview only shows; the focus goes back to the finder.
    XmListDeselectAllItems(preview);
    XmProcessTraversal(KzFinderGetChild(finder_, 0), XmTRAVERSE_CURRENT);
  });
  return box;
}

std::optional<client::VdTableInfo> OpenDataFileDialog::choose() {
  // A moved-from optional still counts as holding a value, so the move at the end does not empty
  // chosen_; each posting has to.
  chosen_.reset();
  // This comes before UpdateWindow, which dereferences top_ and mode_ and so needs the widgets to
  // exist.
  prepost();
  UpdateWindow();
  // The field keeps the last posting's text: the lists show what it names.
  if (KzFinderGetTextString(finder_).empty())
    UpdateText(browser_.directory(), false, true);
  else
    finderActivated(false);
  int reason = postDialog(this, DT_GENERIC, nullptr, 0, "", 1, 1, 0);
  if (reason != 1) chosen_.reset();
  return std::move(chosen_);
}

// The browser takes over the connection's state first, because the server name, the toggle and the
// rows below are all derived from it.
void OpenDataFileDialog::UpdateWindow() {
  client::VdConnection& connection = form_.connection();
  browser_.update(connection);
  bool connected = browser_.connected();
  top_->setText("server_label1",
                connected && connection.host ? *connection.host : "<not connected to server>");
  // Index 0 is the local toggle and 1 the server toggle, in the order createDialog added them.
  mode_->set(browser_.localMode() ? 0 : 1);
  showRows();
}

void OpenDataFileDialog::showRows() {
  Widget files = (*filesPane_)["file_name_scrolledList"];
  setRows(files, browser_.rows());
  XtSetSensitive(files, browser_.listUsable());
  XtSetSensitive((*filesPane_)["fLabel"], browser_.listUsable());
  XtSetSensitive(finder_, browser_.localMode());
  if (!browser_.localMode()) {
    // Greyed, the finder shows no selection either.
    Widget field = KzFinderGetChild(finder_, 0);
    XmTextFieldClearSelection(field, CurrentTime);
    XmTextFieldSetHighlight(field, 0, XmTextFieldGetLastPosition(field), XmHIGHLIGHT_NORMAL);
  }
  UpdateColumnList();
}

// Also decides whether OK can be pressed, so it has to run after every step that may change the
// browser's choice, not only when the columns differ.
void OpenDataFileDialog::UpdateColumnList() {
  Widget preview = (*previewPane_)["previewCols_scrolledList1"];
  std::vector<std::string> columns = browser_.previewColumns();
  setItems(preview, columns);
  XtSetSensitive(preview, !columns.empty());
  XtSetSensitive((*previewPane_)["pcLabel"], !columns.empty());
  if (Widget okButton = this->okButton()) XtSetSensitive(okButton, browser_.chosen().has_value());
}

// With `quietly` unset, a changed text triggers the finder's reaction and so
// finderActivated(false); with it set, writing_ holds that back for the duration of the write.
void OpenDataFileDialog::UpdateText(const std::string& text, bool selectLast, bool quietly) {
  Widget field = KzFinderGetChild(finder_, 0);
  writing_ = quietly;
  char* old = XmTextFieldGetString(field);
  // Text that is already there is not written again, so nothing reacts to it; selectCallback makes
  // up for that case itself.
  if (text != old) XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
  XtFree(old);
  writing_ = false;
  auto end = static_cast<XmTextPosition>(XmTextFieldGetLastPosition(field));
  if (selectLast) {
    // For "/data/census.schema" the last slash is at 5, so positions 6 to 19 are selected and
    // typing replaces just the file name. Without a slash the whole text is selected.
    std::size_t slash = text.rfind('/');
    XmTextPosition from = slash == std::string::npos ? 0 : static_cast<XmTextPosition>(slash + 1);
    XmTextFieldSetSelection(field, from, end, CurrentTime);
  }
  XmTextFieldShowPosition(field, end);
  XmTextFieldSetInsertionPosition(field, end);
  if (Widget pocket = KzFinderGetChild(finder_, 2)) qw::setLabel(pocket, text, "name");
}

// Hands the finder's text to the browser and carries out its answer. The order matters: showRows
// empties the list, so the row is selected after it, and pressOk comes last because it can end the
// posting.
void OpenDataFileDialog::finderActivated(bool full) {
  if (!browser_.localMode()) return;
  std::string before = browser_.directory();
  FileBrowser::FinderResult result =
      browser_.finder(KzFinderGetTextString(finder_), full, form_.connection());
  // The rows are rebuilt only for a new directory or a text the browser has rewritten, so ordinary
  // typing keeps the list and its scroll position.
  if (browser_.directory() != before || result.text) showRows();
  UpdateColumnList();
  Widget files = (*filesPane_)["file_name_scrolledList"];
  if (result.selectRow)
    XmListSelectPos(files, *result.selectRow + 1, False);
  else
    XmListDeselectAllItems(files);
  if (result.text) UpdateText(*result.text, result.selectLast, true);
  if (result.pressOk) pressOk();
}

void OpenDataFileDialog::selectCallback(int row) {
  if (browser_.localMode()) {
    // The finder's quiet reaction to its new text previews a schema file. A click on the row
    // that the finder already names changes no text, so the reaction is run here: a schema
    // refused and mended since is read again, not left without columns and without a word.
    std::string text = browser_.localClickText(row);
    // Compared before UpdateText, since afterwards the two would be equal in any case.
    bool same = KzFinderGetTextString(finder_) == text;
    UpdateText(text, true, false);
    if (same) finderActivated(false);
    return;
  }
  browser_.serverClick(row, form_.connection());
  UpdateColumnList();
}

// Runs on a double click. Its first click has already been through selectCallback, so the finder's
// text or the browser's choice names the row by now.
void OpenDataFileDialog::selectionCallback() {
  if (browser_.localMode()) {
    finderActivated(true);
    return;
  }
  if (browser_.chosen()) pressOk();
}

void OpenDataFileDialog::pressOk() {
  // As if the button was pressed, so the posting it belongs to ends.
  if (Widget button = okButton()) {
    // No X event stands behind this call, so the event pointer stays null and only the reason is
    // filled in.
    XmPushButtonCallbackStruct data{};
    data.reason = XmCR_ACTIVATE;
    XtCallCallbacks(button, XmNactivateCallback, &data);
  }
}

void OpenDataFileDialog::setMode(bool local) {
  if (browser_.setLocalMode(local)) UpdateWindow();
}

void OpenDataFileDialog::server_login_callback() {
  if (serverLoginFromDialog(form_)) UpdateWindow();
}

void OpenDataFileDialog::ok() {
  // Stored before the base class ends the posting, because choose reads chosen_ as soon as
  // postDialog returns.
  chosen_ = browser_.ok();
  if (!chosen_) return;  // reported; the dialog stays
  QwGenericDialog::ok();
}

void OpenDataFileDialog::cancel() {
  browser_.clean();
  QwGenericDialog::cancel();
}

}  // namespace mainwin
