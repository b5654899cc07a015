#pragma once
// The DBMSs the server offers, reached through unixODBC by one code path.
//
// Three kinds are offered: "local", whose databases are the SQLite files ("*.db") of the server
// directory, opened through the SQLite ODBC driver; the file data sources ("*.dsn") of the
// directory the server was started in, each offered by its file name with the driver it names
// as the vendor, so that a database can travel with the sessions that read it; and every ODBC
// data source of the user (the data sources file that unixODBC reads). The login of the last
// two is checked by the database itself.
// A login or password is only ever a value of the connection string: one holding a character
// that could end or open an attribute (";", "{", "}") is refused, so it can add nothing to it.
//
// Rows are fetched in blocks of 1024 into data-library columns: integers as int, other numbers
// as double, dates and times as date, everything else as dataString. SQLite's driver calls the
// value of every expression a VARCHAR; such a column takes the type that all the values of its
// first block have (int, else double, else dataString), and a later value that does not read
// as that type fails the query. The schema request and the job see the same first block, so
// they agree.

#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "companions/ferrant/Rows.h"

namespace ferrant {

struct DbmsEntry {
  std::string name, vendor;
};

/// "local" first, then the file data sources of the working directory in byte order, then the
/// user's ODBC data sources in the order unixODBC lists them.
[[nodiscard]] std::vector<DbmsEntry> offeredDbms();

/// The name and the value type of one result column of a query.
struct SqlColumn {
  std::string name;
  std::string typeName;
  int dvType = 0;  // dvDataTypeEnum
};

class DbmsSession {
 public:
  DbmsSession();
  ~DbmsSession();
  DbmsSession(const DbmsSession&) = delete;
  DbmsSession& operator=(const DbmsSession&) = delete;

  /// Logs in to `dbms` of the offered list. For "local" nothing is opened yet and the SQLite
  /// files are the databases; a data source is connected at once.
  [[nodiscard]] base::Status login(const std::string& home, const std::string& dbms,
                                   const std::string& user, const std::string& password);
  [[nodiscard]] bool hasDatabases() const { return local_; }
  /// The databases of "local": the "*.db" files of the server directory.
  [[nodiscard]] std::vector<std::string> databases() const;
  /// Opens one database of "local".
  [[nodiscard]] base::Status selectDatabase(const std::string& name);
  /// The tables of the open database.
  [[nodiscard]] base::Result<std::vector<std::string>> tables();
  /// The result columns of `sql`, which is run to learn them.
  [[nodiscard]] base::Result<std::vector<SqlColumn>> describe(const std::string& sql);
  /// Streams the rows of `sql` into `out` (start, the blocks, finish).
  [[nodiscard]] base::Status query(const std::string& sql, Stage& out);

 private:
  struct Handles;
  [[nodiscard]] base::Status connect(const std::string& connectionString);
  std::unique_ptr<Handles> h_;
  std::string home_;
  bool local_ = false;
  bool sqlite_ = false;  // the SQLite driver, which calls every expression a VARCHAR
};

}  // namespace ferrant
