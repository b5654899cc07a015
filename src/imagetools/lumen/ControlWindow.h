#pragma once
// ControlWindow: the "Process" window of one view. It holds the view's processing panel as a
// deck of three tabs (Enhance, Geom, Options) of thumb wheels, a dial, arrows, text fields,
// toggles and option menus, all laid out from the slot table, and gives it two menus: Edit
// (undo, redo, reset, acceleration, the choice of tab) and Operator (histogram scale, negate,
// greyscale). It turns widget callbacks into the panel's `setParam` and is the panel's
// PanelView while it lives.
//
// Closing it through the window manager hides it, keeping the panel's settings and history; the
// viewer window destroys it with its view, and it detaches from the view first.

#include <map>
#include <memory>
#include <string>
#include <vector>

// clang-format off
#include "imagetools/lumen/ImageView.h"  // before X
#include "platform/qwframe/Form.h"
// clang-format on
#include "platform/qwframe/Deck.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Window.h"

namespace lumen {

class ControlWindow : public QwWindow, public PanelView {
 public:
  enum PanelID { Enhance = 0, Geom = 1, Options = 2 };

  explicit ControlWindow(ImageView& view);
  ~ControlWindow() override;
  const char* className() const override { return "ControlWindow"; }
  /// Closed by the window manager, the window hides and keeps its panel.
  void handleWmDeleteMessage() override { hide(); }
  /// The window lives with its view: it never holds up the program's quit.
  bool okToQuit() override { return true; }

  /// A widget of the panel by name (fields, wheels, arrows, toggles, frames, option menus);
  /// null when there is none.
  [[nodiscard]] Widget widget(std::string_view name) const;
  /// An entry of the Edit or Operator menu, or of an option menu; null when there is none.
  [[nodiscard]] QwMenuItem* item(std::string_view name) const;
  /// Shows a tab and makes exactly its menu entry inactive.
  void selectPane(PanelID id);
  [[nodiscard]] int shownPane() const { return deck_->selectedTab(); }

  // PanelView
  void showText(std::string_view field, const std::string& text) override;
  void showValue(std::string_view widget, int value) override;
  void showToggle(std::string_view widget, bool on) override;
  void showChoice(std::string_view menu, std::string_view item) override;
  void setItemActive(std::string_view item, bool active) override;
  void setSensitive(std::string_view widget, bool sensitive) override;

 private:
  void buildMenus();
  void buildPages();
  void showPanelState();
  void tabShown(int index);

  // Widget callbacks.
  void wheelMoved(ParamType t, int reason, int value);
  void arrow(ParamType t, bool up);
  void typed(ParamType t);
  void typedSize(bool width);
  void toggled(ParamType t, bool on);
  void chooseFill();
  static void applyFill(Widget, XtPointer self, XtPointer);

  ImageView& view_;
  ControlPanel& panel_;
  std::unique_ptr<QwTabbedDeck> deck_;
  std::vector<std::unique_ptr<qw::form::Form>> pages_;
  std::unique_ptr<QwRadioGroup> resampling_;
  std::unique_ptr<QwOptionMenu> family_, minBits_;
  std::map<std::string, Widget, std::less<>> extra_;  // widgets made outside the forms
  QwMenu* edit_ = nullptr;
  QwMenu* operator_ = nullptr;
  Widget chooserBox_ = nullptr;  // the colour chooser's posting for the fill colour
};

}  // namespace lumen
