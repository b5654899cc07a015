// VdConnection: schemas of DBMS tables, SQL queries and stored classifiers.

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "base/Files.h"
#include "client/VdConnection.h"
#include "config/SchemaParser.h"
#include "fmt/format.h"

namespace client {

namespace {

bool equalsIgnoringCase(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

ColumnType typeOfColumn(const SchemaColumn& column) {
  if (column.dvType >= 0 && column.dvType <= 6) return static_cast<ColumnType>(column.dvType);
  if (column.dvType == 13) {
    if (equalsIgnoringCase(column.dbmsTypeName, "float") ||
        equalsIgnoringCase(column.dbmsTypeName, "number"))
      return ColumnType::floatType;
    if (equalsIgnoringCase(column.dbmsTypeName, "int")) return ColumnType::intType;
    return ColumnType::dataString;
  }
  return ColumnType::unsupported;
}

/// A table name fit to follow "select * from": a possibly qualified identifier as it stands,
/// anything else quoted, so that a name from a session file can never add SQL of its own.
std::string sqlTableName(std::string_view name) {
  bool plain = !name.empty();
  bool segmentStart = true;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '.' && !segmentStart) {
      segmentStart = true;
    } else if (std::isalpha(u) || c == '_' || (!segmentStart && (std::isdigit(u) || c == '$'))) {
      segmentStart = false;
    } else {
      plain = false;
      break;
    }
  }
  if (plain && !segmentStart) return std::string(name);
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

/// The schema reply of a request, or none after reporting.
std::optional<SchemaReply> schemaOf(const VdConnection& conn, const std::optional<Message>& reply) {
  if (!reply) return std::nullopt;
  if (reply->tag != kSchemaMsg) {
    conn.postError("Got unknown message back from query.");
    return std::nullopt;
  }
  auto schema = readSchemaReply(*reply);
  if (!schema) {
    conn.postError("Error processing schema: " + schema.message() + ".");
    return std::nullopt;
  }
  return std::move(schema.value());
}

/// A schema file's name without a trailing ".schema" (a name that is only that stays).
std::string tableNameOf(std::string_view name) {
  constexpr std::string_view kSuffix = ".schema";
  if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) name.remove_suffix(kSuffix.size());
  return std::string(name);
}

}  // namespace

void VdConnection::forgetDbmsTables() {
  stateBits &= kConnected;
  currentDatabase = -1;
  databaseList.clear();
  tableList.clear();
}

std::function<void(std::string_view)> VdConnection::schemaErrors() const {
  if (!errorHook) return {};
  MessageHook hook = errorHook;
  return [hook](std::string_view text) { hook(text); };
}

VdTableInfo VdConnection::GetServerFileInfo(const std::string& name) {
  forgetDbmsTables();
  if (!connected()) {
    postError("Error: no connection to server.");
    return {};
  }
  if (!sendOrLose(makeTextMessage(kSchemaRequest, {1}, name))) return {};
  std::optional<SchemaReply> schema =
      schemaOf(*this, getReturnMessage("getting schema for server file"));
  if (!schema) return {};
  std::optional<std::string> text = schema->string(schema->schemaTextIndex);
  if (schema->schemaTextIndex != -1 && text && !text->empty()) {
    config::SchemaParser parser;
    if (!parser.parseString(*text, schemaErrors())) return {};
    VdTable table(parser);
    table.name = tableNameOf(name);
    VdTableInfo info(TableType::serverFile, std::move(table), name);
    info.data_file_name = parser.dataFileName;
    return info;
  }
  VdTable table = ConvertSchemaMsgToVdTable(*schema);
  table.name = tableNameOf(name);
  return VdTableInfo(TableType::serverFile, std::move(table), name);
}

VdTableInfo VdConnection::GetClientFileInfo(const std::string& path) {
  forgetDbmsTables();
  if (std::optional<std::string> why = base::whyNotARegularFile(path)) {
    postError("The .schema file \"" + path +
              "\"\ncould not be opened, or was not a regular file.\n" + *why);
    return {};
  }
  config::SchemaParser parser;
  if (!parser.parseFile(path, schemaErrors())) return {};
  if (!parser.dataFileName) {
    postError("Unable to find data file specification in schema file.");
    return {};
  }
  const std::string& data = *parser.dataFileName;
  std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  if (data.find('/') != std::string::npos) {
    // Which name was refused, and where the file belongs: a user's first schema often names a
    // data file in another folder.
    std::size_t last = data.rfind('/');
    postError("The client file specified \"" + path +
              "\" refers to its data file using an explicit path.\nThis is not permitted.  Please "
              "make sure the data file and schema files\nare in the same directory, and no "
              "explicit path is specified.\n\nThe schema names its data file \"" +
              data + "\". A data file is looked for only beside its schema file, in\n" + directory +
              "\nPut the data file there and name it without a directory, as in\nfile \"" +
              data.substr(last + 1) + "\";");
    return {};
  }
  const std::string looked = directory + "/" + data;
  if (std::optional<std::string> why = base::whyNotARegularFile(looked)) {
    postError("The data file \n\n\"" + data + "\"\n\nspecified in the .schema file\n\n\"" + path +
              "\"\n\ncould not be opened, or was not a regular file.\n" + *why +
              "\nIt was looked for beside the schema file, as\n" + looked);
    return {};
  }
  VdTable table(parser);
  table.name = tableNameOf(slash == std::string::npos ? path : path.substr(slash + 1));
  VdTableInfo info(TableType::clientFile, std::move(table), path);
  info.data_file_name = slash == std::string::npos ? data : path.substr(0, slash + 1) + data;
  return info;
}

