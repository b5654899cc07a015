#pragma once
// SummaryInfo: the process-wide cache of the distinct values of columns of the main window's
// current table, which the classifier settings (the loss matrix's labels) and the scoring
// dialog ask for. A bin column's values are its bin names; any other column's come from a
// summary job on the server cut down to that one column (up to 10,000 values).
//
// The cache is handed what it reads of the main window through one function; its entries stay
// valid while the history and the current position stay the same, and a list once fetched is not
// fetched again in that time. A failed request stores nothing, so the next one tries again.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/VdConnection.h"
#include "datalib/tables/DvTable.h"
#include "history/ManipulationHistory.h"
#include "jobs/SummaryTable.h"
#include "jobs/VdDataDest.h"

namespace jobs {

/// What the cache reads of the main window: its history, the position in it (1-based: the
/// steps applied plus one), its current table (the schema at that position), its connection and
/// the destination of its selected tab. Everything borrowed for the length of one request.
struct SummaryContext {
  const history::manipulation_history* history = nullptr;
  std::size_t position = 1;
  const client::VdTable* table = nullptr;
  client::VdConnection* connection = nullptr;
  VdDataDest destination;
};

class SummaryInfo {
 public:
  using ContextSource = std::function<std::optional<SummaryContext>()>;

  /// The one cache, made empty on first use.
  static SummaryInfo& instance();

  /// Installs what the cache consults; none (the default) makes every request fail.
  void setContext(ContextSource source) { source_ = std::move(source); }

  /// Fills `values` (emptied first) with the distinct values of `column`: 1, or 0 when the
  /// column is not in the current table or the values cannot be had.
  [[nodiscard]] int get_disc_vals(const std::string& column, std::vector<std::string>& values);

  /// The summary table of `column` alone, from the server; null when the column is not in the
  /// current table or the job failed.
  [[nodiscard]] DvPtr<DvTable> get_disc_vals_from_server(const std::string& column);

  /// Summary jobs run so far, for a caller that wants to know whether the cache answered.
  [[nodiscard]] int jobsRun() const { return jobs_; }

 private:
  SummaryInfo() = default;
  [[nodiscard]] DvPtr<DvTable> fetch(const SummaryContext& context, const std::string& column);

  ContextSource source_;
  std::map<std::string, std::vector<std::string>> values_;
  history::manipulation_history history_;
  std::size_t position_ = 0;
  int jobs_ = 0;
};

/// The values that the row of `column` lists; none when no row names it (another column's
/// values would be worse than none).
[[nodiscard]] std::optional<std::vector<std::string>> listedValues(
    const std::vector<SummaryRow>& rows, const std::string& column);

/// The label-values function of the classifier settings: SummaryInfo::instance().get_disc_vals.
[[nodiscard]] int Server_I_O_get_disc_vals(const std::string& column,
                                           std::vector<std::string>& values);

}  // namespace jobs
