#pragma once
// The visual-tool and data-file panels: the widgets over VizToolModel and DataFileModel. Each
// user action calls the model and then shows the model's state again.

#include <X11/Intrinsic.h>

#include <memory>
#include <string>

#include "destinations/DataFileModel.h"
#include "destinations/VizToolModel.h"
#include "platform/qwframe/Component.h"
#include "platform/qwframe/Form.h"

class QwOptionMenu;

namespace destinations {

class VizToolDestPanel : public QwComponent {
 public:
  VizToolDestPanel(const char* name, Widget parent);
  ~VizToolDestPanel() override;
  const char* className() const override { return "VizToolDestPanel"; }

  VizToolModel model;
  /// The starter of tools; tests put their own.
  VizToolModel::Starter starter = startInBackground;

  void setParent(vd::FormHost* form, DeckHost* deck) { model.setParent(form, deck); }
  int update_parent_table();
  /// Takes the tool selected in the menu.
  void change_tool();
  /// Selects the menu entry of that name and takes its tool.
  void setSelectedTool(const std::string& name);
  /// A loaded session's record. Returns the number of mappings dropped (the central form
  /// warns about them).
  int restore(const tooloptions::ToolOptions& saved);

  void change_tool_options_callback();
  void doClear_all_mappings();
  void doClear_mapping();
  void invoke_tool_callback();
  void req_browse_select_callback();

  /// Shows the model: the menu, the rows and the buttons' sensitivity. With `keepPlace` the
  /// rows keep their scroll position and selection; otherwise the list starts afresh.
  void refresh(bool keepPlace = false);
  /// Takes menu entry `index` and says when some of its kept mappings had to go.
  void takeTool(int index);
  /// Redraws one row from its requirement and slot; a row outside the list does nothing.
  void update_requirement(int row);
  /// Both clear buttons are live exactly when a slot is mapped.
  void update_clear_buttons();
  [[nodiscard]] Widget list() const;
  [[nodiscard]] QwOptionMenu& menu() const { return *menu_; }
  [[nodiscard]] qw::form::Form& form() const { return *form_; }

 private:
  [[nodiscard]] std::optional<int> selectedRow() const;
  std::unique_ptr<QwOptionMenu> menu_;
  std::unique_ptr<qw::form::Form> form_;
};

class DataFileDestPanel : public QwComponent {
 public:
  DataFileDestPanel(const char* name, Widget parent);
  const char* className() const override { return "DataFileDestPanel"; }

  DataFileModel model;

  void setParent(vd::FormHost* form, DeckHost* deck) { model.setParent(form, deck); }
  void update_parent_table();
  /// After a toggle changed, or a session chose the file type.
  void change_file_type();
  void create_file_callback();
  void select_client_file_callback();
  void focusLostCallback();
  /// A loaded session's data-file destination.
  void restore(bool server, const std::string& name);

  void refresh();
  [[nodiscard]] qw::form::Form& form() const { return *form_; }

 private:
  std::unique_ptr<qw::form::Form> form_;
};

}  // namespace destinations
