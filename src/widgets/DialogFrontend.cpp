/*
 * Shows the message layer's requests in the application's shared dialogs. Blocking messages and
 * questions go through postDialog, busy state goes to the application, and logins use a dialog
 * built for each request. A cancellable wait is an object: beginWait puts its dialog up, polling
 * cancelled() processes events and notices a Cancel, and destroying the object takes the dialog
 * down.
 */
#include "widgets/DialogFrontend.h"

#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"
#include "widgets/LoginDialog.h"
#include "widgets/OpenDialogs.h"

namespace {

class BusyWait : public CancellableWait {
 public:
  explicit BusyWait(const std::string& text) {
    // It stands in for the busy text of the step it waits in: one dialog, the one with Cancel.
    if (getTheBusyDialog()->showing() > 0) {
      getTheBusyDialog()->unpostAll();
      hidBusy_ = true;
    }
    box_ = postNonBlockingDialog(getTheBusyDialogWithCancel(), DT_BUSY_WITH_CANCEL, kBusyDialogName,
                                 0, text.c_str());
  }
  ~BusyWait() override {
    // After a noticed cancel the box is already down, so only the open-dialog entry is left to
    // remove. The busy text comes back last, and only if the constructor hid it.
    if (!cancelled_) getTheBusyDialogWithCancel()->unpost(box_);
    unpostDialog(DialogInfo(getTheBusyDialogWithCancel(), DT_BUSY_WITH_CANCEL, 0, kBusyDialogName));
    if (hidBusy_) theApplication->showBusyText();
  }
  // Needs to be called regularly during the work, since a click on Cancel is handled only when the
  // pending events are. Once true, the answer stays true.
  bool cancelled() override {
    theApplication->handlePendingEvents();
    if (getTheBusyDialogWithCancel()->showing() == 0) cancelled_ = true;
    return cancelled_;
  }

 private:
  Widget box_ = nullptr;
  bool cancelled_ = false;
  bool hidBusy_ = false;
};

}  // namespace

void DialogFrontend::install() {
  // A function-local static is built once and outlives the call, so the pointer given to
  // setFrontend stays valid when install is called again.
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

// Only the result 1 counts as yes; every other way of ending the dialog means no.
bool DialogFrontend::askYesNo(const std::string& text) {
  return postDialog(getTheQuestionDialog(), DT_QUESTION, nullptr, 0, text.c_str()) == 1;
}

void DialogFrontend::busy(const std::string& text) { theApplication->busy(text); }

void DialogFrontend::notBusy() { theApplication->notBusy(); }

bool DialogFrontend::askLogin(LoginRequest& request) {
  // A request with choices asks for a database system from that list; one without asks for a
  // server name. The same flag decides below which field is filled and which is read back.
  const bool choosing = !request.choices.empty();
  LoginDialog dialog(choosing ? "DatabaseLoginDialog" : "ServerLoginDialog");
  dialog.prompt = request.prompt.empty() ? "Log in" : request.prompt;
  if (!request.label.empty()) dialog.server_caption = request.label;
  dialog.login_name = request.login;
  dialog.password = request.password;
  if (choosing) {
    dialog.dbms_names = request.choices;
    dialog.dbms_index = request.choice;
  } else {
    dialog.server_name = request.server;
  }
  // The request is written only after the dialog was accepted, so a refused login leaves the
  // caller's values unchanged.
  if (!dialog.post(request.message)) return false;
  request.login = dialog.loginText();
  request.password = dialog.hiddenPassword();
  if (choosing)
    request.choice = dialog.dbmsChoice();
  else
    request.server = dialog.serverText();
  return true;
}

void DialogFrontend::statusToWindow(const std::string& text) { getTheInfoDialog()->post(text); }

std::unique_ptr<CancellableWait> DialogFrontend::beginWait(const std::string& text) {
  return std::make_unique<BusyWait>(text);
}
