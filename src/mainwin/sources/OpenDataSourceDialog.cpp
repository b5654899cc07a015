/*
 * Lets the user pick a database table, or in query mode an SQL query, from a DBMS reached through
 * the server connection. Two logins lead there, first to the server and then to the DBMS, and the
 * lists stay insensitive until both are made. browser_ holds the state; show brings the widgets in
 * line with it, using a Changes value to tell which lists need refilling. choose sets the mode and
 * posts the dialog, and ok takes the result from the browser. Selecting a table or submitting a
 * query may reveal a changed connection, so both finish with followConnection.
 */
#include "mainwin/sources/OpenDataSourceDialog.h"

#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/Text.h>

#include "base/Messages.h"
#include "mainwin/sources/SourceDialogs.h"
#include "platform/kz/Kz.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"
#include "widgets/LoginDialog.h"
#include "widgets/OpenDialogs.h"

namespace mainwin {

namespace {

// Replaces all rows, and an empty vector just clears the list. Position 0 appends, so the order of
// `items` is kept and items[0] becomes list position 1; the list copies each string, so the
// temporary may go at the end of the round.
void setItems(Widget list, const std::vector<std::string>& items) {
  XmListDeleteAllItems(list);
  for (const std::string& text : items) {
    qw::XmText item(text);
    XmListAddItemUnselected(list, item, 0);
  }
}

// Turns Motif's 1-based list position into the browser's 0-based index: the first row arrives as 1
// and gives 0.
int position(XtPointer data) { return static_cast<XmListCallbackStruct*>(data)->item_position - 1; }

}  // namespace

OpenDataSourceDialog::OpenDataSourceDialog(TopLevelFormClass& form)
    : QwGenericDialog("OpenDataSourceDialog"), form_(form) {
  setTitle("Open Data Source");
}

OpenDataSourceDialog::~OpenDataSourceDialog() = default;

// Searches the four pane forms in turn and skips those not built yet. It also finds widgets that
// are not lists, such as the SQL editor. Callers use the result without a test, so a name passed
// here must match one given in createDialog, and names must be unique across the four forms.
Widget OpenDataSourceDialog::list(const char* name) const {
  for (const auto* f : {databases_.get(), tables_.get(), columns_.get(), sql_.get()})
    if (f && f->has(name)) return (*f)[name];
  return nullptr;
}

Widget OpenDataSourceDialog::createDialog(Widget parent) {
  Widget box = QwGenericDialog::createDialog(parent);
  qw::set(box, {{XmNdefaultButtonType, XmDIALOG_NONE}});
  using namespace qw::form;
  // Runs while top_ is being built and fills frame_, panes_ and the four pane forms. The list()
  // calls that attach callbacks therefore have to come after top_ is made.
  auto lists = [this](Widget p, const char* name) {
    frame_ = qw::make(xmFrameWidgetClass, name, p, {}, false);
    panes_ = qw::make(xmPanedWindowWidgetClass, "panedwindow1", frame_, {});
    databases_ = std::make_unique<Form>(
        panes_, column("database_form", {label("database_label2", "Databases"),
                                         qw::form::list("database_scrolledList", 3).growing()}));
    Widget hpaned = KzCreateHorzPanedWindow(panes_, "table_col_hpaned");
    tables_ = std::make_unique<Form>(
        hpaned,
        column("table_form",
               {label("table_label", "Tables"),
                qw::form::list("table_scrolledList", 6).min(200, 0).keepsWidth().growing()}));
    columns_ = std::make_unique<Form>(
        hpaned,
        column("preview_form",
               {label("preview_label", "Columns"),
                qw::form::list("previewCols_scrolledList", 6).min(200, 0).keepsWidth().growing()}));
    // Each list keeps its width whatever its items, and neither pane closes up.
    for (const auto* pane : {tables_.get(), columns_.get()})
      qw::set(pane->root(), {{XmNpaneMinimum, 160}});
    // Managed once both of its panes are in place, so they are laid out together.
    XtManageChild(hpaned);
    sql_ = std::make_unique<Form>(
        panes_,
        column(
            "sql_form",
            {label("doubleClicklabel",
                   "Double-click a table or a column to add its name to the query."),
             separator("separator15"),
             row("sql_col_hpaned",
                 {column("form13",
                         {label("sQL_query_label", "SQL query"),
                          text("sQL_query_scrolledText", 5, 12).min(300, 0).keepsWidth().growing()})
                      .growing(),
                  column("form14", {label("queryPrevlabel", "Query columns"),
                                    qw::form::list("query_previewCols_scrolledList", 5)
                                        .min(160, 0)
                                        .keepsWidth()})}),
             separator("separator13"),
             buttons("sqlButtons", {qw::form::button("submit_sql_button", "Submit Query",
                                                     [this] { submitSQLCallback(); }),
                                    qw::form::button("load_SQL_query_button5", "Load Query...",
                                                     [this] { loadSQLCallback(); })})}));
    // A smaller window takes its room from the table pane, so the query and its buttons stay.
    for (Widget pane : {databases_->root(), sql_->root()}) qw::set(pane, {{XmNskipAdjust, true}});
    // Long queries wrap instead of widening the dialog.
    qw::set((*sql_)["sQL_query_scrolledText"], {{XmNresizeWidth, false}});
    return frame_;
  };
  top_ = std::make_unique<Form>(
      box, column("openDataSource_form",
                  {row("serverRow", {label("snLabel2", "Server:").min(60, 0),
                                     label("server_label", "<not connected to server>").growing(),
                                     qw::form::button("serverLogInButton", "Log In...",
                                                      [this] { serverLogInCallback(); })}),
                   row("dbmsRow", {label("current_DBMS_label1", "DBMS:").min(60, 0),
                                   label("current_DBMS_label", "<not logged in to DBMS>").growing(),
                                   qw::form::button("dBMS_LogInButton", "Log In...",
                                                    [this] { DBMSLogInCallback(); })}),
                   custom("database_table_frame", lists).growing()}));
  qw::on(list("database_scrolledList"), XmNbrowseSelectionCallback, [this](XtPointer data) {
    show(browser_.selectDatabase(position(data), form_.connection()));
  });
  qw::on(list("table_scrolledList"), XmNbrowseSelectionCallback, [this](XtPointer data) {
    browser_.selectTable(position(data), form_.connection());
    // The columns are shown first and the connection checked last: if the request found the login
    // gone, the update that follows clears these lists again.
    setItems(list("previewCols_scrolledList"), browser_.columns());
    followConnection();
  });
  // The insert callbacks are attached in both modes; in table mode addTextToQuery returns without
  // doing anything.
  qw::on(list("table_scrolledList"), XmNdefaultActionCallback,
         [this](XtPointer) { addTextToQuery(browser_.tableInsert()); });
  qw::on(list("previewCols_scrolledList"), XmNdefaultActionCallback,
         [this](XtPointer data) { addTextToQuery(browser_.columnInsert(position(data))); });
  return box;
}

// The SQL pane appears only in query mode, and the database pane only when there are databases to
// list. Managing a child that is already managed has no effect, so this can run on every show.
void OpenDataSourceDialog::layOut() {
  Widget sqlPane = sql_->root();
  if (browser_.queryMode())
    XtManageChild(sqlPane);
  else
    XtUnmanageChild(sqlPane);
  if (browser_.databases().empty())
    XtUnmanageChild(databases_->root());
  else
    XtManageChild(databases_->root());
}

std::optional<client::VdTableInfo> OpenDataSourceDialog::choose(bool query) {
  chosen_.reset();
  // The mode is set before update_window, whose layOut reads it to decide on the SQL pane.
  const bool forgotten = browser_.setQueryMode(query);
  prepost();
  // The browser has dropped its earlier selection, so the widgets must drop theirs too, or the
  // dialog would show a table that OK does not return. This needs the widgets, hence its place
  // after prepost.
  if (forgotten) {
    XmListDeselectAllItems(list("table_scrolledList"));
    setItems(list("previewCols_scrolledList"), {});
  }
  if (query) sql_->setText("sQL_query_scrolledText", initialQueryText(form_.history().source));
  update_window();
  int reason = postDialog(this, DT_GENERIC, nullptr, 0, "", 1, 1, 0);
  // Any ending other than OK discards a result. The reset at the top is needed as well, since
  // moving from an optional leaves it holding a value.
  if (reason != 1) chosen_.reset();
  return std::move(chosen_);
}

void OpenDataSourceDialog::update_window() { show(browser_.update(&form_.connection())); }

void OpenDataSourceDialog::show(const SourceBrowser::Changes& changes) {
  client::VdConnection* c = &form_.connection();
  top_->setText("server_label", browser_.serverText(c));
  top_->setText("current_DBMS_label", browser_.dbmsText(c));
  const bool connected = browser_.state() != SourceBrowser::State::notConnected;
  const bool logged = browser_.state() == SourceBrowser::State::loggedIn;
  for (const char* name : {"dBMS_LogInButton", "current_DBMS_label1", "current_DBMS_label"})
    XtSetSensitive((*top_)[name], connected);
  // Insensitivity passes down to children, so this one call covers every list, the editor and the
  // SQL buttons.
  XtSetSensitive(frame_, logged);
  // Refilling loses the selection and scroll position, so it is done only on a change, or when
  // logged out, where old names must not remain.
  if (changes.databases || !logged) setItems(list("database_scrolledList"), browser_.databases());
  // A negative index means no database is selected. False keeps the callback quiet; otherwise
  // selecting the row would call selectDatabase and come back to show.
  if (browser_.selectedDatabase() >= 0)
    XmListSelectPos(list("database_scrolledList"), browser_.selectedDatabase() + 1, False);
  if (changes.tables || !logged) {
    setItems(list("table_scrolledList"), browser_.tables());
    // The previewed columns belonged to a table of the old list, so they go with it.
    setItems(list("previewCols_scrolledList"), {});
  }
  layOut();
}

void OpenDataSourceDialog::serverLogInCallback() {
  if (serverLoginFromDialog(form_)) {
    client::VdConnection& c = form_.connection();
    // Updated before the DBMS login is offered, because that dialog blocks and the new server
    // should already show behind it.
    update_window();
    if ((c.stateBits & client::kConnected) && c.netConn) DBMSLogInCallback();
  }
  // Needed even after the update above: DBMSLogInCallback returns without updating when its dialog
  // is cancelled or no DBMS is found.
  update_window();
}

void OpenDataSourceDialog::DBMSLogInCallback() {
  client::VdConnection& c = form_.connection();
  if (!(c.stateBits & client::kConnected)) return;
  std::vector<client::VdDBMSinfo> dbmsList = c.GetDBMSList();
  if (dbmsList.empty()) {
    reportError(c.host ? "Could not find any DBMSs on server \"" + *c.host + "\"."
                       : std::string("Could not find any DBMSs on server."));
    return;
  }
  LoginDialog dialog("DatabaseLoginDialog");
  dialog.prompt = "Choose a DBMS, specify login information:";
  dialog.server_caption = "DBMS/Vendor:";
  // The names are added in the order of dbmsList, so the index chosen in the dialog is also the
  // index into that vector. A DBMS "sales" without a vendor is shown as "sales - ".
  for (const client::VdDBMSinfo& d : dbmsList)
    dialog.dbms_names.push_back(d.name.value_or("") + " - " + d.vendor.value_or(""));
  dialog.dbms_index = browser_.preselectedDbms(c);
  dialog.login_name = offeredDbmsLogin(c, QwGetResource("server-name", "OpenDataSourceDialog"),
                                       QwGetResource("oracle-login", "TopLevelFormClass"));
  if (!dialog.post("")) return;
  int chosen = dialog.dbmsChoice();
  // A negative choice means none was made. With three DBMSs, 0 to 2 pass; the sign is tested first
  // because the cast would turn -1 into a huge number.
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= dbmsList.size()) return;
  {
    // The block limits the busy notice to the login request. The request's result is not used,
    // since update_window reads the outcome from the connection.
    BusyScope busy("Trying to log into DBMS...");
    (void)c.LogInToDBMS(dbmsList[static_cast<std::size_t>(chosen)], dialog.loginText(),
                        dialog.hiddenPassword());
  }
  update_window();
}

