/*
 * Takes snapshots of a connection, to compare its identity before and after or to put its DBMS
 * part back. connectionState() makes the copies that sourceSurvives() compares, while
 * DbmsStateKeeper saves in its constructor and restores in its destructor.
 */
#include "mainwin/sources/SourceSurvival.h"

namespace mainwin {

ConnectionState connectionState(const client::VdConnection& c) {
  ConnectionState s;
  s.connected = (c.stateBits & client::kConnected) && c.netConn;
  // Host and login stay unset without a live link, so leftovers of an ended one are not recorded.
  if (s.connected) {
    s.host = c.host;
    s.login = c.login;
  }
  s.dbms = (c.stateBits & client::kLoggedInToDbms) != 0;
  if (s.dbms) {
    s.current = c.GetCurrentDBMS();
    if (c.currentDatabase >= 0 &&
        static_cast<std::size_t>(c.currentDatabase) < c.databaseList.size())
      s.database = c.databaseList[static_cast<std::size_t>(c.currentDatabase)];
  }
  return s;
}

bool sourceSurvives(const ConnectionState& before, const ConnectionState& now, bool checkDbms) {
  if (!now.connected || !before.connected) return false;
  if (now.host != before.host || now.login != before.login) return false;
  if (!checkDbms || !before.dbms) return true;
  return now.dbms && now.current == before.current && now.database == before.database;
}

// Holds copies, since the guarded call may clear the connection's own lists. The connection must
// outlive the keeper.
DbmsStateKeeper::DbmsStateKeeper(client::VdConnection& connection)
    : connection_(connection),
      dbmsBit_(connection.stateBits & client::kLoggedInToDbms),
      currentDatabase_(connection.currentDatabase),
      databases_(connection.databaseList),
      tables_(connection.tableList) {}

DbmsStateKeeper::~DbmsStateKeeper() {
  // Only when the server link is the same one: a lost connection has no DBMS login to keep.
  if (!(connection_.stateBits & client::kConnected)) return;
  connection_.stateBits |= dbmsBit_;
  connection_.currentDatabase = currentDatabase_;
  connection_.databaseList = std::move(databases_);
  connection_.tableList = std::move(tables_);
}

}  // namespace mainwin
