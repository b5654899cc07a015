#pragma once
// What the aggregate dialog keeps and commits. Every column of the starting schema is in one
// of three lists (aggregated, grouped by, removed) or held by one of the three index menus
// (first and second array index, distribute-by; binned columns only), or, for an edited
// operation, keeps a code that the dialog does not show. An aggregated column has a set of row
// aggregations (numeric columns any of five, others only count). OK turns this into one entry
// per column; the size check asks before an aggregation of more than 500000 values.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "client/VdTableDescript.h"
#include "history/TableOp.h"

namespace tabledialogs {

class AggregateLogic {
 public:
  enum List { aggregated = 0, groupBy = 1, removed = 2 };
  enum Menu { index1 = 0, index2 = 1, distrib = 2 };

  AggregateLogic(const client::VdTable& table,
                 const std::vector<history::AggregateEntry>& editing = {});

  /// Schema positions in each list, in list order.
  [[nodiscard]] const std::vector<int>& list(List l) const { return lists_[l]; }
  /// The text of a column's entry ("price ( sum avg )" in the aggregated list).
  [[nodiscard]] std::string entryText(List l, int position) const;

  /// Moves the entries at `selected` (0-based list rows) of `from` to the end of `to`;
  /// returns the rows they take there. An array column does not go to the aggregated list:
  /// `refused` is then set.
  std::vector<int> move(List from, List to, const std::vector<int>& selected, bool& refused);

  /// The five toggles (sum, avg, min, max, count) for a selection of the aggregated list.
  struct Toggles {
    std::array<bool, 5> on{};
    std::array<bool, 5> enabled{};
  };
  [[nodiscard]] Toggles toggles(const std::vector<int>& selected) const;
  /// The toggles changed: every selected aggregated column follows them (all off means count).
  void setRowAggregations(const std::vector<int>& selected, std::array<bool, 5> on);

  /// The menus' items: "none", then the binned columns by name.
  [[nodiscard]] std::vector<std::string> menuItems() const;
  /// The item each menu shows (0 none).
  [[nodiscard]] int menuChoice(Menu m) const { return choice_[m]; }
  /// The user picked `item` in menu `m`.
  void pick(Menu m, int item);
  /// Which menus can be used: none without aggregated columns or binned columns.
  [[nodiscard]] std::array<bool, 3> menusEnabled(bool aggregateSelected) const;

  /// OK: one entry per column (aggregate names are the columns' names).
  [[nodiscard]] std::vector<history::AggregateEntry> entries() const;
  [[nodiscard]] bool aggregatesSomething() const;
  /// The size check: the new columns and array values of each; the question to ask when their
  /// product exceeds 500000, else none.
  [[nodiscard]] std::optional<std::string> sizeQuestion(bool includeNulls) const;

 private:
  [[nodiscard]] bool numeric(int position) const;
  [[nodiscard]] int menuColumn(int item) const;
  void takeOut(int position);

  const client::VdTable& table_;
  std::vector<history::AggregateEntry> entries_;
  std::array<std::vector<int>, 3> lists_;
  std::vector<int> binned_;  // positions, in menu order
  std::array<int, 3> choice_{};
};

}  // namespace tabledialogs
