#pragma once
// VdTable and VdTable_column: the schema of a table as the main program sees it. Plain values:
// a copy behaves as a deep copy. The columns of a table are shared between its copies until one
// of them changes them (a table of 400,000 columns costs about 170 bytes a column, and the
// history, every step and the job writer each hold one).

#include <cstdint>
#include <memory>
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

/// The columns of a table: reading shares them, and a change copies them first when another
/// table holds them too. Reads go through the const members, which never copy; a change goes
/// through the members that add, erase or replace columns, or through `edit()` and `at_mut()`,
/// whose references stay valid until the list is changed or copied again.
class ColumnList {
 public:
  using value_type = VdTable_column;
  using const_iterator = std::vector<VdTable_column>::const_iterator;
  using iterator = const_iterator;
  using const_reverse_iterator = std::vector<VdTable_column>::const_reverse_iterator;
  using size_type = std::size_t;

  ColumnList() = default;
  ColumnList(std::vector<VdTable_column> list)  // NOLINT: a vector of columns is a column list
      : list_(list.empty() ? nullptr
                           : std::make_shared<std::vector<VdTable_column>>(std::move(list))) {}
  ColumnList(std::initializer_list<VdTable_column> list)
      : ColumnList(std::vector<VdTable_column>(list)) {}
  ColumnList& operator=(std::vector<VdTable_column> list) {
    return *this = ColumnList(std::move(list));
  }
  ColumnList& operator=(std::initializer_list<VdTable_column> list) {
    return *this = ColumnList(list);
  }

  /// The columns as a vector, without copying them.
  [[nodiscard]] const std::vector<VdTable_column>& view() const { return list_ ? *list_ : none(); }
  operator const std::vector<VdTable_column>&() const { return view(); }  // NOLINT

  [[nodiscard]] std::size_t size() const { return view().size(); }
  [[nodiscard]] bool empty() const { return view().empty(); }
  [[nodiscard]] const_iterator begin() const { return view().begin(); }
  [[nodiscard]] const_iterator end() const { return view().end(); }
  [[nodiscard]] const_iterator cbegin() const { return view().begin(); }
  [[nodiscard]] const_iterator cend() const { return view().end(); }
  [[nodiscard]] const_reverse_iterator rbegin() const { return view().rbegin(); }
  [[nodiscard]] const_reverse_iterator rend() const { return view().rend(); }
  [[nodiscard]] const VdTable_column& operator[](std::size_t i) const { return view()[i]; }
  [[nodiscard]] const VdTable_column& at(std::size_t i) const { return view().at(i); }
  [[nodiscard]] const VdTable_column& front() const { return view().front(); }
  [[nodiscard]] const VdTable_column& back() const { return view().back(); }

  /// The columns to change, copied first when another table holds them too.
  std::vector<VdTable_column>& edit();
  VdTable_column& at_mut(std::size_t i) { return edit()[i]; }
  VdTable_column& back_mut() { return edit().back(); }

  void push_back(VdTable_column column) { edit().push_back(std::move(column)); }
  template <class... A>
  VdTable_column& emplace_back(A&&... args) {
    return edit().emplace_back(std::forward<A>(args)...);
  }
  void erase(const_iterator at) {
    auto i = at - begin();
    edit().erase(edit().begin() + i);
  }
  void reserve(std::size_t n) { edit().reserve(n); }
  void clear() { list_.reset(); }

  bool operator==(const ColumnList& other) const {
    return list_ == other.list_ || view() == other.view();
  }

 private:
  static const std::vector<VdTable_column>& none();
  std::shared_ptr<std::vector<VdTable_column>> list_;
};

class VdTable {
 public:
  VdTable() = default;
  VdTable(ColumnList columns, std::optional<std::string> name)
      : columns(std::move(columns)), name(std::move(name)) {}
  /// The schema of a parsed schema file: one column per variable, with the bin labels of key
  /// columns and the dimensions, index names and value names of array columns. No name.
  explicit VdTable(const config::SchemaParser& parser);

  ColumnList columns;
  std::optional<std::string> name;

  /// The columns as the expression grammar sees them.
  [[nodiscard]] config::ColumnScope columnScope() const;
  /// The first column called `columnName`, or null; owned by the table.
  [[nodiscard]] const VdTable_column* get_column(std::string_view columnName) const;
  /// The same, to change; the table's columns are its own afterwards.
  [[nodiscard]] VdTable_column* get_column_mut(std::string_view columnName);
  /// Replaces the column at `index`; an index outside the table does nothing.
  void replace_column(int index, const VdTable_column& column);
  void set_columns(ColumnList list) { columns = std::move(list); }
  void erase_columns() { columns.clear(); }
  /// Removes the column at `index`; an index outside the table does nothing.
  void erase_column(int index);

  bool operator==(const VdTable& other) const = default;
};

}  // namespace client
