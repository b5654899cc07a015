#include "widgets/DialogFrontend.h"

#include <Xm/MessageB.h>
#include <Xm/TextF.h>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Form.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"

namespace {

/// Prompt, login and password (hidden as typed), and a choice of DBMS when there is one.
class LoginDialog : public QwGenericDialog {
 public:
  LoginDialog() : QwGenericDialog("loginDialog") { setTitle("Log In"); }

  Widget createDialog(Widget parent) override {
    Widget box = QwGenericDialog::createDialog(parent);
    using namespace qw::form;
    form_ = std::make_unique<Form>(
        box,
        column("loginForm", {label("loginPrompt", "Log in"),
                             row("loginRow", {label("loginLabel", "Login:").min(80, 0),
                                              field("loginField", 24).growing()}),
                             row("passwordRow", {label("passwordLabel", "Password:").min(80, 0),
                                                 field("passwordField", 24).growing()}),
                             row("serverRow", {label("serverLabel", "Server:").min(80, 0),
                                               field("serverField", 24).growing()})}));
    // The password shows as bullets; the typed text is kept aside.
    qw::on((*form_)["passwordField"], XmNmodifyVerifyCallback, [this](XtPointer data) {
      auto* change = static_cast<XmTextVerifyCallbackStruct*>(data);
      std::size_t start = static_cast<std::size_t>(change->startPos);
      std::size_t end = static_cast<std::size_t>(change->endPos);
      if (start > password_.size()) start = password_.size();
      if (end > password_.size()) end = password_.size();
      std::string typed =
          change->text && change->text->ptr
              ? std::string(change->text->ptr, static_cast<std::size_t>(change->text->length))
              : std::string();
      password_.replace(start, end - start, typed);
      for (int i = 0; change->text && i < change->text->length; ++i) change->text->ptr[i] = '*';
    });
    return box;
  }

  bool ask(LoginRequest& request) {
    prepost();
    form_->setText("loginPrompt", request.prompt.empty() ? "Log in" : request.prompt);
    form_->setText("serverLabel", request.label.empty() ? "Server:" : request.label);
    form_->setText("loginField", request.login);
    password_.clear();
    form_->setText("passwordField", std::string(request.password.size(), '*'));
    password_ = request.password;
    form_->setText("serverField", request.server);
    if (postDialog(this, DT_GENERIC, nullptr, 0, "", 1, 1, 0) != 1) return false;
    request.login = form_->text("loginField");
    request.password = password_;
    request.server = form_->text("serverField");
    return true;
  }

 private:
  std::unique_ptr<qw::form::Form> form_;
  std::string password_;
};

class BusyWait : public CancellableWait {
 public:
  explicit BusyWait(const std::string& text) {
    box_ = postNonBlockingDialog(getTheBusyDialogWithCancel(), DT_BUSY_WITH_CANCEL, kBusyDialogName,
                                 0, text.c_str());
  }
  ~BusyWait() override {
    if (!cancelled_) getTheBusyDialogWithCancel()->unpost(box_);
    unpostDialog(DialogInfo(getTheBusyDialogWithCancel(), DT_BUSY_WITH_CANCEL, 0, kBusyDialogName));
  }
  bool cancelled() override {
    theApplication->handlePendingEvents();
    if (getTheBusyDialogWithCancel()->showing() == 0) cancelled_ = true;
    return cancelled_;
  }

 private:
  Widget box_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace

void DialogFrontend::install() {
  static DialogFrontend frontend;
  setFrontend(&frontend);
}

void DialogFrontend::showError(const std::string& text) {
  (void)postDialog(getTheErrorDialog(), DT_ERROR, nullptr, 0, text.c_str());
}

void DialogFrontend::showWarning(const std::string& text) {
  (void)postDialog(getTheWarningDialog(), DT_WARNING, nullptr, 0, text.c_str());
}

void DialogFrontend::showStatus(const std::string& text) {
  (void)postDialog(getTheInfoDialog(), DT_INFO, nullptr, 0, text.c_str());
}

void DialogFrontend::showStatusNonBlocking(const std::string& text) {
  // Deliberately outside the registry: nothing waits for it.
  getTheInfoDialog()->post(text);
}

bool DialogFrontend::askYesNo(const std::string& text) {
  return postDialog(getTheQuestionDialog(), DT_QUESTION, nullptr, 0, text.c_str()) == 1;
}

void DialogFrontend::busy(const std::string& text) { theApplication->busy(text); }

void DialogFrontend::notBusy() { theApplication->notBusy(); }

bool DialogFrontend::askLogin(LoginRequest& request) {
  static LoginDialog dialog;
  return dialog.ask(request);
}

void DialogFrontend::statusToWindow(const std::string& text) { getTheInfoDialog()->post(text); }

std::unique_ptr<CancellableWait> DialogFrontend::beginWait(const std::string& text) {
  return std::make_unique<BusyWait>(text);
}
