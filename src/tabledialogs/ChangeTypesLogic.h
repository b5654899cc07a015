#pragma once
// What the change-types-and-names dialog keeps and commits: for each column of the starting
// schema its old and new name, old and new type and the value type it will have. Apply commits
// the menu's type (and, for one selected column, the typed name) to the selected columns;
// Close keeps what was applied once any entry showed a change.
//
// Apply is all or nothing: a refused name changes no column. A type is stored only where the
// column can take it, and a column whose type stays keeps its value type (a renamed bin column
// stays a key index, so the visual tools still accept it).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "client/VdTableDescript.h"
#include "history/TableOp.h"

namespace tabledialogs {

using client::ColumnType;

/// The words of the type menu, in the order of ColumnType.
inline constexpr std::array<const char*, 9> kTypeWords = {
    "int", "float", "double", "dataString", "string", "fixedString", "date", "bin", "unsupported"};

class ChangeTypesLogic {
 public:
  struct Column {
    std::string old_name;
    std::string new_name;
    ColumnType old_type = ColumnType::intType;
    ColumnType new_type = ColumnType::intType;
    std::int32_t old_data_type = 0;
    std::int32_t data_type = 0;
    std::uint32_t mask = 0;
  };

  /// A new operation on `table`.
  explicit ChangeTypesLogic(const client::VdTable& table);
  /// Editing `changes` (one per column of `table`): starts changed.
  ChangeTypesLogic(const client::VdTable& table, const std::vector<history::TypeChange>& changes);

  [[nodiscard]] const std::vector<Column>& columns() const { return columns_; }
  /// "name (type)", with " -->", the new name and " (new type)" where they differ.
  [[nodiscard]] std::string entryText(std::size_t column) const;
  /// The menu items that every selected column can take (all off with a bin column selected;
  /// "bin" and "unsupported" never).
  [[nodiscard]] std::array<bool, 9> activeTypes(const std::vector<int>& selected) const;
  /// Why types of the menu are greyed for a selection, for the dialog; empty when nothing is
  /// selected. A reason that names a column is broken into lines of at most `kReasonWidth`
  /// characters, so that the dialog shows it whole; a name longer than a line is left to the
  /// list, and the reason speaks of the selected column.
  static constexpr int kReasonWidth = 50;
  [[nodiscard]] std::string greyedReason(const std::vector<int>& selected) const;
  /// The type the menu shows for a selection: the first selected column's new type.
  [[nodiscard]] int shownType(const std::vector<int>& selected) const;

  /// Commits `menuType` to the selected columns (0-based, list order) and, with one column
  /// selected, `name` (empty: the old name back). The error text when the name is refused.
  [[nodiscard]] std::optional<std::string> apply(const std::vector<int>& selected, int menuType,
                                                 const std::string& name);
  /// Close: whether the operation is to be built.
  [[nodiscard]] bool close() const { return !unchanged_; }
  [[nodiscard]] bool unchanged() const { return unchanged_; }

  /// The operation's per-column changes.
  [[nodiscard]] std::vector<history::TypeChange> changes() const;
  /// Whether any column's type or name differs from its old one.
  [[nodiscard]] bool changesSomething() const;

 private:
  std::vector<Column> columns_;
  std::vector<bool> isBin_;
  bool unchanged_ = true;
};

}  // namespace tabledialogs
