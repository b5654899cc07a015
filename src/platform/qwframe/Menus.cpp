/*
 * Wraps Motif menus, option menus, popup menus and radio boxes in objects that create the widgets
 * and connect actions to them. A menu owns a pane and records its actions and toggles in items_,
 * which lookups by name or index use; submenus are kept in subs_. Option and popup menus make
 * their own pane first and pass it to the base class, so entries are added the same way
 * everywhere. Setting a state from the program does not run the action, while a user's choice
 * does.
 */
#include "platform/qwframe/Menus.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>

#include <algorithm>

#include "platform/qwframe/Xt.h"

void QwMenuItem::setLabel(const std::string& label) { qw::setLabel(widget_, label); }
std::string QwMenuItem::label() const { return qw::getLabel(widget_); }
// Makes the entry available to the user; it does not run its action.
void QwMenuItem::activate() { XtSetSensitive(widget_, True); }
void QwMenuItem::deactivate() { XtSetSensitive(widget_, False); }
void QwMenuItem::show() { XtManageChild(widget_); }
void QwMenuItem::hide() { XtUnmanageChild(widget_); }
// Ignored for entries that are not toggles.
void QwMenuItem::setVisualState(bool on) {
  if (XmIsToggleButton(widget_)) XmToggleButtonSetState(widget_, on, False);
}

QwMenu::QwMenu(std::string name, Widget parent, const std::string& label) : name_(std::move(name)) {
  // The pane comes first because the cascade button takes it as XmNsubMenuId.
  pane_ = qw::make(XmCreatePulldownMenu, (name_ + "Pane").c_str(), parent, {}, false);
  cascade_ = qw::make(xmCascadeButtonWidgetClass, name_.c_str(), parent, {{XmNsubMenuId, pane_}});
  if (!label.empty()) qw::setLabel(cascade_, label);
}

// For menus whose pane the derived class has already made; no cascade button is created here.
QwMenu::QwMenu(std::string name, Widget pane) : name_(std::move(name)), pane_(pane) {}

QwMenu::~QwMenu() = default;

QwMenuItem* QwMenu::addAction(const std::string& name, const std::string& label, Action action,
                              int position) {
  Widget w = qw::make(xmPushButtonWidgetClass, name.c_str(), pane_,
                      {{XmNpositionIndex, position < 0 ? XmLAST_POSITION : position}});
  qw::setLabel(w, label);
  // An empty action gets no callback, since calling an empty std::function throws.
  if (action) qw::on(w, XmNactivateCallback, [action](XtPointer) { action(); });
  auto item = std::make_unique<QwMenuItem>(w, name);
  QwMenuItem* raw = item.get();
  // A negative position, or one past the end, appends to items_; with three items, position 1
  // inserts between the first and second.
  auto at = position < 0 || position > numItems() ? items_.end() : items_.begin() + position;
  items_.insert(at, std::move(item));
  return raw;
}

QwMenuItem* QwMenu::addToggle(const std::string& name, const std::string& label,
                              std::function<void(bool)> action, bool set) {
  Widget w = qw::make(xmToggleButtonWidgetClass, name.c_str(), pane_, {{XmNset, set}});
  qw::setLabel(w, label);
  if (action)
    qw::on(w, XmNvalueChangedCallback, [action](XtPointer data) {
      // The action receives the state after the click.
      action(static_cast<XmToggleButtonCallbackStruct*>(data)->set != 0);
    });
  items_.push_back(std::make_unique<QwMenuItem>(w, name));
  return items_.back().get();
}

// Separators are not recorded in items_, so item and index do not count them.
void QwMenu::addSeparator() { qw::make(xmSeparatorWidgetClass, "separator", pane_); }

QwMenu* QwMenu::addSubmenu(const std::string& name, const std::string& label) {
  subs_.push_back(std::make_unique<QwMenu>(name, pane_, label));
  return subs_.back().get();
}

void QwMenu::remove(QwMenuItem* item) {
  auto it =
      std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
  if (it == items_.end()) return;
  // The widget is destroyed while the item still holds its handle. The caller's pointer is invalid
  // afterwards; one that is not in this menu is ignored.
  XtDestroyWidget((*it)->baseWidget());
  items_.erase(it);
}

void QwMenu::remove(QwMenu* submenu) {
  auto it = std::find_if(subs_.begin(), subs_.end(),
                         [submenu](const auto& p) { return p.get() == submenu; });
  if (it == subs_.end()) return;
  // Button and pane are separate widgets, neither inside the other, so both are destroyed.
  XtDestroyWidget((*it)->cascade_);
  XtDestroyWidget((*it)->pane_);
  subs_.erase(it);
}

