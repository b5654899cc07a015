/*
 * Turns a tree of form nodes into live Motif widgets and lets form logic reach them by name alone.
 * While the tree is built, option menus, colour lists and stacked pages are recorded in maps under
 * their widget names; later reads and writes go through one adapter that looks a name up there
 * first and then in the toolkit forms. Name lookups that end in `formOf` need `build` to have
 * finished. The free functions check a record's text lengths, title a dialog, install help and run
 * the modal post.
 */
#include "optiondialogs/OptionFrame.h"

#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <set>

#include "jobs/JobText.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Menus.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwColorList.h"
#include "widgets/WindowUtils.h"

namespace optiondialogs {

// The room for a value is what its key and the colon leave of the longest token: with key
// "axis1_label" (11 characters) the value may take `kLongestToken` - 12.
std::optional<std::string> optionTextFault(const tooloptions::ToolOptions& record) {
  constexpr char kSeparator = 27;  // as the session writes the options
  std::optional<std::string> fault;
  tooloptions::forEachOption(record.GetOptions(kSeparator), kSeparator,
                             [&fault](std::string_view key, std::string_view value) {
                               // The walk goes on after a fault, so this keeps the first one from
                               // being overwritten.
                               if (fault) return;
                               // Named in words: "axis1_label" is the axis1 label option.
                               std::string what = std::string(key) + " option";
                               std::replace(what.begin(), what.end(), '_', ' ');
                               fault = jobs::sessionTextFault(what, value,
                                                              jobs::kLongestToken - key.size() - 1);
                             });
  return fault;
}

std::optional<std::string> decommafyTextField(Widget textField) {
  char* s = XmTextFieldGetString(textField);
  if (!s) return std::nullopt;
  std::string out = decommafy(s);
  XtFree(s);
  return out;
}

/// The form's widgets as FieldValues.
class OptionForm::Widgets : public FieldValues {
 public:
  explicit Widgets(OptionForm& form) : form_(form) {}

  [[nodiscard]] std::string text(std::string_view name) const override {
    if (VdwColorList* list = form_.colors(name)) return list->getValue();
    return form_.formOf(name).text(name);
  }
  void setText(std::string_view name, std::string_view text) override {
    if (VdwColorList* list = form_.colors(name)) return list->setValue(std::string(text));
    // A count and not a flag, so that a set made from within another set's callbacks does not end
    // the outer one's cover. Colour lists have returned already and do not raise it.
    ++form_.settingText_;
    // `formOf` is const to serve the const readers; the forms themselves are created non-const, so
    // the cast is well defined.
    const_cast<qw::form::Form&>(form_.formOf(name)).setText(name, text);
    --form_.settingText_;
  }
  [[nodiscard]] bool state(std::string_view name) const override {
    return form_.formOf(name).state(name);
  }
  void setState(std::string_view name, bool on, bool notify) override {
    // With `notify` the toggle runs its value-changed callbacks, and with them the `onToggle`
    // actions; without it the state changes silently.
    XmToggleButtonSetState(form_.widget(name), on, notify ? True : False);
  }
  [[nodiscard]] int index(std::string_view name) const override {
    // An unknown menu reads as 0, which looks the same as its first item being chosen.
    QwOptionMenu* menu = form_.menu(name);
    return menu ? menu->getIndex() : 0;
  }
  void setIndex(std::string_view name, int index) override {
    if (QwOptionMenu* menu = form_.menu(name)) menu->set(index);
  }
  void setSensitive(std::string_view name, bool on) override {
    XtSetSensitive(form_.widget(name), on ? True : False);
  }
  [[nodiscard]] bool sensitive(std::string_view name) const override {
    // Xt counts the ancestors too: a widget set sensitive still reads false while a parent is
    // insensitive.
    return XtIsSensitive(form_.widget(name)) != 0;
  }

