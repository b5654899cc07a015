/*
 * Compares, searches and edits table schemas whose column lists are shared between copies. Lookups
 * read the shared list directly, while a change to a column passes through `ColumnList::edit`,
 * which detaches the list first. References taken before such a change may therefore still point
 * into the old list.
 */
#include "client/VdTableDescript.h"

namespace client {

const char* columnTypeWord(ColumnType type) {
  static constexpr const char* kWords[] = {"int",         "float", "double", "dataString", "string",
                                           "fixedString", "date",  "bin",    "unsupported"};
  auto n = static_cast<std::int32_t>(type);
  return n >= 0 && n <= 8 ? kWords[n] : "unknown_type";
}

bool VdTable_column::operator==(const VdTable_column& other) const {
  if (has_null_key != other.has_null_key || type != other.type || dims != other.dims ||
      name != other.name || description != other.description)
    return false;
  if (type == ColumnType::bin && bin_names != other.bin_names) return false;
  // The sizes are already known to be equal here, so asking one side is enough.
  if (hasDims() && index_names != other.index_names) return false;
  return true;
}

// A null list stands for no columns and is created on demand. When another holder exists the list
// is cloned, and that holder keeps the old one.
std::vector<VdTable_column>& ColumnList::edit() {
  if (!list_)
    list_ = std::make_shared<std::vector<VdTable_column>>();
  else if (list_.use_count() > 1)
    list_ = std::make_shared<std::vector<VdTable_column>>(*list_);
  return *list_;
}

const std::vector<VdTable_column>& ColumnList::none() {
  static const std::vector<VdTable_column> none;
  return none;
}

const VdTable_column* VdTable::get_column(std::string_view columnName) const {
  for (const VdTable_column& c : columns)
    if (c.name && *c.name == columnName) return &c;
  return nullptr;
}

VdTable_column* VdTable::get_column_mut(std::string_view columnName) {
  // Searches through const access, so a name that is not found causes no copy.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name && *columns[i].name == columnName) return &columns.at_mut(i);
  return nullptr;
}

void VdTable::replace_column(int index, const VdTable_column& column) {
  if (index >= 0 && static_cast<std::size_t>(index) < columns.size())
    columns.at_mut(static_cast<std::size_t>(index)) = column;
}

config::ColumnScope VdTable::columnScope() const {
  config::ColumnScope scope;
  for (const VdTable_column& c : columns)
    scope.push_back({c.name.value_or(""), c.compat.dv_type, static_cast<std::int32_t>(c.type),
                     c.hasDims() ? c.index_names : std::vector<std::string>{}});
  return scope;
}

void VdTable::erase_column(int index) {
  // `erase` turns the iterator into a position before it detaches the list, so an iterator into
  // the shared list is fine here.
  if (index >= 0 && static_cast<std::size_t>(index) < columns.size())
    columns.erase(columns.begin() + index);
}

}  // namespace client
