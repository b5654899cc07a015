/*
 * Connects the form's menu items and its requests for a source to the dialogs that answer them.
 * addSourceParts() supplies a factory for the dialog port and a table of menu actions; choose()
 * then picks the dialog for the kind of source wanted. The remaining functions post one dialog
 * each, wait for the reply and pass an accepted answer to the form or its connection.
 */
#include "mainwin/sources/SourceDialogs.h"

#include "mainwin/sources/OpenDataFileDialog.h"
#include "mainwin/sources/OpenDataSourceDialog.h"
#include "platform/qwframe/Form.h"
#include "widgets/LoginDialog.h"
#include "widgets/OpenDialogs.h"

namespace mainwin {

VeldrunSourceDialogs::VeldrunSourceDialogs(TopLevelFormClass& form) : form_(form) {}
// Defined here because the header only declares the two dialog classes, and unique_ptr needs their
// full types to delete them.
VeldrunSourceDialogs::~VeldrunSourceDialogs() = default;

// Built at the first call and kept, so the reference stays valid as long as this object does.
OpenDataFileDialog& VeldrunSourceDialogs::getTheOpenDataFileDialog() {
  if (!file_) file_ = std::make_unique<OpenDataFileDialog>(form_);
  return *file_;
}

OpenDataSourceDialog& VeldrunSourceDialogs::getTheOpenDataSourceDialog() {
  if (!source_) source_ = std::make_unique<OpenDataSourceDialog>(form_);
  return *source_;
}

std::optional<client::VdTableInfo> VeldrunSourceDialogs::choose(vd::SourceDialog which) {
  switch (which) {
    case vd::SourceDialog::dataFile:
      return getTheOpenDataFileDialog().choose();
    // Tables and queries share one dialog object; the flag says whether a query is wanted.
    case vd::SourceDialog::dbmsTable:
      return getTheOpenDataSourceDialog().choose(false);
    case vd::SourceDialog::sqlQuery:
      return getTheOpenDataSourceDialog().choose(true);
  }
  return std::nullopt;
}

void addSourceParts(FormParts& parts) {
  parts.sources = [](TopLevelFormClass& form) -> std::unique_ptr<SourceDialogs> {
    // The form gets its preferences hook only when this factory runs, so the factory must come
    // before the start-up read. The hook captures the form by reference and is stored in that same
    // form.
    form.loadPreferences = [&form] { form.loadPrefs(); };
    return std::make_unique<VeldrunSourceDialogs>(form);
  };
  const std::pair<const char*, FormParts::Action> actions[] = {
      {"exitButton14", [](TopLevelFormClass& f) { f.open_db_table(); }},
      {"exitButton15", [](TopLevelFormClass& f) { f.open_db_query(); }},
      {"exitButton16", [](TopLevelFormClass& f) { f.open_data_file(); }},
      {"exitButton1", [](TopLevelFormClass& f) { f.connect_to_server(); }},
      {"exitButton17", [](TopLevelFormClass& f) { postDirectoryChoice(f); }},
      {"exitButton13", [](TopLevelFormClass& f) { postPreferences(f); }},
  };
  // Assigning by name replaces an action already registered for that button.
  for (const auto& [name, action] : actions) parts.actions[name] = action;
}

bool serverLoginFromDialog(TopLevelFormClass& form) {
  client::VdConnection& c = form.connection();
  LoginDialog dialog("ServerLoginDialog");
  dialog.prompt = "Enter server name, login name and password:";
  dialog.server_caption = "Server name:";
  // The stored default password is offered only together with the stored server and login, not
  // beside the host of a live connection.
  if ((c.stateBits & client::kConnected) && c.netConn) {
    dialog.server_name = c.host.value_or("");
    dialog.login_name = c.login;
  } else {
    dialog.server_name = form.default_server_name.value_or("");
    dialog.login_name = form.default_server_login;
    dialog.password = form.default_server_password;
  }
  if (!dialog.post("Enter server username and password:")) return false;
  (void)c.ConnectToServer(dialog.serverText(), dialog.loginText(), dialog.hiddenPassword());
  return true;
}

namespace {

/// Include nulls, restore the session at start-up, binary files.
class PreferencesDialog : public QwGenericDialog {
 public:
  PreferencesDialog() : QwGenericDialog("Preferences") { setTitle("Preferences"); }
  ~PreferencesDialog() override {
    // Destroys the box's parent, the shell around it, which takes the box along; destroying the
    // box alone would leave the shell behind. The box is null when the dialog was never built.
    if (Widget box = messageBox()) XtDestroyWidget(XtParent(box));
  }
  Widget createDialog(Widget parent) override {
    Widget box = QwGenericDialog::createDialog(parent);
    using namespace qw::form;
    form_ = std::make_unique<Form>(
        box, column("preferences_form",
                    {label("tMPrefsLabel", "Settings of this session and of every start:"),
                     toggle("toggle", "Aggregations count null values"),
                     toggle("toggle2", "Restore the last session at start-up"),
                     toggle("binary_file_toggle", "Runs write binary data files")}));
    return box;
  }
  std::optional<TopLevelFormClass::PreferenceChoice> ask(
      const TopLevelFormClass::PreferenceChoice& now) {
    // form_ is null until createDialog() has run, so the widgets must exist before the toggles are
    // set.
    prepost();
    form_->setState("toggle", now.include_nulls);
    form_->setState("toggle2", now.restore_on_startup);
    form_->setState("binary_file_toggle", now.use_binary_files);
    if (postDialog(this, DT_GENERIC, nullptr, 0, "", 1, 1, 0) != 1) return std::nullopt;
    // Filled by position: the order here must follow the member order of PreferenceChoice.
    return TopLevelFormClass::PreferenceChoice{form_->state("toggle"), form_->state("toggle2"),
                                               form_->state("binary_file_toggle")};
  }

 private:
  std::unique_ptr<qw::form::Form> form_;
};

}  // namespace

void postPreferences(TopLevelFormClass& form) {
  // A local object, so the toggles are built afresh for each posting and destroyed on return.
  PreferencesDialog dialog;
  if (std::optional<TopLevelFormClass::PreferenceChoice> choice =
          dialog.ask(form.preferenceChoice()))
    form.set_preferences(*choice);
}

void postDirectoryChoice(TopLevelFormClass& form) {
  QwFileSelectionDialog* dialog = getTheFileSelectionDialog();
  // The dialog is fetched, not owned, so directory and title are set again at each posting instead
  // of relying on what it last showed.
  dialog->setDirectory(form.get_file_receipt_directory());
  dialog->setTitle("Choose the Working Directory");
  // Reply 1 without a selected path hands the form an empty string.
  if (postDialog(dialog, DT_FILE_SELECTION, nullptr, 0, "") != 1) return;
  (void)form.change_current_directory(dialog->selectedPath().value_or(""));
}

}  // namespace mainwin
