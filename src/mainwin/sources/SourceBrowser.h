#pragma once
// SourceBrowser: what the open-data-source dialog knows and decides, without widgets. Over the
// central form's connection it follows three states (not connected, connected, logged in to a
// DBMS), lists the DBMS's databases and the tables of the selected one (or all tables of a DBMS
// without databases), previews a clicked table or a submitted SQL query, and hands back the
// last preview on OK. A preview counts only while its column names are not empty.

#include <optional>
#include <string>
#include <vector>

#include "client/VdConnection.h"
#include "client/VdTableInfo.h"

namespace mainwin {

inline constexpr const char* kQueryTemplate = "select \nfrom \nwhere ";

class SourceBrowser {
 public:
  enum class State { notConnected, connected, loggedIn };
  /// What a window update changed, for the widgets to follow.
  struct Changes {
    bool databases = false;  // the database list was rebuilt (its selection is gone)
    bool tables = false;     // the table list was rebuilt (the table preview is empty)
  };

  /// 0 table mode, 1 query mode. Table mode has no query: the preview of a query submitted in
  /// an earlier posting is forgotten, with the table selection it was made beside, so that OK
  /// opens only a table clicked in this mode. True when a preview was forgotten.
  bool setQueryMode(bool query);
  [[nodiscard]] bool queryMode() const { return query_; }

  /// The window update over `connection` (null: not connected).
  Changes update(client::VdConnection* connection);
  [[nodiscard]] State state() const { return state_; }
  /// True when the connection is no longer in the state of the last update: a request met the
  /// end of the server or of its DBMS login, and the lists shown belong to neither any more.
  [[nodiscard]] bool outOfStep(const client::VdConnection& connection) const;
  [[nodiscard]] std::string serverText(const client::VdConnection* connection) const;
  [[nodiscard]] std::string dbmsText(const client::VdConnection* connection) const;

  /// The DBMS labels "name - vendor" and the one to preselect for a login.
  [[nodiscard]] const std::vector<std::string>& dbmsNames() const { return dbmsNames_; }
  [[nodiscard]] int preselectedDbms(const client::VdConnection& connection) const;
  [[nodiscard]] const std::vector<std::string>& databases() const { return databases_; }
  [[nodiscard]] const std::vector<std::string>& tables() const { return tables_; }
  [[nodiscard]] const std::vector<std::string>& columns() const { return columns_; }
  [[nodiscard]] int selectedDatabase() const { return selectedDb_; }
  [[nodiscard]] int selectedTable() const { return selectedTable_; }

  /// A database row was selected: its tables are listed.
  Changes selectDatabase(int row, client::VdConnection& connection);
  /// A table row was clicked: its columns are previewed.
  void selectTable(int row, client::VdConnection& connection);
  /// Submits `sql` against the selected database (and table); false after reporting that a
  /// database must be chosen first.
  bool submit(const std::string& sql, client::VdConnection& connection);
  /// False, after reporting, when the DBMS keeps its tables in databases and none is selected,
  /// or it has none.
  [[nodiscard]] bool databaseReady(const client::VdConnection& connection) const;
  /// The texts a double click adds to the query: "table " and "table.column ".
  [[nodiscard]] std::optional<std::string> tableInsert() const;
  [[nodiscard]] std::optional<std::string> columnInsert(int columnRow) const;

  /// OK: the last preview, or nothing when there is none.
  [[nodiscard]] std::optional<client::VdTableInfo> ok() const;
  /// Forgets the DBMS, database and table lists (a new posting after a login elsewhere).
  void forgetLists();

 private:
  [[nodiscard]] std::optional<std::string> databaseName() const;
  void preview(client::VdTableInfo info);

  bool query_ = false;
  State state_ = State::notConnected;
  std::vector<std::string> dbmsNames_, databases_, tables_, columns_;
  std::vector<client::VdDBTableNamePair> pairs_;
  int selectedDb_ = -1;
  int selectedTable_ = -1;
  client::VdTableInfo description_;
};

/// The login name that the DBMS login offers: the resource "oracle-login" when the resource
/// "server-name" names the connection's server and "oracle-login" is set, else the connection's
/// last DBMS login. A password is never taken from resources.
[[nodiscard]] std::string offeredDbmsLogin(const client::VdConnection& connection,
                                           const std::optional<std::string>& serverResource,
                                           const std::optional<std::string>& loginResource);

/// The SQL a query posting starts with: the current source's when it is a query, else the
/// template.
[[nodiscard]] std::string initialQueryText(const std::optional<client::VdTableInfo>& source);

/// Reads a query file whole; nothing, after reporting the path and the system's message, when
/// it cannot be read.
[[nodiscard]] std::optional<std::string> readQueryFile(const std::string& path);

}  // namespace mainwin
