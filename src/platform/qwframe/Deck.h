#pragma once
// QwTabSet: pages behind tabs, over Motif's tab stack, and which one is chosen. A page's tab
// shows its resource "tabLabel", or the label given to registerChild, or the page's name.
// QwTabbedDeck is a tab set whose tabs can also stand at any side and take another shape.
//
// After every change of the selected page that the user makes (or that selectTab is told to
// report), the set calls the "tabSelectCallback" callbacks with a pointer to the new index
// (int) and then its own `change_selected`, in that order.

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "platform/qwframe/Component.h"

class QwTabSet : public QwComponent {
 public:
  QwTabSet(std::string name, Widget parent);
  const char* className() const override { return "QwTabSet"; }
  /// Adds `page` (a child of pageParent()) as a tab.
  void registerChild(Widget page, const std::string& label = {});
  /// The parent for pages.
  [[nodiscard]] Widget pageParent() const { return baseWidget(); }
  /// Brings a page to the top; with `notify`, as if the user had chosen it. An index or a
  /// label that names no page does nothing.
  void selectTab(int index, bool notify = false);
  void selectTab(const std::string& label, bool notify = false);
  [[nodiscard]] int selectedTab() const;
  /// The page on top, or null.
  [[nodiscard]] Widget topWidget() const;
  [[nodiscard]] const std::vector<Widget>& pages() const { return pages_; }

  static constexpr const char* tabSelectCallback = "tabSelectCallback";

 protected:
  /// Called after every reported change of the selected page; the set itself does nothing.
  virtual void change_selected() {}

 private:
  std::vector<Widget> pages_;
  Widget top_ = nullptr;  // the page last reported or chosen silently
  Widget announcing_ = nullptr;
};

class QwTabbedDeck : public QwTabSet {
 public:
  using QwTabSet::QwTabSet;
  const char* className() const override { return "QwTabbedDeck"; }

  /// Where the tabs stand: 0 above the pages, 1 below, 2 on the right, 3 on the left; other
  /// values mean above. Tabs at a side keep their text upright.
  void setOrientation(int side);
  /// The tabs' shape: 0 square, 1 rounded, 2 bevelled; other values mean square.
  void setTabStyle(int style);
};
