#pragma once
// Dialogs: message boxes that post modally (with a nested event loop) or without waiting, the
// shared error, warning, information and question dialogs, the busy dialog, the file selection
// dialog and the colour chooser.
//
// A QwDialogManager makes its widgets on first use (`createDialog`). Each posting is recorded
// until it is answered or unposted; `showing()` counts them. The shared message dialogs take a
// fresh message box when a posting arrives while another waits, so nested questions each keep
// their own text. Button flags: 1 shows, 0 hides, -1 takes the dialog's default. A message
// that is the name of a resource of the widget given to the posting, or of the dialog, shows
// that resource's text.
//
// Reasons returned by postAndWait: 1 OK, 2 the third (Apply) button, 0 Cancel or closed.

#include <X11/Intrinsic.h>

#include <array>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QwSimpleWindow;

enum class QwDialogKind { Message, Error, Warning, Information, Question, Working, FileSelection };

/// `text` with every line longer than `columns` bytes broken at its last blank within them, else,
/// for a word as long (a path), after its last "/" within them, else at the last whole
/// character; the characters themselves are kept, the blank broken at becomes the new line.
[[nodiscard]] std::string QwFitLines(std::string_view text, std::size_t columns);
/// The same with lines that `fits` takes, which must take every start of a line it takes.
[[nodiscard]] std::string QwFitLines(std::string_view text,
                                     const std::function<bool(std::string_view line)>& fits);

class QwDialogManager {
 public:
  explicit QwDialogManager(std::string name, QwDialogKind kind = QwDialogKind::Message);
  QwDialogManager(const QwDialogManager&) = delete;
  QwDialogManager& operator=(const QwDialogManager&) = delete;
  virtual ~QwDialogManager();

  [[nodiscard]] const std::string& name() const { return name_; }
  /// Boxes made from now on belong to `parent` (by default the hidden application shell) and
  /// die with it.
  void setParentWidget(Widget parent) { parent_ = parent; }
  /// For a shared message dialog without a form of its own: each box is made inside the window
  /// it is posted over (unless a parent widget is set), so a modal posting blocks that window
  /// and the windows beneath it until answered. A box dies with its window.
  void setBoxPerWindow() { perWindow_ = true; }

  /// Builds the dialog's widgets under `parent` and returns the message box.
  virtual Widget createDialog(Widget parent);
  /// Makes the widgets when needed and returns the box that the next posting shows.
  virtual Widget prepost();

  /// Posts modally and waits; see the reasons above.
  int postAndWait(std::string_view text, int ok = -1, int cancel = -1, int apply = -1,
                  const char* help = nullptr, QwSimpleWindow* window = nullptr,
                  Widget widget = nullptr);
  /// Posts without waiting and returns the box. The callbacks, when given, run on their button
  /// with `client` as client data; the posting then ends.
  Widget post(std::string_view text, XtCallbackProc ok = nullptr, XtCallbackProc cancel = nullptr,
              XtCallbackProc apply = nullptr, XtPointer client = nullptr,
              const char* help = nullptr, QwSimpleWindow* window = nullptr,
              Widget widget = nullptr);

  /// Takes the latest posting down (a waiting one returns Cancel). Harmless when none.
  void unpost();
  /// Takes down the posting that showed `box`.
  void unpost(Widget box);
  /// Takes every posting down.
  void unpostAll();
  [[nodiscard]] Widget lastPosted() const { return lastPosted_; }
  /// Non-zero while posted: the number of live postings.
  [[nodiscard]] int showing() const { return static_cast<int>(postings_.size()); }

  /// New button labels; a null label restores the default.
  void setButtonLabels(const char* ok, const char* cancel, const char* apply = nullptr);
  void setTitle(std::string_view title);

  /// The buttons of the current box (null before the first posting).
  [[nodiscard]] Widget okButton() const;
  [[nodiscard]] Widget cancelButton() const;
  [[nodiscard]] Widget applyButton() const;
  [[nodiscard]] Widget messageBox() const { return current_; }

  /// Button actions; the defaults end the posting with the button's reason.
  virtual void ok();
  virtual void cancel();
  virtual void apply();

  /// Ends every waiting posting of every dialog with Cancel: a way out of nested loops.
  static void abandonAll();
  /// The number of modal postings whose callers wait in their own event loop.
  [[nodiscard]] static int waiting();

