#pragma once
// VdDataDest: where one run of a history goes (a data file on the client or the server, a tool,
// the association-rule search, a viewer or the statistics window) and what that destination
// needs besides the history and the connection. A plain value: it owns its texts and vectors,
// so copies are independent; the option records are borrowed from whoever made the record (the
// main window, a destination panel, the session reader or a dialog) and must outlive it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "tooloptions/AntecedoOptions.h"
#include "tooloptions/ToolOptions.h"

namespace client {
class VdConnection;
}
namespace history {
class manipulation_history;
}

namespace jobs {

struct VdDataDest;

/// Writes the session text of a run: `history` run over `connection` into `dest`, with the two
/// preferences (include nulls, binary files). It is the history section of every schema file the
/// run produces. The session layer, which stands above this one, supplies it.
using SessionTextWriter = std::function<base::Result<std::string>(
    const history::manipulation_history& history, const client::VdConnection& connection,
    const VdDataDest& dest, bool include_nulls, bool use_binary_files)>;

enum class dest_kind : std::int32_t {
  CLIENT_FILE_DEST = 0,
  SERVER_FILE_DEST = 1,
  TOOL_DEST = 2,
  ASSOC_DEST = 3,
  TEXT_VIEWER_DEST = 4,
  RECORD_VIEWER_DEST = 5,
  STATS_DEST = 6,
};

struct VdDataDest {
  VdDataDest() = default;
  VdDataDest(dest_kind kind, tooloptions::ToolOptions* options, std::optional<std::string> file)
      : kind(kind), tool_options(options), file_name(std::move(file)) {}

  // The association-rule run only; zero, null and empty for every other kind.
  std::int32_t use_bin_file = 0;  // the transactions exist already under `bin_file`
  std::optional<std::string> bin_file;
  /// Per item: the names of its columns joined by "_", written as the item's identifier.
  std::vector<std::string> item_names;
  /// Per item: its columns as back-quoted identifiers joined by ", ", written as they are.
  std::vector<std::string> item_columns;
  /// Per item: the positions of its columns in the current table, kept for session files.
  std::vector<std::vector<std::int32_t>> item_column_indices;
  std::int32_t use_rule_file = 0;  // the rules exist already under `rule_file`
  std::optional<std::string> rule_file;
  tooloptions::AntecedoOptions* antecedo_options = nullptr;
  std::int32_t convert_only = 0;  // stop with success after the conversion
  std::int32_t rules_only = 0;    // stop with success after the rules schema file

  dest_kind kind = dest_kind::CLIENT_FILE_DEST;
  /// A tool's record for TOOL_DEST, the association options for ASSOC_DEST.
  tooloptions::ToolOptions* tool_options = nullptr;
  /// The output file of a data-file destination; a client path for CLIENT_FILE_DEST.
  std::optional<std::string> file_name;
  /// Set by whoever made the destination; empty: the produced schemas have no history section.
  SessionTextWriter session_text;
};

/// The identifier list of an association item as `item_columns` holds it.
[[nodiscard]] std::string itemColumnList(const std::vector<std::string>& columns);

}  // namespace jobs
