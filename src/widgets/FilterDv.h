#pragma once
// The filter panel over the data library: a table's columns as the panel's columns, and the
// panel's expression as the data library's expression tree for that table.
//
// Column references, comparisons, null tests and the logic are written out in the expression
// grammar and parsed by config::ExpressionParser, so a filter means exactly what the same text
// typed by a user means. Substring and pattern tests and lower-casing have no form in the
// grammar; those nodes are built directly over parsed operands.

#include <string>
#include <vector>

#include "base/Result.h"
#include "datalib/expr/DvExp.h"
#include "datalib/tables/DvTable.h"
#include "widgets/FilterLogic.h"

/// The panel's view of every column of `table`, in table order (searchableColumns picks the
/// rows). Key-index columns carry their key texts.
[[nodiscard]] std::vector<FilterColumn> filterColumns(const DvTable& table);

/// The sorted distinct texts of a text column of `table` ("?" for null), for a value list.
[[nodiscard]] std::vector<std::string> distinctTexts(const DvTable& table,
                                                     const std::string& column);

/// The expression tree of `exp` over `table`; fails with the parser's message when a name is
/// not a column of the table.
[[nodiscard]] base::Result<DvPtr<DvExp>> filterDvExp(const FilterExp& exp, const DvTable& table);
