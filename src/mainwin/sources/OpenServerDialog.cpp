/*
 * Posts a small modal window in which the Log In button and Return in the name field run the same
 * callback. The callback reads the typed host, has standAloneLogin pick the login name to offer,
 * and runs a LoginDialog on top before connecting. The connection belongs to the form, so the
 * outcome outlives this dialog and post returns nothing.
 */
#include "mainwin/sources/OpenServerDialog.h"

#include "base/Messages.h"
#include "platform/qwframe/Resources.h"
#include "widgets/LoginDialog.h"
#include "widgets/OpenDialogs.h"

namespace mainwin {

std::string standAloneLogin(const std::string& typed,
                            const std::optional<std::string>& resourceServer,
                            const std::optional<std::string>& resourceLogin,
                            const std::optional<std::string>& connectionLogin) {
  // An unset resource server never equals a string, not even an empty one. With the resources
  // "miner1" and "guest", typing "miner1" offers "guest", while "miner2" offers the connection's
  // own login.
  if (resourceServer == typed && resourceLogin) return *resourceLogin;
  return connectionLogin.value_or("");
}

OpenServerDialog::OpenServerDialog(TopLevelFormClass& form)
    : QwGenericDialog("OpenServerDialog"), form_(form) {
  setTitle("Connect to a Server");
}

OpenServerDialog::~OpenServerDialog() {
  // The box's parent is its shell, and destroying that takes the box and its children along. A
  // dialog that never made its box has nothing to destroy.
  if (Widget box = messageBox()) XtDestroyWidget(XtParent(box));
}

Widget OpenServerDialog::createDialog(Widget parent) {
  Widget box = QwGenericDialog::createDialog(parent);
  using namespace qw::form;
  auto login = [this] { server_login_callback(); };
  form_widgets_ = std::make_unique<Form>(
      box, column("openServer_form",
                  {label("connect_to_server_label", "Connect to a mining server"),
                   row("serverRow", {label("snLabel4", "Server name:"),
                                     field("server_name_textfield2", 24, login).growing(),
                                     qw::form::button("server_login_button1", "Log In", login)})}));
  return box;
}

void OpenServerDialog::post() {
  prepost();
  (void)postDialog(this, DT_GENERIC, nullptr, 0, "", 1, 1, 0);
}

void OpenServerDialog::server_login_callback() {
  std::string typed = form_widgets_->text("server_name_textfield2");
  if (typed.empty()) {
    reportError("Error: you must specify the name of the server to log in to.");
    return;
  }
  client::VdConnection& connection = form_.connection();
  LoginDialog dialog("ServerLoginDialog");
  dialog.prompt = "Enter server username and password:";
  dialog.server_caption = "Server name:";
  dialog.server_name = typed;
  dialog.login_name =
      standAloneLogin(typed, QwGetResource("server-name", "TopLevelFormClass"),
                      QwGetResource("server-login", "TopLevelFormClass"), connection.login);
  // Cancelling here leaves the existing connection untouched.
  if (!dialog.post("Enter server username and password:")) return;
  // The host the login dialog shows is the one the password goes to.
  (void)connection.ConnectToServer(dialog.serverText(), dialog.loginText(),
                                   dialog.hiddenPassword());
  // Runs after a failed attempt too, as the connect result is not used.
  form_.UpdateDataSourceDisplay();
}

}  // namespace mainwin
