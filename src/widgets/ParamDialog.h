#pragma once
// ParamDialog: the one frame of every parameter dialog of veldrun (table operations, option
// dialogs, destination settings). A dialog is a message box holding one form, declared by the
// subclass with the form kit and laid out by attachment; the look gives its minimum size, its
// title and its Help text. Three ways to end a posting:
//
//   ok             OK ends the posting.
//   refusableOk    OK ends it only when `accept()` agrees; otherwise the dialog stays up with
//                  everything the user typed (accept() has told the user why).
//   applyAndClose  no OK: Apply commits the shown settings any number of times (`applyChanges`),
//                  Cancel ends the posting and reads "Close" once an Apply took effect.
//
// `run()` posts modally through postDialog and tells whether the posting counts: an accepted OK,
// or the user's Close after an Apply that took effect. A posting that the program took down
// (unpostAllDialogs, as a drill-through does) never counts, whatever was applied before.
// A dialog object serves one posting; its form is built on the first one.

#include <X11/Intrinsic.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"
#include "widgets/DialogHelp.h"

namespace vd {

enum class DialogEnding { ok, refusableOk, applyAndClose };

struct ParamDialogLook {
  /// Name of the form widget inside the message box.
  std::string formName;
  /// Window title.
  std::string title;
  /// Minimum size of the form in pixels, where its content needs no more; the window may
  /// grow.
  int minWidth = 0;
  int minHeight = 0;
  /// The entry of the Help texts that the Help button shows; none: no Help button.
  std::optional<vd::HelpTopic> help;
  DialogEnding ending = DialogEnding::ok;
};

class ParamDialog : public QwGenericDialog {
 public:
  ParamDialog(std::string name, ParamDialogLook look);
  ~ParamDialog() override;

  /// Posts the dialog modally under `parent` (the application's shell when null) and waits.
  [[nodiscard]] bool run(Widget parent = nullptr);
  /// The reason postDialog returned (1 OK, 0 Cancel or taken down).
  [[nodiscard]] int reason() const { return reason_; }
  /// An Apply took effect during the posting.
  [[nodiscard]] bool applied() const { return applied_; }
  /// The form; exists from the first posting until the dialog is destroyed.
  [[nodiscard]] qw::form::Form& form() const { return *form_; }
  [[nodiscard]] bool built() const { return form_ != nullptr; }
  [[nodiscard]] const ParamDialogLook& look() const { return look_; }

  /// OK, Cancel and Apply: the frame's buttons call the hooks below.
  void ok() override;
  void cancel() override;
  void apply() override;

 protected:
  /// The form's declaration; called once, on the first posting.
  [[nodiscard]] virtual qw::form::Node layout() = 0;
  /// Fills the widgets once the form exists (menus and lists made by hand go here too).
  virtual void filled() {}
  /// OK was pressed: reads the results; with refusableOk, false keeps the dialog up.
  [[nodiscard]] virtual bool accept() { return true; }
  /// applyAndClose: commits what the form shows; true when that took effect.
  [[nodiscard]] virtual bool applyChanges() { return false; }
  /// Records that an Apply took effect (Cancel then reads "Close").
  void markApplied();
  /// Makes the frame's buttons (OK, Cancel, Apply, Help) sensitive or not.
  void setButtonsSensitive(bool on);
  void setOkSensitive(bool on);
  /// Whether Return in the form presses OK (the message box's default button).
  void setReturnPressesOk(bool on);

 private:
  Widget createDialog(Widget parent) override;
  /// Grows the form to the look's minimum where its content needs less.
  void growToLook();

  ParamDialogLook look_;
  Widget box_ = nullptr;
  std::unique_ptr<qw::form::Form> form_;
  int reason_ = 0;
  bool applied_ = false;
  bool closedByUser_ = false;
  bool okAccepted_ = false;
  bool applying_ = false;
};

}  // namespace vd
