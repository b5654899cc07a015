#pragma once
// VdwCascadeMenu: a push button that shows the chosen item of a list of texts and, when
// pressed, pops up a menu of all items. Up to 30 items stand in the popup itself; more are
// spread evenly over cascading sub-menus labelled by their first and last items.
//
// The owner shows the component, sets `defaultLabel` (shown while no item is chosen) and may
// set `selectCallback`, which runs after each choice. It reads `selectedIndex` and `items()`.

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qwframe/Component.h"
#include "platform/qwframe/Menus.h"
#include "widgets/BuilderInterface.h"

class VdwCascadeMenu : public QwComponent {
 public:
  static constexpr int kDirectItems = 30;

  VdwCascadeMenu(const char* name, Widget parent);
  static std::unique_ptr<VdwCascadeMenu> CreateVdwCascadeMenu(const char* name, Widget parent);
  static VdwBuilderInterface RegisterVdwCascadeMenuInterface();
  const char* className() const override { return "VdwCascadeMenu"; }

  /// Replaces every item; the first becomes the chosen one.
  void setItems(const std::vector<std::string>& items);
  /// Makes `index` the chosen item when 0 <= index <= the number of items (the number itself
  /// leaves none visible, so the button shows `defaultLabel`).
  void selectItem(int index);
  [[nodiscard]] const std::vector<std::string>& items() const { return items_; }
  [[nodiscard]] QwPopupMenu& popup() { return *popup_; }
  /// Builds the popup menu anew on `owner`, a widget of the owner's choice (by default the
  /// parent given to the constructor); the items and the chosen one stay.
  void buildPopup(Widget owner);

  int selectedIndex = -1;
  std::string defaultLabel;
  std::function<void(void*)> selectCallback;
  void* selectClientData = nullptr;

  /// How `count` items are spread: one entry per sub-menu with its item count; empty when
  /// they stand directly in the popup.
  [[nodiscard]] static std::vector<int> subMenuSizes(int count);

 private:
  void refreshLabel();
  void choose(int index);
  void pressed(XtPointer callData);

  std::vector<std::string> items_;
  std::unique_ptr<QwPopupMenu> popup_;
};
