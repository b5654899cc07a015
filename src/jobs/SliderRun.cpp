// The slider step of a point-field or geo-shade run: bin the slider columns where needed, then
// aggregate by them, all on copies of the run's history and option record.

#include <fmt/format.h>

#include "base/Messages.h"
#include "jobs/Sliders.h"
#include "tooloptions/Sliders.h"

namespace jobs {

// Turns the columns mapped to a tool's slider slots into array indexes and returns the rewritten
// run, or none after reporting why. GetSliderInfo tells which slider columns are mapped and which
// need bins, bin_columns makes those bins, and one of the two aggregate functions folds the mapped
// columns into arrays over them. Table, history and mappings are working copies that each step
// updates for the next, so binning has to come before aggregation. Only when both succeed are the
// copies moved into rewriteRun; after a failure they are dropped and the caller's history and
// mappings stay as they were.
std::optional<RewrittenRun> update_slider_mappings(client::VdConnection* connection,
                                                   const history::manipulation_history& history,
                                                   tooloptions::ToolOptions& options,
                                                   const VdDataDest& destination, VisualTool tool,
                                                   bool include_nulls) {
  if (!connection || !(connection->stateBits & client::kConnected) || !connection->netConn) {
    reportError("Error: A connection to a server is required for automatic slider creation.");
    return std::nullopt;
  }
  const bool pointfield = tool == VisualTool::pointfield;
  // Zero-based slots of Slider 1 and Slider 2. They follow directly after the slots that the
  // aggregate step handles: 0 to 6 for the point field, 0 to 2 for geo-shade.
  const std::vector<std::int32_t> slots =
      pointfield ? std::vector<std::int32_t>{7, 8} : std::vector<std::int32_t>{3, 4};
  // With no extra list given, using_manual stays 0 here.
  SliderInfo info = GetSliderInfo(options.mappings, history.current_table, nullptr, slots);
  // Slider 1 is required, while Slider 2 may stay empty. Index 0 exists because two slots were
  // asked for and each gives one entry.
  if (!info.slider_columns[0]) {
    reportError("Error: To create automatic sliders, you must map a column to Slider1.");
    return std::nullopt;
  }
  auto* settings = dynamic_cast<tooloptions::SliderValues*>(&options);
  if (!settings) {
    reportError(
        fmt::format("Error: The tool \"{}\" has no slider settings.", options.GetToolName()));
    return std::nullopt;
  }
  // These flags go into the caller's record, not into a copy, and are set before the outcome is
  // known.
  settings->usingAutoBin = info.using_auto_bin;
  settings->usingAutoAgg = info.using_auto_agg;
  settings->usingManual = info.using_manual;
  const AutoBinType binType =
      GetBinEnum(settings->bin_all_distinct_values_on, settings->bin_n_distinct_values_on,
                 settings->bin_automatic_on);
  const AutoAggType aggType = GetAggEnum(settings->agg_sum_on, settings->agg_average_on);

  reportStatusToWindow("\n\n>>>> Start Automatic Slider Generation");
  client::VdTable table = history.current_table;
  history::manipulation_history working = history;
  // Starts as the mapped names, so that sliders which need no bins go on to the aggregate step
  // unchanged.
  Names binned = info.slider_columns;
  std::vector<std::uint8_t> single;
  if (info.using_auto_bin)
    binned =
        bin_columns(table, working, connection, destination, binType, true,
                    settings->bin_num_distinct_values, info.slider_columns, info.bin_flags, single);

  Names mappings = options.mappings;
  // Only explains a failure: the decision to stop is taken below from the names that bin_columns
  // returned. Without a binning step the list is empty and nothing is reported.
  if (binType == AutoBinType::AUTO_BIN_ALL_DISTINCT_VALUES) {
    std::string text;
    for (std::size_t s = 0; s < single.size(); ++s)
      if (single[s] == 1)
        text += fmt::format(
            "Error: The column \"{}\" mapped to Slider {} has only one distinct value.\nA "
            "slider cannot be created from this column.",
            info.slider_columns[s].value_or(""), s + 1);
    if (!text.empty()) reportError(text);
  }
  // A slider fails only if it had a column and got no binned name back; an unmapped Slider 2 does
  // not count against the run.
  bool good = true;
  for (std::size_t s = 0; s < info.slider_columns.size(); ++s)
    if (info.slider_columns[s] && !binned[s]) good = false;

  bool aggregated = false;
  if (!good) {
    reportError(
        "Error: Slider creation failed (Unable to create bins from columns mapped to the "
        "sliders)\nUnable to continue.");
  } else {
    int done = pointfield ? aggregate_pointfield_sliders(binned[0], binned[1], working, mappings,
                                                         table, aggType, include_nulls)
                          : aggregate_geoshade_sliders(binned[0], binned[1], working, mappings,
                                                       table, aggType, include_nulls);
    aggregated = done == 1;
    if (!aggregated)
      reportError(
          "Error: Slider creation failed (Unable to aggregate columns)\nUnable to "
          "continue.");
  }

  // Stays empty unless the aggregation succeeded; the closing status line is written in both
  // cases.
  std::optional<RewrittenRun> run;
  if (aggregated) {
    reportStatusToWindow("\nAutomatic Slider Generation Succesful");
    run = rewriteRun(pointfield ? VisualTool::pointfield : VisualTool::geoshade, options,
                     std::move(working), std::move(mappings), std::move(table));
  } else {
    reportStatusToWindow("\nAutomatic Slider Generation Failed");
    reportStatusToWindow("\nUnable to Continue.");
  }
  reportStatusToWindow("\n<<<< End Automatic Slider Generation");
  return run;
}

}  // namespace jobs
