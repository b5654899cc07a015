#pragma once
// The small descriptions a session hands out: a DBMS the server offers, and a table with the
// database it belongs to.

#include <optional>
#include <string>

namespace client {

/// A DBMS as the server lists it; both none for "not logged in".
struct VdDBMSinfo {
  std::optional<std::string> name;
  std::optional<std::string> vendor;
  bool operator==(const VdDBMSinfo&) const = default;
};

/// A table and its database; the database is none for tables that the DBMS login delivered.
struct VdDBTableNamePair {
  std::optional<std::string> database;
  std::string table;
  bool operator==(const VdDBTableNamePair&) const = default;
};

}  // namespace client
