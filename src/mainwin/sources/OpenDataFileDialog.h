#pragma once
// The open-data-file dialog's widgets over FileBrowser: the server row with its login button,
// the choice of local or server files, the finder, the file list and the column preview.
// Return in the finder reaches only the finder (the box has no default button).

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <memory>
#include <optional>

#include "mainwin/TopLevelFormClass.h"
#include "mainwin/sources/FileBrowser.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"
#include "platform/qwframe/Menus.h"

namespace mainwin {

/// Selects row `position` (1-based) of a list, scrolling it to the middle when it is out of
/// view; the list's callbacks run only with `notify`. Nothing changes when that row is already
/// the one selected, or when several are.
void SetPosition(Widget list, int position, bool notify);

class OpenDataFileDialog : public QwGenericDialog {
 public:
  explicit OpenDataFileDialog(TopLevelFormClass& form);
  ~OpenDataFileDialog() override;
  /// Posts modally; the chosen file's description after OK, nothing otherwise.
  [[nodiscard]] std::optional<client::VdTableInfo> choose();

  Widget createDialog(Widget parent) override;
  void ok() override;
  void cancel() override;
  [[nodiscard]] const FileBrowser& browser() const { return browser_; }

 private:
  void UpdateWindow();
  void showRows();
  void UpdateColumnList();
  void finderActivated(bool full);
  void selectCallback(int row);
  void selectionCallback();
  void server_login_callback();
  void pressOk();
  void setMode(bool local);
  void UpdateText(const std::string& text, bool selectLast, bool quietly);

  TopLevelFormClass& form_;
  FileBrowser browser_;
  std::optional<client::VdTableInfo> chosen_;
  std::unique_ptr<qw::form::Form> top_, filesPane_, previewPane_;
  std::unique_ptr<QwRadioGroup> mode_;
  Widget finder_ = nullptr;
  bool writing_ = false;
};

}  // namespace mainwin
