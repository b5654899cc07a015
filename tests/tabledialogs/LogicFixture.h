/*
 * Builds columns and tables from a few words, so that tests of the dialogs' logic need neither a
 * file nor a connection; binCol() and arrayCol() start from col(), and table() gathers the
 * columns.
 */
#pragma once
// Small schemas for the dialogs' logic.

#include "client/VdTableDescript.h"

namespace tabledialogs_test {

using client::ColumnType;
using client::VdTable;
using client::VdTable_column;

inline VdTable_column col(const char* name, ColumnType type = ColumnType::doubleType) {
  // Starts with the pair for int or double; the lines below replace it for the other types.
  client::DvTypeCompat compat{0x7, type == ColumnType::intType ? 0 : 2};
  if (type == ColumnType::floatType) compat = {0x7, 1};
  if (type == ColumnType::string) compat = {0x38, 4};
  if (type == ColumnType::dataString) compat = {0x38, 3};
  if (type == ColumnType::date) compat = {0x40, 6};
  if (type == ColumnType::bin) compat = {0x109, 8};
  return VdTable_column(name, type, compat);
}

inline VdTable_column binCol(const char* name, int labels) {
  VdTable_column c = col(name, ColumnType::bin);
  std::vector<std::string> names;
  // Labels count from zero: 2 gives b0 and b1.
  for (int i = 0; i < labels; ++i) names.push_back("b" + std::to_string(i));
  c.set_bin_names({names});
  return c;
}

inline VdTable_column arrayCol(const char* name) {
  VdTable_column c = col(name);
  c.dims = {3};
  c.set_index_names({"i"});
  return c;
}

inline VdTable table(std::vector<VdTable_column> columns) {
  // Each table is named "t", which the history graph's texts show.
  return VdTable(std::move(columns), "t");
}

}  // namespace tabledialogs_test
