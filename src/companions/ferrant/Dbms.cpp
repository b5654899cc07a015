#include "companions/ferrant/Dbms.h"

#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>

#include "companions/ferrant/Home.h"
#include "datalib/types/DvDataType.h"
#include "datalib/types/DvNumberTypes.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

constexpr SQLULEN kBlockRows = 1024;
constexpr SQLLEN kMaxText = 4096;

std::string diagnostics(SQLSMALLINT kind, SQLHANDLE handle) {
  std::string out;
  SQLCHAR state[6];
  SQLCHAR text[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(kind, handle, i, state, &native, text, sizeof text, &length) == SQL_SUCCESS;
       ++i) {
    if (!out.empty()) out += "\n";
    out += reinterpret_cast<const char*>(text);
  }
  return out.empty() ? "the database gave no reason" : out;
}

bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

bool safeValue(const std::string& value) {
  return value.find_first_of(";{}") == std::string::npos && value.find('\0') == std::string::npos;
}

struct Statement {
  SQLHSTMT s = SQL_NULL_HSTMT;
  ~Statement() {
    if (s != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, s);
  }
};

/// How one result column is fetched.
struct Binding {
  SqlColumn column;
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLLEN width = 0;
  std::vector<char> buffer;
  std::vector<SQLLEN> indicators;
  bool infer = false;  // the type is told by the values
};

int dvTypeOf(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
      return dvIntTE;
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return dvDoubleTE;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
      return dvDateTimeTE;
    default:
      return dvStringTE;
  }
}

}  // namespace

struct DbmsSession::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  void disconnect() {
    if (connected) SQLDisconnect(dbc);
    connected = false;
  }
  ~Handles() {
    disconnect();
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

namespace {

constexpr std::string_view kFileSourceSuffix = ".dsn";

/// A data source file holds a few lines; one larger than this is not read.
constexpr std::size_t kMaxFileSource = 64 * 1024;

/// The values of every key `wanted` ("Driver", say) of a data source file, in order, the key
/// taken without regard to case; none when it is not a regular file that can be read or is larger
/// than a data source file is. It is opened without waiting, so that a FIFO put in its place
/// holds nothing up.
std::optional<std::vector<std::string>> valuesOf(const std::string& path, std::string_view wanted) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[4096];
  while (whole) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    whole = text.size() <= kMaxFileSource;
  }
  ::close(fd);
  if (!whole) return std::nullopt;
  auto trim = [](std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
  };
  std::vector<std::string> out;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    if (key.size() == wanted.size() && ::strncasecmp(key.data(), wanted.data(), key.size()) == 0)
      out.emplace_back(trim(line.substr(equals + 1)));
  }
  return out;
}

/// The names of the ODBC drivers installed on this machine.
std::vector<std::string> installedDrivers() {
  std::vector<std::string> out;
  SQLHENV env = SQL_NULL_HENV;
  if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return out;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[256], attributes[1024];
  SQLSMALLINT nameLength = 0, attributesLength = 0;
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
       ok(SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes, sizeof attributes,
                     &attributesLength));
       direction = SQL_FETCH_NEXT)
    out.emplace_back(reinterpret_cast<const char*>(name));
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

/// Refuses a data source file that the driver manager should not be given: one that cannot be
/// read, and one that names no driver or a driver that is not installed here. A driver named by
/// a path or a library name would have the driver manager load whatever code the file names.
base::Status checkFileSource(const std::string& path, const std::string& name) {
  const auto drivers = valuesOf(path, "Driver");
  if (!drivers)
    return base::fail(
        fmt::format("The data source file \"{}\" cannot be read, or is larger than {} KiB.", name,
                    kMaxFileSource / 1024));
  const std::vector<std::string> installed = installedDrivers();
  std::string names;
  for (const std::string& d : installed) names += (names.empty() ? "" : ", ") + d;
  if (names.empty()) names = "none";
  if (drivers->empty())
    return base::fail(fmt::format(
        "The data source file \"{}\" names no driver: it needs a line Driver=NAME, with NAME "
        "one of the drivers installed here ({}).",
        name, names));
  for (std::string driver : *drivers) {
    if (driver.size() >= 2 && driver.front() == '{' && driver.back() == '}')
      driver = driver.substr(1, driver.size() - 2);
    bool known = false;
    for (const std::string& d : installed)
      known = known || ::strcasecmp(d.c_str(), driver.c_str()) == 0;
    if (!known)
      return base::fail(fmt::format(
          "The data source file \"{}\" names the driver \"{}\", which is not one installed "
          "here ({}): a data source file names an installed driver by its name.",
          name, driver, names));
  }
  return {};
}

