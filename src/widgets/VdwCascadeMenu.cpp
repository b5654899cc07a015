/*
 * Keeps a push button's label, a list of texts and a popup menu of those texts in step. setItems
 * stores the texts and rebuilds the menu, either directly or through sub-menus sized by
 * subMenuSizes. Each entry hands its index to choose, which records it in selectedIndex, refreshes
 * the label and runs the owner's callback. selectedIndex is public, so code that writes it
 * directly leaves the button's label as it was until refreshLabel next runs.
 */
#include "widgets/VdwCascadeMenu.h"

#include <Xm/PushB.h>

#include <algorithm>

#include "platform/qwframe/Xt.h"

namespace {
constexpr const char* kResources[] = {"*labelString:  Vdw Cascade Menu", nullptr};

// An entry may not be named "label": that is a resource name of the button itself.
std::string entryName(const std::string& text) { return text == "label" ? "label " : text; }
}  // namespace

VdwCascadeMenu::VdwCascadeMenu(const char* name, Widget parent) : QwComponent(name) {
  setDefaultResources(parent, kResources);
  setBaseWidget(qw::make(xmPushButtonWidgetClass, name, parent, {}, false));
  popup_ = std::make_unique<QwPopupMenu>("popupMenu", parent);
  qw::on(baseWidget(), XmNactivateCallback, [this](XtPointer data) { pressed(data); });
  refreshLabel();
}

std::unique_ptr<VdwCascadeMenu> VdwCascadeMenu::CreateVdwCascadeMenu(const char* name,
                                                                     Widget parent) {
  return std::make_unique<VdwCascadeMenu>(name, parent);
}

std::vector<int> VdwCascadeMenu::subMenuSizes(int count) {
  std::vector<int> sizes;
  if (count <= kDirectItems) return sizes;
  // menus is greater than count / kDirectItems, so per never passes kDirectItems. For 31 items: 2
  // menus, per 16, sizes 16 and 15. For 100 items: 4 menus, per 26, sizes 26, 26, 26 and 22.
  int menus = count / kDirectItems + 1;
  int per = count / menus + 1;
  for (int first = 0; first < count; first += per) sizes.push_back(std::min(per, count - first));
  return sizes;
}

void VdwCascadeMenu::setItems(const std::vector<std::string>& items) {
  // Take the old entries down: sub-menus with their entries, or the direct entries.
  while (!popup_->submenus().empty()) popup_->remove(popup_->submenus().back().get());
  while (popup_->numItems() > 0) popup_->remove(popup_->item(popup_->numItems() - 1));
  items_ = items;
  const int n = static_cast<int>(items_.size());
  std::vector<int> sizes = subMenuSizes(n);
  auto add = [this](QwMenu& menu, int k) {
    const std::string& text = items_[static_cast<std::size_t>(k)];
    // The action keeps the index, not the text, which holds because the entries are rebuilt
    // whenever items_ is replaced.
    menu.addAction(entryName(text), text, [this, k] { choose(k); });
  };
  if (sizes.empty()) {
    for (int k = 0; k < n; ++k) add(*popup_, k);
  } else {
    int first = 0;
    for (std::size_t j = 0; j < sizes.size(); ++j) {
      int last = first + sizes[j] - 1;
      std::string label = items_[static_cast<std::size_t>(first)] + "  ---  " +
                          items_[static_cast<std::size_t>(last)];
      QwMenu* sub = popup_->addSubmenu("subMenu" + std::to_string(j), label);
      for (int k = first; k <= last; ++k) add(*sub, k);
      first = last + 1;
    }
  }
  selectedIndex = n > 0 ? 0 : -1;
  refreshLabel();
}

void VdwCascadeMenu::buildPopup(Widget owner) {
  // setItems puts selectedIndex back to the first item, so the choice is saved here and restored
  // afterwards.
  int chosen = selectedIndex;
  popup_ = std::make_unique<QwPopupMenu>("popupMenu", owner);
  setItems(std::vector<std::string>(items_));
  selectItem(chosen);
}

void VdwCascadeMenu::selectItem(int index) {
  if (index >= 0 && index <= static_cast<int>(items_.size())) selectedIndex = index;
  refreshLabel();
}

void VdwCascadeMenu::refreshLabel() {
  if (!baseWidget()) return;
  bool inside = selectedIndex >= 0 && selectedIndex < static_cast<int>(items_.size());
  const std::string& text = inside ? items_[static_cast<std::size_t>(selectedIndex)] : defaultLabel;
  if (inside || !defaultLabel.empty())
    qw::setLabel(baseWidget(), text);
  else
    qw::setLabel(baseWidget(), "");
}

void VdwCascadeMenu::choose(int index) {
  // Index and label are updated before the callback, which gets only the client data and has to
  // read the choice from selectedIndex. selectItem, in contrast, runs no callback.
  selectedIndex = index;
  refreshLabel();
  if (selectCallback) selectCallback(selectClientData);
}

void VdwCascadeMenu::pressed(XtPointer callData) {
  if (items_.empty()) return;
  auto* data = static_cast<XmAnyCallbackStruct*>(callData);
  popup_->show(data ? data->event : nullptr);
}

VdwBuilderInterface VdwCascadeMenu::RegisterVdwCascadeMenuInterface() { return {}; }
