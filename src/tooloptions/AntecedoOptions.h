#pragma once
// AntecedoOptions: the options of the rule visualiser, which shows association rules as bars
// and disks. Its slots name value fields of the rules file ("prevalence", "predictability",
// "expected", "pred_div_expect"), not table columns.

#include "tooloptions/ToolOptions.h"

namespace tooloptions {

/// The option values with their defaults; colours keep their double quotes.
struct AntecedoValues {
  std::string rule_file_prefix;
  float bar_max_height = 20.0F;
  float bar_scale_height = 1.0F;
  std::uint8_t bar_max = 1;
  std::uint8_t bar_scale = 0;
  std::uint8_t bar_legend_on = 1;
  std::string bar_legend;
  std::string bar_color_list = "\"#0000ff\" \"#00ffff\" \"#00ff00\" \"#ffff00\" \"#ff0000\"";
  std::string bar_color_mapping = "0 25 50 75 100";
  std::uint8_t bar_map_continuous = 1;
  std::uint8_t bar_map_discrete = 0;
  std::uint8_t bar_color_legend_on = 1;
  std::string bar_color_legend;
  std::string disk_color_list;
  std::string disk_color_mapping;
  std::uint8_t disk_map_continuous = 1;
  std::uint8_t disk_map_discrete = 0;
  float disk_distance = 500.0F;
  std::uint8_t disk_legend_on = 1;
  std::string disk_legend;
  std::uint8_t disk_color_legend_on = 0;
  std::string disk_color_legend;
  std::uint8_t items_on = 1;
  float items_size = 2.0F;
  std::string items_left_color = "\"gray\"";
  std::string items_right_color = "\"gray\"";
  float items_distance = 500.0F;
  std::uint8_t grid_on = 1;
  float grid_size = 5.0F;
  std::string grid_color = "\"#202020\"";
  std::uint8_t labels_on = 0;
  std::string bar_label_color = "\"gray\"";
  float bar_label_distance = 120.0F;
  float bar_label_size = 0.4F;
  std::string message;
};

class AntecedoOptions : public ToolOptions, public AntecedoValues {
 public:
  static const requirement ToolRequirements[5];

  /// Writes the options file; 0 only when the write failed.
  int WriteOptions(std::ostream& out) override;
  [[nodiscard]] std::string GetOptions(char separator) const override;
  void SetOptions(std::string_view options, char separator) override;
  [[nodiscard]] const char* GetToolName() const override { return "antecedo"; }
  void Init() override;
};

}  // namespace tooloptions
