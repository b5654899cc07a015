#pragma once
// TopLevelFormClassUI: the central form's widgets, laid out by attachment in a vertical paned
// window: the data-source strip, the work area (the table-operation panel beside the
// destination panel, with a movable sash) and the status area. It shows what the form
// (TopLevelFormClass) tells it through FormScreen and posts the form's session questions
// through the open-dialog registry. Every caption is compiled in.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <memory>
#include <string>
#include <string_view>

#include "mainwin/FormParts.h"
#include "mainwin/FormScreen.h"
#include "platform/qwframe/Component.h"
#include "platform/qwframe/Form.h"

class QwWindow;

namespace mainwin {

class TopLevelFormClass;

class TopLevelFormClassUI : public QwComponent, public FormScreen {
 public:
  /// Builds the widgets under `parent`; the deck comes from `parts.deck` when it is set.
  TopLevelFormClassUI(Widget parent, TopLevelFormClass& form, const FormParts& parts);
  ~TopLevelFormClassUI() override;
  const char* className() const override { return "TopLevelFormClassUI"; }

  void setParent(QwWindow* window) { main_window = window; }
  [[nodiscard]] destinations::DestinationDeck* deck() const { return deck_.get(); }

  /// Appends a progress text to the status area (replaced whole when it would pass its limit).
  void appendStatus(std::string_view text);
  void clear_status();
  [[nodiscard]] std::string statusText() const;
  static constexpr std::size_t kStatusLimit = 64 * 1024;

  /// The operation panel's widgets by name ("add_column_button", "view_from_label", ...).
  [[nodiscard]] qw::form::Form& operationPanel() { return *operations_; }

  // FormScreen.
  void set_current_columns(const std::vector<std::string>& items) override;
  [[nodiscard]] std::vector<int> selectedColumns() const override;
  void showColumn(int row) override;
  void showHistoryRow(const HistoryRow& row) override;
  void showDataSource(const std::string& server, const std::string& source) override;
  void showReceiptDirectory(const std::string& path) override;
  void showTitle(const std::string& title) override;
  void setSensitivity(bool panels, bool menus) override;
  [[nodiscard]] std::optional<std::string> chooseSessionFile(const std::string& title,
                                                             const std::string& suggested,
                                                             const std::string& directory) override;
  [[nodiscard]] SaveAnswer askToSave(const std::string& question) override;
  [[nodiscard]] SaveAnswer askBeforeDrillThrough(const std::string& question) override;
  void takeDownDialogs() override;
  [[nodiscard]] bool askOkOrNo(const std::string& question) override;
  [[nodiscard]] Widget dialogParent() const override;

 private:
  Widget makeDeckPlace(Widget parent, const char* name, const FormParts& parts);
  /// Binds the operation buttons to the form's callbacks.
  void bindOperations();

  TopLevelFormClass& form_;
  QwWindow* main_window = nullptr;  // its title and menu panes follow the form
  Widget panes_ = nullptr;
  Widget work_ = nullptr;
  std::unique_ptr<qw::form::Form> strip_, operations_, destination_, status_;
  std::unique_ptr<destinations::DestinationDeck> deck_;
  Widget statusText_ = nullptr;
  HistoryRow row_;
  bool historyBound_ = false;
  bool editBound_ = false;
};

}  // namespace mainwin
