#pragma once
// The message layer: how every part of the suite reports errors, warnings, status and busy
// state, asks yes/no questions, asks for a login and waits for a long operation.
//
// The free functions forward to one installed Frontend. The console frontend is the default;
// `veldrun` installs one that shows dialogs. Texts are copied before use, may hold any character
// ('%' included) and are never used as a format. A width of 1 or more wraps the text with
// `wrap_message` first; 0 or less shows it unchanged.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A login question: the prompt, the label of the third field, and the values shown and
/// returned. `server` is used for a server login; `choices` and `choice` for a DBMS login.
struct LoginRequest {
  std::string prompt;
  std::string message;  // the dialog's message line, under its form
  std::string label;
  std::string login;
  std::string password;
  std::string server;
  std::vector<std::string> choices;
  std::int32_t choice = 0;
};

/// A wait for a long operation that the user may cancel. The waiting code polls the operation
/// and calls `cancelled()` between polls; an interactive frontend processes its pending events
/// there. The wait ends when the object goes.
class CancellableWait {
 public:
  virtual ~CancellableWait() = default;
  /// Processes pending user input; true once the user has asked to cancel.
  [[nodiscard]] virtual bool cancelled() = 0;
};

class Frontend {
 public:
  virtual ~Frontend() = default;

  virtual void showError(const std::string& text) = 0;
  virtual void showWarning(const std::string& text) = 0;
  /// A status message that waits for the user where the frontend can wait.
  virtual void showStatus(const std::string& text) = 0;
  /// A status message that never waits.
  virtual void showStatusNonBlocking(const std::string& text) = 0;
  /// True only for yes.
  [[nodiscard]] virtual bool askYesNo(const std::string& text) = 0;
  /// One more level of busy state, showing `text`.
  virtual void busy(const std::string& text) = 0;
  /// One level of busy state less; the outermost ends the busy display.
  virtual void notBusy() = 0;
  /// Asks for a login and password; false when the user declined and `request` is unchanged.
  [[nodiscard]] virtual bool askLogin(LoginRequest& request) = 0;
  /// Appends a progress text, which carries its own line ends, to the status area.
  virtual void statusToWindow(const std::string& text) = 0;
  /// Starts a wait that the user can cancel, showing `text`; null when this frontend waits by
  /// blocking, without offering a cancel.
  [[nodiscard]] virtual std::unique_ptr<CancellableWait> beginWait(const std::string& text) = 0;
};

/// The console frontend: errors, warnings and questions on the error stream, status and busy
/// texts on the standard output, answers and passwords from the standard input (a password
/// without echo when it is a terminal).
class ConsoleFrontend : public Frontend {
 public:
  void showError(const std::string& text) override;
  void showWarning(const std::string& text) override;
  void showStatus(const std::string& text) override;
  void showStatusNonBlocking(const std::string& text) override;
  [[nodiscard]] bool askYesNo(const std::string& text) override;
  void busy(const std::string& text) override;
  void notBusy() override;
  [[nodiscard]] bool askLogin(LoginRequest& request) override;
  void statusToWindow(const std::string& text) override;
  [[nodiscard]] std::unique_ptr<CancellableWait> beginWait(const std::string& text) override;
};

/// The report hooks that the server connection and the session grammar keep.
using MessageHook = void (*)(std::string_view text);
using QuestionHook = bool (*)(std::string_view text);

/// Installs `frontend` (not owned; null restores the console) and returns the previous one.
Frontend* setFrontend(Frontend* frontend);
[[nodiscard]] Frontend& frontend();

/// Breaks `text` into lines of at most `width` columns at blanks; a longer word stays whole and
/// existing line ends stay.
[[nodiscard]] std::string wrap_message(std::string_view text, int width);

void reportError(std::string_view text);
void reportWarning(std::string_view text);
void reportStatus(std::string_view text);
void reportStatusNonBlocking(std::string_view text);
[[nodiscard]] bool getResponseFromUser(std::string_view text);
void reportBusy(std::string_view text);
void reportNotBusy();

void report_error_wrapped(std::string_view text, int width);
void report_warning_wrapped(std::string_view text, int width);
void report_status_wrapped(std::string_view text, int width);
void report_status_non_blocking_wrapped(std::string_view text, int width);
[[nodiscard]] bool get_response_from_user_wrapped(std::string_view text, int width);
void report_busy_wrapped(std::string_view text, int width);

/// Asks for a login through the frontend (see Frontend::askLogin).
[[nodiscard]] bool getLoginAndPassword(LoginRequest& request);
void reportStatusToWindow(std::string_view text);

/// Keeps the frontend busy for a scope.
class BusyScope {
 public:
  explicit BusyScope(std::string_view text) { reportBusy(text); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  ~BusyScope() { reportNotBusy(); }
};
