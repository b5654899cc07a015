#pragma once
// OpenServerDialog: a server host typed into a field and a Log In button that asks for the
// login through a LoginDialog and connects the central form's connection to the host the login
// dialog shows (the user may still edit it there). Nothing in the program posts it; it is kept
// for an interface that wants a server chosen apart from opening data.
//
// The resources "server-name" and "server-login" preset the login name when the typed host is
// that server. A password is never taken from resources: they are readable by every client of
// the display.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <memory>
#include <optional>
#include <string>

#include "mainwin/TopLevelFormClass.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"

namespace mainwin {

/// The login name the login dialog offers for `typed`: the resource login when the resource
/// server is the typed one and a login is set, else the connection's login (empty without one).
[[nodiscard]] std::string standAloneLogin(const std::string& typed,
                                          const std::optional<std::string>& resourceServer,
                                          const std::optional<std::string>& resourceLogin,
                                          const std::optional<std::string>& connectionLogin);

class OpenServerDialog : public QwGenericDialog {
 public:
  explicit OpenServerDialog(TopLevelFormClass& form);
  ~OpenServerDialog() override;
  Widget createDialog(Widget parent) override;
  /// Posts modally; returns when the dialog is closed.
  void post();
  /// The Log In button and Return in the field.
  void server_login_callback();

 private:
  TopLevelFormClass& form_;
  std::unique_ptr<qw::form::Form> form_widgets_;
};

}  // namespace mainwin
