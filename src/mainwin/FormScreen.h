#pragma once
// FormScreen: what the central form asks of its window. The form (TopLevelFormClass) holds the
// session and decides; the screen shows what it is told and posts the few questions that the
// form's own logic needs. `TopLevelFormClassUI` implements it over Motif; tests use a fake.
//
// Every call comes from the event-loop thread.

#include <optional>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "platform/qwframe/WidgetHandle.h"

namespace mainwin {

/// The history row: "position of count" and the operations on either side of the position.
struct HistoryRow {
  int position = 1;
  int count = 1;  // operations plus one
  std::string previous;
  std::string next;
  bool forward = false;  // the forward arrow
  bool back = false;     // the back arrow and the edit-operation button
  bool operator==(const HistoryRow&) const = default;
};

/// The answer to the question whether to save unsaved changes.
enum class SaveAnswer { save, dontSave, cancel };

class FormScreen {
 public:
  virtual ~FormScreen() = default;

  /// Replaces the column list by `items`, none selected.
  virtual void set_current_columns(const std::vector<std::string>& items) = 0;
  /// 0-based positions of the selected rows of the column list, in list order.
  [[nodiscard]] virtual std::vector<int> selectedColumns() const = 0;
  /// Scrolls the column list so that row `row` (0-based) shows with four rows above it where
  /// there are; the selection stays as it is.
  virtual void showColumn(int row) { (void)row; }
  virtual void showHistoryRow(const HistoryRow& row) = 0;
  virtual void showDataSource(const std::string& server, const std::string& source) = 0;
  virtual void showReceiptDirectory(const std::string& path) = 0;
  virtual void showTitle(const std::string& title) = 0;
  /// `panels`: the operation and destination panels; `menus`: both menu panes.
  virtual void setSensitivity(bool panels, bool menus) = 0;

  /// Posts the session file dialog titled `title` over `directory`, offering the session name
  /// `suggested` (may be empty); the chosen path, or nothing after Cancel.
  [[nodiscard]] virtual std::optional<std::string> chooseSessionFile(
      const std::string& title, const std::string& suggested, const std::string& directory) = 0;
  /// Asks `question` with Save, Don't Save and Cancel; closing the question means Cancel.
  [[nodiscard]] virtual SaveAnswer askToSave(const std::string& question) = 0;
  /// The same before a drill-through request replaces the session, its Cancel reading "Cancel
  /// Drill-Through".
  [[nodiscard]] virtual SaveAnswer askBeforeDrillThrough(const std::string& question) {
    return askToSave(question);
  }
  /// Takes every dialog that is up down, as answered with Cancel, before a drill-through
  /// request replaces the session that they show.
  virtual void takeDownDialogs() {}
  /// Asks `question` with OK and No; true for OK.
  [[nodiscard]] virtual bool askOkOrNo(const std::string& question) {
    return getResponseFromUser(question);
  }

  /// The widget under which the form's dialogs are posted; null in tests.
  [[nodiscard]] virtual Widget dialogParent() const = 0;
};

}  // namespace mainwin
