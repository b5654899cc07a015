/*
 * These classes implement the interfaces the form talks to, and keep all their state in public
 * members. A test fills the queues and settings first, drives the form, then reads back what was
 * recorded. Each queued answer serves one call, first in, first out, and the question is noted
 * before the queue is looked at, so a cancelled one still counts. Nothing here resets itself:
 * counts and lists grow for the life of the object, so a test that checks a second round clears
 * them or uses a new object.
 */
#pragma once
// Fakes of the central form's ports, for tests that run the form without a display: the
// screen (records what it was told, answers from queues), the destination deck (a reading the
// test sets; `restore` shows the destination as the real deck does), the operation dialogs and
// the open-data dialogs (answers from queues, requests recorded). An empty queue answers Cancel.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "destinations/DeckPort.h"
#include "mainwin/FormScreen.h"
#include "mainwin/SourcePort.h"
#include "tabledialogs/OperationPort.h"
#include "tooloptions/AssocOptions.h"
#include "tooloptions/ClassifyOptions.h"

namespace mainwin_test {

// The show calls keep only the latest value, while the counts and fileMessages add up over all
// calls.
class FakeScreen : public mainwin::FormScreen {
 public:
  std::vector<std::string> columns;
  std::vector<int> selection;  // what selectedColumns returns
  mainwin::HistoryRow row;
  std::string server, source, directory, title;
  // These change only through setSensitivity. A fresh screen put in halfway through a test starts
  // with panels false, so copy the value from the old screen if the test counts changes.
  bool panels = false, menus = true;
  /// Answers of the session file dialog, in order; the messages it was posted with.
  std::deque<std::optional<std::string>> files;
  std::vector<std::string> fileMessages;
  std::deque<mainwin::SaveAnswer> saveAnswers;
  int saveQuestions = 0;
  int takenDown = 0;  // how often every dialog was taken down

  void set_current_columns(const std::vector<std::string>& items) override { columns = items; }
  [[nodiscard]] std::vector<int> selectedColumns() const override { return selection; }
  void showHistoryRow(const mainwin::HistoryRow& r) override { row = r; }
  void showDataSource(const std::string& s, const std::string& d) override {
    server = s;
    source = d;
  }
  void showReceiptDirectory(const std::string& path) override { directory = path; }
  void showTitle(const std::string& t) override { title = t; }
  void setSensitivity(bool p, bool m) override {
    panels = p;
    menus = m;
  }
  [[nodiscard]] std::optional<std::string> chooseSessionFile(const std::string&,
                                                             const std::string& message,
                                                             const std::string&) override {
    fileMessages.push_back(message);
    // An empty queue and a queued nullopt both read as Cancel, but the queued one is used up: with
    // nullopt then "a", the first call cancels and the second answers "a".
    if (files.empty()) return std::nullopt;
    std::optional<std::string> answer = files.front();
    files.pop_front();
    return answer;
  }
  [[nodiscard]] mainwin::SaveAnswer askToSave(const std::string&) override {
    ++saveQuestions;
    if (saveAnswers.empty()) return mainwin::SaveAnswer::cancel;
    mainwin::SaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  void takeDownDialogs() override { ++takenDown; }
  [[nodiscard]] Widget dialogParent() const override { return nullptr; }
};

// Holds a single reading that restore and setSelectedTool change in place and read returns. Fields
// that a destination does not touch keep their earlier values.
class FakeDeck : public destinations::DestinationDeck {
 public:
  destinations::DeckReading reading;
  /// The visual-tool panel's record of the selected visualiser, as the reading hands it out.
  tooloptions::ToolOptions* visualRecord = nullptr;
  int updates = 0, staleMarks = 0, serverChanges = 0;
  // What restore returns; the test sets it, and restore itself never works it out.
  int droppedOnRestore = 0;
  std::vector<jobs::VdDataDest> restored;

