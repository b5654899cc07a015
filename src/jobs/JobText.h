#pragma once
// The text of a job file for the mining server: the quoting of its texts and names, and the
// writers of its input, processing and output sections. A job reads its rows from the history's
// source, applies one statement per step of the history and produces a data file, a summary
// table or the association transactions.
//
// Nothing a session or a user typed reaches a job raw: expressions, thresholds, bin ranges and
// item lists are parsed first and written in their canonical form, and DBMS names that are not
// plain are quoted in the query. A step that cannot be written safely fails the whole job with
// a message; nothing is appended to the output then. The writers append to a string and do no
// input or output of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "history/ManipulationHistory.h"
#include "jobs/VdDataDest.h"

namespace jobs {

enum class prepare_output_type : std::int32_t {
  DATA_FILE_OUTPUT = 0,
  SUMMARY_OUTPUT = 1,
  RUN_FLAT_OUTPUT = 2,
};

/// `text` between double quotes in job quoting; none gives an empty pair.
[[nodiscard]] std::string jobQuoted(std::optional<std::string_view> text);
/// `name` between back quotes in job quoting.
[[nodiscard]] std::string jobIdentifier(std::optional<std::string_view> name);
/// `text` as a comment line may show it: printable bytes as they are, the rest in job quoting
/// (a backslash doubled), so that a line break in a name cannot end the comment.
[[nodiscard]] std::string jobComment(std::string_view text);
/// Why `name` may not name a new or renamed column, or none. Job and session files carry any
/// other name, but a control character would change what a list, a job or a session shows, and
/// a name longer than a token of the configuration language could not be read back. An empty
/// name is for the caller to judge.
[[nodiscard]] std::optional<std::string> columnNameFault(std::string_view name);
/// As `columnNameFault`, for the new column of a binning: a job also names it by a key of its
/// own (the name and "_b"), which must fit a token too.
[[nodiscard]] std::optional<std::string> binnedNameFault(std::string_view name);
/// The longest text one token of the configuration language reads back.
inline constexpr std::size_t kLongestToken = 40959;
/// Why `text` (an expression, `what` naming it for the user) could not be read back from the
/// one quoted string that a session file holds it in, or none. `room` is the most of that
/// string that the text may fill, when the string holds more than the text.
[[nodiscard]] std::optional<std::string> sessionTextFault(std::string_view what,
                                                          std::string_view text,
                                                          std::size_t room = kLongestToken);
/// A DBMS name for a query: plain names and owner.table as they are, any other part between
/// double quotes with inner double quotes doubled.
[[nodiscard]] std::string sqlName(std::string_view name);

/// The input section for `history`, which must be the job's own copy: its remove-columns steps
/// are marked with the source columns the query leaves out.
[[nodiscard]] base::Status output_query_file_input_section(std::string& out,
                                                           history::manipulation_history& history);

/// The processing section (nothing for a history without steps). Fails on a step whose
/// expression, thresholds or ranges do not parse, and on an aggregation the server would not
/// compute as the schema declares it.
[[nodiscard]] base::Status output_query_file_processing_section(
    std::string& out, const history::manipulation_history& history);

/// What the output section produces.
struct OutputSpec {
  prepare_output_type type = prepare_output_type::DATA_FILE_OUTPUT;
  std::string name;                         // the output name
  std::optional<std::string> suffix;        // a tool's name, between the name and the extension
  std::optional<std::string> default_name;  // RUN_FLAT_OUTPUT: the transaction files' base name
  bool server_side = false;                 // keep the output on the server
  bool use_binary_files = false;
  std::int32_t value_limit = 0;      // SUMMARY_OUTPUT; 0 means 10
  const VdDataDest* dest = nullptr;  // RUN_FLAT_OUTPUT: its items
};

/// The output comment and statement. RUN_FLAT_OUTPUT fails without a destination, or when an
/// item's column list is missing or is not a list of identifiers.
[[nodiscard]] base::Status writeOutputSection(std::string& out, const OutputSpec& spec);

/// The output name of a job: `name`, else `default_name`, else "untitled"; "-out" is appended
/// when it is the name of the file source's schema, and then while a result file (N.S.schema or
/// N.S.data) would have the base name of one of the source's own two files.
[[nodiscard]] std::string outputName(const history::manipulation_history& history,
                                     const std::optional<std::string>& name,
                                     const std::optional<std::string>& default_name,
                                     const std::optional<std::string>& suffix);

/// The version line, the three sections and nothing else: the body that `prepare_output` sends
/// once the server holds the job's files.
[[nodiscard]] base::Result<std::string> writeJob(const history::manipulation_history& history,
                                                 const OutputSpec& spec);

}  // namespace jobs
