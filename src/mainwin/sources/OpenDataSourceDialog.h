#pragma once
// The open-data-source dialog's widgets over SourceBrowser: the server and DBMS rows with
// their login buttons, the database, table and column lists in resizable panes, and in query
// mode the SQL editor with its column preview, Submit and Load.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <memory>
#include <optional>

#include "mainwin/TopLevelFormClass.h"
#include "mainwin/sources/SourceBrowser.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"

namespace mainwin {

class OpenDataSourceDialog : public QwGenericDialog {
 public:
  explicit OpenDataSourceDialog(TopLevelFormClass& form);
  ~OpenDataSourceDialog() override;
  /// Posts modally in table or query mode; the previewed table or query after OK, nothing
  /// after Cancel or an OK with nothing previewed.
  [[nodiscard]] std::optional<client::VdTableInfo> choose(bool query);

  Widget createDialog(Widget parent) override;
  void ok() override;
  [[nodiscard]] const SourceBrowser& browser() const { return browser_; }

 private:
  void update_window();
  void show(const SourceBrowser::Changes& changes);
  /// Shows the connection as it is now when a request found it changed (the server gone).
  void followConnection();
  void layOut();
  void serverLogInCallback();
  void DBMSLogInCallback();
  void submitSQLCallback();
  void loadSQLCallback();
  void addTextToQuery(const std::optional<std::string>& text);
  [[nodiscard]] Widget list(const char* name) const;

  TopLevelFormClass& form_;
  SourceBrowser browser_;
  std::optional<client::VdTableInfo> chosen_;
  std::unique_ptr<qw::form::Form> top_, databases_, tables_, columns_, sql_;
  Widget frame_ = nullptr, panes_ = nullptr;
};

}  // namespace mainwin
