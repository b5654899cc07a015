#include "widgets/LoginDialog.h"

#include <Xm/Form.h>
#include <Xm/TextF.h>

#include "platform/qwframe/Form.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"
#include "widgets/DialogHelp.h"
#include "widgets/OpenDialogs.h"
#include "widgets/WindowUtils.h"

namespace {
// What a user new to the program needs to reach the server that runs on the same computer: it
// is started there directly, as the user, with no password asked.
constexpr const char* kLocalHint =
    "For the server on this computer, type localhost as the server\n"
    "and leave the login name and the password empty.";
}  // namespace

LoginDialog::LoginDialog(std::string name) : QwGenericDialog(name), prompt(std::move(name)) {
  setTitle("Log In");
}

LoginDialog::~LoginDialog() {
  // The widgets go with the dialog: their callbacks point at it.
  menu_.reset();
  if (Widget box = messageBox()) XtDestroyWidget(XtParent(box));
}

Widget LoginDialog::createDialog(Widget parent) {
  Widget box = QwGenericDialog::createDialog(parent);
  using namespace qw::form;
  // The server field and the DBMS menu share one cell; only one of them is managed.
  auto serverCell = [this](Widget cellParent, const char* name) {
    Widget cell = qw::make(xmFormWidgetClass, name, cellParent, {}, false);
    serverField_ = qw::make(xmTextFieldWidgetClass, "server_name_textfield3", cell,
                            {{XmNcolumns, 30},
                             {XmNleftAttachment, XmATTACH_FORM},
                             {XmNrightAttachment, XmATTACH_FORM},
                             {XmNtopAttachment, XmATTACH_FORM}});
    menu_ = std::make_unique<QwOptionMenu>("dBMS_optionMenu1", cell);
    qw::set(menu_->baseWidget(),
            {{XmNleftAttachment, XmATTACH_FORM}, {XmNtopAttachment, XmATTACH_FORM}});
    return cell;
  };
  form_ = std::make_unique<Form>(
      box,
      column("login_form", {label("message_label", prompt),
                            row("serverRow", {label("server_dbms_label", "Server:").min(120, 0),
                                              custom("serverCell", serverCell).growing()}),
                            row("loginRow", {label("loginNameLabel", "Login name:").min(120, 0),
                                             field("username_textfield", 30).growing()}),
                            row("passwordRow", {label("passwordLabel", "Password:").min(120, 0),
                                                field("password_textfield", 30).growing()}),
                            label("localHint", kLocalHint)}));
  // The captions keep one width, so the three fields line up whatever the first caption says.
  qw::set((*form_)["server_dbms_label"], {{XmNrecomputeSize, false}});
  qw::on((*form_)["password_textfield"], XmNmodifyVerifyCallback, [this](XtPointer data) {
    // The preset's stars are the field's own display, whatever their number.
    if (showingPreset_) return;
    auto* change = static_cast<XmTextVerifyCallbackStruct*>(data);
    // A deletion is known by its length; the text pointer may be set or not.
    std::string_view inserted;
    if (change->text && change->text->length > 0 && change->text->ptr)
      inserted =
          std::string_view(change->text->ptr, static_cast<std::size_t>(change->text->length));
    widgets::PasswordMask::Verdict verdict = mask_.change(
        {static_cast<std::size_t>(std::max<XmTextPosition>(change->startPos, 0)),
         static_cast<std::size_t>(std::max<XmTextPosition>(change->endPos, 0)), inserted});
    if (!verdict.accept) {
      // Refused as a change of nothing: the field keeps its text. (Refusing it outright would
      // leave the toolkit's copy of the inserted text unfreed.)
      change->endPos = change->startPos;
      if (change->text) change->text->length = 0;
      return;
    }
    if (!inserted.empty() && verdict.shown != inserted) {
      // One character, of one or more bytes, shows as one "*". The field frees the text.
      XtFree(change->text->ptr);
      change->text->ptr = XtNewString("*");
      change->text->length = 1;
    }
  });
  return box;
}

void LoginDialog::fill() {
  form_->setText("message_label", prompt);
  bool choosing = !dbms_names.empty();
  form_->setText("server_dbms_label",
                 server_caption ? *server_caption : (choosing ? "DBMS:" : "Server:"));
  XmTextFieldSetString(serverField_, const_cast<char*>(server_name.value_or("").c_str()));
  while (menu_->numItems() > 0) menu_->remove(menu_->item(0));
  for (std::size_t i = 0; i < dbms_names.size(); ++i)
    menu_->addAction("dbms" + std::to_string(i), dbms_names[i], {});
  // The hint is of the server row only: a DBMS login goes through a server already running.
  Widget hint = (*form_)["localHint"];
  choosing ? XtUnmanageChild(hint) : XtManageChild(hint);
  if (choosing) {
    menu_->set(dbms_index >= 0 && dbms_index < menu_->numItems() ? dbms_index : 0);
    XtUnmanageChild(serverField_);
    XtManageChild(menu_->baseWidget());
  } else {
    XtUnmanageChild(menu_->baseWidget());
    XtManageChild(serverField_);
  }
  form_->setText("username_textfield", login_name.value_or(""));
  // The preset is held as it is and shown as stars, past the mask: a single star would
  // otherwise count as a typed character in front of the preset.
  std::string stars = mask_.preset(password.value_or(""));
  showingPreset_ = true;
  form_->setText("password_textfield", stars);
  showingPreset_ = false;
  accepted_ = false;
}

bool LoginDialog::post(const std::string& message, int type) {
  prepost();
  fill();
  const vd::DialogHelp& help = vd::dialogHelp(vd::HelpTopic::login);
  vdwInstallHelpText(form_->root(), help.key, vd::dialogHelpText(help.topic));
  int reason = postDialog(this, static_cast<DialogType>(type), nullptr, 0, message.c_str(), 1, 1, 0,
                          help.key);
  return reason == 1 && accepted_;
}

void LoginDialog::ok() {
  accepted_ = true;
  QwGenericDialog::ok();
}

void LoginDialog::cancel() {
  accepted_ = false;
  QwGenericDialog::cancel();
}

std::string LoginDialog::serverText() const {
  char* s = XmTextFieldGetString(serverField_);
  std::string out = s ? s : "";
  XtFree(s);
  return out;
}

std::string LoginDialog::loginText() const { return form_->text("username_textfield"); }

int LoginDialog::dbmsChoice() const { return dbms_names.empty() ? -1 : menu_->getIndex(); }
