#pragma once
// The central form as the destinations see it: a FormHost over a real connection to our own
// server, in directories of the test's own, with the example sales data as its source. The
// frontend records what is reported, so a test reads the messages instead of dismissing them.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/Xm.h>  // before base/Result.h, which then tames X's Status macro
// clang-format on

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "client/VdConnection.h"
#include "platform/qwframe/App.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"
#include "widgets/FormHost.h"
#include "widgets/OpenDialogs.h"

namespace dest_test {

/// Records errors and warnings; answers questions yes; waits by blocking.
struct Messages : Frontend {
  std::vector<std::string> errors, warnings;
  Frontend* previous;
  Messages() : previous(setFrontend(this)) {}
  ~Messages() override { setFrontend(previous); }
  void showError(const std::string& t) override { errors.push_back(t); }
  void showWarning(const std::string& t) override { warnings.push_back(t); }
  void showStatus(const std::string&) override {}
  void showStatusNonBlocking(const std::string&) override {}
  bool askYesNo(const std::string&) override { return true; }
  void busy(const std::string&) override {}
  void notBusy() override {}
  bool askLogin(LoginRequest&) override { return false; }
  void statusToWindow(const std::string&) override {}
  std::unique_ptr<CancellableWait> beginWait(const std::string&) override { return nullptr; }
  [[nodiscard]] std::string all() const {
    std::string out;
    for (const auto& e : errors) out += e + "\n";
    return out;
  }
};

struct FakeHost : vd::FormHost {
  client::VdConnection conn;
  history::manipulation_history h;
  tooloptions::ClassifyOptions classify;
  tooloptions::AssocOptions assoc;
  tooloptions::AntecedoOptions antecedo;
  std::string session = "sales";
  jobs::VdDataDest dest{jobs::dest_kind::STATS_DEST, nullptr, std::nullopt};
  int busy = 0;
  int changes = 0;

  const client::VdTable& currentTable() const override { return h.current_table; }
  const history::manipulation_history& history() const override { return h; }
  int historyPosition() const override { return static_cast<int>(h.ops.size()) + 1; }
  client::VdConnection& connection() override { return conn; }
  bool includeNulls() const override { return false; }
  bool useBinaryFiles() const override { return false; }
  bool sourceAsIs() const override { return h.ops.empty(); }
  tooloptions::ClassifyOptions& classifyOptions() override { return classify; }
  tooloptions::AssocOptions& assocOptions() override { return assoc; }
  tooloptions::AntecedoOptions& antecedoOptions() override { return antecedo; }
  jobs::VdDataDest getDestInfo() override { return dest; }
  void disableWhileBusy() override { ++busy; }
  void enableWhenNoLongerBusy() override { --busy; }
  void sessionChanged() override { ++changes; }
  std::optional<client::VdTableInfo> chooseDataSource(vd::SourceDialog) override { return {}; }
  Widget dialogParent() const override { return theApplication->topShell(); }
};

/// A server of the test's own with the sales example (or another schema over its data) open.
class ServerFixture : public ::testing::Test {
 protected:
  testing_support::Scratch home, receipt, local, temp;
  Messages messages;
  FakeHost host;

  void SetUp() override {
    namespace fs = std::filesystem;
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    host.conn.errorHook = reportError;
    host.conn.warningHook = reportWarning;
    host.conn.setFileReceiptDirectory(receipt.path());
    ASSERT_EQ(host.conn.ConnectToServer("localhost", "", ""), 1) << messages.all();
    fs::copy_file(testing_support::sourceDir() + "/examples/sales/sales.data",
                  local.file("sales.data"));
  }
  void TearDown() override {
    unpostAllDialogs();
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
    ::unsetenv("TMPDIR");
  }
  /// Opens `schema` (the example's when empty) over the sales data as the source.
  void openSource(const std::string& schema = {}) {
    const std::string path = local.write(
        "sales.schema", schema.empty() ? testing_support::slurp(testing_support::sourceDir() +
                                                                "/examples/sales/sales.schema")
                                       : schema);
    client::VdTableInfo info = host.conn.GetClientFileInfo(path);
    ASSERT_TRUE(info.schema) << messages.all();
    (void)host.h.set_data_source(&info, {}, false);
  }
};

}  // namespace dest_test
