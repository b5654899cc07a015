#pragma once
// Automatic sliders of the point-field and geo-shade visual tools. A column mapped to a slider
// is binned where it is not binned yet (jobs/AutoBin.h); then one aggregate step turns the
// mapped numeric columns into arrays indexed by the slider columns, each cell holding the
// average or the sum of its rows, and the tool's mappings are pointed at the new columns.
//
// Everything happens on copies: the caller's history and option record keep their steps and
// mappings (only the record's three slider flags are set). Progress goes to the status window,
// failures through the message layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/VdConnection.h"
#include "history/ManipulationHistory.h"
#include "jobs/AutoBin.h"
#include "jobs/ToolPrep.h"
#include "jobs/VdDataDest.h"
#include "tooloptions/ToolOptions.h"

namespace jobs {

enum class AutoAggType : std::int32_t { AUTO_AGG_AVERAGE = 0, AUTO_AGG_SUM = 1 };

/// What the mapped sliders need.
struct SliderInfo {
  std::vector<std::int32_t> slider_slots;
  Names slider_columns;                 // the mapped name, or none for an empty slot
  std::vector<std::uint8_t> bin_flags;  // 1: mapped to a column that is not binned yet
  std::uint8_t using_auto_agg = 0;      // some slider is mapped
  std::uint8_t using_auto_bin = 0;      // some mapped slider column needs binning
  std::uint8_t using_manual = 0;        // no slider needs anything and `extra` was not empty
};

[[nodiscard]] SliderInfo GetSliderInfo(const Names& mappings, const client::VdTable& table,
                                       const std::vector<std::string>* extra,
                                       const std::vector<std::int32_t>& slot_positions);

/// Only the value 1 counts as set; `automatic` decides nothing.
[[nodiscard]] AutoBinType GetBinEnum(std::uint8_t all_distinct, std::uint8_t n_distinct,
                                     std::uint8_t automatic);
[[nodiscard]] AutoAggType GetAggEnum(std::uint8_t sum, std::uint8_t average);

/// True when a column of `table` is an array.
[[nodiscard]] bool table_has_arrays(const client::VdTable& table);

/// Appends the aggregate step that makes arrays of the point-field tool's mapped numeric
/// columns (slots 0 to 6), indexed by the binned slider columns, and points those slots at the
/// arrays. `table` must be `history`'s current table and becomes the aggregated schema. 0 after
/// reporting, with nothing changed, when no mapped column can be aggregated or a slider column
/// is not binned.
[[nodiscard]] int aggregate_pointfield_sliders(const std::optional<std::string>& slider1,
                                               const std::optional<std::string>& slider2,
                                               history::manipulation_history& history,
                                               Names& mappings, client::VdTable& table,
                                               AutoAggType type, bool include_nulls);

/// The same for the geo-shade tool: Height and Color (slots 1 and 2) become arrays, the entity
/// (slot 0) is the key and every other column is removed. 0 after reporting when Height or
/// Color is not numeric or a slider column is not binned.
[[nodiscard]] int aggregate_geoshade_sliders(const std::optional<std::string>& slider1,
                                             const std::optional<std::string>& slider2,
                                             history::manipulation_history& history,
                                             Names& mappings, client::VdTable& table,
                                             AutoAggType type, bool include_nulls);

/// Bins and aggregates the slider columns of a point-field or geo-shade run (`tool`). Sets the
/// slider flags of `options` (a point-field or geo-shade record) once slider 1 is known to be
/// mapped. None after reporting a failure.
[[nodiscard]] std::optional<RewrittenRun> update_slider_mappings(
    client::VdConnection* connection, const history::manipulation_history& history,
    tooloptions::ToolOptions& options, const VdDataDest& destination, VisualTool tool,
    bool include_nulls);

}  // namespace jobs
