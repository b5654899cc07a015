#pragma once
// Menus: pull-down panes, sub-menus, option menus, popup menus and radio groups.
//
// A QwMenu owns its items and sub-menus; removing an item destroys its widget. Items are found
// by widget name. Labels are plain UTF-8 texts.

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QwMenuItem {
 public:
  QwMenuItem(Widget w, std::string name) : widget_(w), name_(std::move(name)) {}
  [[nodiscard]] Widget baseWidget() const { return widget_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  void setLabel(const std::string& label);
  [[nodiscard]] std::string label() const;
  void activate();
  void deactivate();
  void show();
  void hide();
  /// For a toggle entry: shows the state without calling its action.
  void setVisualState(bool on);

 private:
  Widget widget_;
  std::string name_;
};

class QwMenu {
 public:
  using Action = std::function<void()>;
  /// A pane under `parent` (a menu bar or another pane) opened by a cascade labelled `label`.
  QwMenu(std::string name, Widget parent, const std::string& label);
  QwMenu(const QwMenu&) = delete;
  QwMenu& operator=(const QwMenu&) = delete;
  virtual ~QwMenu();

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] Widget pane() const { return pane_; }
  [[nodiscard]] Widget cascade() const { return cascade_; }

  /// Adds an entry at `position` (-1 appends) and returns it.
  QwMenuItem* addAction(const std::string& name, const std::string& label, Action action,
                        int position = -1);
  /// A toggle entry; `action` receives the new state.
  QwMenuItem* addToggle(const std::string& name, const std::string& label,
                        std::function<void(bool)> action, bool set = false);
  void addSeparator();
  QwMenu* addSubmenu(const std::string& name, const std::string& label);
  /// Removes and destroys an item of this menu.
  void remove(QwMenuItem* item);
  /// Removes and destroys a sub-menu of this menu.
  void remove(QwMenu* submenu);
  [[nodiscard]] QwMenuItem* findNamedItem(const std::string& name) const;
  [[nodiscard]] int numItems() const { return static_cast<int>(items_.size()); }
  [[nodiscard]] QwMenuItem* item(int index) const;
  [[nodiscard]] int index(const QwMenuItem* item) const;
  [[nodiscard]] const std::vector<std::unique_ptr<QwMenu>>& submenus() const { return subs_; }

 protected:
  QwMenu(std::string name, Widget pane);
  Widget cascade_ = nullptr;

 private:
  std::string name_;
  Widget pane_ = nullptr;
  std::vector<std::unique_ptr<QwMenuItem>> items_;
  std::vector<std::unique_ptr<QwMenu>> subs_;
};

/// An option menu: a button that shows the chosen entry.
class QwOptionMenu : public QwMenu {
 public:
  QwOptionMenu(std::string name, Widget parent, const std::string& label = {});
  [[nodiscard]] Widget baseWidget() const { return option_; }
  /// Shows entry `index` without calling its action.
  void set(int index);
  void set(QwMenuItem* item);
  [[nodiscard]] int getIndex() const;

 private:
  Widget option_ = nullptr;
};

/// A popup menu of a widget. The menu's widgets go with it, or earlier with their owner.
class QwPopupMenu : public QwMenu {
 public:
  QwPopupMenu(std::string name, Widget owner);
  ~QwPopupMenu() override;
  /// Pops the menu up at the pointer position of `event` (a button event).
  void show(XEvent* event);

 private:
  Widget menu_ = nullptr;  // null once destroyed
};

/// A row or column of one-of-many toggles; exactly one is set.
class QwRadioGroup {
 public:
  QwRadioGroup(const std::string& name, Widget parent, bool horizontal = true);
  [[nodiscard]] Widget baseWidget() const { return box_; }
  /// Adds a toggle; `action` runs when it becomes the chosen one.
  Widget addToggle(const std::string& name, const std::string& label,
                   std::function<void()> action = {});
  /// Sets toggle `index` without calling its action.
  void set(int index);
  [[nodiscard]] int selected() const;

 private:
  Widget box_;
  std::vector<Widget> toggles_;
};
