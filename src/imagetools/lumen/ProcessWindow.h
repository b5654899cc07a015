#pragma once
// ProcessWindow: the window of one view's processing panel. It lays out the panel's text
// fields, arrows and toggles from the slot table, turns their callbacks into the panel's
// `setParam`, `undo`, `redo`, `reset` and `histScale`, and is the panel's PanelView while it
// lives. Closing it hides it; the viewer window destroys it with its view, and it detaches
// from the view first.

#include <memory>
#include <string>

// clang-format off
#include "imagetools/lumen/ImageView.h"  // before X
#include "platform/qwframe/Form.h"
// clang-format on
#include "platform/qwframe/Window.h"

namespace lumen {

class ProcessWindow : public QwSimpleWindow, public PanelView {
 public:
  explicit ProcessWindow(ImageView& view);
  ~ProcessWindow() override;

  [[nodiscard]] qw::form::Form& form() { return *form_; }

  // PanelView
  void showText(std::string_view field, const std::string& text) override;
  void showValue(std::string_view, int) override {}
  void showToggle(std::string_view widget, bool on) override;
  void showChoice(std::string_view, std::string_view) override {}
  void setItemActive(std::string_view item, bool active) override;
  void setSensitive(std::string_view widget, bool sensitive) override;

 private:
  qw::form::Node valueRow(ParamType t, const std::string& label);
  void typed(ParamType t);
  void arrow(ParamType t, bool up);
  void toggled(ParamType t, bool on);

  ImageView& view_;
  ControlPanel& panel_;
  std::unique_ptr<qw::form::Form> form_;
};

}  // namespace lumen
