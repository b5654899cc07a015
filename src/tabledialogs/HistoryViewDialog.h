#pragma once
// HistoryViewDialog: the history editor. It shows a working copy of the central form's history
// as a graph (the source's table, each operation and the table it makes, down to the current
// table) and changes the copy: an operation selected in the graph can be edited or deleted, a
// new one inserted before or after it through the dialog of its kind, and the data source
// replaced through the open-data dialogs. What each command does to the copy is
// HistoryEditor's; this dialog posts the dialogs and shows the result. OK ("Apply History
// Changes") counts only when a command changed the copy.

#include <memory>
#include <optional>
#include <vector>

#include "platform/qwframe/Graph.h"
#include "platform/qwframe/Menus.h"
#include "tabledialogs/Builders.h"
#include "tabledialogs/HistoryEditLogic.h"
#include "widgets/ParamDialog.h"

namespace tabledialogs {

class HistoryViewDialog : public vd::ParamDialog {
 public:
  /// `ctx` gives the central form (its connection, open-data dialogs and include-nulls
  /// preference) and the scoring dialog; `copy` is the history to edit.
  HistoryViewDialog(const char* name, BuildContext ctx, history::manipulation_history copy);
  ~HistoryViewDialog() override;

  [[nodiscard]] const HistoryEditor& editor() const { return editor_; }
  /// The graph and its nodes in the editor's order; valid once the dialog was posted.
  [[nodiscard]] QwGraph* graph() const { return graph_.get(); }
  [[nodiscard]] const std::vector<QwNode*>& nodes() const { return nodes_; }

  /// Rebuilds the graph from the copy; no node is selected afterwards.
  void UpdateGraph();

  void cancel() override;

 private:
  qw::form::Node layout() override;
  void filled() override;
  bool accept() override;
  void showButtons();
  void select_node_callback(Widget node);
  /// Pops up the menu of operation kinds for a new operation before or after the selection.
  void doAddOpButton(XEvent* event, bool before);
  /// A new operation of the chosen kind in front of / behind the selected one.
  void add_op_before_callback();
  void add_op_after_callback();
  /// Posts the chosen kind's dialog on the table at `position` and inserts what it builds.
  void AddNewOp(std::size_t position);
  void edit_op_callback();
  void delete_op_callback();
  void changeSource(vd::SourceDialog which);

  BuildContext ctx_;
  HistoryEditor editor_;
  std::unique_ptr<QwGraph> graph_;
  std::vector<QwNode*> nodes_;
  std::unique_ptr<QwPopupMenu> kind_menu_, source_menu_;
  bool insert_before_ = false;
  std::optional<history::op_kind> chosen_kind_;  // none until an item of the menu is chosen
};

}  // namespace tabledialogs
