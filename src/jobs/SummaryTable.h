#pragma once
// Summary tables: one row per column of a history's table with its type, row count, minimum,
// maximum, value count, sum, sum of squares and its distinct values with their counts. The
// server computes them in a summary job; `get_summary_info` runs that job and reads the
// returned file, `write_summary_info_schema` and `read_summary_info_file` describe and read a
// summary data file (also one the user saved), and `summaryRows` turns the table into plain
// values for the statistics window, automatic binning and the distinct-value cache.
//
// A summary job runs under a private name (the name of its exclusively created job file), so it
// never touches a user's result files. Every failure is reported once through the message layer
// and gives no table; a job that fails or is cancelled keeps its job file, a finished one
// removes its job file, its schema and (unless the caller keeps it) its data file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "client/VdConnection.h"
#include "datalib/tables/DvTable.h"
#include "history/ManipulationHistory.h"
#include "jobs/VdDataDest.h"

namespace jobs {

/// The text that stands for a missing value in a summary's value list.
inline constexpr const char* kSummaryNullValue = "?";

/// Writes the schema of a summary data file at `data_path` to `schema_path`.
[[nodiscard]] base::Status write_summary_info_schema(const std::string& schema_path,
                                                     const std::string& data_path);

/// Reads the summary data file that the schema at `schema_path` names, with backslash escapes
/// on (so a listed value may hold a comma). Null after reporting a parse or data error.
[[nodiscard]] DvPtr<DvTable> read_summary_info_file(const std::string& schema_path);

/// Runs a summary job for `history`, cut before 1-based `stop_position` when that is not 0.
/// Without a connection that is logged in it returns null at once, without a message. With
/// `data_path_out` the summary data file stays and its path is stored there (none on failure).
[[nodiscard]] DvPtr<DvTable> get_summary_info(client::VdConnection* connection,
                                              const history::manipulation_history& history,
                                              std::int32_t value_limit, const VdDataDest* dest,
                                              bool include_nulls, std::size_t stop_position,
                                              std::optional<std::string>* data_path_out);

/// One row of a summary table. A field that the file leaves null is none.
struct SummaryRow {
  std::string column_name;
  std::optional<std::int32_t> column_type;
  std::optional<std::int32_t> num_rows;
  std::optional<double> min_value;
  std::optional<double> max_value;
  std::optional<std::int32_t> value_count;
  std::optional<double> value_sum;
  std::optional<double> sum_of_squares;
  std::optional<std::int32_t> num_distinct;
  std::vector<std::int32_t> counts;  // one per listed value
  std::vector<std::string> values;   // the null value first when the column has nulls

  /// Column types 0, 1 and 2 (int, float, double).
  [[nodiscard]] bool numeric() const;
  /// Where the non-null values start in `values`: 1 when the first listed value is the null.
  [[nodiscard]] std::size_t firstValue() const;
};

/// The rows of a summary table in order; fails when the table lacks a column of the summary
/// schema or has one of another kind.
[[nodiscard]] base::Result<std::vector<SummaryRow>> summaryRows(const DvTable& summary);

/// What the statistics window shows of one numeric or text column.
struct SummaryStats {
  std::optional<double> mean;
  std::optional<double> std_dev;
  std::int32_t nulls = 0;
  /// Distinct non-null values; none above the value limit or without any value.
  std::optional<std::uint32_t> distinct;
  /// Minimum, the three quartile boundaries and maximum; the middle three only for a numeric
  /// column whose distinct count is known (1 or more) and within the limit.
  std::optional<double> quartiles[5];
};

/// The figures of `row`; `value_limit` is the most distinct values that still give quartiles
/// and a distinct count.
[[nodiscard]] SummaryStats summaryStats(const SummaryRow& row, std::uint32_t value_limit);

}  // namespace jobs
