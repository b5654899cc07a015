#pragma once
// Runs of a history on the mining server: the body of every job file (`prepare_output`), the
// data-file run with its job wait (`get_data`), the default output name (`compute_prefix`) and
// the one entry point through which a history reaches its destination (`run_history`).
//
// Every job is waited for through the connection's `runConfigFile`: polled under the
// frontend's cancellable wait when it offers one (a cancel aborts the job, the connection
// reconnects with the same login and the run fails), else sent with the blocking call between a
// busy text and its clearing. Failures are reported through the message layer where they happen;
// a failed or cancelled job keeps its job file in the receipt directory, a successful one removes
// it. The caller keeps ownership of everything it passes; option records reached through the
// destination may be changed (a classifier run leaves its names in its `ClassifyOptions`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Files.h"
#include "client/VdConnection.h"
#include "history/ManipulationHistory.h"
#include "jobs/JobText.h"
#include "jobs/RunFiles.h"
#include "jobs/VdDataDest.h"

namespace jobs {

/// A text area that shows a utility's console output while it runs (the classifier panel's).
class StatusArea {
 public:
  virtual ~StatusArea() = default;
  /// Appends `text`, which carries its own line ends; an area that the text would fill to its
  /// maximum length is given `text` alone instead, with the insertion point at its end.
  virtual void append(std::string_view text) = 0;
  /// The width of the area in columns, for wrapping; 0 for an area that does not wrap, which
  /// leaves the utility's line width as its record holds it.
  [[nodiscard]] virtual int columns() const = 0;
};

/// What `prepare_output` is asked to produce.
struct PrepareRequest {
  prepare_output_type type = prepare_output_type::DATA_FILE_OUTPUT;
  bool server_side = false;           // the output stays on the server
  bool use_binary_files = false;      // the output travels as a binary data file
  bool include_nulls = false;         // the session preference
  std::optional<std::string> suffix;  // inserted before ".schema" and ".data"
  std::optional<std::string> name;    // the output name; none or empty: `default_name`
  std::optional<std::string> default_name;
  const VdDataDest* dest = nullptr;  // the run's destination, for the history section
  std::int32_t value_limit = 0;      // SUMMARY_OUTPUT: distinct values kept per column
  /// For a result that comes back: takes the earlier result files of the same name, which the
  /// caller puts back when the job fails (none: they are removed at once).
  EarlierResults* earlier = nullptr;
  /// For a result that comes back: when given, the produced schema file is put in place and
  /// sent at once and synced to disk meanwhile, here, and the caller waits for that after the
  /// job (none: it is synced before it is sent).
  std::optional<base::BackgroundSync>* schemaSync = nullptr;
};

/// Makes sure the server holds what the job reads (a client source's files are sent) and what
/// describes its result (old result files are moved aside into `request.earlier`, the produced
/// schema file is written and sent), then appends the job body to `job`, after the version line
/// that the caller wrote.
/// Returns the output name the job uses, or none after reporting why.
[[nodiscard]] std::optional<std::string> prepare_output(
    std::string& job, client::VdConnection& connection,
    const history::manipulation_history& history, const PrepareRequest& request);

/// The default output name of a run into `dest` (none: "untitled").
[[nodiscard]] std::string compute_prefix(const VdDataDest* dest,
                                         const history::manipulation_history& history);

/// Runs `history` into a data file, on the server when `server_side`, else into the
/// connection's receipt directory. Returns the output name the job used, or none on failure or
/// cancel.
[[nodiscard]] std::optional<std::string> get_data(bool server_side,
                                                  const history::manipulation_history& history,
                                                  client::VdConnection& connection,
                                                  const std::optional<std::string>& suffix,
                                                  const std::optional<std::string>& name,
                                                  const VdDataDest* dest, bool use_binary_files,
                                                  bool include_nulls);

/// Runs `history` into `dest`. Returns 1 on success, with `status_text` and `output_name` set
/// where the destination kind gives them, and 0 on failure (already reported, except for the
/// silent cases: no receipt directory, a kind the run does not serve). `status_area` shows the
/// mining utility's output (the classifier panel's text area, or the console), or is null.
[[nodiscard]] int run_history(const history::manipulation_history& history, const VdDataDest& dest,
                              client::VdConnection& connection,
                              std::optional<std::string>& status_text,
                              std::optional<std::string>& output_name,
                              const std::optional<std::string>& name, bool use_binary_files,
                              bool include_nulls, StatusArea* status_area);

}  // namespace jobs
