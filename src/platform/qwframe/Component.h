#pragma once
// QwComponent: a named piece of user interface over one base widget, and QwCallbackObject,
// named lists of callbacks that components offer their owners.
//
// A component does not own its widgets: Xt destroys them with their parent. When the base
// widget is destroyed, `baseWidget()` becomes null (installDestroyHandler), so a component that
// outlives its widgets does no harm. Every live component is known to `isComponent`, so that a
// callback whose client data may have died can check it first.

#include <X11/Intrinsic.h>

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

class QwCallbackObject {
 public:
  using Callback = std::function<void(void* callData)>;
  virtual ~QwCallbackObject() = default;
  void addCallback(const std::string& name, Callback fn);
  void callCallbacks(const std::string& name, void* callData);

 private:
  std::map<std::string, std::vector<Callback>> callbacks_;
};

class QwComponent : public QwCallbackObject {
 public:
  explicit QwComponent(std::string name);
  QwComponent(const QwComponent&) = delete;
  QwComponent& operator=(const QwComponent&) = delete;
  ~QwComponent() override;

  [[nodiscard]] Widget baseWidget() const { return base_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] virtual const char* className() const { return "QwComponent"; }
  virtual void show();
  virtual void hide();
  /// Called once, when the base widget is first mapped (realized and laid out).
  virtual void afterRealizeHook() {}

  /// True while `p` is the address of a live component.
  [[nodiscard]] static bool isComponent(const void* p);

  /// Reads the resources of `table` into the record at `into`, whose offsets the table gives,
  /// as resources of a widget named name() of class className() under the base widget's
  /// parent (the application shell when there is no base widget yet). Unset ones take the
  /// table's defaults.
  void getResources(std::span<XtResource> table, void* into) const;

 protected:
  /// Installs defaults for the widgets about to be made under `parent`.
  void setDefaultResources(Widget parent, std::span<const char* const> table);
  /// Takes `w` as base widget and forgets it when it is destroyed.
  void setBaseWidget(Widget w);
  void installDestroyHandler();

 private:
  std::string name_;
  Widget base_ = nullptr;
};
