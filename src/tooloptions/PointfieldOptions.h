#pragma once
// PointfieldOptions: the options of the point-field visualiser, which draws rows as entities on
// up to three axes with size, colour, label and summary columns and up to two sliders. Writes
// the tool's options file; slots 7 and 8 name slider columns that the run turns into array
// columns before the file is written.

#include "tooloptions/Sliders.h"
#include "tooloptions/ToolOptions.h"

namespace tooloptions {

/// The option values with their defaults; colours are kept in their written form.
struct PointfieldValues : SliderValues {
  std::uint8_t entity_legend_on = 0;
  std::uint8_t size_normalize = 0;  // 0 none, 1 entity_max, 2 entity_scale
  std::uint8_t size_legend_on = 0;
  float entity_max = 1.0F;
  float entity_scale = 1.0F;
  std::string entity_color_list;
  std::uint8_t entity_color_continuous = 1;
  std::uint8_t entity_color_legend_on = 1;
  std::string entity_color_mapping;
  std::string entity_label_color = "\"grey\"";
  std::int32_t summary_aggregation = 0;
  std::string summary_color = "\"red\"";
  std::uint8_t summary_legend_on = 0;
  std::string axis1_label;
  std::string axis1_color = "\"#a5a5ff\"";
  std::uint8_t axis1_normalize = 1;  // 0 none, 1 axis1_max, 2 axis1_scale
  float axis1_max = 100.0F;
  float axis1_scale = 1.0F;
  std::uint8_t axis1_extend = 0;
  std::string axis2_label;
  std::string axis2_color = "\"#a5a5ff\"";
  std::uint8_t axis2_normalize = 1;
  float axis2_max = 100.0F;
  float axis2_scale = 1.0F;
  std::uint8_t axis2_extend = 0;
  std::string axis3_label;
  std::string axis3_color = "\"#a5a5ff\"";
  std::uint8_t axis3_normalize = 1;
  float axis3_max = 100.0F;
  float axis3_scale = 1.0F;
  std::uint8_t axis3_extend = 0;
  std::string message;
  std::string execute;
  float entity_label_size = 1.0F;
  float hide_label_distance = 120.0F;
  float axis_label_size = 10.0F;
  std::string grid_color = "\"#181825\"";
  float grid_x_size = 5.0F;
  float grid_y_size = 5.0F;
  float grid_z_size = 5.0F;
  std::int32_t entity_shape = 0;  // 0 cube, 1 bar, 2 diamond
};

class PointfieldOptions : public ToolOptions, public PointfieldValues {
 public:
  static const requirement ToolRequirements[9];

  /// Writes the options file; 0 when the table's array columns have different indexes or the
  /// write failed. Empties the slider keys after a successful write.
  int WriteOptions(std::ostream& out) override;
  [[nodiscard]] std::string GetOptions(char separator) const override;
  void SetOptions(std::string_view options, char separator) override;
  [[nodiscard]] const char* GetToolName() const override { return "pointfield"; }
  [[nodiscard]] const char* CheckMapping(int slot,
                                         const client::VdTable_column& column) const override;
  void Init() override;
};

}  // namespace tooloptions
