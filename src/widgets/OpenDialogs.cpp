#include "widgets/OpenDialogs.h"

#include <algorithm>

std::vector<DialogInfo> open_dialogs;

namespace {

// Lowers the count of the first entry equal to `entry`, removing it at 0.
void forget(const DialogInfo& entry) {
  auto it = std::find(open_dialogs.begin(), open_dialogs.end(), entry);
  if (it == open_dialogs.end()) return;
  --*it;
  if (it->count == 0) open_dialogs.erase(it);
}

}  // namespace

int postDialog(QwDialogManager* dialog, DialogType type, const char* name, unsigned char flag,
               const char* message, int ok, int cancel, int apply, const char* help,
               QwSimpleWindow* window) {
  DialogInfo entry(dialog, type, flag, name);
  auto it = std::find(open_dialogs.begin(), open_dialogs.end(), entry);
  if (it != open_dialogs.end())
    ++it->count;
  else
    open_dialogs.push_back(entry);
  int reason = dialog->postAndWait(message ? message : "", ok, cancel, apply, help, window);
  // The answered posting is already down; taking down "the current posting" here would close
  // an outer posting of the same shared dialog that still waits.
  forget(entry);
  return reason;
}

Widget postNonBlockingDialog(QwDialogManager* dialog, DialogType type, const char* name,
                             unsigned char flag, const char* message, XtCallbackProc ok,
                             XtCallbackProc cancel, XtCallbackProc apply, XtPointer client,
                             const char* help, QwSimpleWindow* window, Widget widget) {
  DialogInfo entry(dialog, type, flag, name);
  Widget w = dialog->post(message ? message : "", ok, cancel, apply, client, help, window, widget);
  open_dialogs.push_back(entry);
  return w;
}

void unpostDialog(DialogInfo entry) {
  auto it = std::find(open_dialogs.begin(), open_dialogs.end(), entry);
  if (it == open_dialogs.end()) return;
  QwDialogManager* dialog = it->manager;
  dialog->unpost();
  // unpost may run callbacks that change the registry: search again.
  forget(entry);
}

void unpostAllDialogs() {
  std::vector<DialogInfo> entries = open_dialogs;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->manager->unpostAll();
  open_dialogs.clear();
}

int busy_dialogs_exist() {
  DialogInfo probe(getTheBusyDialogWithCancel(), DT_BUSY_WITH_CANCEL, 0, kBusyDialogName);
  return std::find(open_dialogs.begin(), open_dialogs.end(), probe) != open_dialogs.end();
}

int drill_through_dialog_exist() {
  DialogInfo probe(getTheQuestionDialog(), DT_QUESTION, 0, kDrillThroughDialogName);
  return std::find(open_dialogs.begin(), open_dialogs.end(), probe) != open_dialogs.end();
}

BusyDialogWithCancel::BusyDialogWithCancel() : QwBusyDialog(kBusyDialogName) {
  setCancelButton(true);
}

BusyDialogWithCancel* getTheBusyDialogWithCancel() {
  static BusyDialogWithCancel dialog;
  return &dialog;
}