VdTable VdConnection::ConvertSchemaMsgToVdTable(const SchemaReply& reply) const {
  VdTable table;
  table.columns.reserve(reply.columns.size());
  // Looked up by hashing: a reply may describe hundreds of thousands of columns.
  std::unordered_set<std::string_view> names;
  for (const SchemaColumn& column : reply.columns) {
    if (!names.insert(column.name).second) {
      postError("Error processing schema, column name \"" + column.name +
                "\" is used more than once.");
      return VdTable();
    }
    table.columns.emplace_back(
        column.name, typeOfColumn(column),
        DvTypeCompat{static_cast<std::uint32_t>(column.mask), column.dvType});
  }
  return table;
}

VdTableInfo VdConnection::GetTableForSQLQuery(VdDBTableNamePair pair, const std::string& sql) {
  if (!connected()) {
    postError("Error: no connection to server.");
    return {};
  }
  bool selected = currentDatabase >= 0 &&
                  static_cast<std::size_t>(currentDatabase) < databaseList.size() &&
                  pair.database == databaseList[static_cast<std::size_t>(currentDatabase)];
  if (pair.database && !selected) {
    if (!sendOrLose(makeTextMessage(kDatabaseSelect, {}, *pair.database))) return {};
    std::optional<Message> reply = getReturnMessage("connecting to database for SQL query");
    if (!reply) return {};
    if (reply->tag != kTableList) {
      postError(
          fmt::format("Error connecting to database {}:\n\nReceived unknown type of return "
                      "message from database server",
                      *pair.database));
      partialDbmsReset();
      return {};
    }
    // Selected once the server has confirmed it.
    auto found = std::find(databaseList.begin(), databaseList.end(), *pair.database);
    if (found != databaseList.end())
      currentDatabase = static_cast<std::int32_t>(found - databaseList.begin());
  }
  if (!sendOrLose(makeTextMessage(kSchemaRequest, {0}, sql))) return {};
  std::optional<SchemaReply> schema =
      schemaOf(*this, getReturnMessage("getting schema for SQL query"));
  if (!schema) return {};
  VdTable table = ConvertSchemaMsgToVdTable(*schema);
  table.name = "SQL_query_result";
  VdTableInfo info(TableType::sqlQuery, std::move(table), sql);
  info.database_name = pair.database;
  return info;
}

VdTableInfo VdConnection::GetDBMSTableInfo(VdDBTableNamePair pair) {
  VdTableInfo info = GetTableForSQLQuery(pair, "select * from " + sqlTableName(pair.table));
  info.table_type = TableType::dbmsTable;
  if (info.schema) {
    info.schema->name = pair.table;
    info.source_text = pair.table;
  } else {
    info.source_text = "DBMS_Table";
  }
  return info;
}

VdTable VdConnection::get_schema_for_classifier(const std::string& classifier,
                                                std::optional<std::string>& target,
                                                std::int32_t& classCount,
                                                std::optional<std::vector<std::string>>& classNames,
                                                std::int32_t& extra1, std::int32_t& extra2) {
  target.reset();
  classNames.reset();
  classCount = extra1 = extra2 = 0;
  if (!connected()) {
    postError("Error: no connection to server.");
    return {};
  }
  if (!sendOrLose(makeTextMessage(kSchemaRequest, {2}, classifier))) return {};
  std::optional<SchemaReply> schema =
      schemaOf(*this, getReturnMessage("getting schema for classifier \"" + classifier + "\""));
  if (!schema) return {};
  // The class count comes from outside: it can name no more classes than the list holds.
  if (schema->classCount > 0 &&
      static_cast<std::size_t>(schema->classCount) > schema->strings.size()) {
    postError("Error processing schema: the classifier names more classes than it sends.");
    return {};
  }
  target = schema->string(schema->targetIndex);
  classCount = schema->classCount;
  if (classCount > 0) {
    classNames.emplace();
    for (std::int64_t i = schema->firstClassIndex;
         i < std::int64_t{schema->firstClassIndex} + classCount; ++i)
      classNames->push_back(i > INT32_MAX
                                ? std::string()
                                : schema->string(static_cast<std::int32_t>(i)).value_or(""));
  }
  extra1 = schema->extra1;
  extra2 = schema->extra2;
  return ConvertSchemaMsgToVdTable(*schema);
}

VdTable VdConnection::get_schema_for_classifier(const std::string& classifier,
                                                std::optional<std::string>& target) {
  std::int32_t count, extra1, extra2;
  std::optional<std::vector<std::string>> names;
  return get_schema_for_classifier(classifier, target, count, names, extra1, extra2);
}

}  // namespace client
