// The session grammar: tokens, the two top-level forms, preferences, server and data source.

#include "session/SessionGrammar.h"

#include <limits>

#include "session/SessionWords.h"
#include "session/SessionWriter.h"

namespace session {

// Parses session text by recursive descent with one token of lookahead: tok_ holds the next unread
// token, and each helper checks it, takes its value and calls advance. parse() accepts either a
// history section with its drill-through part or a plain session, and both go through
// preferences() and session(). Values are stored in the parser p_ as they are read, so a failed
// parse can leave some of them set. The first error is reported and sets failed_; from then on the
// helpers return false without a further report.
std::string_view sessionKeywordText(int token);

namespace {
// Must equal the numbers in kTokens of HistoryParse.cpp. Character tokens are not named here, so
// they end up as Kind::Other.
enum : int { kWord = 257, kQuoted = 258, kInt = 260, kReal = 261 };
}

// Reading a token can itself raise an error, which arrives in lexError before _yylex returns. That
// is why the helpers return !failed_ after an advance instead of plain true.
void SessionGrammar::advance() {
  int token = lex_._yylex();
  // Starting from a fresh token keeps no text or number of the previous one, so a value still
  // wanted has to be taken before this call.
  tok_ = Token{};
  if (token == 0) {
    tok_.kind = Kind::End;
  } else if (std::string_view keyword = sessionKeywordText(token); !keyword.empty()) {
    tok_.kind = Kind::Keyword;
    tok_.text = keyword;
  } else if (token == kWord || token == kQuoted) {
    tok_.kind = token == kWord ? Kind::Word : Kind::Quoted;
    tok_.text = lex_.value().text;
  } else if (token == kInt) {
    tok_.kind = Kind::Int;
    tok_.integer = lex_.value().integer;
  } else if (token == kReal) {
    tok_.kind = Kind::Real;
    tok_.real = lex_.value().real;
  } else {
    tok_.kind = Kind::Other;
    tok_.other = token;
  }
}

void SessionGrammar::lexError(std::string_view message) {
  // One broken text gives one report; what follows the first error is mostly its consequence.
  if (failed_) return;
  // The one integer that only fits negated: `signedInt` decides once it sees the digits.
  if (negating_ && message == "integer overflow") {
    overflowPending_ = true;
    return;
  }
  fail(message);
}

// Returns false in every case, so callers can write return fail(). The passwords read so far go
// along to be masked, since the quoted source line may contain them.
bool SessionGrammar::fail(std::string_view message) {
  if (!failed_)
    HistoryParse::ReportParserError(message, {p_.dbms_password, p_.server_password},
                                    p_.errorHeading());
  failed_ = true;
  return false;
}

// False can also mean that the keyword was right but the token behind it could not be read.
bool SessionGrammar::kw(std::string_view keyword) {
  if (failed_ || !isKw(keyword)) return fail();
  advance();
  return !failed_;
}

bool SessionGrammar::punct(char c) {
  if (failed_ || !isPunct(c)) return fail();
  advance();
  return !failed_;
}

bool SessionGrammar::quoted(std::string& out) {
  if (failed_ || tok_.kind != Kind::Quoted) return fail();
  out = std::move(tok_.text);
  advance();
  return !failed_;
}

bool SessionGrammar::integer(std::int32_t& out) {
  if (failed_ || tok_.kind != Kind::Int) return fail();
  out = tok_.integer;
  advance();
  return !failed_;
}

bool SessionGrammar::real(double& out) {
  if (failed_ || tok_.kind != Kind::Real) return fail();
  out = tok_.real;
  advance();
  return !failed_;
}

// Reads an integer with an optional minus sign, which is a token of its own. The smallest value
// needs special care: in -2147483648 the lexer sees 2147483648, one more than an int32 holds, and
// reports an overflow before the sign can be applied.
bool SessionGrammar::signedInt(std::int32_t& out) {
  if (failed_) return false;
  if (!isPunct('-')) return integer(out);
  negating_ = true;
  // Records the characters behind the sign, because the token's number is of no use after an
  // overflow.
  lex_.startCopy();
  advance();
  // Cleared straight after the one token it is meant for, so that an overflow in any later number
  // is reported as usual.
  negating_ = false;
  std::string digits = lex_.endCopy();
  if (tok_.kind != Kind::Int) return fail();
  if (overflowPending_) {
    overflowPending_ = false;
    std::size_t start = digits.find_first_not_of(" \t\n");
    std::size_t end = digits.find_last_not_of(" \t\n");
    // Only this exact spelling, with blanks trimmed, is let through; 2147483649 fails with the
    // overflow message that was held back.
    if (start == std::string::npos || digits.substr(start, end - start + 1) != "2147483648")
      return fail("integer overflow");
    out = std::numeric_limits<std::int32_t>::min();
  } else {
    out = -tok_.integer;
  }
  advance();
  return !failed_;
}

bool SessionGrammar::quotedList(std::vector<std::string>& out, bool allowEmpty) {
  // With allowEmpty, any token other than a quoted text means an empty list and stays unread for
  // the caller.
  if (allowEmpty && tok_.kind != Kind::Quoted) return !failed_;
  for (;;) {
    // The entry is added before it is read, so a failure leaves an empty last element. A trailing
    // comma fails here too, since a text must follow it.
    if (!quoted(out.emplace_back())) return false;
    if (!isPunct(',')) return true;
    advance();
  }
}

bool SessionGrammar::intList(std::vector<std::int32_t>& out) {
  for (;;) {
    if (!signedInt(out.emplace_back())) return false;
    if (!isPunct(',')) return true;
    advance();
  }
}

bool SessionGrammar::typeSpec(client::ColumnType& out) {
  std::optional<client::ColumnType> type;
  if (tok_.kind == Kind::Keyword) type = typeOfWord(tok_.text);
  if (failed_ || !type) return fail();
  out = *type;
  advance();
  return !failed_;
}

// Conversions for older sessions, like those in toolClause and classify, run only when this is
// below CfLex::kVersion, so they never touch a history section.
double SessionGrammar::version() const {
  // A history section travels without a version line, but is written by this version.
  return historyForm_ ? config::CfLex::kVersion : lex_.version();
}

bool SessionGrammar::parse() {
  // Loads the first token; every test below relies on tok_ being filled.
  advance();
  if (isKw("history")) {
    // Must be set before session() runs, because version() depends on it.
    historyForm_ = true;
    advance();
    if (!punct('{') || !preferences() || !session() || !punct('}')) return false;
    // Reached before the next token is read: a selection too long to read still counts.
    p_.drill_part_reached = isKw("drillThru");
    if (!kw("drillThru")) return false;
    if (isKw("dataOnly")) {
      p_.data_only = true;
      advance();
    }
    std::string selection;
    if (!quoted(selection)) return false;
    // An empty selection adds no operation, yet drill_selection is still set, so the two cases can
    // be told apart from a session without a request.
    if (!selection.empty())
      p_.parsed_ops.push_back(
          history::table_op::select(p_.history.current_table, selection, StringList{}));
    p_.drill_selection = std::move(selection);
  } else if (!preferences() || !session()) {
    return false;
  }
  // Anything left over is an error. This also catches a misplaced part, because the optional parts
  // return true without consuming what they do not know.
  if (failed_ || tok_.kind != Kind::End) return fail();
  return true;
}

// The whole section may be missing, but once opened it needs at least one preference. Those not
// listed keep their defaults, and of two settings for one flag the last wins.
bool SessionGrammar::preferences() {
  if (failed_) return false;
  if (!isKw("preferences")) return true;
  advance();
  if (!punct('{')) return false;
  struct Pref {
    std::string_view on, off;
    bool HistoryParse::*flag;
  };
  const Pref prefs[] = {
      {"include_nulls", "dont_include_nulls", &HistoryParse::include_nulls},
      {"restore_on_startup", "dont_restore_on_startup", &HistoryParse::restore_on_startup},
      {"use_binary_files", "dont_use_binary_files", &HistoryParse::use_binary_files}};
  for (;;) {
    const Pref* found = nullptr;
    for (const Pref& pref : prefs)
      if (isKw(pref.on) || isKw(pref.off)) found = &pref;
    if (failed_ || found == nullptr) return fail();
    // "include_nulls" stores true and "dont_include_nulls" false. This has to happen before
    // advance, while tok_ still holds the word.
    p_.*(found->flag) = isKw(found->on);
    advance();
    if (!isPunct(',')) return punct('}');
    advance();
  }
}

// The parts build on each other: transformations are looked for only after a data source, and a
// destination only after transformations. A session may also be a server clause alone, or nothing
// at all.
bool SessionGrammar::session() {
  if (failed_) return false;
  if (isKw("server")) return serverSpec();
  if (!isKw("database_table") && !isKw("datafile") && !isKw("serverfile")) return true;
  if (!dataSource()) return false;
  if (!isKw("transformations")) return true;
  if (!transformations()) return false;
  if (!atDestination()) return true;
  if (!destination()) return false;
  // The runs into a parsed destination carry the session in their schema files.
  if (p_.destination) p_.destination->session_text = sessionText;
  return true;
}

bool SessionGrammar::serverSpec() {
  std::string host, login;
  if (!kw("server") || !punct('{') || !quoted(host) || !quoted(login) || !punct('}')) return false;
  // Stored only after the closing brace, so a broken clause leaves the earlier host and login in
  // place.
  p_.server_host = std::move(host);
  p_.server_login = std::move(login);
  return true;
}

bool SessionGrammar::dataSource() {
  using client::TableType;
  using client::VdTableInfo;
  if (isKw("database_table")) {
    advance();
    if (!punct('{') || !serverSpec() || !kw("dbms") || !punct('{')) return false;
    // The vendor keywords, or a vendor the server spells otherwise, quoted.
    if (tok_.kind == Kind::Keyword && vendorKeyword(tok_.text) == tok_.text) {
      p_.dbms_vendor = tok_.text;
      advance();
    } else {
      std::string vendor;
      if (!quoted(vendor)) return false;
      p_.dbms_vendor = std::move(vendor);
    }
    std::string name, login, password;
    if (!quoted(name) || !quoted(login) || !quoted(password)) return false;
    // Kept before anything else can fail, so that no error report shows it.
    if (!password.empty()) p_.dbms_password = std::move(password);
    if (!punct('}')) return false;
    p_.dbms_name = std::move(name);
    p_.dbms_login = std::move(login);
    // The db clause is optional, so an earlier name is cleared first.
    p_.database_name.reset();
    if (isKw("db")) {
      std::string database;
      advance();
      if (!punct('{') || !quoted(database) || !punct('}')) return false;
      p_.database_name = std::move(database);
    }
    bool table = isKw("table");
    if (!table && !isKw("sql")) return fail();
    advance();
    std::string text;
    if (!quoted(text) || !punct('}')) return false;
    p_.source_info = VdTableInfo(table ? TableType::dbmsTable : TableType::sqlQuery, std::nullopt,
                                 std::move(text));
    return true;
  }
  bool client = isKw("datafile");
  advance();
  if (!punct('{')) return false;
  // A datafile may name a server, while a serverfile has to.
  if (!client || isKw("server"))
    if (!serverSpec()) return false;
  std::string schema;
  if (!quoted(schema) || !punct('}')) return false;
  p_.source_info = VdTableInfo(client ? TableType::clientFile : TableType::serverFile, std::nullopt,
                               std::move(schema));
  return true;
}

}  // namespace session
