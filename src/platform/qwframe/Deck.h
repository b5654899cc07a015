#pragma once
// QwTabbedDeck: pages behind tabs, over Motif's tab stack. A page's tab shows its resource
// "tabLabel", or the label given to registerChild.

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "platform/qwframe/Component.h"

class QwTabbedDeck : public QwComponent {
 public:
  QwTabbedDeck(std::string name, Widget parent);
  const char* className() const override { return "QwTabbedDeck"; }
  /// Adds `page` (a child of baseWidget()) as a tab.
  void registerChild(Widget page, const std::string& label = {});
  void selectTab(int index);
  [[nodiscard]] int selectedTab() const;
  /// Callbacks "tabSelectCallback" receive a pointer to the new index (int).
  static constexpr const char* tabSelectCallback = "tabSelectCallback";

 private:
  std::vector<Widget> pages_;
};
