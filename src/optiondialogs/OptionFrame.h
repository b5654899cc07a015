#pragma once
// The frame of the option dialogs: one modal dialog per option record, made on first use and
// kept for the process, hosting one form. Each post fills the form from the record; OK stores
// the form into the record (a form that refuses a value keeps the dialog posted), Cancel leaves
// the record as it stands, and the third button, labelled "Reset", puts the record's defaults
// back at once (a Cancel after it keeps them) and keeps the dialog posted.
//
//   auto& dialog = getTheMDTrailOptionsDialog();
//   dialog.options = &record;
//   dialog.arrayedColumns = &names;     // valid for this post only
//   if (optiondialogs::postOptionDialog(dialog, "pointfieldOptionsHelp")) ...record changed
//
// A form derives from OptionForm, declares its widgets with the form kit (option menus and
// colour lists through `optionMenu` and `colorList`) and writes its logic against FieldValues,
// so that the logic runs in tests without a display.

#include <X11/Intrinsic.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "optiondialogs/FieldValues.h"
#include "platform/qwframe/Component.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"
#include "platform/qwframe/Xt.h"
#include "tooloptions/ToolOptions.h"
#include "widgets/WindowUtils.h"

class QwOptionMenu;
class VdwColorList;

namespace optiondialogs {

/// The text of a Motif text field with every comma replaced by a blank; none when the field
/// yields no text. The field keeps its commas.
[[nodiscard]] std::optional<std::string> decommafyTextField(Widget textField);

/// One item of an option menu: its widget name and label.
struct MenuItem {
  const char* name;
  const char* label;
};

class OptionForm : public QwComponent {
 public:
  explicit OptionForm(std::string name);
  ~OptionForm() override;

  /// Set by OK, cleared by Cancel, kept by Reset; read by the poster after an OK.
  bool accepted = false;
  /// The index names shared by the arrayed columns of the current table, for one post (the
  /// point-field and geo-shade forms read it); null when none was given.
  const std::vector<std::string>* arrayedColumns = nullptr;

  virtual void setParent(QwDialogManager* dialog) { parentDialog_ = dialog; }
  /// Reset: the record's defaults, shown again.
  virtual void apply() = 0;
  virtual void cancel() { accepted = false; }
  /// Sets `accepted` and stores the widgets; a form that refuses a value clears it again.
  virtual void ok() = 0;

  /// The widgets by name as values.
  [[nodiscard]] FieldValues& fields();
  [[nodiscard]] Widget widget(std::string_view name) const;
  [[nodiscard]] QwOptionMenu* menu(std::string_view name) const;
  [[nodiscard]] VdwColorList* colors(std::string_view name) const;

  /// True while the form itself sets a field's text (filling it or correcting a value), so a
  /// key filter lets the form's own texts through.
  [[nodiscard]] bool settingText() const { return settingText_ > 0; }
  /// Runs `filter` on every change of the text field `name` that the user makes, with the text
  /// that the field keeps (a replaced selection taken out) and the insertion's place; it returns
  /// the text to insert in place of the one given, or nothing to refuse the change.
  void filterKeys(std::string_view name,
                  std::function<std::optional<std::string>(
                      const std::string& current, std::size_t position, std::string_view inserted)>
                      filter);

  /// The size the form takes at least; a form that needs more keeps what it needs.
  void setMinimumSize(Dimension width, Dimension height);
  void afterRealizeHook() override;
  /// Grows a laid-out form to its minimum size where its widgets need less.
  void growToMinimum();

 protected:
  /// Builds the form's widgets under `parent` and takes the root as base widget. `resources`
  /// are default resource lines for the form's widgets (fonts; "+" lines as the framework
  /// takes them), installed first.
  void build(Widget parent, const qw::form::Node& root,
             std::span<const char* const> resources = {});
  /// A node for pages that occupy one place, each laid out as a form of its own whose widgets
  /// belong to this form; the caller shows one at a time (`showPage`).
  qw::form::Node stacked(std::string name, std::vector<qw::form::Node> pages);
  /// Manages page `index` of the stack and unmanages the others; -1 shows none.
  void showPage(std::string_view stack, int index);
  /// A node for an option menu; `chosen(index)` runs when the user picks an item.
  qw::form::Node optionMenu(std::string name, std::vector<MenuItem> items,
                            std::function<void(int)> chosen = {});
  /// A node for a colour list with quoted results; 0 means no limit.
  qw::form::Node colorList(std::string name, int minColors = 0, int maxColors = 0);
  /// Runs `action` when the toggle's state changes, by the user or a notified set.
  void onToggle(std::string_view name, std::function<void()> action);

  QwDialogManager* parentDialog_ = nullptr;

