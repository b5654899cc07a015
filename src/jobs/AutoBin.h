#pragma once
// Automatic binning: turns requested numeric columns of a table into binned columns without a
// dialog, for the inputs of the visual tools that need discrete columns (the sliders of the
// point-field and geo-shade tools, the axes of the density tool).
//
// `bin_columns` builds one bin step for all requested columns, appends it to the history and
// replaces the caller's table by the binned schema. Thresholds come from the distinct values of
// a summary job (one threshold midway between neighbouring values) or from a discretize run of
// the classifier utility (uniform-range bins, their number given or chosen by the utility).
// Progress goes to the status window; every failure is reported where it happens. Each column
// costs one summary job for the midpoint kind; the discretize kind is one job for all columns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/VdConnection.h"
#include "history/ManipulationHistory.h"
#include "jobs/SummaryTable.h"
#include "jobs/VdDataDest.h"
#include "tooloptions/ClassifyOptions.h"

namespace jobs {

class StatusArea;

enum class AutoBinType : std::int32_t {
  AUTO_BIN_ALL_DISTINCT_VALUES = 0,  // a threshold between each two neighbouring values
  AUTO_BIN_N_BINS = 1,               // the given number of uniform-range bins
  AUTO_BIN_AUTOMATIC = 2,            // uniform-range bins, as many as the utility chooses
};

using Names = std::vector<std::optional<std::string>>;

/// An int, float or double column (not a text, date, binned or array column).
[[nodiscard]] bool IsNumberType(const client::VdTable_column& column);

/// "`column`_bin", or "`column`_binN" with the first N from 1 that no column of `table` bears.
[[nodiscard]] std::string GetUniqueBinnedName(std::string_view column,
                                              const client::VdTable& table);

/// The midpoint thresholds of `column` from its summary row, in the canonical text of a
/// threshold list. `count` receives the number of distinct non-null values (0 after a failure)
/// and `single_value` whether there is exactly one. None, after reporting, when no row names
/// the column or the threshold grammar refuses the list; none, silently, for fewer than two
/// values.
[[nodiscard]] std::optional<std::string> GetDistinctValues(const std::vector<SummaryRow>& summary,
                                                           std::string_view column,
                                                           std::int32_t& count,
                                                           std::uint8_t& single_value);

/// Gives each automatically binned description named by a line of a discretisation result
/// ("name: thresholds", split at the last colon) that line's thresholds. An automatic
/// description left without a cut point (an empty list, or no line) goes back to unbinned, with
/// a warning that names its column.
void applyDiscretisation(std::string_view results, std::vector<history::BinningDescript>& bins);

/// Bins the requested columns of `table` (names[i] where to_bin[i] is 1) and returns, per
/// request, the binned column's name, the unchanged name of a column that is not binned (its
/// flag is not 1 or it is not numeric), or none (no such column, no thresholds, or the whole
/// run failed). `single_value` receives one flag per request. Nothing changes when no column is
/// binned or the run fails as a whole.
[[nodiscard]] Names bin_columns(client::VdTable& table, history::manipulation_history& history,
                                client::VdConnection* connection, VdDataDest dest, AutoBinType type,
                                bool delete_original, std::int32_t number_of_bins,
                                const Names& names, const std::vector<std::uint8_t>& to_bin,
                                std::vector<std::uint8_t>& single_value);

/// Runs the discretize job for the descriptions whose method is not none and stores their
/// thresholds; false after a failed run or an unreadable results file. `include_nulls` is the
/// session preference the run writes; `status_area`, when given, shows the utility's output.
[[nodiscard]] bool GetBinsFromDelVix(std::vector<history::BinningDescript>& bins,
                                     tooloptions::ClassifyOptions record, VdDataDest dest,
                                     client::VdConnection& connection,
                                     const history::manipulation_history& history,
                                     std::string_view busy_text, bool include_nulls = false,
                                     StatusArea* status_area = nullptr);

}  // namespace jobs
