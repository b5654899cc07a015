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
  void updateWindow();
  void showRows();
  void showPreview();
  void finder(bool full);
  void clicked(int row);
  void doubleClicked();
  void login();
  void pressOk();
  void setMode(bool local);
  void writeFinder(const std::string& text, bool selectLast, bool quietly);

  TopLevelFormClass& form_;
  FileBrowser browser_;
  std::optional<client::VdTableInfo> chosen_;
  std::unique_ptr<qw::form::Form> top_, filesPane_, previewPane_;
  std::unique_ptr<QwRadioGroup> mode_;
  Widget finder_ = nullptr;
  bool writing_ = false;
};

}  // namespace mainwin
