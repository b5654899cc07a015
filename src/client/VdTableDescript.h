#pragma once
// VdTable and VdTable_column: the schema of a table as the main program sees it. Plain values:
// copies are deep, and a table owns its columns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ExpressionParser.h"

namespace config {
class SchemaParser;
}

namespace client {

/// The kind of a column's values.
enum class ColumnType : std::int32_t {
  intType = 0,
  floatType = 1,
  doubleType = 2,
  dataString = 3,
  string = 4,
  fixedString = 5,
  date = 6,
  bin = 7,
  unsupported = 8,
};

/// The word every writer and display uses for a column type; "unknown_type" for any other.
[[nodiscard]] const char* columnTypeWord(ColumnType type);

/// The data-library types a column's values convert to (bit n for type number n) and the type
/// number of its values.
struct DvTypeCompat {
  std::uint32_t mask = 0;
  std::int32_t dv_type = 0;
};

class VdTable_column {
 public:
  VdTable_column() = default;
  VdTable_column(std::optional<std::string> name, ColumnType type, DvTypeCompat compat,
                 std::vector<std::int32_t> dims = {})
      : type(type), compat(compat), dims(std::move(dims)), name(std::move(name)) {}

  std::int32_t has_null_key = 0;
  ColumnType type = ColumnType::intType;
  DvTypeCompat compat;
  std::vector<std::int32_t> dims;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::vector<std::vector<std::string>> bin_names;
  std::vector<std::string> index_names;

  void set_bin_names(std::vector<std::vector<std::string>> lists) { bin_names = std::move(lists); }
  void set_index_names(std::vector<std::string> names) { index_names = std::move(names); }
  [[nodiscard]] bool hasDims() const { return !dims.empty(); }

  /// Equal null flag, type, sizes, name and description; bin names for bins, index names for
  /// arrays. `compat` takes no part.
  bool operator==(const VdTable_column& other) const;
};

class VdTable {
 public:
  VdTable() = default;
  VdTable(std::vector<VdTable_column> columns, std::optional<std::string> name)
      : columns(std::move(columns)), name(std::move(name)) {}
  /// The schema of a parsed schema file: one column per variable, with the bin labels of key
  /// columns and the dimensions, index names and value names of array columns. No name.
  explicit VdTable(const config::SchemaParser& parser);

  std::vector<VdTable_column> columns;
  std::optional<std::string> name;

  /// The columns as the expression grammar sees them.
  [[nodiscard]] config::ColumnScope columnScope() const;
  /// The first column called `columnName`, or null; owned by the table.
  [[nodiscard]] VdTable_column* get_column(std::string_view columnName);
  /// Replaces the column at `index`; an index outside the table does nothing.
  void replace_column(int index, const VdTable_column& column);
  void set_columns(std::vector<VdTable_column> list) { columns = std::move(list); }
  void erase_columns() { columns.clear(); }
  /// Removes the column at `index`; an index outside the table does nothing.
  void erase_column(int index);

  bool operator==(const VdTable& other) const = default;
};

}  // namespace client
