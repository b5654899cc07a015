#pragma once
// The association panel without widgets: the association items (which columns of the current
// table make up each item), the rule name that follows the table's name, the item mapping and
// the rule visualiser's mapping.
//
// An item travels as three descriptions: its name (the column names joined by "_"), its column
// list (each column as a job identifier, so any byte of a name is escaped), and its column
// indices. The index lists keep empty entries (the mapping dialog's spare item); the two text
// lists hold only the non-empty items. Empty index lists mean the default: each column an item.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/VdTableDescript.h"
#include "destinations/MappingModel.h"
#include "tooloptions/AntecedoOptions.h"

namespace destinations {

struct AssocItems {
  std::vector<std::string> item_names;
  std::vector<std::string> item_columns;
  IndexLists item_column_indices;
  /// Some column of an item is an int, float, double or date column.
  bool has_numeric_items = false;
};

/// The item texts of the non-empty entries of `indices` over `table` (indices outside the
/// table are left out); empty `indices` give the default, one item per column.
[[nodiscard]] AssocItems assocItems(const client::VdTable& table, const IndexLists& indices);

class AssocModel {
 public:
  /// After a change of the current table: the rule name follows a new table name (a typed one
  /// survives while the name stays), and the items fall back to the default.
  void update(const client::VdTable& table);
  [[nodiscard]] const std::string& ruleName() const { return rule_name_; }
  void setRuleName(std::string name) { rule_name_ = std::move(name); }

  [[nodiscard]] const AssocItems& items() const { return items_; }

  /// The item dialog's setup; the default mapping is made explicit first (one entry per column
  /// and a spare), and that stays even when the dialog is cancelled.
  [[nodiscard]] MappingSetup itemMapping(const client::VdTable& table);
  /// The dialog's mappings after OK: every entry kept, the texts of the non-empty ones.
  void acceptItems(const client::VdTable& table, const IndexLists& mappings);

 private:
  std::optional<std::string> last_table_name_;
  std::string rule_name_;
  AssocItems items_;
};

/// The rule-file values that the visualiser's elements may show, in source order.
inline constexpr const char* kRuleValues[4] = {"prevalence", "predictability", "expected",
                                               "pred_div_expect"};
inline constexpr const char* kNeedBarHeight = "Sorry, you must specify a mapping for bar height.";

/// The visualiser mapping dialog's setup from the record's five slots (or the defaults when
/// none is mapped: predictability, expected, prevalence, none, none).
[[nodiscard]] MappingSetup antecedoMapping(const tooloptions::AntecedoOptions& record);
/// Stores the dialog's mappings in the record's slots, each the first value mapped to it.
/// Refused, the record untouched, when bar height has none: the message says so.
[[nodiscard]] std::optional<std::string> storeAntecedoMapping(const IndexLists& mappings,
                                                              tooloptions::AntecedoOptions& record);

}  // namespace destinations
