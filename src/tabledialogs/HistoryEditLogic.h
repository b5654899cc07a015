#pragma once
// The history editor without its widgets: a working copy of the central form's history, the
// texts of the graph that shows it, the selected operation and the commands that change the
// copy (insert, replace, delete an operation, change the data source). The dialog shows what
// this holds and posts the operation and open-data dialogs; the central form takes the copy
// over when the user applies it.
//
// Every command that changes the copy sets `changed()`, whatever the history's operator==
// says: that comparison leaves a sample's seed out, so an edit of the seed alone would
// otherwise be lost on Apply. An edit confirmed without any change sets nothing. Later operations
// that a change makes invalid are removed by the history; the command reports their number with a
// warning and returns it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/VdTableInfo.h"
#include "history/ManipulationHistory.h"
#include "history/TableOp.h"

namespace tabledialogs {

/// "Table: " and the name, a rule, then one line per column with its type word.
[[nodiscard]] std::string historyTableText(const client::VdTable& table);
/// "Op N - ..." for operation number `number` (1-based); empty for a rename.
[[nodiscard]] std::string historyOpText(const history::table_op& op, int number);
/// Breaks an expression after 61 characters of a line at a blank, ") ", "&(" or "|".
[[nodiscard]] std::string wrapExpression(std::string_view expression);

/// One node of the history graph; `parent` indexes the same list, -1 for none.
struct HistoryNode {
  std::string name;  // "Table" or "Op"
  int parent = -1;
  std::string label;
};

class HistoryEditor {
 public:
  /// Gives the classifier-schema query of the connection as it is now (a login made in an
  /// open-data dialog may replace the connection while the editor is up).
  using QuerySource = std::function<history::ClassifierSchemaQuery()>;

  HistoryEditor(history::manipulation_history copy, QuerySource query = {});

  [[nodiscard]] const history::manipulation_history& history() const { return history_; }
  [[nodiscard]] bool changed() const { return changed_; }

  /// The graph: the starting table of operation 0, operation 0, ..., operation n-1 and the
  /// current table, in one chain; the node of operation k is 2k+1.
  [[nodiscard]] std::vector<HistoryNode> nodes() const;

  /// A node was selected in the graph: an operation node selects its operation and makes the
  /// commands on it available; a table node selects none and makes them unavailable.
  void selectNode(int node);
  /// The graph lost its selection: the commands go unavailable, the index stays.
  void deselect() { live_ = false; }
  /// The selected operation's index, -1 when none.
  [[nodiscard]] int selectedOp() const { return selected_op_; }
  /// Whether edit, delete, add before and add after may be used now.
  [[nodiscard]] bool selectionLive() const { return live_; }

  /// The table an operation inserted at `position` (0 to the count) starts from.
  [[nodiscard]] const client::VdTable& startAt(std::size_t position) const;
  /// The history cut in front of `position`: its current table is startAt(position).
  [[nodiscard]] history::manipulation_history before(std::size_t position) const;

  /// Each returns the number of later operations removed (after warning about them) and leaves
  /// no command available, as the rebuilt graph has no selection.
  int insert(history::table_op op, std::size_t position);
  int replaceSelected(history::table_op op);
  int eraseSelected();
  int setSource(const client::VdTableInfo& info);

  /// Whether the central form takes the copy: OK was accepted and a command changed it.
  [[nodiscard]] bool applies(bool okAccepted) const { return okAccepted && changed_; }

 private:
  /// Ends a command: warns about `dropped` operations; the copy counts as changed when
  /// `changes` or anything was dropped.
  int finish(int dropped, bool changes = true);
  [[nodiscard]] history::ClassifierSchemaQuery query() const { return query_ ? query_() : nullptr; }

  history::manipulation_history history_;
  QuerySource query_;
  bool changed_ = false;
  int selected_op_ = -1;
  bool live_ = false;
};

}  // namespace tabledialogs
