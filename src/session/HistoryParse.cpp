// HistoryParse: keyword table, error reports, passwords and connections. The grammar is in
// SessionGrammar*.cpp, the replay in ExecuteHistory.cpp.

#include "session/HistoryParse.h"

#include <array>

#include "session/SessionGrammar.h"

namespace session {

namespace {

// Runs one session text through a SessionGrammar that lives only as long as a yyparse call, and
// keeps what surrounds that parse: the keyword numbering, the error path, the passwords and the
// connection. parseRequest notes its path, and yyparse builds the grammar and turns its result
// into a status. Errors raised meanwhile go to the grammar, which reports through the static
// ReportParserError under the heading that errorHeading picks from request_path_ and
// drill_part_reached. sessionKeywordText turns keyword numbers back into words, so the grammar
// compares words and never needs the numbers.
enum : int { kWord = 257, kQuoted = 258, kChar = 259, kInt = 260, kReal = 261 };
// The first five numbers are the named ones above. SessionGrammar.cpp repeats those it reads, so a
// change here must be made there too. All of them stay below kFirstKeyword, or sessionKeywordText
// would take a standard token for a keyword.
constexpr config::LexStdTokens kTokens{kWord, kQuoted, kChar, kInt, kReal, 262,
                                       263,   264,     265,   266,  267};

// Every word of this table is reserved in session text, matched exactly (letter case included),
// whether or not a rule takes it.
constexpr std::string_view kKeywordTexts[] = {"accuracy_only",
                                              "add_col",
                                              "aggregate",
                                              "any",
                                              "assoc",
                                              "tx_basket",
                                              "automatic",
                                              "avg",
                                              "bin",
                                              "bin_col",
                                              "bin_file",
                                              "break_into_cols",
                                              "change_types",
                                              "classify",
                                              "classify_and_accuracy",
                                              "classify_and_error",
                                              "classify_only",
                                              "client",
                                              "count",
                                              "custom",
                                              "database_table",
                                              "datafile",
                                              "dataOnly",
                                              "dataString",
                                              "date",
                                              "date_col",
                                              "days",
                                              "db",
                                              "dbms",
                                              "decision_tree",
                                              "delete_original",
                                              "discretize",
                                              "double",
                                              "drillThru",
                                              "entropy",
                                              "estimate_error",
                                              "even",
                                              "feature",
                                              "fixedString",
                                              "float",
                                              "history",
                                              "hours",
                                              "Informix",
                                              "int",
                                              "quill",
                                              "key",
                                              "learning_curve",
                                              "lhs",
                                              "make_array",
                                              "mappings",
                                              "geoshade",
                                              "max",
                                              "min",
                                              "minutes",
                                              "months",
                                              "naive_bayes",
                                              "none",
                                              "options",
                                              "options_list",
                                              "option_tree",
                                              "Oracle",
                                              "percentage",
                                              "pred",
                                              "prev",
                                              "quarters",
                                              "rename",
                                              "remove",
                                              "remove_col",
                                              "rhs",
                                              "antecedo",
                                              "rule_file",
                                              "run_assoc",
                                              "sample",
                                              "score",
                                              "pointfield",
                                              "seconds",
                                              "select",
                                              "server",
                                              "serverfile",
                                              "sort",
                                              "densecloud",
                                              "sql",
                                              "tallyview",
                                              "string",
                                              "sum",
                                              "Sybase",
                                              "table",
                                              "rowscope",
                                              "TEXT_VIEWER",
                                              "transformations",
                                              "arborlook",
                                              "uniform",
                                              "uniform_range",
                                              "uniform_weight",
                                              "unique_string",
                                              "unsupported",
                                              "unknown_type",
                                              "viz_tool",
                                              "years",
                                              "preferences",
                                              "include_nulls",
                                              "dont_include_nulls",
                                              "restore_on_startup",
                                              "dont_restore_on_startup",
                                              "use_binary_files",
                                              "dont_use_binary_files"};
// A word added or removed must change this count as well, or the build stops.
static_assert(std::size(kKeywordTexts) == 106);

// Keywords are numbered by their place in the table: "accuracy_only" is 300, "add_col" is 301 and
// the last of the 106 words is 405.
constexpr int kFirstKeyword = 300;
// Built at compile time from the texts above, so a word and its number cannot drift apart. A word
// inserted in the middle renumbers those after it, and sessionKeywordText follows because it uses
// the same index.
constexpr auto kKeywords = [] {
  std::array<config::LexKeyword, std::size(kKeywordTexts)> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = {kKeywordTexts[i], kFirstKeyword + static_cast<int>(i)};
  return table;
}();

}  // namespace

/// The keyword text of a token number, or empty when the token is no keyword.
std::string_view sessionKeywordText(int token) {
  // Both ends are checked before the subtraction is used as an index: 299 and 406 give an empty
  // text, 300 and 405 are the first and last valid tokens.
  if (token < kFirstKeyword || token >= kFirstKeyword + static_cast<int>(kKeywords.size()))
    return {};
  return kKeywordTexts[static_cast<std::size_t>(token - kFirstKeyword)];
}

// Init runs in this constructor's body because virtual calls made from here reach the token and
// keyword overrides below; from a base class constructor they would not.
HistoryParse::HistoryParse() { Init(); }
HistoryParse::~HistoryParse() = default;

// Both tables are static constants, so the pointer and the span handed out stay valid for the
// whole run of the program.
const config::LexStdTokens* HistoryParse::getStandardTokens() const { return &kTokens; }
std::span<const config::LexKeyword> HistoryParse::getBaseKeywords() const { return kKeywords; }

// Follows the yacc convention of 0 for success and 1 for failure, the reverse of the bool that the
// grammar returns.
int HistoryParse::yyparse() {
  SessionGrammar grammar(*this, *lexer());
  // Published before parsing starts, since the first token is read inside parse() and may already
  // raise a lexical error.
  grammar_ = &grammar;
  bool ok = grammar.parse();
  // The grammar is a local object, so the pointer is cleared before it goes out of scope; a later
  // report then takes the direct path in reportParserError.
  grammar_ = nullptr;
  return ok ? 0 : 1;
}

// While a grammar runs it must hear the error itself: it marks the parse as failed, keeps later
// errors quiet and may hold back an integer overflow that follows a minus sign. Outside a parse
// there is no such state, and the message is reported directly.
void HistoryParse::reportParserError(std::string_view message) {
  if (grammar_ != nullptr)
    grammar_->lexError(message);
  else
    ReportParserError(message);
}

bool HistoryParse::parseRequest(std::string_view text, const std::string& path) {
  // Set before the parse so that errorHeading names the request in any error met on the way, and
  // reset afterwards so that later errors get the plain session heading.
  request_path_ = path;
  const bool parsed = parseString(text, path);
  request_path_.reset();
  return parsed;
}

// Picks one of three headings. Without a request path the text is an ordinary session. With one,
// drill_part_reached separates a request that broke after its history section from a text that
// never was a request, and the two headings promise different treatment of the file.
std::string HistoryParse::errorHeading() const {
  if (!request_path_) return "Error parsing .veldrun file:";
  if (drill_part_reached)
    return "Error: the drill-through request \"" + *request_path_ +
           "\" cannot be read, so it is dropped:";
  return "Error: \"" + *request_path_ +
         "\" is not a drill-through request, so it is left as it is.\nA request is a history "
         "{ ... } section followed by drillThru and the selection.\nThe text departs from that "
         "here:";
}

// Static, so it finds the location through the active lexer instead of a member. The masking works
// on the finished message, after the lexer has added the quoted source line.
void HistoryParse::ReportParserError(std::string_view text,
                                     std::initializer_list<std::optional<std::string>> secrets,
                                     std::string_view heading) {
  // With no active lexer the text goes out without a location.
  config::CfLex* lex = activeLexer();
  std::string message = std::string(heading) + "\n\n";
  message += lex != nullptr ? lex->expandError(text) : std::string(text);
  message += "\n";
  // A DBMS password that a session carries is on the line the location shows: the stars keep
  // the caret under its column.
  for (const std::optional<std::string>& secret : secrets) {
    // An absent or empty password has nothing to hide, and masking the empty one would only
    // rewrite every pair of bare quotes.
    if (!secret || secret->empty()) continue;
    // The search uses the quoted form in which a session writes the password, so the same letters
    // elsewhere in the message, outside such quotes, are left alone.
    std::string written = tooloptions::sessionQuote(*secret);
    // The 2 stands for the opening and closing quote. A password abc, written as five characters
    // with its quotes, becomes three stars between quotes, again five characters.
    std::string hidden = "\"" + std::string(written.size() - 2, '*') + "\"";
    // The search resumes behind the replacement. A password made of stars equals its own mask, and
    // starting again at the same place would find it forever.
    for (std::size_t at = message.find(written); at != std::string::npos;
         at = message.find(written, at + hidden.size()))
      message.replace(at, written.size(), hidden);
  }
  reportError(message);
}

// Copies the text, so the caller's buffer may go away afterwards. No value clears the password,
// while an empty text is stored as an empty password.
void HistoryParse::setServerPassword(std::optional<std::string_view> text) {
  server_password = text ? std::optional<std::string>(*text) : std::nullopt;
}

// A password set here before the parse survives a session whose own password is empty, because the
// grammar stores only a non-empty one.
void HistoryParse::setDBPassword(std::optional<std::string_view> text) {
  dbms_password = text ? std::optional<std::string>(*text) : std::nullopt;
}

void HistoryParse::setConnection(client::VdConnection* conn) {
  // Giving the current connection again changes nothing; if the parser made it, the parser goes on
  // owning it.
  if (conn == connection) return;
  // A connection made here is deleted once another replaces it, unless conn is that very object,
  // which must not be destroyed just before it is put to use.
  if (ownedConnection_ && ownedConnection_.get() != conn) ownedConnection_.reset();
  connection = conn;
}

// Only ownership moves: the connection member goes on pointing at the same object, so the caller
// must keep it alive while the parser may still use it. A second call returns null.
std::unique_ptr<client::VdConnection> HistoryParse::takeConnection() {
  return std::move(ownedConnection_);
}

// The records live on the heap and do not move with the vector, so the pointers in destination
// stay valid for as long as the caller keeps the returned vector.
std::vector<std::unique_ptr<tooloptions::ToolOptions>> HistoryParse::takeOptionRecords() {
  return std::move(optionRecords_);
}

// Makes the parser the owner of a new connection and the user of it at once. The returned
// reference is good until the connection is replaced or deleted.
client::VdConnection& HistoryParse::makeConnection() {
  // This assignment destroys a connection made earlier, so the connection member must be pointed
  // at the new one before the function returns.
  ownedConnection_ = std::make_unique<client::VdConnection>();
  client::VdConnection& made = *ownedConnection_;
  // Each hook is copied only when set, since assigning a null one would wipe out the fallback that
  // the connection starts with.
  if (report_error_hook) made.errorHook = report_error_hook;
  if (report_warning_hook) made.warningHook = report_warning_hook;
  if (report_status_hook) made.statusHook = report_status_hook;
  if (question_hook) made.questionHook = question_hook;
  connection = &made;
  return made;
}

}  // namespace session
