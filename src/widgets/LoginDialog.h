#pragma once
// LoginDialog: a login name and a password, with either a server host or a choice among the
// DBMSs that a server offers. The password field shows one "*" per character and the clear text
// is held aside (see PasswordMask), never shown and never stored.
//
// A user builds one on its stack, fills the presets, posts it with `post`, and reads the typed
// texts after an accepted reply, before the dialog goes:
//
//   LoginDialog dialog("ServerLoginDialog");
//   dialog.prompt = "Enter server name, login name and password:";
//   dialog.server_caption = "Server name:";
//   dialog.server_name = host;
//   if (dialog.post("Enter server username and password:"))
//     connect(dialog.serverText(), dialog.loginText(), dialog.hiddenPassword());
//
// With `dbms_names` set the DBMS menu shows them, entry `dbms_index` chosen, and the server
// field is hidden; otherwise the server field shows. Return accepts (OK is the default button).

#include <X11/Intrinsic.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qwframe/Dialogs.h"
#include "widgets/PasswordMask.h"

class QwOptionMenu;
namespace qw::form {
class Form;
}

class LoginDialog : public QwGenericDialog {
 public:
  explicit LoginDialog(std::string name);
  ~LoginDialog() override;

  std::string prompt;
  /// Caption of the server or DBMS row; none keeps "Server:" (or "DBMS:" with choices).
  std::optional<std::string> server_caption;
  std::optional<std::string> server_name;
  std::vector<std::string> dbms_names;
  int dbms_index = 0;
  std::optional<std::string> login_name;
  std::optional<std::string> password;

  Widget createDialog(Widget parent) override;
  /// Fills the form from the members and posts modally through the open-dialog registry with
  /// `message` and `type` (DT_GENERIC, or DT_ERROR for a login asked after a failure). True
  /// only when the user accepted with OK.
  [[nodiscard]] bool post(const std::string& message, int type = 0);
  void ok() override;
  void cancel() override;

  /// After OK: true. After Cancel or a close: false.
  [[nodiscard]] bool accepted() const { return accepted_; }
  [[nodiscard]] std::string serverText() const;
  [[nodiscard]] std::string loginText() const;
  [[nodiscard]] const std::string& hiddenPassword() const { return mask_.clear(); }
  /// The chosen entry of the DBMS menu; -1 without choices.
  [[nodiscard]] int dbmsChoice() const;

 private:
  void fill();

  std::unique_ptr<qw::form::Form> form_;
  std::unique_ptr<QwOptionMenu> menu_;
  Widget serverField_ = nullptr;
  widgets::PasswordMask mask_;
  bool showingPreset_ = false;  // the field is being set to the preset's stars
  bool accepted_ = false;
};
