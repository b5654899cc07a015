// The server side of automatic binning: the summary jobs of the midpoint kind and the
// discretize run of the uniform-range kinds, and the bin step built from their thresholds.

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "base/Files.h"
#include "base/Messages.h"
#include "jobs/AutoBin.h"
#include "jobs/Runs.h"

namespace jobs {

namespace {

namespace fs = std::filesystem;

// The value limit handed to the summary job. It is far above kManyBins, so a column with too many
// values for a slider still gets its thresholds, with a warning.
constexpr std::int32_t kSummaryValueLimit = 50000;
// The warning starts above this count: 100 distinct values pass silently, 101 are reported. Either
// way the thresholds are used.
constexpr std::int32_t kManyBins = 100;

/// The thresholds of `name` from a summary job over the whole history, or none.
std::optional<std::string> midpointThresholds(client::VdConnection& connection,
                                              const history::manipulation_history& history,
                                              const std::string& name, std::uint8_t& single) {
  DvPtr<DvTable> summary =
      get_summary_info(&connection, history, kSummaryValueLimit, nullptr, false, 0, nullptr);
  // No message is given here when the summary is missing; the caller sees just the empty result.
  if (!summary) return std::nullopt;
  auto rows = summaryRows(*summary);
  if (!rows) {
    reportError(rows.message());
    return std::nullopt;
  }
  std::int32_t count = 0;
  std::optional<std::string> list = GetDistinctValues(*rows, name, count, single);
  if (!list) {
    // When `single` is 1 the empty list is not reported as an error. The flag lies in the caller's
    // single_value entry for this column, so the caller can tell this case from a failed request.
    if (single != 1)
      reportError(
          fmt::format("Error: Could not obtain distinct values for the column \"{}\".", name));
    return std::nullopt;
  }
  if (count > kManyBins)
    reportWarning(fmt::format(
        "Warning: There are {} distinct values for the column \"{}\".\nThis may produce too "
        "many bins to be useful for a slider.",
        count, name));
  return list;
}

// The error_code overload of remove does not throw when the file cannot be removed, and a missing
// file is no error, so this can be called for files that may never have been delivered.
void removeQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

// Runs the discretize job described by `record` and puts its thresholds into `bins`. `record` and
// `dest` are taken by value, so the file names and the destination kind set here do not reach the
// caller. `bins` is handed on only after the results have been read, so a false return leaves it
// as it was.
bool GetBinsFromDelVix(std::vector<history::BinningDescript>& bins,
                       tooloptions::ClassifyOptions record, VdDataDest dest,
                       client::VdConnection& connection,
                       const history::manipulation_history& history, std::string_view busy_text,
                       bool include_nulls, StatusArea* status_area) {
  // The run and its results go under a name of their own, so no file of the user's is touched.
  auto reserved = base::TempFile::create("dvbin", "", connection.receiptDirectory);
  if (!reserved) {
    reportError(fmt::format("While retrieving automatic binning values,\n{}", reserved.message()));
    return false;
  }
  reserved->closeFd();
  // Both names derive from the reserved one: for a reserved file S the run works under S and its
  // result is S.disc, read back from the receipt directory. The same stem goes to run_history, so
  // the names must stay in step.
  const std::string stem = fs::path(reserved->path()).filename().string();
  record.flat_file = stem;
  record.output_file = stem + ".disc";
  const std::string results = connection.receiptDirectory + "/" + record.output_file;
  BusyScope busy(busy_text);
  dest.kind = dest_kind::TOOL_DEST;
  // The destination borrows the local record, which must therefore outlive run_history.
  dest.tool_options = &record;
  std::optional<std::string> status, output;
  const int ran = run_history(history, dest, connection, status, output, stem, true, include_nulls,
                              status_area);
  // The schema and data of the run are by-products here. They are removed before `ran` is looked
  // at, so they go after a failure as well as after a success.
  if (output) {
    removeQuietly(connection.receiptDirectory + "/" + *output + ".schema");
    removeQuietly(connection.receiptDirectory + "/" + *output + ".data");
  }
  if (!ran) {
    // A cancelled run may have delivered its results already: they go with the run.
    removeQuietly(results);
    return false;
  }
  auto text = base::readFile(results);
  if (!text) {
    reportError(fmt::format(
        "While retrieving automatic binning values,\nError opening input file \"{}\"\n     {}",
        results, text.message()));
    return false;
  }
  applyDiscretisation(*text, bins);
  removeQuietly(results);
  return true;
}

// Adds one binning step to `history` and moves `table` on to its result. The returned names run
// parallel to `names`: the new name for a binned column, the old name for one left alone, none for
// one that could not be binned. `to_bin` must be at least as long as `names`. `history` and
// `table` change only at the very end, so an earlier return leaves both untouched.
Names bin_columns(client::VdTable& table, history::manipulation_history& history,
                  client::VdConnection* connection, VdDataDest dest, AutoBinType type,
                  bool delete_original, std::int32_t number_of_bins, const Names& names,
                  const std::vector<std::uint8_t>& to_bin,
                  std::vector<std::uint8_t>& single_value) {
  Names result(names.size());
  single_value.assign(names.size(), 0);
  if (!connection || !(connection->stateBits & client::kConnected) || !connection->netConn) {
    reportError("Error: A connection to the server is required for automatic binning.");
    return result;
  }

  tooloptions::ClassifyOptions record;
  record.Init();
  // Mode 4 is among the modes for which the classifier run lists `output_file` as its result, and
  // that is the file GetBinsFromDelVix reads.
  record.mode = 4;
  record.label.clear();
  record.weight.clear();
  record.weight_is_attribute = 0;
  record.disc_type = 1;
  // Zero stands for a number of bins chosen automatically.
  std::int32_t binCount = 0;
  std::string method = "\n     Bin Selection Method: Automatic Uniform Bins";
  // A requested 2 is taken as it is. A requested 1 is reported and leaves binCount at 0, so the
  // run goes on with automatic bins.
  if (type == AutoBinType::AUTO_BIN_N_BINS && number_of_bins > 1) {
    binCount = number_of_bins;
    method = fmt::format("\n     Bin Selection Method: {} Uniform Bins", number_of_bins);
  } else if (type == AutoBinType::AUTO_BIN_N_BINS) {
    reportError(
        "Error: Number of bins must be greater than 1.\nNumber of bins will now be chosen "
        "automatically.");
  } else if (type == AutoBinType::AUTO_BIN_ALL_DISTINCT_VALUES) {
    method = "\n     Bin Selection Method: All Distinct Values";
  }

  // Gets one entry for each table column, in table order, with the columns that are not binned
  // included. Method 0 marks those below, 1 the uniform kinds and 2 the distinct values.
  std::vector<history::BinningDescript> bins;
  bool anything = false;
  for (const client::VdTable_column& column : table.columns) {
    history::BinningDescript bin;
    bin.old_col_name = column.name;
    std::size_t i = 0;
    while (i < names.size() && (!names[i] || names[i] != column.name)) ++i;
    // An index equal to names.size() means that nobody asked about this column: it gets an entry
    // in `bins` but none in `result`.
    if (i < names.size() && (to_bin[i] != 1 || !IsNumberType(column))) {
      result[i] = names[i];
    } else if (i < names.size()) {
      anything = true;
      result[i] = GetUniqueBinnedName(*names[i], table);
      if (type == AutoBinType::AUTO_BIN_ALL_DISTINCT_VALUES) {
        std::optional<std::string> list =
            midpointThresholds(*connection, history, *names[i], single_value[i]);
        if (list) {
          bin.method = 2;
          bin.custom_thresholds = std::move(list);
        } else {
          // The failure concerns this column alone; the loop goes on with the others. The empty
          // name is also what the entry gets as its new_col_name below.
          result[i].reset();
        }
      } else {
        bin.method = 1;
        bin.disc_type = 1;
        bin.disc_min_split = 5.0;
        bin.label = std::string();
        bin.auto_thresholds = std::string();
        bin.num_bins = binCount;
        // The two lists of the record are paired by position and must grow together.
        record.column_names.push_back(*names[i]);
        record.column_bins.push_back(binCount);
      }
      bin.delete_original = delete_original ? 1 : 0;
      bin.new_col_name = result[i];
    }
    bins.push_back(std::move(bin));
  }
  if (!anything) return result;

  // The distinct-value kind already has its thresholds from the loop, so only the uniform kinds
  // need the server run. When that fails, a fresh list of empty names replaces the ones already
  // given out.
  if (type != AutoBinType::AUTO_BIN_ALL_DISTINCT_VALUES &&
      !GetBinsFromDelVix(bins, record, dest, *connection, history,
                         "Automatically creating binned columns for sliders.\nThis may take a "
                         "while...")) {
    return Names(names.size());
  }
  if (type != AutoBinType::AUTO_BIN_ALL_DISTINCT_VALUES) {
    // A column the server found no cut point for is back to unbinned: it has no new name.
    for (history::BinningDescript& bin : bins)
      if (bin.method == 0 && bin.new_col_name) {
        // `bins` follows the table's columns and `result` follows `names`, so the entry is found
        // by its new name and not by index.
        for (std::optional<std::string>& name : result)
          if (name == bin.new_col_name) name.reset();
        bin.new_col_name.reset();
      }
    if (std::none_of(bins.begin(), bins.end(),
                     [](const history::BinningDescript& b) { return b.method != 0; }))
      return result;
  }

  std::string report;
  for (const history::BinningDescript& bin : bins) {
    if (bin.method == 0) continue;
    report += fmt::format("\nCreating bins for column \"{}\":\n     Binned Column Name: \"{}\"",
                          bin.old_col_name.value_or(""), bin.new_col_name.value_or(""));
    if (delete_original)
      report += fmt::format("\n     Deleting Column: \"{}\"", bin.old_col_name.value_or(""));
    report += method + "\n     Bin Thresholds: " +
              (bin.method == 1 ? bin.auto_thresholds : bin.custom_thresholds).value_or("");
  }
  if (!report.empty()) reportStatusToWindow(report);

  // The step is built while `table` is still the table before binning; the result replaces it only
  // after the step has joined the history, so that both describe the same position.
  history::table_op op = history::table_op::bin(table, std::move(bins));
  client::VdTable binned = op.GetResultingTable();
  history.add_op_to_history(op);
  table = std::move(binned);
  return result;
}

}  // namespace jobs
