#pragma once
// A central form for the destination panels' tests: both ports over a history and a
// connection of the test's own, counting what the panels ask of it, and a frontend that
// records messages and answers questions as the test says.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "destinations/DeckHost.h"
#include "jobs/Recorder.h"
#include "support/TestSupport.h"
#include "widgets/FormHost.h"

namespace destinations_test {

struct Answers : jobs_test::Recorder {
  std::vector<std::string> questions;
  bool answer = true;
  bool askYesNo(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
};

struct FakeForm : vd::FormHost, destinations::DeckHost {
  history::manipulation_history h;
  client::VdConnection conn;
  /// 0: after the last operation.
  int position = 0;
  bool asIs = false, binary = false, nulls = false;
  tooloptions::ClassifyOptions classify;
  tooloptions::AssocOptions assoc;
  tooloptions::AntecedoOptions antecedo;
  std::function<jobs::VdDataDest()> destination = [] { return jobs::VdDataDest(); };
  std::vector<int> selected;
  std::optional<std::string> session;
  int busy = 0, busyRuns = 0, sessionChanges = 0, futureCleared = 0, asIsCleared = 0,
      statistics = 0;

  const client::VdTable& currentTable() const override { return h.current_table; }
  const history::manipulation_history& history() const override { return h; }
  int historyPosition() const override {
    return position ? position : static_cast<int>(h.ops.size()) + 1;
  }
  client::VdConnection& connection() override { return conn; }
  bool includeNulls() const override { return nulls; }
  bool useBinaryFiles() const override { return binary; }
  bool sourceAsIs() const override { return asIs; }
  tooloptions::ClassifyOptions& classifyOptions() override { return classify; }
  tooloptions::AssocOptions& assocOptions() override { return assoc; }
  tooloptions::AntecedoOptions& antecedoOptions() override { return antecedo; }
  jobs::VdDataDest getDestInfo() override { return destination(); }
  void disableWhileBusy() override {
    if (busy++ == 0) ++busyRuns;
  }
  void enableWhenNoLongerBusy() override { --busy; }
  void sessionChanged() override { ++sessionChanges; }
  std::optional<client::VdTableInfo> chooseDataSource(vd::SourceDialog) override { return {}; }
  Widget dialogParent() const override { return nullptr; }

  void clearFutureHistory() override {
    ++futureCleared;
    h.erase_history_after(static_cast<std::size_t>(historyPosition()));
    position = 0;
  }
  std::vector<int> selectedColumns() const override { return selected; }
  std::optional<std::string> sessionName() const override { return session; }
  void clearSourceAsIs() override {
    ++asIsCleared;
    asIs = false;
  }
  void openStatistics() override { ++statistics; }

  /// Selects the column of that name in the form's column list.
  void select(const std::string& name) {
    selected.clear();
    for (std::size_t i = 0; i < h.current_table.columns.size(); ++i)
      if (h.current_table.columns[i].name == name) selected.push_back(static_cast<int>(i) + 1);
  }
};

/// Copies the sales example into `dir` and makes it the form's table over the form's
/// connection, under the session name "sales", with the classifier options at their defaults.
/// False when the connection cannot describe the file (its error hook says why).
inline bool openSalesExample(FakeForm& form, const testing_support::Scratch& dir) {
  for (const char* f : {"sales.data", "sales.schema"})
    std::filesystem::copy_file(testing_support::sourceDir() + "/examples/sales/" + f, dir.file(f));
  client::VdTableInfo info = form.conn.GetClientFileInfo(dir.file("sales.schema"));
  if (!info.schema) return false;
  (void)form.h.set_data_source(&info, {}, false);
  form.session = "sales";
  form.classify.Init();
  return true;
}

}  // namespace destinations_test