 private:
  class Widgets;
  [[nodiscard]] const qw::form::Form& formOf(std::string_view name) const;
  std::unique_ptr<qw::form::Form> form_;
  /// The forms of stacked pages.
  std::vector<std::unique_ptr<qw::form::Form>> inner_;
  std::map<std::string, std::unique_ptr<QwOptionMenu>, std::less<>> menus_;
  std::map<std::string, std::unique_ptr<VdwColorList>, std::less<>> colorLists_;
  std::unique_ptr<Widgets> fields_;
  std::map<std::string, std::vector<Widget>, std::less<>> stacks_;
  int settingText_ = 0;
  Dimension minWidth_ = 0, minHeight_ = 0;
};

/// The title of an option dialog: the form's heading and the session ("Pointfield Options :
/// totals"), "<untitled>" for a session without a name.
[[nodiscard]] std::string optionDialogTitle(std::string_view heading,
                                            const std::optional<std::string>& session);

/// Why `record` could not be kept in a session as it stands: its first option whose text is
/// longer than a session reads back, told by its length and the most it may hold; none when
/// every option fits. A session holds each option as one quoted "key:value"; a tool's own file
/// holds the value alone, so what a session reads back the tool reads too.
[[nodiscard]] std::optional<std::string> optionTextFault(const tooloptions::ToolOptions& record);

/// The largest minimum size that a dialog gives its form.
inline constexpr Dimension kMaxFormWidth = 990, kMaxFormHeight = 640;

/// The dialog around one form. `Form` has a type `Record` and `set_options(Record*)`.
template <class Form>
class OptionDialog : public QwGenericDialog {
 public:
  using Record = typename Form::Record;
  /// `closesAlways`: OK ends the post even when the form did not accept.
  OptionDialog(std::string name, std::string formName, int width, int height,
               bool closesAlways = true)
      : QwGenericDialog(std::move(name)),
        formName_(std::move(formName)),
        width_(static_cast<Dimension>(width)),
        height_(static_cast<Dimension>(height)),
        closesAlways_(closesAlways) {}

  /// The record to edit, borrowed; null until a caller sets it.
  Record* options = nullptr;
  const std::vector<std::string>* arrayedColumns = nullptr;

  /// The hosted form; null before the first post.
  [[nodiscard]] Form* form() const { return optionsForm_.get(); }

  Widget createDialog(Widget parent) override {
    Widget box = QwGenericDialog::createDialog(parent);
    optionsForm_ = std::make_unique<Form>(formName_.c_str(), box);
    optionsForm_->setParent(this);
    // The form's size is a minimum as far as the dialog still fits a 1024x768 screen with its
    // buttons and the window manager's frame.
    const Dimension minWidth = std::min(width_, kMaxFormWidth);
    const Dimension minHeight = std::min(height_, kMaxFormHeight);
    optionsForm_->setMinimumSize(minWidth, minHeight);
    optionsForm_->show();
    // The window can be made no smaller than that, nor than the form's content needs, with
    // the buttons around it.
    vdwKeepFormWhole(XtParent(box), optionsForm_->baseWidget(), minWidth, minHeight);
    // At its size before it pops up, so that the frame centres it at that size.
    XtAddCallback(
        XtParent(box), XmNpopupCallback,
        [](Widget, XtPointer form, XtPointer) { static_cast<Form*>(form)->growToMinimum(); },
        optionsForm_.get());
    return box;
  }
  Widget prepost() override {
    Widget box = QwGenericDialog::prepost();
    fill();
    return box;
  }
  void ok() override {
    // A text too long to be read back is refused here, where the user still has it, and the
    // record stays as it was.
    std::optional<Record> before;
    if (options) before = *options;
    optionsForm_->ok();
    if (optionsForm_->accepted && options) {
      if (std::optional<std::string> fault = optionTextFault(*options)) {
        *options = std::move(*before);
        optionsForm_->accepted = false;
        reportError(*fault);
        return;
      }
    }
    if (closesAlways_ || optionsForm_->accepted) QwDialogManager::ok();
  }
  void cancel() override {
    optionsForm_->cancel();
    QwDialogManager::cancel();
  }
  void apply() override { optionsForm_->apply(); }

 protected:
  /// Fills the form from `options` before each post.
  virtual void fill() {
    optionsForm_->arrayedColumns = arrayedColumns;
    optionsForm_->set_options(options);
  }

 private:
  std::unique_ptr<Form> optionsForm_;
  std::string formName_;
  Dimension width_, height_;
  bool closesAlways_;
};

/// The calling protocol: relabels the third button "Reset", posts modally with OK, Cancel
/// (unless `cancel` is false), Reset and Help (showing the help resource `helpKey`) and returns
/// whether the post ended with OK and the form accepted.
bool postOptionDialog(QwDialogManager& dialog, OptionForm* (*form)(QwDialogManager&),
                      const char* helpKey, bool cancel = true);

/// Makes `text` the help resource `key` unless the user's resources give one.
void installOptionHelp(const char* key, const char* text);

/// A form with a static `helpText()` has its text shown by Help, unless the user's resources
/// give another.
template <class Form>
bool postOptionDialog(OptionDialog<Form>& dialog, const char* helpKey, bool cancel = true) {
  if constexpr (requires { Form::helpText(); }) installOptionHelp(helpKey, Form::helpText());
  return postOptionDialog(
      dialog,
      [](QwDialogManager& d) -> OptionForm* { return static_cast<OptionDialog<Form>&>(d).form(); },
      helpKey, cancel);
}

/// Posts an option dialog of the session `session`, titled with the form's heading and the
/// session's name.
template <class Form>
bool postOptionDialog(OptionDialog<Form>& dialog, const char* helpKey,
                      const std::optional<std::string>& session, bool cancel = true) {
  dialog.setTitle(optionDialogTitle(Form::heading(), session));
  return postOptionDialog(dialog, helpKey, cancel);
}

}  // namespace optiondialogs
