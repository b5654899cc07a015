#pragma once
// The registry of open dialogs and the cancellable busy dialog.
//
// Every dialog of `veldrun` is posted through postDialog (modal) or postNonBlockingDialog, which
// record it in `open_dialogs`, so the program can ask whether the busy dialog of a server wait
// or the drill-through question is up, and take every dialog down at once. Single-threaded;
// nested event loops may post and unpost while a modal posting waits, so every function
// re-reads the registry after each call into the toolkit.

#include <X11/Intrinsic.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/qwframe/Dialogs.h"

/// The values are fixed; 6 is not used.
enum DialogType {
  DT_GENERIC = 0,
  DT_QUESTION = 1,
  DT_WARNING = 2,
  DT_INFO = 3,
  DT_ERROR = 4,
  DT_FILE_SELECTION = 5,
  DT_BUSY_WITH_CANCEL = 7,
  DT_NONE = 8,
};

/// One registry entry. Equal entries share the dialog object, type, flag and name (a null name
/// equals only a null name); the count is not compared.
struct DialogInfo {
  DialogType type = DT_NONE;
  QwDialogManager* manager = nullptr;
  unsigned char flag = 1;
  std::optional<std::string> name;
  int count = 0;

  DialogInfo() = default;
  DialogInfo(QwDialogManager* m, DialogType t, unsigned char f, const char* n)
      : type(t),
        manager(m),
        flag(f),
        name(n ? std::optional<std::string>(n) : std::nullopt),
        count(1) {}
  /// Lowers the count, not below 0.
  DialogInfo& operator--() {
    if (count > 0) --count;
    return *this;
  }
  [[nodiscard]] std::optional<std::string> GetDescription() const { return name; }
  [[nodiscard]] bool operator==(const DialogInfo& other) const {
    return manager == other.manager && type == other.type && flag == other.flag &&
           name == other.name;
  }
};

/// The registry, in order of first registration.
extern std::vector<DialogInfo> open_dialogs;

/// Posts modally and returns the reason (1 OK, 2 Apply, 0 Cancel).
int postDialog(QwDialogManager* dialog, DialogType type, const char* name, unsigned char flag,
               const char* message, int ok = -1, int cancel = -1, int apply = -1,
               const char* help = nullptr, QwSimpleWindow* window = nullptr);
/// Posts without waiting and returns the dialog's box; the caller takes the entry down with
/// unpostDialog.
Widget postNonBlockingDialog(QwDialogManager* dialog, DialogType type, const char* name,
                             unsigned char flag, const char* message, XtCallbackProc ok = nullptr,
                             XtCallbackProc cancel = nullptr, XtCallbackProc apply = nullptr,
                             XtPointer client = nullptr, const char* help = nullptr,
                             QwSimpleWindow* window = nullptr, Widget widget = nullptr);
/// Takes one posting of a registered dialog down; nothing when it is not registered.
void unpostDialog(DialogInfo entry);
/// Takes every registered dialog down and empties the registry.
void unpostAllDialogs();
int busy_dialogs_exist();
int drill_through_dialog_exist();

/// The one busy dialog with a Cancel button that server waits show.
class BusyDialogWithCancel : public QwBusyDialog {
 public:
  BusyDialogWithCancel();
};
BusyDialogWithCancel* getTheBusyDialogWithCancel();

inline constexpr const char* kBusyDialogName = "BusyDialogWithCancel";
inline constexpr const char* kDrillThroughDialogName = "Drill Through Warning Dialog";
