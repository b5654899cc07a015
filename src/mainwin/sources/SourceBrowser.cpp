/*
 * Turns the state of a client connection into the lists and texts that a source dialog shows, and
 * turns row clicks or SQL into a table description. update() is the hub: it settles the state,
 * refreshes databases and tables and reports what changed; selectDatabase() runs through it too.
 * selectTable() and submit() both end in preview(), which sets the description and its column
 * names together for ok() to hand out. Selections are row numbers into the lists, -1 for none, so
 * code that replaces a list must reset its selection as well.
 */
#include "mainwin/sources/SourceBrowser.h"

#include <cerrno>

#include "base/Files.h"
#include "base/Messages.h"
#include "jobs/JobText.h"

namespace mainwin {

namespace {

// The kConnected bit alone is not enough: netConn must be set too, and a null connection counts as
// not connected.
bool isConnected(const client::VdConnection* c) {
  return c && (c->stateBits & client::kConnected) && c->netConn;
}

// A missing part becomes empty text but the separator stays: a DBMS without a vendor reads "name -
// ".
std::string dbmsLabel(const client::VdDBMSinfo& d) {
  return d.name.value_or("") + " - " + d.vendor.value_or("");
}

}  // namespace

// Entering query mode drops nothing, and a previewed table survives either switch. tables_ is left
// alone, so a later update() need not report a change: the return value is what tells the caller
// to clear its preview.
bool SourceBrowser::setQueryMode(bool query) {
  query_ = query;
  if (query || description_.table_type != client::TableType::sqlQuery) return false;
  description_ = client::VdTableInfo();
  columns_.clear();
  selectedTable_ = -1;
  return true;
}

void SourceBrowser::forgetLists() {
  databases_.clear();
  tables_.clear();
  columns_.clear();
  pairs_.clear();
  selectedDb_ = -1;
  selectedTable_ = -1;
}

SourceBrowser::Changes SourceBrowser::update(client::VdConnection* connection) {
  Changes changes;
  if (!isConnected(connection)) {
    state_ = State::notConnected;
    dbmsNames_.clear();
  } else {
    dbmsNames_.clear();
    for (const client::VdDBMSinfo& d : connection->GetDBMSList())
      dbmsNames_.push_back(dbmsLabel(d));
    state_ = (connection->stateBits & client::kLoggedInToDbms) ? State::loggedIn : State::connected;
  }
  if (state_ != State::loggedIn) {
    // The flags are taken before forgetLists() empties the lists; afterwards they would be false
    // whatever had been shown.
    changes.databases = !databases_.empty();
    changes.tables = !tables_.empty() || !columns_.empty();
    forgetLists();
    return changes;
  }
  // The database list and its selection stay while the connection's list is the same.
  if (connection->databaseList != databases_ || databases_.empty()) {
    // An old row number would point at another name in the new list, or past its end. An empty
    // list comes here on every update, so a DBMS without databases reports a database change each
    // time.
    selectedDb_ = -1;
    databases_ = connection->databaseList;
    changes.databases = true;
  }
  pairs_ = connection->GetDBtableList(std::nullopt);
  std::vector<std::string> names;
  auto namesOf = [&](const std::optional<std::string>& db) {
    names.clear();
    for (const auto& pair : pairs_)
      if (pair.database == db) names.push_back(pair.table);
  };
  // With databases listed but none selected, names stays empty, and so does the table list until a
  // row is chosen.
  if (selectedDb_ < 0) {
    if (databases_.empty())
      for (const auto& pair : pairs_) names.push_back(pair.table);
  } else {
    std::optional<std::string> db = databaseName();
    namesOf(db);
    // The first answer may lack the selected database. If "sales" is selected and the pairs name
    // only "hr", nothing matches and the request is repeated for "sales" by name.
    if (names.empty()) {
      pairs_ = connection->GetDBtableList(db);
      namesOf(db);
    }
  }
  // An unchanged list keeps the table selection and its columns, so a repeated update does not
  // wipe the user's preview.
  if (names != tables_) {
    tables_ = std::move(names);
    columns_.clear();
    selectedTable_ = -1;
    changes.tables = true;
  }
  return changes;
}

// Compares the live connection with state_ as update() left it. If the last update saw "connected"
// and the login bit is set by now, the answer is true; another update() brings them together.
bool SourceBrowser::outOfStep(const client::VdConnection& connection) const {
  if (!isConnected(&connection)) return state_ != State::notConnected;
  const bool logged = (connection.stateBits & client::kLoggedInToDbms) != 0;
  return state_ == State::loggedIn ? !logged : state_ == State::notConnected || logged;
}

std::string SourceBrowser::serverText(const client::VdConnection* connection) const {
  if (state_ == State::notConnected || !connection || !connection->host)
    return "<not connected to server>";
  return *connection->host;
}

std::string SourceBrowser::dbmsText(const client::VdConnection* connection) const {
  if (state_ != State::loggedIn || !connection) return "<not logged in to DBMS>";
  return dbmsLabel(connection->GetCurrentDBMS());
}

// The result is a row of dbmsNames_, which update() builds from the same GetDBMSList() order. 0 is
// also the fallback for no login, no match or an empty list, so it does not prove that the row
// exists.
int SourceBrowser::preselectedDbms(const client::VdConnection& connection) const {
  if (!(connection.stateBits & client::kLoggedInToDbms)) return 0;
  std::vector<client::VdDBMSinfo> list = connection.GetDBMSList();
  client::VdDBMSinfo current = connection.GetCurrentDBMS();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == current) return static_cast<int>(i);
  return 0;
}