 private:
  OptionForm& form_;
};

OptionForm::OptionForm(std::string name) : QwComponent(std::move(name)) {}
// Defined here because the owning pointers need the complete menu, colour list and `Widgets`
// types, which the header only declares.
OptionForm::~OptionForm() = default;

FieldValues& OptionForm::fields() {
  if (!fields_) fields_ = std::make_unique<Widgets>(*this);
  return *fields_;
}

Widget OptionForm::widget(std::string_view name) const {
  if (auto it = colorLists_.find(name); it != colorLists_.end()) return it->second->baseWidget();
  return formOf(name)[name];
}

// Pages are asked before the main form, so a name used in both means the page's widget. A name
// found nowhere falls through to the main form, which is null until `build` has constructed it.
const qw::form::Form& OptionForm::formOf(std::string_view name) const {
  for (const auto& inner : inner_)
    if (inner->has(name)) return *inner;
  return *form_;
}

QwOptionMenu* OptionForm::menu(std::string_view name) const {
  auto it = menus_.find(name);
  return it == menus_.end() ? nullptr : it->second.get();
}

VdwColorList* OptionForm::colors(std::string_view name) const {
  auto it = colorLists_.find(name);
  return it == colorLists_.end() ? nullptr : it->second.get();
}

void OptionForm::setMinimumSize(Dimension width, Dimension height) {
  minWidth_ = width;
  minHeight_ = height;
}

void OptionForm::afterRealizeHook() { growToMinimum(); }

void OptionForm::growToMinimum() {
  // Laid out now: grow to the minimum where the widgets need less.
  Widget base = baseWidget();
  if (!base || !XtIsRealized(base)) return;
  const auto width = qw::get<Dimension>(base, XmNwidth);
  const auto height = qw::get<Dimension>(base, XmNheight);
  // Each side grows by itself: with a minimum of 793x640, a form laid out at 820x600 becomes
  // 820x640. A second call changes nothing, so several hooks may call this.
  if (width < minWidth_ || height < minHeight_)
    qw::set(base,
            {{XmNwidth, std::max(width, minWidth_)}, {XmNheight, std::max(height, minHeight_)}});
}

void OptionForm::build(Widget parent, const qw::form::Node& root,
                       std::span<const char* const> resources) {
  // Xt reads resources when a widget is created, so lines installed after the form was built would
  // have no effect.
  if (!resources.empty()) setDefaultResources(parent, resources);
  form_ = std::make_unique<qw::form::Form>(parent, root);
  setBaseWidget(form_->root());
  installDestroyHandler();
}

qw::form::Node OptionForm::stacked(std::string name, std::vector<qw::form::Node> pages) {
  return qw::form::custom(name, [this, pages = std::move(pages)](Widget parent, const char* n) {
    Widget place = qw::make(xmFormWidgetClass, n, parent, {}, false);
    // The reference stays good if a page holds a stack of its own, since inserting into a map
    // moves no entries.
    std::vector<Widget>& shown = stacks_[n];
    for (const qw::form::Node& page : pages) {
      inner_.push_back(std::make_unique<qw::form::Form>(place, page));
      Widget root = inner_.back()->root();
      // Attached on all four sides, every page fills the same area of `place`.
      qw::set(root, {{XmNtopAttachment, XmATTACH_FORM},
                     {XmNleftAttachment, XmATTACH_FORM},
                     {XmNrightAttachment, XmATTACH_FORM},
                     {XmNbottomAttachment, XmATTACH_FORM}});
      // The order of the pages is the index that `showPage` takes.
      shown.push_back(root);
    }
    return place;
  });
}

void OptionForm::showPage(std::string_view stack, int index) {
  auto it = stacks_.find(stack);
  if (it == stacks_.end()) return;
  const std::vector<Widget>& pages = it->second;
  // The others go first, so two pages are not managed at once by this call. An index outside the
  // stack, such as 3 for three pages, leaves none shown.
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (static_cast<int>(i) != index) XtUnmanageChild(pages[i]);
  if (index >= 0 && static_cast<std::size_t>(index) < pages.size())
    XtManageChild(pages[static_cast<std::size_t>(index)]);
}

void OptionForm::filterKeys(
    std::string_view name,
    std::function<std::optional<std::string>(const std::string&, std::size_t, std::string_view)>
        filter) {
  // The widget is looked up now, so the form must be built before a filter is attached.
  Widget w = widget(name);
  qw::on(w, XmNmodifyVerifyCallback, [this, w, fn = std::move(filter)](XtPointer data) {
    if (settingText_ > 0) return;
    auto* change = static_cast<XmTextVerifyCallbackStruct*>(data);
    std::string_view inserted;
    if (change->text && change->text->length > 0 && change->text->ptr)
      inserted =
          std::string_view(change->text->ptr, static_cast<std::size_t>(change->text->length));
    if (inserted.empty()) return;  // a deletion always passes
    // The callback runs before the change is made, so this is still the old text. Replacing
    // positions 1 to 3 of "12.5" by "7" calls the filter with "15", position 1 and "7".
    char* now = XmTextFieldGetString(w);
    std::string current = now ? now : "";
    XtFree(now);
    // What the field keeps: a selection that the insertion replaces is already gone.
    const auto start = std::min(
        static_cast<std::size_t>(std::max<XmTextPosition>(change->startPos, 0)), current.size());
    const auto end =
        std::clamp(static_cast<std::size_t>(std::max<XmTextPosition>(change->endPos, 0)), start,
                   current.size());
    current.erase(start, end - start);
    std::optional<std::string> taken = fn(current, start, inserted);
    if (!taken || taken->empty()) {
      // Refused as a change of nothing: the field keeps its text and the toolkit frees its copy.
      change->endPos = change->startPos;
      // Emptying the insertion alone would still delete a selected range; that is why the range is
      // collapsed as well.
      change->text->length = 0;
      return;
    }
    if (*taken != inserted) {
      // Motif frees this buffer with XtFree, so the replacement has to come from the Xt allocator
      // and its length must be updated with it.
      XtFree(change->text->ptr);
      change->text->ptr = XtNewString(taken->c_str());
      change->text->length = static_cast<int>(taken->size());
    }
  });
}

qw::form::Node OptionForm::optionMenu(std::string name, std::vector<MenuItem> items,
                                      std::function<void(int)> chosen) {
  return qw::form::custom(name, [this, items = std::move(items), chosen = std::move(chosen)](
                                    Widget parent, const char* n) {
    auto menu = std::make_unique<QwOptionMenu>(n, parent);
    // The actions keep this plain pointer; it stays valid because moving the owner into `menus_`
    // does not move the menu. Names must be unique in a form, as the map keeps one entry for each.
    QwOptionMenu* shown = menu.get();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int index = static_cast<int>(i);
      // The item chosen is the one shown, however it was activated.
      menu->addAction(items[i].name, items[i].label, [shown, chosen, index] {
        // Set before `chosen` runs, so a handler that reads the menu's index gets the new item.
        shown->set(index);
        if (chosen) chosen(index);
      });
    }
    menu->set(0);
    Widget w = menu->baseWidget();
    menus_.emplace(n, std::move(menu));
    return w;
  });
}

