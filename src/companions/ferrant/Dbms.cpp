#include "companions/ferrant/Dbms.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "companions/ferrant/Home.h"
#include "datalib/types/DvDataType.h"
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

std::vector<DbmsEntry> offeredDbms() {
  std::vector<DbmsEntry> out;
  out.push_back(DbmsEntry{"local", "sqlite"});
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
    if (n != "local" && safeValue(n) && n.size() < 64)
      out.push_back({n, std::string(reinterpret_cast<const char*>(description)).substr(0, 63)});
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

DbmsSession::DbmsSession() : h_(std::make_unique<Handles>()) {}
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
  h_ = std::make_unique<Handles>();
  if (!safeValue(user) || !safeValue(password))
    return base::fail("A login or password may not hold \";\", \"{\" or \"}\".");
  if (dbms == "local") {
    local_ = true;
    return {};
  }
  bool offered = false;
  for (const DbmsEntry& e : offeredDbms()) offered = offered || e.name == dbms;
  if (!offered)
    return base::fail(fmt::format("No DBMS named \"{}\" is offered by this server.", dbms));
  return connect(fmt::format("DSN={};UID={};PWD={};", dbms, user, password));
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
base::Result<std::vector<Binding>> execute(SQLHDBC dbc, Statement& st, const std::string& sql) {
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

base::Result<std::vector<SqlColumn>> DbmsSession::describe(const std::string& sql) {
  if (!h_->connected) return base::fail("Not connected to a database.");
  Statement st;
  auto bindings = execute(h_->dbc, st, sql);
  if (!bindings) return base::fail(bindings.message());
  std::vector<SqlColumn> out;
  for (Binding& b : *bindings) out.push_back(b.column);
  return out;
}

base::Result<RowSet> DbmsSession::query(const std::string& sql) {
  if (!h_->connected) return base::fail("Not connected to a database.");
  Statement st;
  auto bindings = execute(h_->dbc, st, sql);
  if (!bindings) return base::fail(bindings.message());
  SQLULEN fetched = 0;
  SQLSetStmtAttr(st.s, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 0);
  SQLSetStmtAttr(st.s, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlockRows), 0);
  SQLSetStmtAttr(st.s, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  RowSet rows;
  for (std::size_t i = 0; i < bindings->size(); ++i) {
    Binding& b = (*bindings)[i];
    b.buffer.resize(static_cast<std::size_t>(b.width) * kBlockRows);
    b.indicators.resize(kBlockRows);
    if (!ok(SQLBindCol(st.s, static_cast<SQLUSMALLINT>(i + 1), b.cType, b.buffer.data(), b.width,
                       b.indicators.data())))
      return base::fail(diagnostics(SQL_HANDLE_STMT, st.s));
    DvPtr<DvDataType> type;
    if (dvToType(static_cast<dvDataTypeEnum>(b.column.dvType), type) != 0)
      return base::fail("no value type for a result column");
    rows.columns.push_back({DvName(std::string_view(b.column.name)), type,
                            dvMake<DvDataColumnStorage>(type.get(), kBlockRows)});
  }
  for (;;) {
    SQLRETURN r = SQLFetch(st.s);
    if (r == SQL_NO_DATA) break;
    if (!ok(r)) return base::fail(diagnostics(SQL_HANDLE_STMT, st.s));
    for (std::size_t i = 0; i < bindings->size(); ++i) {
      Binding& b = (*bindings)[i];
      RowColumn& c = rows.columns[i];
      c.values->reserve(rows.rows + static_cast<std::uint32_t>(fetched));
      c.values->setCount(rows.rows + static_cast<std::uint32_t>(fetched));
      for (SQLULEN k = 0; k < fetched; ++k) {
        void* out = c.type->index(c.values->base(), rows.rows + k);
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
            return base::fail(
                fmt::format("A value of column \"{}\" cannot be read.", b.column.name));
        }
      }
    }
    rows.rows += static_cast<std::uint32_t>(fetched);
  }
  return rows;
}

}  // namespace ferrant