/// The working directory, when a connection string may name a file in it.
std::optional<std::string> workingDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
  std::string directory(buffer);
  if (!safeValue(directory)) return std::nullopt;
  return directory;
}

/// The file data sources of the working directory: name and driver.
std::vector<DbmsEntry> fileDataSources() {
  std::vector<DbmsEntry> out;
  auto directory = workingDirectory();
  if (!directory) return out;
  for (const std::string& name : filesEndingIn(*directory, kFileSourceSuffix))
    if (safeValue(name) && name.size() < 64) {
      auto drivers = valuesOf(*directory + "/" + name, "Driver");
      out.push_back({name, drivers && !drivers->empty() ? drivers->front().substr(0, 63) : ""});
    }
  return out;
}

bool containsSqlite(std::string_view text) {
  for (std::size_t at = 0; at + 6 <= text.size(); ++at)
    if (::strncasecmp(text.data() + at, "sqlite", 6) == 0) return true;
  return false;
}

}  // namespace

std::vector<DbmsEntry> offeredDbms() {
  std::vector<DbmsEntry> out;
  out.push_back(DbmsEntry{"local", "sqlite"});
  for (DbmsEntry& e : fileDataSources()) out.push_back(std::move(e));
  SQLHENV env = SQL_NULL_HENV;
  if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return out;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[256], description[256];
  SQLSMALLINT nameLength = 0, descriptionLength = 0;
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
       ok(SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                         sizeof description, &descriptionLength));
       direction = SQL_FETCH_NEXT) {
    std::string n(reinterpret_cast<const char*>(name));
    // Names reach the connection string; one that could add to it is not offered.
    if (n != "local" && !n.ends_with(kFileSourceSuffix) && safeValue(n) && n.size() < 64)
      out.push_back({n, std::string(reinterpret_cast<const char*>(description)).substr(0, 63)});
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

namespace {

/// Refuses, when a statement is prepared, the SQL function that loads a library into the
/// process, and ATTACH, which opens (or makes) a database file at any path the SQL names.
int refuseOutside(void*, int action, const char*, const char* function, const char*, const char*) {
  if (action == SQLITE_FUNCTION && function && ::strcasecmp(function, "load_extension") == 0)
    return SQLITE_DENY;
  return action == SQLITE_ATTACH ? SQLITE_DENY : SQLITE_OK;
}

/// Run by SQLite for every connection it opens in this process, whichever driver opens it.
int guardConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_set_authorizer(db, &refuseOutside, nullptr);
  return SQLITE_OK;
}

}  // namespace

DbmsSession::DbmsSession() : h_(std::make_unique<Handles>()) {
  // SQL from a client never loads code into the server, nor reaches files outside the
  // database it opened; the SQLite driver itself would allow both.
  static const bool guarded = [] {
    return sqlite3_auto_extension(reinterpret_cast<void (*)()>(&guardConnection)) == SQLITE_OK;
  }();
  (void)guarded;
}
DbmsSession::~DbmsSession() = default;

base::Status DbmsSession::connect(const std::string& connectionString) {
  h_ = std::make_unique<Handles>();
  if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env)) ||
      !ok(SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                        0)) ||
      !ok(SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc)))
    return base::fail("the ODBC driver manager cannot be used");
  std::vector<SQLCHAR> text(connectionString.begin(), connectionString.end());
  text.push_back(0);
  SQLSMALLINT outLength = 0;
  SQLRETURN r = SQLDriverConnect(h_->dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, &outLength,
                                 SQL_DRIVER_NOPROMPT);
  if (!ok(r)) return base::fail(diagnostics(SQL_HANDLE_DBC, h_->dbc));
  h_->connected = true;
  return {};
}