QwMenuItem* QwMenu::findNamedItem(const std::string& name) const {
  // With duplicate names the first in item order is returned.
  for (const auto& item : items_)
    if (item->name() == name) return item.get();
  return nullptr;
}

QwMenuItem* QwMenu::item(int index) const {
  return index >= 0 && index < numItems() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

int QwMenu::index(const QwMenuItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

QwOptionMenu::QwOptionMenu(std::string name, Widget parent, const std::string& label)
    : QwMenu(name, qw::make(XmCreatePulldownMenu, (name + "Pane").c_str(), parent, {}, false)) {
  // The option menu is built around the pane that the base class already holds.
  option_ = qw::make(XmCreateOptionMenu, name.c_str(), parent, {{XmNsubMenuId, pane()}});
  cascade_ = option_;
  Widget caption = XmOptionLabelGadget(option_);
  if (label.empty())
    XtUnmanageChild(caption);
  else
    qw::setLabel(caption, label);
}

void QwOptionMenu::set(int index) {
  // An index out of range yields null and leaves the choice as it was.
  if (QwMenuItem* it = item(index)) set(it);
}

void QwOptionMenu::set(QwMenuItem* item) {
  if (item) qw::set(option_, {{XmNmenuHistory, item->baseWidget()}});
}

int QwOptionMenu::getIndex() const {
  // The widget is asked each time, so a choice made by the user is seen without keeping a copy.
  Widget chosen = qw::get<Widget>(option_, XmNmenuHistory);
  for (int i = 0; i < numItems(); ++i)
    if (item(i)->baseWidget() == chosen) return i;
  return -1;
}

namespace {
// The client data is the address of the handle to clear.
void forgetMenu(Widget, XtPointer menu, XtPointer) { *static_cast<Widget*>(menu) = nullptr; }
}  // namespace

QwPopupMenu::QwPopupMenu(std::string name, Widget owner)
    : QwMenu(name, qw::make(XmCreatePopupMenu, name.c_str(), owner, {}, false)), menu_(pane()) {
  // The menu can be destroyed along with its owner before this object is; menu_ then becomes null
  // and the destructor leaves it alone.
  XtAddCallback(menu_, XmNdestroyCallback, forgetMenu, &menu_);
}

// Its entries' actions may refer to whoever made the menu: they must not outlive it.
QwPopupMenu::~QwPopupMenu() {
  if (!menu_) return;
  // Xt may postpone the destroy callbacks until the current event is finished, when menu_ no
  // longer exists, so this one is removed first.
  XtRemoveCallback(menu_, XmNdestroyCallback, forgetMenu, &menu_);
  XtDestroyWidget(menu_);
}

void QwPopupMenu::show(XEvent* event) {
  // XmMenuPosition needs a button event and must come before managing, which is what pops the menu
  // up.
  if (event && (event->type == ButtonPress || event->type == ButtonRelease))
    XmMenuPosition(pane(), &event->xbutton);
  XtManageChild(pane());
}

QwRadioGroup::QwRadioGroup(const std::string& name, Widget parent, bool horizontal) {
  box_ = qw::make(XmCreateRadioBox, name.c_str(), parent,
                  {{XmNorientation, horizontal ? XmHORIZONTAL : XmVERTICAL}});
}

Widget QwRadioGroup::addToggle(const std::string& name, const std::string& label,
                               std::function<void()> action) {
  Widget w = qw::make(xmToggleButtonWidgetClass, name.c_str(), box_,
                      {{XmNset, toggles_.empty()}, {XmNindicatorType, XmONE_OF_MANY}});
  qw::setLabel(w, label);
  if (action)
    qw::on(w, XmNvalueChangedCallback, [action](XtPointer data) {
      // The toggle being switched off reports a change too; its action must not run.
      if (static_cast<XmToggleButtonCallbackStruct*>(data)->set) action();
    });
  toggles_.push_back(w);
  return w;
}

// An index out of range clears all the toggles.
void QwRadioGroup::set(int index) {
  for (std::size_t i = 0; i < toggles_.size(); ++i)
    XmToggleButtonSetState(toggles_[i], static_cast<int>(i) == index, False);
}

int QwRadioGroup::selected() const {
  for (std::size_t i = 0; i < toggles_.size(); ++i)
    if (XmToggleButtonGetState(toggles_[i])) return static_cast<int>(i);
  // No toggle is set, or the group is empty.
  return -1;
}
