// The density tool's axes: numeric columns mapped to its axes and sliders are binned beside
// their originals, and those inputs are mapped to the binned columns.

#include "base/Messages.h"
#include "jobs/AutoBin.h"
#include "jobs/ToolPrep.h"

namespace jobs {

namespace {

// Axis 1, Axis 2, Axis 3, Slider 1 and Slider 2; colour, opacity and summary stay as they are.
constexpr int kBinnedSlots[] = {0, 1, 2, 5, 6};

// Tells whether a binned input is mapped to `name`. An empty mapping is skipped before the
// comparison, because two empty optionals compare equal and a nameless column would otherwise
// match an unused slot. Slots beyond the end of a short mapping list are skipped as well.
bool mappedToBinnedInput(const Names& mappings, const std::optional<std::string>& name) {
  for (int slot : kBinnedSlots)
    if (static_cast<std::size_t>(slot) < mappings.size() && mappings[slot] &&
        mappings[slot] == name)
      return true;
  return false;
}

}  // namespace

// Returns true with `rewritten` untouched when there is nothing to bin, true with `rewritten` set
// after a successful binning, and false after a message.
bool update_densecloud_mappings(const tooloptions::ToolOptions& options,
                                const history::manipulation_history& history,
                                client::VdConnection* connection, const VdDataDest& destination,
                                std::optional<RewrittenRun>& rewritten) {
  Names mappings = options.mappings;
  client::VdTable table = history.current_table;
  Names names;
  std::vector<std::uint8_t> toBin;
  bool any = false;
  for (const client::VdTable_column& column : table.columns) {
    bool qualifies = IsNumberType(column) && mappedToBinnedInput(mappings, column.name);
    // `names` and `toBin` follow the table's columns; an empty name marks a column that
    // bin_columns is not asked about.
    names.push_back(qualifies ? column.name : std::nullopt);
    toBin.push_back(qualifies ? 1 : 0);
    any = any || qualifies;
  }
  if (!any) return true;
  if (!connection || !(connection->stateBits & client::kConnected) || !connection->netConn) {
    reportError("Error: A connection to a server is required for automatic\nbin creation.");
    return false;
  }

  reportStatusToWindow("\n\n>>>> Start Automatic Bin Generation");
  // bin_columns adds its step to this copy and moves the copied table on, so the caller's history
  // stays as it is whatever happens.
  history::manipulation_history working = history;
  std::vector<std::uint8_t> single;
  Names binned = bin_columns(table, working, connection, destination,
                             AutoBinType::AUTO_BIN_AUTOMATIC, false, 0, names, toBin, single);
  bool good = true;
  // One requested column without a binned name fails the whole preparation; the others are not
  // used alone.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] && !binned[i]) good = false;
  if (good) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!names[i] || binned[i] == names[i]) continue;
      // The search does not stop at the first match, since one column may be mapped to several
      // inputs: mapped to Axis 1 and Slider 1, it is replaced in slots 0 and 5.
      for (int slot : kBinnedSlots)
        if (static_cast<std::size_t>(slot) < mappings.size() && mappings[slot] == names[i])
          mappings[slot] = binned[i];
    }
    reportStatusToWindow("\nAutomatic Bin Generation Successful");
    rewritten = rewriteRun(VisualTool::densecloud, options, std::move(working), std::move(mappings),
                           std::move(table));
  } else {
    reportStatusToWindow("\nAutomatic Bin Generation Failed. Unable to continue");
    report_error_wrapped(
        "Error: The Densecloud Visualizer requires binned columns for the axes. Automatic "
        "binning failed, unable to invoke tool.",
        50);
  }
  reportStatusToWindow("\n<<<< End Automatic Bin Generation");
  return good;
}

}  // namespace jobs
