#pragma once
// The dialogs of the central form's data sources: the open-data-file dialog, the
// open-data-source dialog (DBMS tables and SQL queries), the preferences dialog and the
// directory choice. Each shows what its model without widgets (FileBrowser, SourceBrowser,
// the form's own members) decides. One of each per process, built at the first posting and
// reused.
//
// VeldrunSourceDialogs is the form's SourceDialogs port: `choose` posts a dialog and hands back
// the source chosen with OK, touching nothing of the form's session; OK with nothing previewed
// counts as Cancel. The logins made inside the dialogs go to the form's own connection.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <memory>
#include <optional>

#include "mainwin/FormParts.h"
#include "mainwin/SourcePort.h"
#include "mainwin/TopLevelFormClass.h"

namespace mainwin {

class OpenDataFileDialog;
class OpenDataSourceDialog;

class VeldrunSourceDialogs : public SourceDialogs {
 public:
  explicit VeldrunSourceDialogs(TopLevelFormClass& form);
  ~VeldrunSourceDialogs() override;
  [[nodiscard]] std::optional<client::VdTableInfo> choose(vd::SourceDialog which) override;

  OpenDataFileDialog& getTheOpenDataFileDialog();
  OpenDataSourceDialog& getTheOpenDataSourceDialog();

 private:
  TopLevelFormClass& form_;
  std::unique_ptr<OpenDataFileDialog> file_;
  std::unique_ptr<OpenDataSourceDialog> source_;
};

/// Plugs the data sources into the program: the open-data dialogs, the File menu's open,
/// connect, directory and preferences items, and the start-up read of the preferences file.
void addSourceParts(FormParts& parts);

/// The server login of the open-data dialogs: offers the connected server and login, or the
/// preferences' defaults with their password, and connects the form's connection. True when
/// the user accepted (whether or not the connection came up; failures are reported by it).
bool serverLoginFromDialog(TopLevelFormClass& form);

/// The Preferences menu item: posts the dialog over the form's settings and applies OK.
void postPreferences(TopLevelFormClass& form);
/// The Change Working Directory menu item: posts the directory choice over the receipt
/// directory and applies OK.
void postDirectoryChoice(TopLevelFormClass& form);

}  // namespace mainwin