void OpenDataSourceDialog::followConnection() {
  if (browser_.outOfStep(form_.connection())) update_window();
}

void OpenDataSourceDialog::submitSQLCallback() {
  if (!browser_.submit(sql_->text("sQL_query_scrolledText"), form_.connection())) return;
  // Table selection and query submission both leave their columns in browser_.columns(); only the
  // list that shows them differs.
  setItems(list("query_previewCols_scrolledList"), browser_.columns());
  followConnection();
}

void OpenDataSourceDialog::loadSQLCallback() {
  // Checked before the file dialog is posted, so the user does not choose a file for a query that
  // cannot be submitted.
  if (!browser_.databaseReady(form_.connection())) return;
  QwFileSelectionDialog* files = getTheFileSelectionDialog();
  files->setFilterPattern("*");
  if (postDialog(files, DT_FILE_SELECTION, nullptr, 0, "") != 1) return;
  const std::optional<std::string>& path = files->selectedPath();
  if (path && !path->empty()) {
    std::optional<std::string> text = readQueryFile(*path);
    // An unreadable file leaves the editor's text as it was and submits nothing.
    if (!text) return;
    sql_->setText("sQL_query_scrolledText", *text);
  }
  submitSQLCallback();
}

void OpenDataSourceDialog::addTextToQuery(const std::optional<std::string>& text) {
  if (!text || !browser_.queryMode()) return;
  Widget editor = list("sQL_query_scrolledText");
  XmTextPosition left = 0, right = 0;
  // An empty selection counts as none, and the text then goes in at the cursor.
  if (XmTextGetSelectionPosition(editor, &left, &right) && left != right) {
    XmTextReplace(editor, left, right, const_cast<char*>(text->c_str()));
    XmTextClearSelection(editor, CurrentTime);
    // Puts the cursor behind the new text, so that further double clicks continue from there.
    // Replacing positions 7 to 10 with "income" leaves it at 7 + 6 = 13.
    XmTextSetInsertionPosition(editor, left + static_cast<XmTextPosition>(text->size()));
  } else {
    XmTextInsert(editor, XmTextGetInsertionPosition(editor), const_cast<char*>(text->c_str()));
  }
  // The double click moved the focus to a list; this returns it to the editor.
  XmProcessTraversal(editor, XmTRAVERSE_CURRENT);
}

void OpenDataSourceDialog::ok() {
  chosen_ = browser_.ok();
  QwGenericDialog::ok();
}

}  // namespace mainwin