 protected:
  enum Button { kOk = 0, kCancel = 1, kApply = 2 };
  virtual Widget button(Widget box, Button which) const;
  /// Shows `text` in the box, its lines broken (QwFitLines) to at most kMessageColumns bytes
  /// and the width of a 1024-pixel screen.
  virtual void setMessage(Widget box, const std::string& text);
  static constexpr std::size_t kMessageColumns = 110;
  /// Whether a waiting posting may be given a second box (shared message dialogs).
  bool pooled_ = false;
  /// Default visibility of OK, Cancel and Apply.
  std::array<bool, 3> defaults_{true, true, false};
  QwDialogKind kind_;

 private:
  struct Posting {
    Widget box = nullptr;
    bool modal = false;
    bool done = false;
    int reason = 0;
    std::array<XtCallbackProc, 3> callbacks{};
    XtPointer client = nullptr;
  };

  /// A free box made inside `owner` (a shared dialog's), else the dialog's one box.
  Widget takeBox(Widget owner);
  /// Drops a box that is being destroyed with its window.
  void forget(Widget box);
  Posting& begin(std::string_view text, int ok, int cancel, int apply, const char* help,
                 Widget near, QwSimpleWindow* window, bool modal);
  void pressed(Widget box, Button which);
  void finish(Posting& posting, int reason);
  void hideBox(Widget box);
  std::list<Posting>::iterator find(Widget box);
  void applyLabels(Widget box);

  std::string name_;
  Widget parent_ = nullptr;
  Widget owner_ = nullptr;
  bool perWindow_ = false;  // the window of the posting under way, for prepost
  std::vector<Widget> boxes_;
  std::list<Posting> postings_;
  Posting* active_ = nullptr;
  Widget current_ = nullptr;
  Widget lastPosted_ = nullptr;
  std::array<std::optional<std::string>, 3> labels_;
  std::optional<std::string> title_;
  std::string help_;
  /// The window that the box being posted is centred over when it pops up.
  Window centreOn_ = 0;
};

/// A dialog of the program's own: a message box without a symbol; subclasses add their form
/// in createDialog and read it in ok().
class QwGenericDialog : public QwDialogManager {
 public:
  explicit QwGenericDialog(std::string name) : QwDialogManager(std::move(name)) {}
};

/// The busy dialog: a working box with a text and, when enabled, a Cancel button.
class QwBusyDialog : public QwDialogManager {
 public:
  explicit QwBusyDialog(std::string name = "busyDialog");
  void setCancelButton(bool on) { defaults_[kCancel] = on; }
  /// Shows `text`, posting the dialog when it is down.
  void showText(std::string_view text);
};

class QwFileSelectionDialog : public QwDialogManager {
 public:
  explicit QwFileSelectionDialog(std::string name = "fileSelectionDialog");
  void setDirectory(const std::string& directory);
  void setFilterPattern(const std::string& pattern);
  void setSelection(const std::string& path);
  /// The text of the name field now.
  [[nodiscard]] std::string selectionText() const;
  /// The chosen path after OK; empty before.
  [[nodiscard]] const std::optional<std::string>& selectedPath() const { return path_; }
  void ok() override;
  /// The third button is the box's Filter button: the box lists the directory anew and the
  /// posting goes on.
  void apply() override {}

 protected:
  Widget button(Widget box, Button which) const override;
  void setMessage(Widget box, const std::string& text) override;

 private:
  std::optional<std::string> path_;
  std::optional<std::string> directory_, pattern_, selection_;
  Widget prepost() override;
};

/// A colour chooser: sliders and a list of named colours; components are 0 to 255.
class QwColorChooserDialog : public QwDialogManager {
 public:
  explicit QwColorChooserDialog(std::string name = "colorChooser");
  Widget createDialog(Widget parent) override;
  void setColor(int red, int green, int blue);
  void getColor(int& red, int& green, int& blue) const;
  /// Called after every change that the user makes.
  void addValueChangedCallback(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  [[nodiscard]] Widget selector() const { return selector_; }

 private:
  void changed();
  Widget selector_ = nullptr;
  std::vector<std::function<void()>> listeners_;
};

/// Shows the help text that the resource `key` holds on the information dialog, without
/// waiting; when no text is set, says that no help is available (the key is never shown).
void QwShowHelp(const std::string& key);

QwDialogManager* getTheErrorDialog();
QwDialogManager* getTheWarningDialog();
QwDialogManager* getTheInfoDialog();
QwDialogManager* getTheQuestionDialog();
QwBusyDialog* getTheBusyDialog();
QwFileSelectionDialog* getTheFileSelectionDialog();
QwColorChooserDialog* getTheColorChooserDialog();
