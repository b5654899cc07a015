// HistoryParse::executeHistory: server login, DBMS login, the data source, then the parsed
// operations re-applied one by one to the real schema.

#include <algorithm>
#include <cctype>
#include <map>

#include "config/ExpressionParser.h"
#include "datalib/expr/DvExpTraverser.h"
#include "fmt/format.h"
#include "history/ServerQueries.h"
#include "platform/host/RemoteExec.h"
#include "session/HistoryParse.h"
#include "session/SessionWriter.h"
#include "tooloptions/ClassifyOptions.h"

namespace session {

using client::TableType;
using client::VdConnection;
using client::VdTableInfo;
using history::table_op;

namespace {

bool connectedTo(const VdConnection* c) {
  return c != nullptr && (c->stateBits & client::kConnected) && c->netConn;
}
bool dbmsLoggedIn(const VdConnection* c) {
  return connectedTo(c) && (c->stateBits & client::kLoggedInToDbms);
}

/// The same DBMS: the same name, and the same vendor whatever its letter case, since a session
/// spells a vendor keyword as the keyword ("Oracle") however the server spells it.
bool sameDbms(const client::VdDBMSinfo& a, const client::VdDBMSinfo& b) {
  auto lower = [](const std::optional<std::string>& text) {
    std::string out = text.value_or("");
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  return a.name == b.name && a.vendor.has_value() == b.vendor.has_value() &&
         lower(a.vendor) == lower(b.vendor);
}

/// The classifier that `dest` runs, or null.
const tooloptions::ClassifyOptions* classifierOf(const jobs::VdDataDest* dest) {
  if (dest == nullptr || dest->kind != jobs::dest_kind::TOOL_DEST || dest->tool_options == nullptr)
    return nullptr;
  return dynamic_cast<const tooloptions::ClassifyOptions*>(dest->tool_options);
}

/// The classifier reads an integer label as text, so a selection that comes back from its
/// results compares the label with texts ("label == \"1\""), which an integer column refuses.
/// Such a filter is read with the label as text and its comparisons are turned back to integers
/// (label == 1). Any other filter is left as it is.
void compareLabelAsInteger(history::SelectParams& select, history::VdTable start,
                           const std::string& label) {
  history::VdTable_column* column = start.get_column_mut(label);
  if (column == nullptr || column->type != client::ColumnType::intType) return;
  const std::string where = select.where_expr.value_or("");
  config::ExpressionParser asInteger;
  asInteger.setCurrentTable(start.columnScope());
  if (asInteger.parseString(where)) return;
  const auto& used = asInteger.usedColumnNames;
  if (std::find(used.begin(), used.end(), label) == used.end()) return;
  column->compat.dv_type = dvStringTE;
  config::ExpressionParser asText;
  asText.setCurrentTable(start.columnScope());
  if (!asText.parseString(where) || !asText.result) return;
  DvNameTypePusher pusher;
  DvPtr<DvExp> rewritten = pusher.rewrite_exp_for_change_name_type(
      asText.result.get(), label.c_str(), label.c_str(), dvIntTE, dvStringTE);
  if (rewritten) select.where_expr = rewritten->getString();
}

}  // namespace

int HistoryParse::executeHistory(const jobs::VdDataDest* dest) {
  if (!loginToServer()) return 0;
  if (!loginToDbms()) return 1;
  openSource();
  if (history.source) replayOperations(classifierOf(dest));
  return 1;
}

bool HistoryParse::loginToServer() {
  if (!server_host || !server_login) return true;
  if (connectedTo(connection) && connection->host == server_host &&
      connection->login == server_login)
    return true;
  // A server started directly on this machine for this user takes no password: none is asked.
  if (!server_password && host::runsEmbedded(*server_host, *server_login)) server_password = "";
  if (!server_password) {
    LoginRequest request;
    request.prompt = fmt::format("Enter password for server \"{}\", login \"{}\": ", *server_host,
                                 *server_login);
    request.label = "Server Name:";
    request.login = *server_login;
    request.server = *server_host;
    if (!getLoginAndPassword(request)) return false;
    server_login = std::move(request.login);
    server_password = std::move(request.password);
    server_host = std::move(request.server);
  }
  VdConnection& conn = connection != nullptr ? *connection : makeConnection();
  conn.ConnectToServer(*server_host, *server_login, *server_password);
  return connectedTo(&conn);
}

bool HistoryParse::loginToDbms() {
  if (!server_host || !server_login || !dbms_name || !dbms_vendor || !dbms_login) return true;
  if (!connectedTo(connection)) {
    if (report_error_hook)
      report_error_hook(connection == nullptr
                            ? "Unable to connect to DBMS, no server connection"
                            : "Unable to connect to DBMS, not logged in to server");
    return false;
  }
  client::VdDBMSinfo wanted{dbms_name, dbms_vendor};
  if (dbmsLoggedIn(connection) && sameDbms(connection->GetCurrentDBMS(), wanted) &&
      connection->dbmsLogin == dbms_login)
    return true;
  std::vector<client::VdDBMSinfo> list = connection->GetDBMSList();
  if (list.empty()) {
    reportError(connection->host
                    ? fmt::format("Could not find any DBMSs on server \"{}\".", *connection->host)
                    : std::string("Could not find any DBMSs on server."));
    return false;
  }
  LoginRequest request;
  request.choice = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    request.choices.push_back(
        fmt::format("{} - {}", list[i].name.value_or(""), list[i].vendor.value_or("")));
    if (sameDbms(list[i], wanted)) request.choice = static_cast<std::int32_t>(i);
  }
  bool listed = request.choice >= 0;
  if (!dbms_password || dbms_password->empty()) {
    request.prompt =
        fmt::format("Enter password for DBMS \"{}\", login \"{}\": ", *dbms_name, *dbms_login);
    request.label = "DBMS/Vendor:";
    request.login = *dbms_login;
    if (!getLoginAndPassword(request)) return false;
    dbms_login = std::move(request.login);
    dbms_password = std::move(request.password);
  }
  // A DBMS the server does not offer is never replaced silently: only one the user chose.
  if (!listed && (request.choice < 0 || request.prompt.empty())) {
    reportError(
        fmt::format("The server does not offer the DBMS \"{}\" ({}) that the session "
                    "names.",
                    *dbms_name, *dbms_vendor));
    return false;
  }
  auto chosen = static_cast<std::size_t>(request.choice);
  if (chosen >= list.size()) return false;
  return connection->LogInToDBMS(list[chosen], *dbms_login, dbms_password.value_or("")) != 0;
}

void HistoryParse::openSource() {
  if (!source_info) return;
  const std::string text = source_info->source_text.value_or("");
  std::optional<VdTableInfo> info;
  std::string failure;
  switch (source_info->table_type) {
    case TableType::dbmsTable:
    case TableType::sqlQuery: {
      bool table = source_info->table_type == TableType::dbmsTable;
      if (!table && text.empty()) {
        failure = "History file contained empty SQL query.";
        break;
      }
      if (!dbmsLoggedIn(connection)) {
        failure = "Can't get table, not connected to DBMS.";
        break;
      }
      info = table ? connection->GetDBMSTableInfo({database_name, text})
                   : connection->GetTableForSQLQuery({database_name, ""}, text);
      if (!info->schema || info->schema->columns.empty()) {
        failure = table ? "Error getting specified table from database."
                        : "Error getting sql-created table from database.";
        break;
      }
      info->schema->name = table ? text : std::string("sql_query_result");
      if (!info->database_name) info->database_name = database_name;
      break;
    }
    case TableType::clientFile:
      if (connection == nullptr) makeConnection();
      info = connection->GetClientFileInfo(text);
      if (!info->schema || info->schema->columns.empty())
        failure = "Error parsing schema file: " + text;
      break;
    case TableType::serverFile:
      if (connection != nullptr) info = connection->GetServerFileInfo(text);
      if (!info || !info->schema || info->schema->columns.empty())
        failure = "Unable to read schema file: " + text;
      break;
    default:
      return;
  }
  if (!failure.empty()) {
    ReportParserError(failure);
    return;
  }
  history.set_data_source(&*info, {}, false);
}

void HistoryParse::replayOperations(const tooloptions::ClassifyOptions* classifier) {
  const history::ClassifierSchemaQuery query = history::classifierSchemaQuery(connection);

  dropped_ops = 0;
  std::string dropped;  // one line per dropped step: which and why
  // The columns that such a binning left unbinned: the binned name, and the column that it
  // stood in for when the binning took the original's place.
  std::map<std::string, std::optional<std::string>> unbinned;
  for (std::size_t i = 0; i < parsed_ops.size(); ++i) {
    history::VdTable start = history.current_table;
    table_op op = parsed_ops[i];
    bool fits = true;
    if (auto* p = op.get<history::ChangeTypesParams>()) {
      // Old types follow the columns by name, so a reordered source keeps its casts; a change
      // that names no column takes the column at its place.
      bool named = std::all_of(p->changes.begin(), p->changes.end(),
                               [](const history::TypeChange& c) { return c.old_name.has_value(); });
      if (!named && p->changes.size() != start.columns.size()) fits = false;
      for (std::size_t k = 0; fits && k < p->changes.size(); ++k) {
        history::TypeChange& c = p->changes[k];
        const history::VdTable_column* column =
            named ? start.get_column(*c.old_name) : &start.columns[k];
        if (!named) c.old_name = c.new_name = column->name;
        if (column != nullptr) c.old_type = column->type;
      }
    }
    if (auto* p = op.get<history::AggregateParams>()) {
      // The older parallel-list form names no columns: entry k belongs to column k of the table
      // it starts from, so it takes that column's name; lists of another length cannot be placed.
      bool unnamed = !p->entries.empty() && std::all_of(p->entries.begin(), p->entries.end(),
                                                        [](const history::AggregateEntry& e) {
                                                          return e.aggregate_name.empty();
                                                        });
      if (unnamed && p->entries.size() != start.columns.size()) fits = false;
      for (std::size_t k = 0; fits && unnamed && k < p->entries.size(); ++k)
        p->entries[k].aggregate_name = start.columns[k].name.value_or("");
    }
    if (auto* p = op.get<history::BinParams>()) {
      // Automatic binning that found no cut point was once stored as it stood; no job can bin by
      // it, so the column is left unbinned and the rest of the session still runs.
      for (history::BinningDescript& bin : p->bins) {
        if (!bin.foundNoCutPoint()) continue;
        reportWarning(fmt::format(
            "Warning: The session bins the column \"{}\" automatically into \"{}\" without any "
            "cut point, so the column is left unbinned.",
            bin.old_col_name.value_or(""), bin.new_col_name.value_or("")));
        if (bin.new_col_name)
          unbinned[*bin.new_col_name] =
              bin.delete_original ? bin.old_col_name : std::optional<std::string>();
        bin.method = 0;
        bin.auto_thresholds = std::string();
      }
      // A step left with nothing to bin is no step at all.
      if (std::none_of(p->bins.begin(), p->bins.end(),
                       [](const history::BinningDescript& b) { return b.method != 0; }))
        continue;
    }
    if (auto* p = op.get<history::RemoveParams>(); p != nullptr && !unbinned.empty()) {
      // A removal of such a binned column removes what it stood for: the original column where
      // the binning was to take its place, and nothing where the original stayed beside it.
      std::vector<history::RemovedColumn> names;
      auto listed = [&names](const std::string& name) {
        return std::any_of(names.begin(), names.end(),
                           [&name](const history::RemovedColumn& c) { return c.name == name; });
      };
      for (history::RemovedColumn& c : p->remove_names) {
        const auto it = unbinned.find(c.name);
        if (it == unbinned.end() || start.get_column(c.name) != nullptr) {
          if (!listed(c.name)) names.push_back(c);
        } else if (it->second && start.get_column(*it->second) != nullptr && !listed(*it->second)) {
          names.push_back({*it->second, c.source_omitted});
        }
      }
      p->remove_names = std::move(names);
      if (p->remove_names.empty()) continue;
    }
    // The drill-through selection of a classifier's results comes last.
    if (auto* p = op.get<history::SelectParams>();
        p != nullptr && classifier != nullptr && i + 1 == parsed_ops.size())
      compareLabelAsInteger(*p, start, classifier->label);
    history::VdTable result;
    std::string why = "its columns do not match the source's";
    if (fits && op.ApplyOpToNewStartingTable(start, result, query, &why)) {
      history.add_op_to_history(op);
    } else {
      ++dropped_ops;
      dropped += fmt::format("\nStep {}, {}\n  {}", i + 1, stepText(parsed_ops[i]), why);
    }
  }
  if (dropped_ops > 0)
    reportWarning(
        "Due to changes in the data source, some of history transformations were invalid\nand "
        "have been removed." +
        dropped);
}

}  // namespace session
