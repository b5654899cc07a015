/*
 * Binds C++ objects to the Xt widgets they own, so that either may go first. If the toolkit
 * destroys the base widget, a destroy callback sets base_ to null; if the object goes first, its
 * destructor takes the handlers off and destroys the widget. A handler on the base widget also
 * calls afterRealizeHook at the first mapping.
 */
#include "platform/qwframe/Component.h"

#include <Xm/Xm.h>

#include <unordered_set>

#include "platform/qwframe/App.h"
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

// `self` is the address of the base_ member, so a component must stay at one address while its
// widget lives.
void forget(Widget, XtPointer self, XtPointer) { *static_cast<Widget*>(self) = nullptr; }

// The first mapping of the base widget: it is realized and laid out, so sizes are known.
void firstMap(Widget w, XtPointer self, XEvent* event, Boolean*) {
  // StructureNotifyMask also brings resizes and moves, which must not use up the handler.
  if (event->type != MapNotify) return;
  // Removed before the hook runs, so that a later mapping cannot call it again.
  XtRemoveEventHandler(w, StructureNotifyMask, False, firstMap, self);
  static_cast<QwComponent*>(self)->afterRealizeHook();
}

std::unordered_set<const void*>& liveComponents() {
  static std::unordered_set<const void*> live;
  return live;
}

}  // namespace

QwComponent::QwComponent(std::string name) : name_(std::move(name)) {
  liveComponents().insert(this);
}

// Compares the address only and never follows it, so a pointer to a deleted object may be passed.
bool QwComponent::isComponent(const void* p) { return p && liveComponents().contains(p); }

void QwComponent::getResources(std::span<XtResource> table, void* into) const {
  Widget parent = base_ ? XtParent(base_) : nullptr;
  if (!parent && theApplication) parent = theApplication->topShell();
  // `into` is left untouched when there is no parent to look up from.
  if (!parent || table.empty()) return;
  XtGetSubresources(parent, into, name_.c_str(), className(), table.data(),
                    static_cast<Cardinal>(table.size()), nullptr, 0);
}

QwComponent::~QwComponent() {
  liveComponents().erase(this);
  if (base_) {
    // Xt may put off the real destruction until the current event is done. By then this object is
    // gone, so both handlers that point into it must come off first.
    XtRemoveCallback(base_, XmNdestroyCallback, forget, &base_);
    XtRemoveEventHandler(base_, StructureNotifyMask, False, firstMap, this);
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
  // Gadgets are not widgets in this sense: they have no window and take no event handlers.
  if (base_ && XtIsWidget(base_))
    XtAddEventHandler(base_, StructureNotifyMask, False, firstMap, this);
}

void QwComponent::installDestroyHandler() {
  // The destructor must pass the same function and address, as Xt removes a callback only when
  // both match.
  if (base_) XtAddCallback(base_, XmNdestroyCallback, forget, &base_);
}
