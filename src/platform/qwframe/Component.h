#pragma once
// QwComponent: a named piece of user interface over one base widget, and QwCallbackObject,
// named lists of callbacks that components offer their owners.
//
// A component does not own its widgets: Xt destroys them with their parent. When the base
// widget is destroyed, `baseWidget()` becomes null (installDestroyHandler), so a component that
// outlives its widgets does no harm.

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
  explicit QwComponent(std::string name) : name_(std::move(name)) {}
  QwComponent(const QwComponent&) = delete;
  QwComponent& operator=(const QwComponent&) = delete;
  ~QwComponent() override;

  [[nodiscard]] Widget baseWidget() const { return base_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] virtual const char* className() const { return "QwComponent"; }
  virtual void show();
  virtual void hide();
  virtual void afterRealizeHook() {}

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
