#pragma once
// The parameter dialogs of the table operations, each a ParamDialog showing what its *Logic
// class checks and commits. A dialog object serves one posting: construct it with its inputs,
// `run()` it, read its results when run() returned true. The builders (Builders.h) do this
// for the central form, for editing an operation in place and for the history editor.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/VdTableDescript.h"
#include "history/ManipulationHistory.h"
#include "platform/qwframe/Menus.h"
#include "tabledialogs/AddColumnLogic.h"
#include "tabledialogs/AggregateLogic.h"
#include "tabledialogs/BinningLogic.h"
#include "tabledialogs/ChangeTypesLogic.h"
#include "tabledialogs/SamplingLogic.h"
#include "widgets/FormBinding.h"
#include "widgets/FormHost.h"
#include "widgets/ParamDialog.h"

class QwTabbedDeck;
class VdwCascadeMenu;

namespace tabledialogs {

/// A new column computed by an expression, or (filter mode) a filter expression.
class AddColDialog : public vd::ParamDialog {
 public:
  AddColDialog(const char* name, const client::VdTable& table, bool filterMode,
               std::optional<std::string> newName = {}, std::optional<std::string> expression = {},
               int columnType = 2);
  ~AddColDialog() override;
  // Results.
  std::string name, expression;
  [[nodiscard]] int columnType() const { return logic_.column_type; }
  [[nodiscard]] const std::vector<std::string>& usedColumns() const { return logic_.usedColumns(); }

 private:
  qw::form::Node layout() override;
  void filled() override;
  bool accept() override;
  void insert(const std::string& text);
  void checkExpression();
  AddColumnLogic logic_;
  std::unique_ptr<QwOptionMenu> typeMenu_;
};

/// Texts to pick from (the columns a remove-columns operation removes).
class SelectListDialog : public vd::ParamDialog {
 public:
  SelectListDialog(const char* name, std::string label, std::vector<std::string> items,
                   std::vector<bool> selected);
  std::vector<std::string> items;
  std::vector<bool> selected;

 private:
  qw::form::Node layout() override;
  void filled() override;
  bool accept() override;
  std::string label_;
};

/// A number or percentage of records, and a seed.
class SamplingDialog : public vd::ParamDialog {
 public:
  /// `shown`: the values of an edited operation.
  SamplingDialog(const char* name, std::optional<SampleValues> shown);
  SampleValues result;

 private:
  qw::form::Node layout() override;
  void filled() override;
  bool accept() override;
  void mode(bool byCount);
  void entryChanged(SamplingLogic::Entry entry, bool focusLost);
  void update();
  SamplingLogic logic_;
  std::optional<SampleValues> shown_;
};

/// New types and names, committed column by column with Apply.
class ChangeColTypeDialog : public vd::ParamDialog {
 public:
  ChangeColTypeDialog(const char* name, const client::VdTable& table, std::vector<int> selectedRows,
                      const std::vector<history::TypeChange>* editing = nullptr);
  ~ChangeColTypeDialog() override;
  [[nodiscard]] const ChangeTypesLogic& logic() const { return logic_; }
  /// Editing: Close keeps the edited operation even without an Apply.
  [[nodiscard]] bool accepted() const { return logic_.close(); }

 private:
  qw::form::Node layout() override;
  void filled() override;
  bool applyChanges() override;
  void selectionChanged();
  ChangeTypesLogic logic_;
  std::vector<int> preselected_;
  std::unique_ptr<QwOptionMenu> typeMenu_;
};

/// An aggregation: grouped, aggregated and removed columns, row aggregations, index columns.
class AggregateDialog : public vd::ParamDialog {
 public:
  AggregateDialog(const char* name, const client::VdTable& table, bool includeNulls,
                  const std::vector<history::AggregateEntry>& editing = {});
  ~AggregateDialog() override;
  [[nodiscard]] std::vector<history::AggregateEntry> entries() const { return logic_.entries(); }
  [[nodiscard]] bool aggregatesSomething() const { return logic_.aggregatesSomething(); }

 private:
  qw::form::Node layout() override;
  void filled() override;
  bool accept() override;
  void move(AggregateLogic::List from, AggregateLogic::List to);
  void refresh();
  void showToggles();
  void togglesChanged();
  void picked(AggregateLogic::Menu menu);
  [[nodiscard]] Widget listOf(AggregateLogic::List l) const;
  AggregateLogic logic_;
  bool includeNulls_;
  std::unique_ptr<VdwCascadeMenu> menus_[3];
  bool updating_ = false;
};

/// How each number and date column is cut into bins; Apply commits, automatic binning runs on
/// the server through the operations in front of this one.
class BinColumnDialog : public vd::ParamDialog {
 public:
  /// `selectedPositions`: 0-based schema positions to preselect. `before`: the operations that
  /// produce `table` (automatic binning runs them).
  BinColumnDialog(const char* name, const client::VdTable& table,
                  std::vector<int> selectedPositions, vd::FormHost* host,
                  const history::manipulation_history* before,
                  const std::vector<history::BinningDescript>& editing = {});
  ~BinColumnDialog() override;
  [[nodiscard]] const BinningLogic& logic() const { return logic_; }

 private:
  qw::form::Node layout() override;
  void filled() override;
  bool applyChanges() override;
  void selectionChanged();
  /// Method toggle `toggle` (0 to 3) went on, or one went off (-1).
  void methodChanged(int toggle);
  void algorithmChanged();
  void showGroups();
  [[nodiscard]] BinSettings settings();
  [[nodiscard]] bool runOnServer(const std::vector<int>& rows, const BinSettings& s);
  void refreshRows();
  /// The dialog's form and the forms of its two tabs, reached by widget name as one.
  struct Forms : vd::FieldAccess {
    std::vector<qw::form::Form*> parts;
    Widget operator[](std::string_view name) const;
    [[nodiscard]] Widget root() const;
    [[nodiscard]] std::string text(std::string_view name) const override;
    void setText(std::string_view name, std::string_view value) override;
    [[nodiscard]] bool state(std::string_view name) const override;
    void setState(std::string_view name, bool on) override;
  };
  Forms& forms();
  void setSensitive(std::initializer_list<const char*> names, bool on);
  BinningLogic logic_;
  std::vector<int> preselected_;
  std::unique_ptr<QwTabbedDeck> deck_;
  std::unique_ptr<qw::form::Form> autoForm_, ownForm_;
  Forms forms_;
  vd::FormHost* host_;
  const history::manipulation_history* before_;
  std::unique_ptr<QwOptionMenu> algorithmMenu_, unitMenu_;
  std::unique_ptr<VdwCascadeMenu> labelMenu_, weightMenu_;
  int method_ = 0;
  bool updating_ = false;
  bool changed_ = false;
  bool running_ = false;
};

}  // namespace tabledialogs