base::Status DbmsSession::login(const std::string& home, const std::string& dbms,
                                const std::string& user, const std::string& password) {
  home_ = home;
  local_ = false;
  sqlite_ = false;
  h_ = std::make_unique<Handles>();
  if (!safeValue(user) || !safeValue(password))
    return base::fail("A login or password may not hold \";\", \"{\" or \"}\".");
  if (dbms == "local") {
    local_ = sqlite_ = true;
    return {};
  }
  if (dbms.ends_with(kFileSourceSuffix)) {
    for (const DbmsEntry& e : fileDataSources()) {
      if (e.name != dbms) continue;
      auto directory = workingDirectory();
      if (!directory) break;
      const std::string path = *directory + "/" + dbms;
      if (base::Status checked = checkFileSource(path, dbms); !checked) return checked;
      sqlite_ = containsSqlite(e.vendor);
      // The driver manager takes a file data source by its full path, and what the connection
      // string gives overrides the file: a database it names without a directory is the one
      // beside it, the SQLite driver makes no missing one and loads no extension it names.
      base::Status connected = connect(fmt::format(
          "FILEDSN={};UID={};PWD={};NoCreat=1;LoadExt=;StepAPI=1;", path, user, password));
      // SQLite's driver says only that the connection failed when the database is missing.
      const auto databases = valuesOf(path, "Database");
      if (!connected && sqlite_ && databases && !databases->empty()) {
        const std::string& named = databases->back();
        struct stat st {};
        const std::string full = named.starts_with('/') ? named : *directory + "/" + named;
        if (::stat(full.c_str(), &st) != 0)
          return base::fail(fmt::format(
              "The database \"{}\" that \"{}\" names does not exist (a name without a folder "
              "is a file of the folder the server was started in); a missing database is not "
              "made.",
              named, dbms));
      }
      return connected;
    }
    return base::fail(fmt::format(
        "No data source file \"{}\" in the directory the server was started in.", dbms));
  }
  bool offered = false;
  for (const DbmsEntry& e : offeredDbms()) offered = offered || e.name == dbms;
  if (!offered)
    return base::fail(fmt::format("No DBMS named \"{}\" is offered by this server.", dbms));
  // Rows are streamed: PostgreSQL's driver fetches through a cursor, SQLite's steps through the
  // result, instead of holding the whole result first. A driver ignores the other's settings.
  return connect(fmt::format("DSN={};UID={};PWD={};UseDeclareFetch=1;Fetch=10000;StepAPI=1;", dbms,
                             user, password));
}

std::vector<std::string> DbmsSession::databases() const { return filesEndingIn(home_, ".db"); }

base::Status DbmsSession::selectDatabase(const std::string& name) {
  if (!local_) return base::fail("This DBMS has no databases to choose from.");
  auto plain = confinedName(name);
  if (!plain || !plain->ends_with(".db") || !safeValue(*plain))
    return base::fail(fmt::format("No database \"{}\".", name));
  return connect(fmt::format("Driver=SQLite3;Database={}/{};NoCreat=1;StepAPI=1;", home_, *plain));
}