  int update_parent_table() override {
    ++updates;
    return 0;
  }
  [[nodiscard]] destinations::DeckReading read() const override { return reading; }
  int restore(const jobs::VdDataDest& d) override {
    using destinations::DeckTab;
    using destinations::MiningTab;
    using jobs::dest_kind;
    restored.push_back(d);
    switch (d.kind) {
      case dest_kind::CLIENT_FILE_DEST:
      case dest_kind::SERVER_FILE_DEST:
        reading.tab = DeckTab::dataFile;
        // Set before the next statement, which picks its target by it: a server file "out" goes
        // into server_name and leaves client_path as it was. A missing file name is stored as "".
        reading.server_file = d.kind == dest_kind::SERVER_FILE_DEST;
        (reading.server_file ? reading.server_name : reading.client_path) =
            d.file_name.value_or("");
        break;
      case dest_kind::TOOL_DEST: {
        // Without options the name is "", which ends in the last branch as a visual tool with no
        // name.
        std::string tool = d.tool_options ? d.tool_options->GetToolName() : "";
        if (tool == "Delvix") {
          // The cast is unchecked and relies on the name alone, so only options of type
          // ClassifyOptions may report this tool name.
          auto mode = static_cast<const tooloptions::ClassifyOptions*>(d.tool_options)->mode;
          reading.tab = DeckTab::mining;
          reading.mining_tab =
              mode == 5 || mode == 6 ? MiningTab::importantColumns : MiningTab::classifier;
        } else if (tool == "antecedo") {
          reading.tab = DeckTab::mining;
          // Only the tab changes here; the item fields and the rule name are filled for ASSOC_DEST
          // alone.
          reading.mining_tab = MiningTab::associations;
        } else {
          reading.tab = DeckTab::visualTool;
          reading.tool_name = tool;
          // The test's own record, not the options inside the destination. The deck does not own
          // it, so it must outlive the use of the reading.
          reading.tool_options = visualRecord;
        }
        break;
      }
      // The cast below yields null for missing options or another type, and rule_name then keeps
      // its old value.
      case dest_kind::ASSOC_DEST:
        reading.tab = DeckTab::mining;
        reading.mining_tab = MiningTab::associations;
        reading.item_names = d.item_names;
        reading.item_columns = d.item_columns;
        reading.item_column_indices = d.item_column_indices;
        // The panel's rule name field shows the search's output name.
        if (auto* search = dynamic_cast<const tooloptions::AssocOptions*>(d.tool_options))
          reading.rule_name = search->output_file_name;
        break;
      // Both kinds give the same reading; only restored tells them apart.
      case dest_kind::TEXT_VIEWER_DEST:
      case dest_kind::RECORD_VIEWER_DEST:
        setSelectedTool("Record Viewer");
        break;
      case dest_kind::STATS_DEST:
        setSelectedTool("Tallyview");
        break;
    }
    return droppedOnRestore;
  }
  void setFilesStale() override { ++staleMarks; }
  void changeServer() override { ++serverChanges; }
  void setSelectedTool(const std::string& name) override {
    reading.tab = destinations::DeckTab::visualTool;
    reading.tool_name = name;
    // Dropped so that the record of the tool selected before is not reported under the new name.
    reading.tool_options = nullptr;
  }
  [[nodiscard]] Widget baseWidget() const override { return nullptr; }
};

class FakeOperations : public tabledialogs::OperationDialogs {
 public:
  // Holds a copy of the table, not the caller's pointer, so it can be checked after the call has
  // returned.
  struct Request {
    tabledialogs::OperationKind kind;
    client::VdTable start;
    std::vector<int> selected;
    std::size_t operationsBefore = 0;
  };
  std::deque<std::optional<history::table_op>> answers;
  std::deque<tabledialogs::EditOutcome> edits;
  std::vector<Request> requests;
  // Runs parallel to editedAfter: the same index in both describes one edit.
  std::vector<history::op_kind> edited;
  /// For each edit, how many operations stood in front of the edited one.
  std::vector<std::size_t> editedAfter;

  [[nodiscard]] std::optional<history::table_op> post(
      const tabledialogs::NewOperation& r) override {
    // A null start is recorded as an empty table and a null history as 0, so 0 can also mean a
    // history without operations.
    requests.push_back({r.kind, r.start ? *r.start : client::VdTable{}, r.selected,
                        r.before ? r.before->ops.size() : 0});
    if (answers.empty()) return std::nullopt;
    std::optional<history::table_op> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
  [[nodiscard]] tabledialogs::EditOutcome edit(
      const history::table_op& op, const history::manipulation_history& before) override {
    edited.push_back(op.kind());
    editedAfter.push_back(before.ops.size());
    if (edits.empty()) return {};
    tabledialogs::EditOutcome outcome = std::move(edits.front());
    edits.pop_front();
    return outcome;
  }
  /// The history editor: what the user did in it, given the copy; none offered when unset.
  std::function<std::optional<history::manipulation_history>(const history::manipulation_history&)>
      historyEditor;
  [[nodiscard]] bool offersHistoryEditor() const override {
    return static_cast<bool>(historyEditor);
  }
  [[nodiscard]] std::optional<history::manipulation_history> editHistory(
      const history::manipulation_history& history) override {
    // Calling an unset std::function throws std::bad_function_call, so ask offersHistoryEditor
    // first.
    return historyEditor(history);
  }
};

class FakeSources : public mainwin::SourceDialogs {
 public:
  std::deque<std::optional<client::VdTableInfo>> answers;
  std::vector<vd::SourceDialog> asked;

  [[nodiscard]] std::optional<client::VdTableInfo> choose(vd::SourceDialog which) override {
    asked.push_back(which);
    if (answers.empty()) return std::nullopt;
    std::optional<client::VdTableInfo> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace mainwin_test
