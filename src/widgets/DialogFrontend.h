#pragma once
// The message layer's dialog frontend: errors, warnings, status and questions in the shared
// dialogs (posted through the open-dialog registry), busy state through the application, a
// login dialog, and waits under the cancellable busy dialog.
//
// Install it once the display is open: `DialogFrontend::install()`; it stays for the process.

#include <memory>
#include <string>

#include "base/Messages.h"

class DialogFrontend : public Frontend {
 public:
  /// Installs the process's dialog frontend (idempotent).
  static void install();

  void showError(const std::string& text) override;
  void showWarning(const std::string& text) override;
  void showStatus(const std::string& text) override;
  void showStatusNonBlocking(const std::string& text) override;
  [[nodiscard]] bool askYesNo(const std::string& text) override;
  void busy(const std::string& text) override;
  void notBusy() override;
  [[nodiscard]] bool askLogin(LoginRequest& request) override;
  void statusToWindow(const std::string& text) override;
  [[nodiscard]] std::unique_ptr<CancellableWait> beginWait(const std::string& text) override;
};
