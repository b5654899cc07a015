#pragma once
// FormHost: what the forms of veldrun that stand below the central form (the table-operation
// dialogs, the history editor, the destination panels, the scoring dialog, the statistics
// window) may ask of it. The central form implements it; tests hand these forms a fake.
//
// Everything is read and called on the event-loop thread. References stay valid until the
// next call that changes the form (a new source, a history edit, a loaded session).

#include <optional>

#include "client/VdConnection.h"
#include "client/VdTableDescript.h"
#include "client/VdTableInfo.h"
#include "history/ManipulationHistory.h"
#include "jobs/VdDataDest.h"
#include "platform/qwframe/WidgetHandle.h"
#include "tooloptions/AntecedoOptions.h"
#include "tooloptions/AssocOptions.h"
#include "tooloptions/ClassifyOptions.h"

namespace vd {

/// Which of the open-data dialogs a form asks the central form to post.
enum class SourceDialog { dataFile, dbmsTable, sqlQuery };

class FormHost {
 public:
  virtual ~FormHost() = default;

  /// The schema at the history position: what the next operation starts from.
  [[nodiscard]] virtual const client::VdTable& currentTable() const = 0;
  [[nodiscard]] virtual const history::manipulation_history& history() const = 0;
  /// 1-based: the operations before it are applied; one more than their count when all are.
  [[nodiscard]] virtual int historyPosition() const = 0;
  /// The form's connection; it may be unconnected. Replaced as a whole when the user connects
  /// anew, so callers do not keep it across an event loop that may run a menu.
  [[nodiscard]] virtual client::VdConnection& connection() = 0;

  [[nodiscard]] virtual bool includeNulls() const = 0;
  [[nodiscard]] virtual bool useBinaryFiles() const = 0;
  /// The current table is a client data file exactly as opened.
  [[nodiscard]] virtual bool sourceAsIs() const = 0;

  virtual tooloptions::ClassifyOptions& classifyOptions() = 0;
  virtual tooloptions::AssocOptions& assocOptions() = 0;
  virtual tooloptions::AntecedoOptions& antecedoOptions() = 0;

  /// The destination record as the deck shows it now (may change option records, as runs and
  /// session files expect).
  [[nodiscard]] virtual jobs::VdDataDest getDestInfo() = 0;

  /// Brackets every server run: the operation and destination panels and the menus go
  /// insensitive, then live again. Nests.
  virtual void disableWhileBusy() = 0;
  virtual void enableWhenNoLongerBusy() = 0;

  /// Something the session stores changed outside the history (a mapping, a tool option):
  /// the session counts as unsaved and the auto-saved session is rewritten.
  virtual void sessionChanged() = 0;

  /// Posts one of the open-data dialogs and returns the source the user chose, or nothing after
  /// Cancel; the form's own source and history are not touched (the history editor's road).
  [[nodiscard]] virtual std::optional<client::VdTableInfo> chooseDataSource(SourceDialog which) = 0;

  /// The widget under which the form's dialogs are posted (the main window's shell).
  [[nodiscard]] virtual Widget dialogParent() const = 0;
};

/// Before a server action: a connection whose server went away since its start (another program
/// stopped it, or it ended) is started again, reporting why when it cannot. True when the form's
/// connection is up.
inline bool serverAtHand(FormHost& form) {
  client::VdConnection& connection = form.connection();
  if (connection.lost()) (void)connection.restartLost();
  return (connection.stateBits & client::kConnected) != 0;
}

/// Runs `disableWhileBusy` now and `enableWhenNoLongerBusy` when it goes out of scope.
class FormBusyScope {
 public:
  explicit FormBusyScope(FormHost& host) : host_(host) { host_.disableWhileBusy(); }
  FormBusyScope(const FormBusyScope&) = delete;
  FormBusyScope& operator=(const FormBusyScope&) = delete;
  ~FormBusyScope() { host_.enableWhenNoLongerBusy(); }

 private:
  FormHost& host_;
};

}  // namespace vd
