/*
 * Code under test reports through one installed frontend, and a Recorder takes that place for as
 * long as it lives. Its constructor installs it and remembers the former frontend, and its
 * destructor puts that one back, so nested recorders must end in reverse order. Questions get
 * fixed answers, yes to a choice and a refusal to a login, so no test waits for a user.
 */
#pragma once
// A frontend that records what the code under test reports, and column builders.

#include <memory>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "client/VdTableDescript.h"

namespace jobs_test {

struct Recorder : Frontend {
  std::vector<std::string> errors, warnings, status, busyTexts;
  std::string window;  // everything sent to the status window, in order
  int busyDepth = 0;
  bool offerWait = false;  // the polled wait of the interactive program
  int cancelAt = 0;        // with it: cancel at this poll (never when 0)
  int polls = 0;
  Frontend* previous;

  // The member previous is declared last, so the lists already exist when the recorder becomes
  // reachable.
  Recorder() : previous(setFrontend(this)) {}
  ~Recorder() override { setFrontend(previous); }
  void showError(const std::string& t) override { errors.push_back(t); }
  void showWarning(const std::string& t) override { warnings.push_back(t); }
  void showStatus(const std::string& t) override { status.push_back(t); }
  void showStatusNonBlocking(const std::string& t) override { status.push_back(t); }
  bool askYesNo(const std::string&) override { return true; }
  void busy(const std::string& t) override {
    ++busyDepth;
    busyTexts.push_back(t);
  }
  void notBusy() override { --busyDepth; }
  bool askLogin(LoginRequest&) override { return false; }
  void statusToWindow(const std::string& t) override { window += t; }
  std::unique_ptr<CancellableWait> beginWait(const std::string&) override {
    // No wait object means that the caller blocks instead of polling.
    if (!offerWait) return nullptr;
    struct Wait : CancellableWait {
      Recorder* r;
      explicit Wait(Recorder* rec) : r(rec) {}
      // The poll is counted before the comparison, so polls keep adding up when no cancel is set.
      // With cancelAt at 2 the first poll says no, and the second and later ones say yes.
      bool cancelled() override { return ++r->polls >= r->cancelAt && r->cancelAt > 0; }
    };
    return std::make_unique<Wait>(this);
  }
  [[nodiscard]] std::string allErrors() const {
    std::string out;
    for (const auto& e : errors) out += e + "\n";
    return out;
  }
};

inline client::VdTable_column number(const std::string& name,
                                     client::ColumnType type = client::ColumnType::doubleType) {
  // The second number of the pair follows the type, so an int column does not carry the code of a
  // double.
  return {name, type, {0x7, static_cast<std::int32_t>(type)}};
}
inline client::VdTable_column text(const std::string& name) {
  return {name, client::ColumnType::string, {0x38, 3}};
}
inline client::VdTable_column binned(const std::string& name, std::vector<std::string> bins) {
  client::VdTable_column c(name, client::ColumnType::bin, {0x100, 8});
  c.bin_names = {std::move(bins)};
  return c;
}

}  // namespace jobs_test
