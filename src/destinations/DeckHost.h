#pragma once
// DeckHost: what the destination panels need of the central form besides vd::FormHost. The
// central form implements both; tests hand the panels fakes.

#include <optional>
#include <string>
#include <vector>

namespace destinations {

class DeckHost {
 public:
  virtual ~DeckHost() = default;

  /// Erases the operations after the current position, makes the table there current, logs
  /// the session and updates the title.
  virtual void clearFutureHistory() = 0;
  /// The 1-based positions of the columns selected in the form's column list.
  [[nodiscard]] virtual std::vector<int> selectedColumns() const = 0;
  /// The session's name, none while untitled.
  [[nodiscard]] virtual std::optional<std::string> sessionName() const = 0;
  /// The current table no longer counts as the unchanged client data file.
  virtual void clearSourceAsIs() = 0;
  /// Opens a statistics window on the current table.
  virtual void openStatistics() = 0;
};

}  // namespace destinations