std::string offeredDbmsLogin(const client::VdConnection& connection,
                             const std::optional<std::string>& serverResource,
                             const std::optional<std::string>& loginResource) {
  if (serverResource && connection.host && *serverResource == *connection.host && loginResource)
    return *loginResource;
  return connection.dbmsLogin.value_or("");
}

// No selection gives nullopt, which the requests below pass on as they are; this is the normal
// case for a DBMS without databases.
std::optional<std::string> SourceBrowser::databaseName() const {
  if (selectedDb_ < 0 || static_cast<std::size_t>(selectedDb_) >= databases_.size())
    return std::nullopt;
  return databases_[static_cast<std::size_t>(selectedDb_)];
}

SourceBrowser::Changes SourceBrowser::selectDatabase(int row, client::VdConnection& connection) {
  if (row < 0 || static_cast<std::size_t>(row) >= databases_.size()) return {};
  // Set before update(), which reads it to pick the tables. update() may drop it again when the
  // login has ended or the database list has changed.
  selectedDb_ = row;
  return update(&connection);
}

void SourceBrowser::preview(client::VdTableInfo info) {
  description_ = std::move(info);
  // Cleared before the schema test, so a description without a schema leaves no columns and ok()
  // returns nothing. An unnamed column still gets an empty entry, which keeps the rows in step
  // with the schema.
  columns_.clear();
  if (!description_.schema) return;
  for (const auto& column : description_.schema->columns)
    columns_.push_back(column.name.value_or(""));
}

void SourceBrowser::selectTable(int row, client::VdConnection& connection) {
  if (row < 0 || static_cast<std::size_t>(row) >= tables_.size()) return;
  selectedTable_ = row;
  preview(connection.GetDBMSTableInfo({databaseName(), tables_[static_cast<std::size_t>(row)]}));
}

bool SourceBrowser::databaseReady(const client::VdConnection& connection) const {
  if (selectedDb_ >= 0) return true;
  if (!databases_.empty()) {
    reportError("You must select a database to which the SQL query will be applied.");
    return false;
  }
  // Asked anyway, the server would only say that it is connected to no database.
  if (connection.dbmsHasDatabases) {
    reportError("This DBMS has no database to which the SQL query could be applied.");
    return false;
  }
  return true;
}

// True means that the query was sent, not that it gave columns; ok() tells that. Both refusals
// come before preview(), so the earlier preview survives them.
bool SourceBrowser::submit(const std::string& sql, client::VdConnection& connection) {
  // The session holds the query as one text: one it could not read back is refused here, where
  // the user still has it, and not once the saved session no longer opens.
  if (std::optional<std::string> fault = jobs::sessionTextFault("SQL query", sql)) {
    reportError(*fault);
    return false;
  }
  if (!databaseReady(connection)) return false;
  std::string table =
      selectedTable_ >= 0 && static_cast<std::size_t>(selectedTable_) < tables_.size()
          ? tables_[static_cast<std::size_t>(selectedTable_)]
          : std::string();
  preview(connection.GetTableForSQLQuery({databaseName(), table}, sql));
  return true;
}

std::optional<std::string> SourceBrowser::tableInsert() const {
  if (!query_ || selectedTable_ < 0 || static_cast<std::size_t>(selectedTable_) >= tables_.size())
    return std::nullopt;
  return tables_[static_cast<std::size_t>(selectedTable_)] + " ";
}

std::optional<std::string> SourceBrowser::columnInsert(int columnRow) const {
  std::optional<std::string> table = tableInsert();
  if (!table || columnRow < 0 || static_cast<std::size_t>(columnRow) >= columns_.size() ||
      description_.table_type != client::TableType::dbmsTable)
    return std::nullopt;
  // Takes off the blank that tableInsert() appended: "orders " becomes "orders", and with column
  // "id" the result is "orders.id ".
  table->pop_back();
  return *table + "." + columns_[static_cast<std::size_t>(columnRow)] + " ";
}

std::optional<client::VdTableInfo> SourceBrowser::ok() const {
  // The column names decide, not the description: forgetLists() and a changed table list empty
  // columns_ while description_ keeps its old value.
  if (columns_.empty()) return std::nullopt;
  return description_;
}

std::string initialQueryText(const std::optional<client::VdTableInfo>& source) {
  if (source && source->table_type == client::TableType::sqlQuery && source->source_text)
    return *source->source_text;
  return kQueryTemplate;
}

std::optional<std::string> readQueryFile(const std::string& path) {
  // Read only from a regular file: a FIFO or a device chosen by mistake never holds the window.
  base::Result<std::string> text = base::readRegularFile(path);
  if (!text) {
    const std::string& message = text.message();
    // Avoids naming the path twice. A message like: cannot open "q.sql": No such file, is cut
    // after the path, quote, colon and blank (hence the 3) and reported as: q.sql: No such file. A
    // message without that pattern is shown whole.
    const std::size_t named = message.find(path + "\": ");
    reportError(path + ": " +
                (named == std::string::npos ? message : message.substr(named + path.size() + 3)));
    return std::nullopt;
  }
  return *text;
}

}  // namespace mainwin
