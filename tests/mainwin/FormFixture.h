#pragma once
// A central form on the fakes, with a home directory and a receipt directory of its own, the
// server found in the build, and a frontend that records reports and answers questions.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>

#include "FakePorts.h"
#include "base/Messages.h"
#include "mainwin/TopLevelFormClass.h"
#include "support/TestSupport.h"

namespace mainwin_test {

/// Records errors and warnings; answers yes/no questions from a queue (empty: no).
class Recorder : public ConsoleFrontend {
 public:
  Recorder() { previous_ = setFrontend(this); }
  ~Recorder() override { setFrontend(previous_); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  std::vector<std::string> errors, warnings, questions;
  std::deque<bool> answers;
  bool declineLogin = false;

  void showError(const std::string& text) override { errors.push_back(text); }
  void showWarning(const std::string& text) override { warnings.push_back(text); }
  void showStatus(const std::string&) override {}
  void showStatusNonBlocking(const std::string&) override {}
  void busy(const std::string&) override {}
  void notBusy() override {}
  void statusToWindow(const std::string&) override {}
  bool askYesNo(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool askLogin(LoginRequest&) override { return !declineLogin; }
  [[nodiscard]] std::string all() const {
    std::string text;
    for (const std::string& e : errors) text += "error: " + e + "\n";
    for (const std::string& w : warnings) text += "warning: " + w + "\n";
    return text;
  }

 private:
  Frontend* previous_ = nullptr;
};

inline constexpr const char* kShopSchema =
    "Veldrun 2.0\ninput { file \"shop.data\"; string region; int units; double price; };\n";

class FormTest : public ::testing::Test {
 protected:
  testing_support::Scratch home, work, server;
  Recorder recorder;
  FakeScreen screen;
  FakeDeck deck;
  std::unique_ptr<mainwin::TopLevelFormClass> form;
  std::string startDir;

  void SetUp() override {
    startDir = std::filesystem::current_path().string();
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("FERRANT_PATH",
             std::filesystem::path(testing_support::program("ferrant")).parent_path().c_str(), 1);
    ::setenv("FERRANT_HOME", server.path().c_str(), 1);
    work.write("shop.schema", kShopSchema);
    work.write("shop.data", "east\t3\t0.5\nwest\t1\t2.5\neast\t2\t1.5\n");
    std::filesystem::current_path(work.path());
    makeForm();
  }
  void TearDown() override {
    form.reset();
    std::filesystem::current_path(startDir);
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }
  void makeForm() {
    form = std::make_unique<mainwin::TopLevelFormClass>();
    form->setScreen(&screen);
    form->setDeck(&deck);
    form->start();
  }
  /// The work directory's shop table as a client data file.
  client::VdTableInfo shop() {
    return form->connection().GetClientFileInfo(work.file("shop.schema"));
  }
  /// A session over the shop table with `ops` as its transformations.
  std::string session(const std::string& ops, const std::string& prefs = "dont_include_nulls",
                      const std::string& schema = "shop.schema") const {
    return "Veldrun 2.0\npreferences { " + prefs +
           ", dont_use_binary_files }\ndatafile {\n server { \"localhost\" \"\" }\n \"" + schema +
           "\"\n}\ntransformations {\n" + ops + "}\ndatafile client \"out\"\n";
  }
  std::string autoSave() const { return home.file(".latest.veldrun"); }
};

}  // namespace mainwin_test
