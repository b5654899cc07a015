#pragma once
// ArborlookOptions: the options of the arbor-look visualiser, which shows a table as a
// hierarchy of nodes drawn as a landscape of bars, bases and disks whose heights and colours
// are aggregated columns. Slots 8 and up are the hierarchy levels, root first; the slot list may
// grow past 14 as levels are added.

#include "tooloptions/ToolOptions.h"

namespace tooloptions {

/// The option values with their defaults; colours keep their double quotes. Aggregate kinds:
/// 0 sum, 1 average, 2 max, 3 min, 4 any, 5 count.
struct ArborlookValues {
  std::uint8_t bars_normalize_levels = 1;
  std::uint8_t bars_normalize_all = 0;
  std::uint8_t bases_normalize_levels = 1;
  std::uint8_t bases_normalize_all = 0;
  std::uint8_t disks_normalize_levels = 0;
  std::uint8_t disks_normalize_all = 0;
  std::uint8_t bars_filter_shortest_on = 0;
  float bars_max_height = 1.0F;
  float bars_filter_shortest = 0.0F;
  float bases_max_height = 1.0F;
  std::int32_t bars_height_aggr = 0;
  std::int32_t bases_height_aggr = 0;
  std::int32_t disks_height_aggr = 0;
  std::int32_t bars_color_aggr = 0;
  std::int32_t bases_color_aggr = 0;
  std::int32_t disks_color_aggr = 0;
  std::int32_t node_label_aggr = 4;
  std::uint8_t bar_height_legend = 0;
  std::uint8_t base_height_legend = 0;
  std::uint8_t disk_height_legend = 0;
  std::uint8_t bar_color_legend = 0;
  std::uint8_t base_color_legend = 0;
  std::uint8_t disk_color_legend = 0;
  std::string bars_colors;
  std::uint8_t bars_continuous = 1;
  std::uint8_t bars_discrete = 0;
  std::string bars_mapping;
  std::string bases_colors;
  std::uint8_t bases_continuous = 1;
  std::uint8_t bases_discrete = 0;
  std::string bases_mapping;
  std::string disks_colors;
  std::uint8_t disks_continuous = 1;
  std::uint8_t disks_discrete = 0;
  std::string disks_mapping;
  std::uint8_t fix_rows = 1;
  std::uint8_t fix_cols = 0;
  std::int32_t num_rows_cols = 1;
  std::string message;
  std::string execute;
  std::string base_execute;
  std::string sky_color = "\"#006795\" \"#91fff0\"";
  std::string ground_color = "\"#216a39\" \"#0f2f1a\"";
  std::string base_label_color = "\"#cccccc\"";
  std::string bar_label_color = "\"#000000\"";
  std::string line_color = "\"#cccccc\"";
  std::uint8_t sort_ascending = 1;
  std::uint8_t sort_by_key = 1;
  std::uint8_t color_by_key = 1;
};

class ArborlookOptions : public ToolOptions, public ArborlookValues {
 public:
  static const requirement ToolRequirements[14];

  /// Writes the options file; 0 after reporting a gap among the levels, a colour element
  /// without mapping values, an unknown aggregate kind or a failed write.
  int WriteOptions(std::ostream& out) override;
  [[nodiscard]] std::string GetOptions(char separator) const override;
  /// Without a "bars_filter_shortest_on" item the filter is on when its threshold is above 0.
  void SetOptions(std::string_view options, char separator) override;
  [[nodiscard]] const char* GetToolName() const override { return "arborlook"; }
  [[nodiscard]] const char* CheckMapping(int slot,
                                         const client::VdTable_column& column) const override;
  void Init() override;
};

}  // namespace tooloptions
