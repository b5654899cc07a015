#pragma once
// The text display dialog: a read-only, scrollable text that can be replaced or appended to,
// one per process. Nothing in the program posts it yet; it is kept ready for long reports.

#include <X11/Intrinsic.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/qwframe/Component.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"

namespace destinations {

class TextDisplayDialog;

class TextDisplay_form : public QwComponent {
 public:
  TextDisplay_form(const char* name, Widget parent);
  const char* className() const override { return "TextDisplay_form"; }
  void setParent(TextDisplayDialog* dialog) { dialog_ = dialog; }

  /// Replaces the whole text.
  void Init(std::string_view text);
  /// Appends at the end and puts the insertion point there, so the view follows.
  void AddText(std::string_view text);
  [[nodiscard]] Widget text() const;
  void apply();

 private:
  std::unique_ptr<qw::form::Form> form_;
  TextDisplayDialog* dialog_ = nullptr;
};

class TextDisplayDialog : public QwGenericDialog {
 public:
  TextDisplayDialog() : QwGenericDialog("TextDisplayDialog") {}
  /// Shown when the widgets are first made.
  std::optional<std::string> initialText;
  bool keep = true;
  bool done = false;

  Widget createDialog(Widget parent) override;
  void ok() override;
  void cancel() override;
  void apply() override;
  /// The form; null before the first post.
  [[nodiscard]] TextDisplay_form* form() const { return form_.get(); }

 private:
  std::unique_ptr<TextDisplay_form> form_;
};

TextDisplayDialog& getTheTextDisplayDialog();

}  // namespace destinations
