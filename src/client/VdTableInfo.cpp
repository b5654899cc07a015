/*
 * Compares and prints the description of where a table comes from. Equality first settles the kind
 * and whether a schema is present, then compares just the source fields that count for that kind,
 * and last the schemas themselves.
 */
#include "client/VdTableInfo.h"

#include <iostream>

namespace client {

bool VdTableInfo::operator==(const VdTableInfo& other) const {
  if (table_type != other.table_type) return false;
  if (schema.has_value() != other.schema.has_value()) return false;
  switch (table_type) {
    case TableType::dbmsTable:
    case TableType::sqlQuery:
      if (database_name != other.database_name || source_text != other.source_text) return false;
      break;
    case TableType::clientFile:
    case TableType::serverFile:
    case TableType::tempServerFile:
      if (data_file_name != other.data_file_name) return false;
      break;
    case TableType::none:
      break;
    default:
      // An unknown kind is reported but does not decide the result; the schemas still do.
      std::cerr << "VdTableInfo::op==() unknown table_type " << static_cast<int>(table_type)
                << '\n';
  }
  // Either both sides have a schema or neither has, as checked above, so dereferencing the other
  // one is valid.
  return !schema || *schema == *other.schema;
}

void VdTableInfo::print(std::ostream& out) const {
  static constexpr const char* kWords[] = {"DBMS Table", "SQL Query", "Client File", "Server File",
                                           "Temp Server File"};
  out << "  Table from: ";
  auto kind = static_cast<std::int32_t>(table_type);
  // The word is picked by the number of the kind; one outside 0 to 4 prints no word.
  if (kind >= 0 && kind <= 4) out << kWords[kind];
  if (source_text) out << ", description: " << *source_text;
  if (!schema) return;
  out << "\n   table name: " << schema->name.value_or("") << "\n     schema:\n";
  for (const VdTable_column& c : schema->columns)
    out << "        " << c.name.value_or("") << " - " << columnTypeWord(c.type) << "\n";
}

}  // namespace client
