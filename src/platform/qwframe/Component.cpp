#include "platform/qwframe/Component.h"

#include <Xm/Xm.h>

#include "platform/qwframe/Resources.h"

void QwCallbackObject::addCallback(const std::string& name, Callback fn) {
  callbacks_[name].push_back(std::move(fn));
}

void QwCallbackObject::callCallbacks(const std::string& name, void* callData) {
  auto it = callbacks_.find(name);
  if (it == callbacks_.end()) return;
  // A callback may add others; walk a copy.
  std::vector<Callback> list = it->second;
  for (auto& fn : list) fn(callData);
}

namespace {
void forget(Widget, XtPointer self, XtPointer) { *static_cast<Widget*>(self) = nullptr; }
}  // namespace

QwComponent::~QwComponent() {
  if (base_) {
    XtRemoveCallback(base_, XmNdestroyCallback, forget, &base_);
    XtDestroyWidget(base_);
  }
}

void QwComponent::show() {
  if (base_) XtManageChild(base_);
}

void QwComponent::hide() {
  if (base_) XtUnmanageChild(base_);
}

void QwComponent::setDefaultResources(Widget parent, std::span<const char* const> table) {
  QwSetDefaultResources(parent, name_.c_str(), table);
}

void QwComponent::setBaseWidget(Widget w) {
  base_ = w;
  installDestroyHandler();
}

void QwComponent::installDestroyHandler() {
  if (base_) XtAddCallback(base_, XmNdestroyCallback, forget, &base_);
}
