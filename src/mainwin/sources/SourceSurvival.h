#pragma once
// Whether a data source outlives what happened to the connection while an open-data dialog was
// up. The form remembers the connection before posting and compares after a reply other than
// OK: another server or login, a lost connection, or (for the DBMS dialogs) another DBMS or
// database make a source other than a client file unreachable.

#include <optional>
#include <string>

#include "client/VdConnection.h"

namespace mainwin {

struct ConnectionState {
  bool connected = false;
  std::optional<std::string> host, login;
  bool dbms = false;
  client::VdDBMSinfo current;
  std::optional<std::string> database;
};

[[nodiscard]] ConnectionState connectionState(const client::VdConnection& connection);

/// True when a source read over `before` is still reachable over `now`. `checkDbms` adds the
/// DBMS and database to the comparison (the table and query dialogs); a DBMS login made where
/// none was keeps the source.
[[nodiscard]] bool sourceSurvives(const ConnectionState& before, const ConnectionState& now,
                                  bool checkDbms);

inline constexpr const char* kSourceInvalidated =
    "Your change to the Server/DBMS connection invalidated the current data source.";

/// Keeps the connection's DBMS login, current database and lists across a call that forgets
/// them (the schema of a data file needs no DBMS), and puts them back when it goes.
class DbmsStateKeeper {
 public:
  explicit DbmsStateKeeper(client::VdConnection& connection);
  DbmsStateKeeper(const DbmsStateKeeper&) = delete;
  DbmsStateKeeper& operator=(const DbmsStateKeeper&) = delete;
  ~DbmsStateKeeper();

 private:
  client::VdConnection& connection_;
  std::int32_t dbmsBit_;
  std::int32_t currentDatabase_;
  std::vector<std::string> databases_;
  std::vector<client::VdDBTableNamePair> tables_;
};

}  // namespace mainwin
