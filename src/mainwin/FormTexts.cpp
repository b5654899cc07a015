/*
 * Builds display strings and session paths from the arguments alone and keeps no state between
 * calls. The data-source label takes the longest path: it chooses its wording by table type, draws
 * DBMS and database from the connection, and resolves a client file's directory on disk, the one
 * place here that consults the file system. Missing values give a placeholder, an empty string or
 * a shorter label, not an error.
 */
#include "mainwin/FormTexts.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace mainwin {

// The enumerator's number is the index, so the words must stay in the order of op_kind. A number
// past the table gives an empty word.
std::string_view opWord(history::op_kind kind) {
  static constexpr std::string_view kWords[] = {
      "Filter Records", "Remove Col",       "Add Col",        "Bin Col(s)",   "Aggregate",
      "Change Types",   "Apply Classifier", "Sample Records", "Rename Column"};
  auto n = static_cast<std::size_t>(kind);
  return n < std::size(kWords) ? kWords[n] : std::string_view();
}

// Unnamed columns get a row too, so a row's index is also its column's index.
std::vector<std::string> columnListTexts(const client::VdTable& table) {
  std::vector<std::string> texts;
  texts.reserve(table.columns.size());
  for (const client::VdTable_column& column : table.columns) {
    std::string text = column.name.value_or("");
    text += "  -  ";
    text += client::columnTypeWord(column.type);
    if (column.description && !column.description->empty()) {
      text += ' ';
      text += *column.description;
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// Position p stands between operations p-1 and p, counted from 1, hence the offsets -2 and -1 into
// the vector. With 3 operations and position 2, count is 4, previous is ops[0], next is ops[1],
// and both arrows are live. At position 4 there is no next word and forward is false.
HistoryRow historyRow(const history::manipulation_history& history, int position) {
  const int n = static_cast<int>(history.ops.size());
  HistoryRow row;
  row.position = position;
  row.count = n + 1;
  if (position > 1 && position - 1 <= n)
    row.previous = opWord(history.ops[static_cast<std::size_t>(position - 2)].kind());
  if (position >= 1 && position <= n)
    row.next = opWord(history.ops[static_cast<std::size_t>(position - 1)].kind());
  row.forward = position < n + 1;
  row.back = position > 1;
  return row;
}

std::string serverLabel(const client::VdConnection* connection) {
  // The host is shown only while the connected bit is set and a network connection exists; a host
  // name left from an earlier login is not enough.
  if (connection && (connection->stateBits & client::kConnected) && connection->netConn &&
      connection->host && !connection->host->empty())
    return *connection->host;
  return "<not connected to server>";
}

namespace {

std::string dbmsPart(const client::VdConnection* connection) {
  std::string text = "DBMS: ";
  if (!connection) return text;
  client::VdDBMSinfo dbms = connection->GetCurrentDBMS();
  if (dbms.name) text += *dbms.name;
  if (dbms.vendor) text += "-" + *dbms.vendor;
  return text;
}

// A negative index means that no database is selected. An index past the list also gives nothing,
// so the label just leaves out its database part.
std::optional<std::string> currentDatabase(const client::VdConnection* connection) {
  if (!connection || connection->currentDatabase < 0) return std::nullopt;
  auto index = static_cast<std::size_t>(connection->currentDatabase);
  if (index >= connection->databaseList.size()) return std::nullopt;
  return connection->databaseList[index];
}

// Resolves the directory and not the file, so the file itself need not exist. When the directory
// cannot be resolved, its unresolved text is returned.
std::string absoluteDirectory(const std::string& path) {
  std::string dir = directoryOf(path);
  char resolved[PATH_MAX];
  if (::realpath(dir.c_str(), resolved) != nullptr) return resolved;
  return dir;
}

}  // namespace

std::string sourceLabel(const history::manipulation_history& history,
                        const client::VdConnection* connection,
                        const std::string& receiptDirectory) {
  const std::optional<client::VdTableInfo>& source = history.source;
  // Past this test the schema exists and has a column, so the cases below dereference it
  // unchecked.
  if (!source || !source->schema || source->schema->columns.empty() ||
      source->table_type == client::TableType::none)
    return "<no data source>";
  const std::string text = source->source_text.value_or("");
  switch (source->table_type) {
    case client::TableType::dbmsTable: {
      std::string label = dbmsPart(connection);
      if (auto db = currentDatabase(connection)) label += ", Database: " + *db;
      if (source->schema->name) label += ", Table: " + *source->schema->name;
      return label;
    }
    case client::TableType::sqlQuery: {
      std::string label = dbmsPart(connection);
      if (auto db = currentDatabase(connection)) label += ", database: " + *db;
      // The label has one line: a query written over several lines is shown on one.
      std::string line;
      // Each run of blanks becomes one space and leading blanks vanish, because a space is added
      // only after a non-space: "SELECT *\n  FROM t" becomes "SELECT * FROM t". At most one
      // trailing space can remain, so a single pop_back removes it.
      for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank)
          line += c;
        else if (!line.empty() && line.back() != ' ')
          line += ' ';
      }
      if (!line.empty() && line.back() == ' ') line.pop_back();
      return label + ", SQL: \"" + line + "\"";
    }
    case client::TableType::clientFile: {
      // A bare "data.csv" has directory ".", which resolves to the process directory; it compares
      // equal when that is the receipt directory. Both sides must be resolved paths for the
      // comparison to work.
      if (absoluteDirectory(text) == receiptDirectory)
        return "Client file: " + std::filesystem::path(text).filename().string();
      return "Client file: " + text;
    }
    case client::TableType::serverFile:
      return "Server file: " + text;
    default:
      return {};
  }
}

std::string titleText(std::string_view version, const std::optional<std::string>& sessionName,
                      bool saved) {
  std::string title(version);
  title += ": ";
  title += sessionName ? *sessionName : std::string("<untitled>");
  if (!saved) title += '*';
  return title;
}

bool sessionNameAbsent(const std::optional<std::string>& name) {
  return !name || name->empty() || *name == "untitled";
}

// "/home/u/sales.veldrun" gives "sales"; a path without a slash is taken whole, and a path ending
// in a slash gives an empty name.
std::string sessionNameOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.ends_with(kSessionSuffix)) name.remove_suffix(kSessionSuffix.size());
  return std::string(name);
}

std::string directoryOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Without this case "/sales" would give an empty directory, since nothing stands before its
  // slash.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string withSessionSuffix(std::string path) {
  if (!std::string_view(path).ends_with(kSessionSuffix)) path += kSessionSuffix;
  return path;
}

std::string autoSavePath(const char* home) {
  if (home == nullptr || *home == '\0') return std::string(kAutoSaveName);
  std::string path = home;
  if (!path.ends_with('/')) path += '/';
  return path + std::string(kAutoSaveName);
}

// Lengths are in bytes. With a limit of 100, 90 bytes plus a 20-byte line would make 110, so the
// line alone remains; a 130-byte line keeps its last 100 bytes.
std::string appendStatus(std::string current, std::string_view line, std::size_t maxLength) {
  if (current.size() + line.size() <= maxLength) return current.append(line);
  if (line.size() > maxLength) line.remove_prefix(line.size() - maxLength);
  return std::string(line);
}

}  // namespace mainwin