base::Result<std::vector<std::string>> DbmsSession::tables() {
  if (!h_->connected) return base::fail("Not connected to a database.");
  Statement st;
  if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &st.s)))
    return base::fail(diagnostics(SQL_HANDLE_DBC, h_->dbc));
  if (!ok(SQLTables(st.s, nullptr, 0, nullptr, 0, nullptr, 0,
                    reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE,VIEW")), SQL_NTS)))
    return base::fail(diagnostics(SQL_HANDLE_STMT, st.s));
  std::vector<std::string> out;
  SQLCHAR name[512];
  SQLLEN length = 0;
  while (ok(SQLFetch(st.s)))
    if (ok(SQLGetData(st.s, 3, SQL_C_CHAR, name, sizeof name, &length)) && length >= 0)
      out.emplace_back(reinterpret_cast<const char*>(name));
  return out;
}

namespace {

/// Runs `sql` and describes its result columns.
/// `sqlite`: the SQLite driver, which calls the value of every expression a VARCHAR of 255.
base::Result<std::vector<Binding>> execute(SQLHDBC dbc, Statement& st, const std::string& sql,
                                           bool sqlite) {
  if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.s)))
    return base::fail(diagnostics(SQL_HANDLE_DBC, dbc));
  std::vector<SQLCHAR> text(sql.begin(), sql.end());
  text.push_back(0);
  if (!ok(SQLExecDirect(st.s, text.data(), SQL_NTS)))
    return base::fail(diagnostics(SQL_HANDLE_STMT, st.s));
  SQLSMALLINT count = 0;
  if (!ok(SQLNumResultCols(st.s, &count)) || count <= 0)
    return base::fail("The query gives no columns.");
  std::vector<Binding> out(static_cast<std::size_t>(count));
  for (SQLSMALLINT i = 0; i < count; ++i) {
    SQLCHAR name[256];
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!ok(SQLDescribeCol(st.s, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLength,
                           &sqlType, &size, &digits, &nullable)))
      return base::fail(diagnostics(SQL_HANDLE_STMT, st.s));
    Binding& b = out[static_cast<std::size_t>(i)];
    b.column.name = reinterpret_cast<const char*>(name);
    SQLCHAR typeName[128] = {0};
    SQLSMALLINT typeLength = 0;
    SQLColAttribute(st.s, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_TYPE_NAME, typeName,
                    sizeof typeName, &typeLength, nullptr);
    b.column.typeName = reinterpret_cast<const char*>(typeName);
    b.column.dvType = dvTypeOf(sqlType);
    b.infer = sqlite && sqlType == SQL_VARCHAR && size == 255 && b.column.typeName == "varchar";
    switch (b.column.dvType) {
      case dvIntTE:
        b.cType = SQL_C_SLONG;
        b.width = sizeof(SQLINTEGER);
        break;
      case dvDoubleTE:
        b.cType = SQL_C_DOUBLE;
        b.width = sizeof(SQLDOUBLE);
        break;
      case dvDateTimeTE:
        b.cType = SQL_C_TYPE_TIMESTAMP;
        b.width = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
      default:
        b.cType = SQL_C_CHAR;
        b.width = kMaxText + 1;
    }
  }
  return out;
}

}  // namespace

