#pragma once
// QwApp: the one application object of a windowed program (`theApplication`).
//
// It opens the display with the compiled-in resources as fallbacks, keeps the list of shells,
// and owns the nesting busy state. `open` fails with a clear text when there is no display;
// `openOrExit` prints that text and ends the program with status 1.
//
// Everything runs on the thread that opened the display.

#include <X11/Intrinsic.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

class QwSimpleWindow;
class QwDialogManager;

class QwApp {
 public:
  /// `appClass` names the resource class ("Veldrun", "Lumen").
  explicit QwApp(std::string appClass);
  QwApp(const QwApp&) = delete;
  QwApp& operator=(const QwApp&) = delete;
  virtual ~QwApp();

  /// Resource lines added to the compiled-in ones; call before `open`.
  static void setFallbacks(std::vector<std::string> lines);
  void setVersionString(std::string text) { version_ = std::move(text); }
  [[nodiscard]] const std::string& versionString() const { return version_; }

  /// Opens the display and removes the toolkit's options, and the program's own `options`
  /// (each of which sets a resource), from argc/argv. The other arguments remain; `argv(i)`
  /// gives them.
  [[nodiscard]] base::Result<void> open(int& argc, char** argv,
                                        std::span<XrmOptionDescRec> options = {});
  /// As `open`; on failure prints "<program>: <reason>" to the error stream and exits 1.
  void openOrExit(int& argc, char** argv, std::span<XrmOptionDescRec> options = {});
  [[nodiscard]] std::string argv(int i) const;
  [[nodiscard]] int argc() const { return static_cast<int>(args_.size()); }

  /// Realizes every window, calls afterRealizeHook once, then serves events until `quit`.
  void run();
  /// Ends `run` after the current event.
  void quit() { quit_ = true; }
  /// Asks every window whether it may close; when all agree, ends `run` and returns true.
  bool quitYourself();
  virtual void afterRealizeHook() {}
  /// Brings every window of the program that is on the screen to the front, in the order
  /// they were made.
  void raise();

  /// One more level of busy state; the first shows a watch cursor, and a text shows in the
  /// busy dialog.
  void busy(std::string_view text, QwSimpleWindow* window = nullptr);
  /// One level less; the busy dialog goes back to the text of the innermost level still on,
  /// or goes away when none has one. A surplus call is harmless.
  void notBusy();
  [[nodiscard]] int busyCount() const { return static_cast<int>(busyTexts_.size()); }
  /// Shows the busy dialog again with the text of the innermost level that has one (nothing
  /// when none has), after a dialog that stood in its place went.
  void showBusyText();

  /// Dispatches every event already queued, without blocking.
  void handlePendingEvents();
  /// Dispatches the exposures already come or coming, and nothing else: the windows repaint
  /// while the program waits, and input waits until it is done.
  void repaintPending();
  /// Dispatches one event, waiting for it.
  void processOneEvent();

  [[nodiscard]] XtAppContext context() const { return context_; }
  [[nodiscard]] Display* display() const { return display_; }
  /// The hidden application shell: parent of shared dialogs.
  [[nodiscard]] Widget topShell() const { return top_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const std::string& appClass() const { return class_; }

  /// Windows register themselves so that busy state and tests reach every shell.
  void addShell(Widget shell);
  void removeShell(Widget shell);
  void addWindow(QwSimpleWindow* window) { windows_.push_back(window); }
  void removeWindow(QwSimpleWindow* window) { std::erase(windows_, window); }
  [[nodiscard]] const std::vector<Widget>& shells() const { return shells_; }

 private:
  void setBusyCursor(bool on);

  std::string class_;
  std::string name_;
  std::string version_;
  std::vector<std::string> args_;
  XtAppContext context_ = nullptr;
  Display* display_ = nullptr;
  Widget top_ = nullptr;
  std::vector<Widget> shells_;
  std::vector<QwSimpleWindow*> windows_;
  std::vector<std::string> busyTexts_;  // one per level, outermost first
  Cursor watch_ = 0;
  bool quit_ = false;
};

/// The instance; set by the constructor.
extern QwApp* theApplication;
