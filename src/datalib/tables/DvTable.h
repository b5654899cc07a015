#pragma once
// Column lists and tables.
//
// DvColumnListBase: an ordered list of shared columns (embedded in tables and column lists).
// DvColumnList: the same as a shared object, the key of sorted index lists.
// DvKeyList: the key column indices of a table, with a table of one column per key.
// DvTable: a name, a list of columns, optional keys and a search cursor. Columns are shared, not
//   copied: two tables may hold the same column, and a column may outlive its table. Tables made
//   with a name are entered in a process-wide registry (findTable), newest first.
//
// The key search starts at the cursor and moves it to every match, so successive look-ups of
// neighbouring keys are cheap. Nothing here reports errors: absence is null or kDvNoRow.

#include <cstdint>
#include <functional>
#include <vector>

#include "datalib/core/DvLists.h"
#include "datalib/core/DvName.h"
#include "datalib/tables/DvColumn.h"
#include "datalib/tables/DvPathEntry.h"

inline constexpr std::uint32_t kDvNoRow = 0xFFFFFFFFu;

class DvTable;
class DvExp;
struct DvEvalState;

class DvColumnListBase {
 public:
  explicit DvColumnListBase(unsigned hint = 4) { columns_.reserve(hint > 4 ? hint : 4); }
  /// The table's columns at `indices`, in that order.
  DvColumnListBase(const DvTable* table, const std::uint32_t* indices, unsigned n);

  /// Appends and returns the new column's index.
  unsigned addColumn(DvColumn* column);
  [[nodiscard]] unsigned count() const { return static_cast<unsigned>(columns_.size()); }
  [[nodiscard]] std::size_t capacity() const { return columns_.capacity(); }
  [[nodiscard]] DvColumn* column(unsigned i) const { return columns_[i].get(); }
  /// First (fromFront) or last column of that name; null when none.
  [[nodiscard]] DvColumn* findColumn(DvName name, bool fromFront = true) const;
  [[nodiscard]] std::uint32_t findColumnIndex(DvName name, bool fromFront = true) const;
  [[nodiscard]] std::uint32_t findColumnIndex(const DvColumn* column) const;
  void reserve(unsigned n) { columns_.reserve(n); }

 private:
  std::vector<DvPtr<DvColumn>> columns_;
};

class DvColumnList : public DvBase, public DvColumnListBase {
  DV_CLASS(DvColumnList, DvBase, "ColumnList")
 public:
  explicit DvColumnList(unsigned hint = 4) : DvColumnListBase(hint) {}
  DvColumnList(const DvTable* table, const std::uint32_t* indices, unsigned n)
      : DvColumnListBase(table, indices, n) {}
};

class DvKeyList : public DvCountList {
  DV_CLASS(DvKeyList, DvCountList, "KeyList")
 public:
  DvKeyList(const std::uint32_t* indices, unsigned n, DvTable* table);
  ~DvKeyList() override;
  [[nodiscard]] DvTable* table() const { return table_.get(); }
  /// The key table's column for a key column index; null when it is not a key.
  [[nodiscard]] DvColumn* getKeyColumn(std::uint32_t index) const;

 private:
  DvPtr<DvTable> table_;
};

using DvTableFactory = DvPtr<DvTable> (*)(DvName name, unsigned columnHint);

class DvTable : public DvPathEntry {
  DV_CLASS(DvTable, DvPathEntry, "Table")
 public:
  DvTable(DvName name = {}, unsigned hint = 4);
  ~DvTable() override;

  /// The default factory of operations and readers.
  static DvPtr<DvTable> create(DvName name, unsigned hint);
  /// The newest registered table of that name, or null.
  static DvTable* findTable(DvName name);

  [[nodiscard]] DvName name() const { return name_; }
  [[nodiscard]] DvColumnListBase& columns() { return columns_; }
  [[nodiscard]] const DvColumnListBase& columns() const { return columns_; }
  [[nodiscard]] unsigned nColumns() const { return columns_.count(); }
  [[nodiscard]] DvColumn* column(unsigned i) const { return columns_.column(i); }
  unsigned addColumn(DvColumn* column) { return columns_.addColumn(column); }
  [[nodiscard]] DvColumn* findColumn(DvName name, bool fromFront = true) const {
    return columns_.findColumn(name, fromFront);
  }
  [[nodiscard]] std::uint32_t findColumnIndex(DvName name, bool fromFront = true) const {
    return columns_.findColumnIndex(name, fromFront);
  }
  /// Rows: the item count of the first column's storage (0 without columns).
  [[nodiscard]] std::uint32_t nRows() const;

  /// A new table with the same (shared) columns and room for `extra` more.
  [[nodiscard]] virtual DvPtr<DvTable> copy(unsigned extra, DvName name) const;
  virtual void copyColumns(DvTable* target) const;

  void setKeys(const std::uint32_t* indices, unsigned n, DvTable* keyTable);
  void setKeys(DvKeyList* keys);
  [[nodiscard]] DvKeyList* keys() const { return keys_.get(); }

  void arrayAllColumns();
  void makeEfficient();

  /// The row whose key columns `columns[j]` equal `values[j]` (each a value of that column's
  /// type), starting at the cursor; kDvNoRow when none. `sorted` uses a binary search.
  [[nodiscard]] std::uint32_t search(const std::uint32_t* columns, const void* const* values,
                                     unsigned n, bool sorted = false,
                                     dvCompareType compareKind = dvCompareEqual,
                                     dvSortOrder order = dvAscending);
  [[nodiscard]] std::uint32_t cursor() const { return cursor_; }
  void setCursor(std::uint32_t row) { cursor_ = row; }

  // Expression searches; defined with the expression evaluator.
  [[nodiscard]] std::uint32_t search(DvExp* expression, DvEvalState* state);
  [[nodiscard]] std::uint32_t search(DvExp* expression, std::uint32_t row);
  void search(DvExp* expression, const std::function<void(DvPath*)>& callback, DvPath* path);

  void getStringDescription(const DvPath* path, unsigned index, std::string& text,
                            std::vector<std::string>& texts) const override;

  /// The direction in which schema variables look columns up; always from the front.
  bool lookupFromFront = true;

 private:
  DvColumnListBase columns_;
  DvName name_;
  std::uint32_t cursor_ = 0;
  DvPtr<DvKeyList> keys_;
};
