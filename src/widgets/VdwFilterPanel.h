#pragma once
// VdwFilterPanel: one condition row per searchable column and one value list per text column
// whose distinct values can be picked; Apply hands the AND of all conditions to the
// "filterCallback" listeners. What a row or list means is plain code (FilterLogic.h).
//
// Each row's "And"/"Or" menu opens a chained row of the same column below it; one chain uses one
// connective throughout. FilterDv.h fills the panel from a DvTable and turns its expression into
// the data library's.

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qwframe/Component.h"
#include "widgets/BuilderInterface.h"
#include "widgets/FilterLogic.h"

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
  void showScaleToggle(bool on);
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

 private:
  struct Row;
  struct KeyList;
  void addRow(const FilterColumn& column);
  [[nodiscard]] Row* row(const std::string& column, int depth) const;
  void addKeyList(const FilterColumn& column, std::vector<std::string> values);

  Widget toggle_ = nullptr, rows_ = nullptr, lists_ = nullptr;
  std::vector<std::unique_ptr<Row>> rowList_;
  std::vector<std::unique_ptr<KeyList>> keyLists_;
};
