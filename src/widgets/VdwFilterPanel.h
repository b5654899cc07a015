#pragma once
// VdwFilterPanel: one condition row (VdwVarSearch) per searchable column and one value list
// (VdwKeySelectionSearch) per text column whose distinct values can be picked, gathered in the
// collection "varFilters"; Apply hands the AND of all conditions to the "filterCallback"
// listeners. What a row or list means is plain code (FilterLogic.h).
//
// The panel owns its members and the options it lends them. FilterDv.h fills the panel from a
// DvTable and turns its expression into the data library's.

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qwframe/Component.h"
#include "widgets/BuilderInterface.h"
#include "widgets/FilterLogic.h"
#include "widgets/VdwSearch.h"

class QwOptionMenu;

/// Call data of "filterCallback".
struct FilterResult {
  FilterExpPtr exp;  // null: no condition
  bool scaleToFilter = false;
};

class VdwFilterPanel : public QwComponent {
 public:
  static constexpr const char* filterCallback = "filterCallback";
  /// The sorted distinct values of a text column, for its value list.
  using DistinctValues = std::function<std::vector<std::string>(const FilterColumn&)>;

  VdwFilterPanel(const char* name, Widget parent);
  ~VdwFilterPanel() override;
  static std::unique_ptr<VdwFilterPanel> CreateVdwFilterPanel(const char* name, Widget parent);
  static VdwBuilderInterface RegisterVdwFilterPanelInterface();
  const char* className() const override { return "VdwFilterPanel"; }

  /// Builds the rows and value lists for a table's columns.
  void setTable(const std::vector<FilterColumn>& columns, const DistinctValues& distinct);
  /// The value-list part of setTable: a list for each named interned text column.
  void setKeyTables(const std::vector<FilterColumn>& columns, const DistinctValues& distinct);
  /// A value list for `column` holding `values`.
  void addKeyTable(const std::string& column, std::vector<std::string> values);
  void showScaleToggle(bool on);
  /// What Close hides (the panel's window, say); nothing when unset. Not owned.
  void setCloseTarget(QwComponent* target) { closeTarget_ = target; }
  /// Close: hides the close target.
  void close();
  /// Apply: the expression of every row and list, to the listeners.
  void doFilter();
  /// The expression that Apply would hand on now.
  [[nodiscard]] FilterExpPtr currentExp();
  void clear();

  SearchOptions search_options;

  /// For tests and owners: a row's widgets by column name; depth n is the n-th chained row
  /// below it. Null when there is no such row.
  [[nodiscard]] Widget valueField(const std::string& column, int depth = 0) const;
  [[nodiscard]] QwOptionMenu* compareMenu(const std::string& column, int depth = 0) const;
  [[nodiscard]] QwOptionMenu* andOrMenu(const std::string& column, int depth = 0) const;
  [[nodiscard]] Widget keyList(const std::string& column) const;
  [[nodiscard]] VdwSearchCollection& collection() { return *collection_; }

 private:
  [[nodiscard]] VdwVarSearch* row(const std::string& column, int depth) const;

  Widget toggle_ = nullptr, panes_ = nullptr, listsPane_ = nullptr, lists_ = nullptr;
  QwComponent* closeTarget_ = nullptr;
  std::unique_ptr<VdwSearchCollection> collection_;
  std::vector<std::unique_ptr<VdwVarSearch>> rows_;
  std::vector<std::unique_ptr<VdwKeySelectionSearch>> keyLists_;
};