qw::form::Node OptionForm::colorList(std::string name, int minColors, int maxColors) {
  return qw::form::custom(name, [this, minColors, maxColors](Widget parent, const char* n) {
    auto list = std::make_unique<VdwColorList>(n, parent);
    list->setQuoteResults(true);
    if (minColors > 0) list->setMinColors(minColors);
    if (maxColors > 0) list->setMaxColors(maxColors);
    list->show();
    Widget w = list->baseWidget();
    colorLists_.emplace(n, std::move(list));
    return w;
  });
}

void OptionForm::onToggle(std::string_view name, std::function<void()> action) {
  qw::on(widget(name), XmNvalueChangedCallback, [fn = std::move(action)](XtPointer) { fn(); });
}

std::string optionDialogTitle(std::string_view heading, const std::optional<std::string>& session) {
  const std::string name = session && !session->empty() ? *session : "<untitled>";
  return std::string(heading) + " : " + name;
}

void installOptionHelp(const char* key, const char* text) {
  static std::set<std::string, std::less<>> installed;
  // Without an application nothing is recorded, so a later call can still install the text. Once a
  // key is recorded, later texts for it are ignored.
  if (!key || !text || !theApplication || installed.contains(key)) return;
  vdwInstallHelpText(theApplication->topShell(), key, text);
  installed.emplace(key);
}

bool postOptionDialog(QwDialogManager& dialog, OptionForm* (*form)(QwDialogManager&),
                      const char* helpKey, bool cancel) {
  dialog.setButtonLabels(nullptr, nullptr, "Reset");
  const int reason = postDialog(&dialog, DT_GENERIC, nullptr, 0, "", 1, cancel ? 1 : 0, 1, helpKey);
  // Asked for after the post, because the first post is what creates the form. `accepted` is
  // tested as well as the reason, since a dialog may close on OK although its form refused.
  OptionForm* f = form(dialog);
  return reason == 1 && f && f->accepted;
}

}  // namespace optiondialogs
