#pragma once
// Top-level windows: QwSimpleWindow (a shell with one view) and QwWindow (with a menu bar).
//
// Closing a window through the window manager asks `okToQuit`; the default hides the window.
// When the session ends, the session or window manager sends WM_SAVE_YOURSELF: the window
// answers by restating its command line, as the protocol wants, and calls
// `handleWmQuitMessage`, which by default does nothing more (the manager may end the program
// next; a window with work to keep overrides it). The window's shell is registered with the
// application while the window lives.

#include <X11/Intrinsic.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/ViewerPlace.h"
#include "platform/qwframe/Component.h"

class QwMenu;

class QwSimpleWindow : public QwComponent {
 public:
  explicit QwSimpleWindow(std::string name);
  ~QwSimpleWindow() override;
  const char* className() const override { return "QwSimpleWindow"; }

  [[nodiscard]] Widget shell() const { return shell_; }
  /// The parent for the window's view.
  [[nodiscard]] Widget workArea() const { return main_; }
  /// Makes `view` the window's content.
  void addView(Widget view);
  void setTitle(const std::string& title);
  [[nodiscard]] std::string getTitle() const;
  void setIconName(const std::string& name);
  void show() override;
  void hide() override;
  void open() { show(); }
  /// Called when the user closes the window; true lets it go.
  virtual bool okToQuit() { return true; }
  /// The window manager asked to close the window.
  virtual void handleWmDeleteMessage();
  /// The session is ending: the program may be ended once this returns.
  virtual void handleWmQuitMessage() {}

 protected:
  Widget shell_ = nullptr;
  Widget main_ = nullptr;
};

/// Chooses the window manager's decorations of `window`: a border, resize handles, a title
/// bar, the window menu, minimise and maximise buttons, or (`all`) every one of them. A window
/// manager that does not read these hints ignores them.
void QwConfigureWM(QwSimpleWindow* window, bool border, bool resizeHandles, bool title, bool menu,
                   bool minimize, bool maximize, bool all);

/// Where a shell stands on the screen: the window manager's frame around it (its own window
/// when nothing frames it), how much wider and taller than the shell that frame is, and how far
/// below the frame's top its menu bar ends (0 without one).
struct QwFrame {
  host::Box box;
  int edgeWidth = 0, edgeHeight = 0;
  int menuBottom = 0;
};
/// The frame of `shell`; none while it is not on the screen.
[[nodiscard]] std::optional<QwFrame> QwFrameOf(Widget shell);

class QwWindow : public QwSimpleWindow {
 public:
  explicit QwWindow(std::string name);
  ~QwWindow() override;
  const char* className() const override { return "QwWindow"; }
  /// Adds a pull-down pane to the menu bar; "help" becomes the help pane.
  QwMenu* addMenuPane(const std::string& name, const std::string& label);
  /// The pane of that name, or null.
  [[nodiscard]] QwMenu* menu(const std::string& name) const;
  [[nodiscard]] Widget menuBar() const { return bar_; }

 private:
  Widget bar_ = nullptr;
  std::vector<std::unique_ptr<QwMenu>> panes_;
};
