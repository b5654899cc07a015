#pragma once
// VeldrunMainWindow: the program's one main window. Its work area is the central form; its
// menu bar holds the File pane (data sources, connection, sessions, directory, preferences,
// quit) and the Tools pane (the viewers, started without data). Every label, mnemonic and
// accelerator is compiled in from one table. Closing the window, or the session ending, quits
// as the Quit item does: with the question whether to save unsaved changes.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <functional>
#include <memory>

#include "mainwin/FormParts.h"
#include "mainwin/TopLevelFormClass.h"
#include "mainwin/TopLevelFormClassUI.h"
#include "platform/qwframe/Window.h"

namespace mainwin {

class VeldrunMainWindow : public QwWindow {
 public:
  VeldrunMainWindow(std::string name, FormParts parts);
  ~VeldrunMainWindow() override;
  const char* className() const override { return "VeldrunMainWindow"; }
  /// The smallest size the user can give the window, menu bar included.
  static constexpr int kMinWidth = 736, kMinHeight = 640;

  [[nodiscard]] TopLevelFormClass& form() { return *form_; }
  [[nodiscard]] TopLevelFormClassUI& layout() { return *layout_; }

  bool okToQuit() override;
  void handleWmDeleteMessage() override;
  void handleWmQuitMessage() override;

  /// Quit: asks about unsaved changes, then ends the event loop unless the user cancelled.
  void do_quit();
  /// What ending the program means; by default the application's event loop ends.
  std::function<void()> onQuit;

 private:
  void buildMenus();

  FormParts parts_;
  std::unique_ptr<TopLevelFormClass> form_;
  std::unique_ptr<TopLevelFormClassUI> layout_;
  std::unique_ptr<tabledialogs::OperationDialogs> operations_;
  std::unique_ptr<SourceDialogs> sources_;
};

}  // namespace mainwin
