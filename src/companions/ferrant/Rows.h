#pragma once
// RowSet: the rows of a job as named, typed columns of the data library, and the reading of a
// delimited text data file into it.
//
// Each column holds its values in one growable storage of its value type; texts live in the
// type object's own blocks, so reading allocates nothing per field. Statements rewrite the set
// in place; the column order is the table's.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "datalib/core/DvName.h"
#include "datalib/expr/DvExp.h"
#include "datalib/tables/DvColumn.h"

namespace config {
class SchemaParser;
}

namespace ferrant {

struct RowColumn {
  DvName name;
  DvPtr<DvDataType> type;
  DvPtr<DvDataColumnStorage> values;
  [[nodiscard]] void* at(std::uint32_t row) const { return values->datap(row); }
};

struct RowSet {
  std::vector<RowColumn> columns;
  std::uint32_t rows = 0;
  /// The index of the column called `name`, or -1.
  [[nodiscard]] int find(std::string_view name) const;
};

/// A data-library table over the set's own column storages (no copy), for expressions.
[[nodiscard]] DvPtr<DvTable> asTable(const RowSet& rows);

/// Parses `text` as a column expression over the set's columns; fails with the grammar's text.
[[nodiscard]] base::Result<DvPtr<DvExp>> parseExpression(const RowSet& rows,
                                                         const std::string& text);

/// Evaluates `tree` over every row in blocks, calling `use(first, block, n)` for each block.
/// Fails with the library's text when the evaluation reports an error (division by zero,
/// overflow, a value that does not convert).
[[nodiscard]] base::Status evaluateRows(
    const RowSet& rows, DvExp& tree,
    const std::function<base::Status(std::uint32_t first, const DvBlock& block, unsigned n)>& use);

/// Reads the data file of a parsed schema from `directory`. Each line is one row, fields
/// separated by the schema's separator (a tab unless it names another); a malformed line fails
/// with the file, the line and the library's text for the fault.
[[nodiscard]] base::Result<RowSet> readTextRows(const std::string& directory,
                                                const config::SchemaParser& schema);

}  // namespace ferrant
