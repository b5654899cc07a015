#pragma once
// HistoryParse: the session grammar. It reads a session file, the history section of a produced
// schema file or a drill-through request and records what it names: the two run preferences,
// the server and DBMS clauses, the data source, the table operations (built on an empty schema;
// nothing is checked against data while parsing) and the destination. `executeHistory` then logs
// in, opens the data source and re-applies every operation to it, dropping those that no longer
// fit.
//
// Use once: construct, set the hooks, optionally give a connection and passwords, parse,
// execute at most once, read the members. Any error, lexical or syntactic, fails the parse and is
// reported through `reportError` as "Error parsing .veldrun file:" with its location.
//
// Ownership: the parser owns its texts, `parsed_ops`, `history`, `destination` and the option
// records that the destination points to (`takeOptionRecords` hands them over). A connection given
// with `setConnection` stays the caller's; one that `executeHistory` makes is the parser's until
// the caller calls `takeConnection`. Only one session text is parsed at a time.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "client/VdConnection.h"
#include "config/CfParser.h"
#include "history/ManipulationHistory.h"
#include "jobs/VdDataDest.h"
#include "tooloptions/ToolOptions.h"

namespace tooloptions {
class ClassifyOptions;
}

namespace session {

class SessionGrammar;

class HistoryParse : public config::CfParser {
 public:
  HistoryParse();
  ~HistoryParse() override;

  // Given to a connection that `executeHistory` makes; unset hooks keep the connection's
  // console fallbacks. `report_error_hook` also hears the two DBMS connection errors.
  MessageHook report_error_hook = nullptr;
  MessageHook report_warning_hook = nullptr;
  MessageHook report_status_hook = nullptr;
  QuestionHook question_hook = nullptr;

  bool include_nulls = false;
  bool restore_on_startup = true;
  bool use_binary_files = true;

  history::manipulation_history history;
  /// The connection `executeHistory` uses: the caller's, or one made there.
  client::VdConnection* connection = nullptr;

  std::optional<std::string> server_host, server_login, server_password;
  std::optional<std::string> dbms_name, dbms_vendor, dbms_login, dbms_password;
  std::optional<std::string> database_name;
  /// The data source as the session names it: kind and text, no schema.
  std::optional<client::VdTableInfo> source_info;
  std::optional<jobs::VdDataDest> destination;
  std::optional<std::string> drill_selection;
  bool data_only = false;
  /// The text parsed as a request up to its drill-through part: a viewer wrote it, even when
  /// what follows fails to parse.
  bool drill_part_reached = false;
  /// Every operation of the text in order, the drill-through selection last.
  std::vector<history::table_op> parsed_ops;
  /// Operations that `executeHistory` dropped because they no longer fit the data source.
  int dropped_ops = 0;

  void setServerPassword(std::optional<std::string_view> text);
  void setDBPassword(std::optional<std::string_view> text);
  /// Uses `conn` (the caller's, not owned) from now on; a connection the parser made is deleted.
  void setConnection(client::VdConnection* conn);
  /// Hands over the connection that `executeHistory` made; null when it used the caller's.
  [[nodiscard]] std::unique_ptr<client::VdConnection> takeConnection();
  /// Hands over the option records that `destination` points to.
  [[nodiscard]] std::vector<std::unique_ptr<tooloptions::ToolOptions>> takeOptionRecords();

  /// Logs in to the server and the DBMS the session names, opens its data source and replays its
  /// operations into `history` (Steps in docs/session-files.md). `dest`, the destination the
  /// result will go to, matters only for a classifier: a last filter that compares its integer
  /// label with texts is made to compare it with integers. 0 when the server login was cancelled
  /// or failed; 1 otherwise, also when the DBMS or the source failed (the history then has no
  /// source).
  [[nodiscard]] int executeHistory(const jobs::VdDataDest* dest);

  /// Parses `text`, the drill-through request read from the file `path`. An error names the
  /// file and the line, and says that the text is no request when it does not parse as one up
  /// to its drill-through part (`drill_part_reached` stays false).
  [[nodiscard]] bool parseRequest(std::string_view text, const std::string& path);

  /// Reports a parse or replay error: `heading` ("Error parsing .veldrun file:"), a blank line,
  /// the text with its location while a parse runs, through `reportError`. A password among
  /// `secrets` that the quoted line of the location shows is shown as stars.
  static void ReportParserError(std::string_view text,
                                std::initializer_list<std::optional<std::string>> secrets = {},
                                std::string_view heading = "Error parsing .veldrun file:");
  /// The heading of an error met in the parse in progress.
  [[nodiscard]] std::string errorHeading() const;

 protected:
  [[nodiscard]] const config::LexStdTokens* getStandardTokens() const override;
  [[nodiscard]] std::span<const config::LexKeyword> getBaseKeywords() const override;
  int yyparse() override;
  void reportParserError(std::string_view message) override;

 private:
  friend class SessionGrammar;

  [[nodiscard]] bool loginToServer();
  [[nodiscard]] bool loginToDbms();
  void openSource();
  void replayOperations(const tooloptions::ClassifyOptions* classifier);
  client::VdConnection& makeConnection();

  SessionGrammar* grammar_ = nullptr;        // the parse in progress
  std::optional<std::string> request_path_;  // while `parseRequest` runs
  std::unique_ptr<client::VdConnection> ownedConnection_;
  std::vector<std::unique_ptr<tooloptions::ToolOptions>> optionRecords_;
};

}  // namespace session
