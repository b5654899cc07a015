#pragma once
// CfDrillServer: the window side of drill-through in `veldrun`. It advertises one window (the
// serve property and selection, and `_ORV_VELDRUN_DRILLTHRU` in the environment that children
// inherit), listens for the request property on it, reads and deletes it, and calls the
// callbacks registered under `drillServerCallback` with a `CfDrillRequest`. It does not read
// the request file; the central form does.
//
// A request is a path: one STRING of format 8 shorter than `drill::kRequestLimit` bytes and
// without a NUL byte. Anything else that arrives on the request property is deleted and reaches
// no callback, so no client can hand over a path cut short. A property of another type stays.
//
// Create it once the widget is realised; it lives as long as the program (its event handler
// holds its address). The widget may go first, as the main window does at the program's end:
// the server then serves nothing and its destructor leaves the widget alone.

#include <X11/Intrinsic.h>

#include <string>

#include "platform/qwframe/Component.h"

/// The call data of "drillServerCallback": valid only during the call.
struct CfDrillRequest {
  const char* path;
};

class CfDrillServer : public QwCallbackObject {
 public:
  static constexpr const char* drillServerCallback = "drillServerCallback";

  explicit CfDrillServer(Widget widget);
  explicit CfDrillServer(QwComponent* component);
  CfDrillServer(const CfDrillServer&) = delete;
  CfDrillServer& operator=(const CfDrillServer&) = delete;
  ~CfDrillServer();

  [[nodiscard]] Widget widget() const { return widget_; }
  /// Reads the request property once, as a property change does.
  void propertyChanged();

 private:
  void constructorCommon(Widget widget);
  static void propertyChangedEH(Widget, XtPointer self, XEvent* event, Boolean* go_on);
  static void widgetDestroyed(Widget, XtPointer self, XtPointer);

  Widget widget_ = nullptr;
};
