#pragma once
// A frontend that records what the session code reports and answers login prompts from a
// script, installed for the life of the object.

#include <string>
#include <vector>

#include "base/Messages.h"

namespace session_test {

class Capture : public ConsoleFrontend {
 public:
  Capture() { previous_ = setFrontend(this); }
  ~Capture() override { setFrontend(previous_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<std::string> errors, warnings, prompts;
  std::vector<std::string> busyTexts;
  int notBusyCalls = 0;
  /// The choice each DBMS login prompt came with.
  std::vector<std::int32_t> preselected;
  /// The password a login prompt answers with; `declineLogin` answers with a cancel.
  std::string password;
  int choice = -2;  // -2: leave the preselected DBMS
  bool declineLogin = false;

  void showError(const std::string& text) override { errors.push_back(text); }
  void showWarning(const std::string& text) override { warnings.push_back(text); }
  void showStatus(const std::string&) override {}
  void busy(const std::string& text) override { busyTexts.push_back(text); }
  void notBusy() override { ++notBusyCalls; }
  bool askLogin(LoginRequest& request) override {
    prompts.push_back(request.prompt);
    preselected.push_back(request.choice);
    if (declineLogin) return false;
    request.password = password;
    if (choice != -2) request.choice = choice;
    return true;
  }
  [[nodiscard]] std::string allErrors() const {
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    return all;
  }

 private:
  Frontend* previous_ = nullptr;
};

}  // namespace session_test
