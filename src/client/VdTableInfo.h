#pragma once
// VdTableInfo: where a table comes from (a DBMS table, an SQL query, a schema file on the client
// or on the server) and its schema. A plain value; copies are deep.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "client/VdTableDescript.h"

namespace client {

enum class TableType : std::int32_t {
  dbmsTable = 0,
  sqlQuery = 1,
  clientFile = 2,
  serverFile = 3,
  tempServerFile = 4,
  none = 5,
};

class VdTableInfo {
 public:
  VdTableInfo() = default;
  VdTableInfo(TableType type, std::optional<VdTable> schema, std::optional<std::string> text)
      : schema(std::move(schema)), table_type(type), source_text(std::move(text)) {}

  std::optional<VdTable> schema;
  TableType table_type = TableType::none;
  /// The SQL text, the table name or the schema file name, by kind.
  std::optional<std::string> source_text;
  std::optional<std::string> data_file_name;
  std::optional<std::string> database_name;

  void setSQL(std::optional<std::string> text) { source_text = std::move(text); }
  void setTableName(std::optional<std::string> text) { source_text = std::move(text); }
  void setSchemaFileName(std::optional<std::string> text) { source_text = std::move(text); }
  void setDataFileName(std::optional<std::string> text) { data_file_name = std::move(text); }
  void setDatabaseName(std::optional<std::string> text) { database_name = std::move(text); }
  void setSchema(std::optional<VdTable> table) { schema = std::move(table); }

  /// Same kind and, by kind, the texts that locate the source, then equal schemas. The schema
  /// file name of a file source takes no part.
  bool operator==(const VdTableInfo& other) const;
  /// The heading, the text and, with a schema, its name and one line per column.
  void print(std::ostream& out) const;
};

}  // namespace client