namespace {

/// A text that the conversions of the data library read whole as an int, or as a double.
bool readsAs(DvDataType& type, std::string_view text) {
  alignas(8) unsigned char value[8];
  return !text.empty() && type.setFromString(value, text, false) == 0;
}

/// Fetches the rows of an executed statement: the first block, then (unless `firstOnly`) every
/// other. Texts of the columns marked for it get the type their first block's values all
/// have (int, else double, else dataString). `started` receives the header before any block.
base::Status fetchBlocks(Statement& st, std::vector<Binding>& bindings, bool firstOnly,
                         const std::function<base::Status(RowSet&)>& started,
                         const std::function<base::Status(RowSet&)>& use) {
  SQLULEN fetched = 0;
  SQLSetStmtAttr(st.s, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 0);
  SQLSetStmtAttr(st.s, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlockRows), 0);
  SQLSetStmtAttr(st.s, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    Binding& b = bindings[i];
    b.buffer.resize(static_cast<std::size_t>(b.width) * kBlockRows);
    b.indicators.resize(kBlockRows);
    if (!ok(SQLBindCol(st.s, static_cast<SQLUSMALLINT>(i + 1), b.cType, b.buffer.data(), b.width,
                       b.indicators.data())))
      return base::fail(diagnostics(SQL_HANDLE_STMT, st.s));
  }
  SQLRETURN r = SQLFetch(st.s);
  if (r != SQL_NO_DATA && !ok(r)) return base::fail(diagnostics(SQL_HANDLE_STMT, st.s));
  if (r == SQL_NO_DATA) fetched = 0;
  RowSet header;
  for (Binding& b : bindings) {
    if (b.infer) {
      DvIntType asInt;
      DvDoubleType asDouble;
      bool ints = true, doubles = true, any = false;
      for (SQLULEN k = 0; k < fetched; ++k) {
        if (b.indicators[k] == SQL_NULL_DATA || b.indicators[k] < 0 || b.indicators[k] > kMaxText)
          continue;
        std::string_view text(b.buffer.data() + k * static_cast<std::size_t>(b.width),
                              static_cast<std::size_t>(b.indicators[k]));
        any = true;
        ints = ints && readsAs(asInt, text);
        doubles = doubles && (ints || readsAs(asDouble, text));
      }
      b.column.dvType = !any ? dvStringTE : ints ? dvIntTE : doubles ? dvDoubleTE : dvStringTE;
      b.column.typeName = !any ? b.column.typeName : ints ? "integer" : doubles ? "real" : "text";
    }
    DvPtr<DvDataType> type;
    if (dvToType(static_cast<dvDataTypeEnum>(b.column.dvType), type) != 0)
      return base::fail("no value type for a result column");
    header.columns.push_back({DvName(std::string_view(b.column.name)),
                              type,
                              dvMake<DvDataColumnStorage>(type.get(), 1),
                              {}});
  }
  // The stages rewrite the header they are given; the blocks are made from the columns fetched.
  RowSet described = header;
  if (auto s = started(described); !s || firstOnly) return s;
  std::uint64_t first = 0;
  while (fetched > 0) {
    RowSet block = emptyBlock(header, static_cast<std::uint32_t>(kBlockRows));
    block.first = first;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
      Binding& b = bindings[i];
      RowColumn& c = block.columns[i];
      c.values->setCount(static_cast<std::uint32_t>(fetched));
      for (SQLULEN k = 0; k < fetched; ++k) {
        void* out = c.type->index(c.values->base(), k);
        const char* in = b.buffer.data() + k * static_cast<std::size_t>(b.width);
        if (b.indicators[k] == SQL_NULL_DATA) {
          c.type->setNull(out);
          continue;
        }
        if (b.cType == SQL_C_SLONG || b.cType == SQL_C_DOUBLE) {
          std::memcpy(out, in, static_cast<std::size_t>(b.width));
        } else if (b.cType == SQL_C_TYPE_TIMESTAMP) {
          SQL_TIMESTAMP_STRUCT t;
          std::memcpy(&t, in, sizeof t);
          // The date type keeps its own calendar; it is given the time in its text form.
          char text[64];
          auto end = fmt::format_to_n(text, sizeof text, "{:02}/{:02}/{:04} {:02}:{:02}:{:02}",
                                      t.month, t.day, t.year, t.hour, t.minute, t.second);
          if (c.type->setFromString(out, std::string_view(text, end.out - text), false) != 0)
            return base::fail(
                fmt::format("A date of column \"{}\" is out of range.", b.column.name));
        } else {
          if (b.indicators[k] == SQL_NO_TOTAL || b.indicators[k] > kMaxText)
            return base::fail(fmt::format("A text of column \"{}\" is longer than {} bytes.",
                                          b.column.name, kMaxText));
          if (int s = c.type->setFromString(out, std::string_view(in, b.indicators[k]), false);
              s != 0)
            return base::fail(fmt::format("Row {}: a value of column \"{}\" cannot be read as {}.",
                                          first + k + 1, b.column.name, b.column.typeName));
        }
      }
    }
    block.rows = static_cast<std::uint32_t>(fetched);
    if (auto s = use(block); !s) return s;
    first += fetched;
    r = SQLFetch(st.s);
    if (r == SQL_NO_DATA) break;
    if (!ok(r)) return base::fail(diagnostics(SQL_HANDLE_STMT, st.s));
  }
  return {};
}

}  // namespace

base::Result<std::vector<SqlColumn>> DbmsSession::describe(const std::string& sql) {
  if (!h_->connected) return base::fail("Not connected to a database.");
  Statement st;
  auto bindings = execute(h_->dbc, st, sql, sqlite_);
  if (!bindings) return base::fail(bindings.message());
  auto fetched = fetchBlocks(
      st, *bindings, true, [](RowSet&) { return base::Status(); },
      [](RowSet&) { return base::Status(); });
  if (!fetched) return base::fail(fetched.message());
  std::vector<SqlColumn> out;
  for (Binding& b : *bindings) out.push_back(b.column);
  return out;
}

base::Status DbmsSession::query(const std::string& sql, Stage& out) {
  if (!h_->connected) return base::fail("Not connected to a database.");
  Statement st;
  auto bindings = execute(h_->dbc, st, sql, sqlite_);
  if (!bindings) return base::fail(fmt::format("The query failed:\n{}", bindings.message()));
  auto fetched = fetchBlocks(
      st, *bindings, false, [&](RowSet& header) { return out.start(header); },
      [&](RowSet& block) { return out.push(block); });
  if (!fetched) return fetched;
  return out.finish();
}

}  // namespace ferrant
