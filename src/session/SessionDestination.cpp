// The session grammar: the destination statement (data files, visual tools, viewers, the
// statistics window, association rules and the classifier).

#include "session/SessionGrammar.h"
#include "session/SessionWords.h"
#include "tooloptions/AntecedoOptions.h"
#include "tooloptions/ArborlookOptions.h"
#include "tooloptions/AssocOptions.h"
#include "tooloptions/ClassifyOptions.h"
#include "tooloptions/DensecloudOptions.h"
#include "tooloptions/GeoshadeOptions.h"
#include "tooloptions/PointfieldOptions.h"

namespace session {

using jobs::dest_kind;
using jobs::VdDataDest;

namespace {
// Reads the destination statement that may close a session and fills the parser's destination with
// it. destination() branches on the leading keyword to a data file, a visual tool or viewer,
// association rules or the classifier. The tool branches create option records through makeRecord,
// which the parser owns and the destination merely points to. Options and mappings are read as one
// string of items joined by kSeparator, so the same separator must be used wherever such a string
// is built or split.
constexpr char kSeparator = 27;
constexpr std::string_view kVisualisers[] = {"arborlook", "geoshade", "pointfield", "densecloud"};
}  // namespace

// The reference stays valid when further records are added, because the vector moves its
// unique_ptrs and not the records. A record remains in the list even when the parse fails later or
// the destination ends up not pointing to it.
template <class T>
T& SessionGrammar::makeRecord() {
  auto record = std::make_unique<T>();
  record->Init();
  T& made = *record;
  p_.optionRecords_.push_back(std::move(record));
  return made;
}

// session() asks this before it calls destination(), so a new kind of destination must be added in
// both places. A keyword left out here would be taken as the end of the session and then fail as
// surplus text.
bool SessionGrammar::atDestination() const {
  return isKw("viz_tool") || isKw("assoc") || isKw("classify") || isKw("feature") ||
         isKw("datafile");
}

bool SessionGrammar::destination() {
  if (isKw("datafile")) {
    advance();
    bool client = isKw("client");
    // One of the two words must follow; the choice made in the line before decides which kind of
    // file destination is built.
    if (!client && !isKw("server")) return fail();
    advance();
    std::string file;
    if (!quoted(file)) return false;
    p_.destination = VdDataDest(client ? dest_kind::CLIENT_FILE_DEST : dest_kind::SERVER_FILE_DEST,
                                nullptr, std::move(file));
    return true;
  }
  // The statement is accepted and its text dropped. No destination is set, which is why session()
  // tests p_.destination again after a successful call.
  if (isKw("feature")) {
    advance();
    std::string ignored;
    return quoted(ignored);
  }
  if (isKw("assoc")) return assoc();
  if (isKw("classify")) return classify();
  return vizTool();
}

// Accepts two spellings: a single unquoted word that is taken as the finished string, or
// options_list with quoted items that are joined here. Callers get the same form from both.
bool SessionGrammar::optionsString(std::string& out) {
  if (tok_.kind == Kind::Word) {
    out = std::move(tok_.text);
    advance();
    return !failed_;
  }
  std::vector<std::string> items;
  if (!kw("options_list") || !quotedList(items)) return false;
  out = tooloptions::convert_list_to_options_string(items, kSeparator);
  return true;
}

// Reads one clause of the form keyword, brace, options, brace. When the clause is missing, an
// optional one succeeds without consuming a token and a required one fails. The options clause has
// to come first, because it creates the record that the mappings clause fills.
bool SessionGrammar::toolClause(std::string_view clause, std::string_view tool, bool required) {
  if (!isKw(clause)) return !required || fail();
  advance();
  std::string text;
  if (!punct('{') || !optionsString(text) || !punct('}')) return false;
  if (clause == "options") {
    tooloptions::ToolOptions* record = nullptr;
    if (tool == "geoshade")
      record = &makeRecord<tooloptions::GeoshadeOptions>();
    else if (tool == "pointfield")
      record = &makeRecord<tooloptions::PointfieldOptions>();
    else if (tool == "densecloud")
      record = &makeRecord<tooloptions::DensecloudOptions>();
    else
      record = &makeRecord<tooloptions::ArborlookOptions>();
    record->SetOptions(text, kSeparator);
    p_.destination = VdDataDest(dest_kind::TOOL_DEST, record, std::nullopt);
    return true;
  }
  // Without a record there is nowhere to put mappings, as when a tool named by text has no options
  // clause. They have been read for their syntax by now and are dropped.
  if (!p_.destination || p_.destination->tool_options == nullptr) return true;
  // Point-field sessions before version 2.0 had a fourth input that is gone now.
  if (tool == "pointfield" && version() < config::CfLex::kVersion) {
    // The joined string is split, corrected and joined again. Five items a, b, c, d, e become a,
    // b, c, e, while a list of three or fewer is left as it is.
    std::vector<std::string> items =
        tooloptions::convert_mapping_string_to_vector(text, kSeparator);
    if (items.size() >= 4) items.erase(items.begin() + 3);
    text = tooloptions::convert_list_to_options_string(items, kSeparator);
  }
  p_.destination->tool_options->SetMappings(text, kSeparator);
  return true;
}

bool SessionGrammar::vizTool() {
  if (!kw("viz_tool")) return false;
  std::string ignored;
  // The four visualisers share one syntax and need both clauses. The name goes on to toolClause,
  // which picks the record type by it.
  for (std::string_view tool : kVisualisers) {
    if (!isKw(tool)) continue;
    advance();
    return quoted(ignored) && toolClause("options", tool, true) &&
           toolClause("mappings", tool, true);
  }
  if (isKw("tallyview")) {
    advance();
    if (!quoted(ignored)) return false;
    p_.destination = VdDataDest(dest_kind::STATS_DEST, nullptr, std::nullopt);
    return true;
  }
  // Stays empty for a tool named by text; a set value later replaces whatever destination the
  // clauses have built.
  std::optional<dest_kind> viewer;
  if (isKw("quill") || isKw("TEXT_VIEWER"))
    viewer = dest_kind::TEXT_VIEWER_DEST;
  else if (isKw("rowscope"))
    viewer = dest_kind::RECORD_VIEWER_DEST;
  if (viewer) {
    advance();
  } else if (!quoted(ignored)) {  // a tool named by text: only its options clause builds
    return false;
  }
  // Both clauses are optional here and are read as arborlook's, whichever tool or viewer was
  // named.
  if (!quoted(ignored) || !toolClause("options", "arborlook", false) ||
      !toolClause("mappings", "arborlook", false))
    return false;
  // Set last, since an options clause read for a viewer has just made a tool destination that must
  // not remain.
  if (viewer) p_.destination = VdDataDest(*viewer, nullptr, std::nullopt);
  return true;
}

bool SessionGrammar::assoc() {
  advance();
  // The reference d is used down to the end, so nothing in this function may assign p_.destination
  // anew.
  VdDataDest& d = p_.destination.emplace(dest_kind::ASSOC_DEST, nullptr, std::nullopt);
  std::string text;
  if (isKw("bin_file")) {
    advance();
    if (!punct('{') || !quoted(text) || !punct('}')) return false;
    d.bin_file = std::move(text);
    d.use_bin_file = 1;
  } else {
    // Item lists may be empty: a destination without items still reads back.
    if (!kw("tx_basket") || !punct('{') || !quoted(text) || !kw("mappings") || !punct('{') ||
        !quotedList(d.item_names, true) || !punct('}') || !punct('{') ||
        !quotedList(d.item_columns, true) || !punct('}') || !punct('{'))
      return false;
    // Reads one braced list of column indices per item, separated by commas. "{1,2},{3}" gives two
    // lists, "{},{1}" keeps its empty first list, and "{1},{}" gives only the first.
    for (;;) {
      std::vector<std::int32_t> list;
      if (!punct('{')) return false;
      // The closing brace is tested first because intList insists on at least one number.
      if (!isPunct('}') && !intList(list)) return false;
      if (!punct('}')) return false;
      bool more = isPunct(',');
      // An empty pair that ends the lists stands for no list ("{}" alone: no items).
      if (more || !list.empty()) d.item_column_indices.push_back(std::move(list));
      if (!more) break;
      advance();
    }
    if (!punct('}') || !punct('}')) return false;
    // The text still holds what tx_basket named, as the lists were read into other variables.
    // use_bin_file tells the two meanings of bin_file apart.
    d.bin_file = std::move(text);
    d.use_bin_file = 0;
  }
  // The rules either come from a new run with its own options or are read from an existing rule
  // file; one of the two clauses has to be there.
  if (isKw("run_assoc")) {
    advance();
    if (!punct('{') || !optionsString(text) || !punct('}')) return false;
    auto& record = makeRecord<tooloptions::AssocOptions>();
    record.SetOptions(text, kSeparator);
    d.tool_options = &record;
    d.use_rule_file = 0;
  } else {
    if (!kw("rule_file") || !punct('{') || !quoted(text) || !punct('}')) return false;
    d.use_rule_file = 1;
    d.rule_file = std::move(text);
  }
  std::string options, mappings;
  if (!kw("antecedo") || !kw("options") || !punct('{') || !optionsString(options) || !punct('}') ||
      !kw("mappings") || !punct('{') || !optionsString(mappings) || !punct('}'))
    return false;
  // Made only after both strings have been read, so a syntax error in this clause leaves no
  // half-filled record behind.
  auto& antecedo = makeRecord<tooloptions::AntecedoOptions>();
  antecedo.SetOptions(options, kSeparator);
  antecedo.SetMappings(mappings, kSeparator);
  d.antecedo_options = &antecedo;
  return true;
}

bool SessionGrammar::classify() {
  advance();
  auto& record = makeRecord<tooloptions::ClassifyOptions>();
  p_.destination = VdDataDest(dest_kind::TOOL_DEST, &record, std::nullopt);
  std::optional<std::int32_t> mode, inducer;
  // Only a keyword can name a mode. Any other token, or a keyword that is no mode, leaves the
  // value empty and fails on the next line; the inducer is handled the same way.
  if (tok_.kind == Kind::Keyword) mode = classifyModeOfWord(tok_.text);
  if (failed_ || !mode) return fail();
  record.mode = *mode;
  advance();
  if (tok_.kind == Kind::Keyword) inducer = inducerOfWord(tok_.text);
  if (failed_ || !inducer) return fail();
  record.algorithm = *inducer;
  advance();
  // The label and the name come back through the option list.
  std::string label, name, options;
  if (!quoted(label) || !quoted(name) || !kw("options") || !punct('{') || !optionsString(options) ||
      !punct('}'))
    return false;
  // Comes before the version check below, so that the check sees the algorithm number that stands
  // once the options are applied.
  record.SetOptions(options, kSeparator);
  // Before version 2.0 the inducer numbered 1 was naive Bayes.
  if (version() < config::CfLex::kVersion && record.algorithm == 1) record.algorithm = 2;
  return true;
}

}  // namespace session
