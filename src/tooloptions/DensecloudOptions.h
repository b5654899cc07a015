#pragma once
// DensecloudOptions: the options of the density visualiser, which draws rows as a cloud of
// splats along up to three axes with colour, opacity, two sliders and a summary column.

#include "tooloptions/ToolOptions.h"

namespace tooloptions {

/// The option values with their defaults; colours keep their double quotes.
struct DensecloudValues {
  std::string color_list;
  std::uint8_t color_continuous = 1;
  std::uint8_t color_legend_on = 1;
  std::string color_mapping;
  std::string summary_color = "\"red\"";
  std::uint8_t summary_legend_on = 1;
  std::string axis1_label;
  std::string axis1_color = "\"#a5a5ff\"";
  std::uint8_t axis1_extend = 0;
  std::string axis2_label;
  std::string axis2_color = "\"#a5a5ff\"";
  std::uint8_t axis2_extend = 0;
  std::string axis3_label;
  std::string axis3_color = "\"#a5a5ff\"";
  std::uint8_t axis3_extend = 0;
  std::string message;
  float hide_label_distance = 120.0F;
  float axis_label_size = 11.0F;
  std::string grid_color = "\"#181825\"";
  float grid_x_size = 5.0F;
  float grid_y_size = 5.0F;
  float grid_z_size = 5.0F;
  std::int32_t shape = 1;  // 0 constant, 1 linear, 2 gaussian, 3 texture, 4 sphere
};

class DensecloudOptions : public ToolOptions, public DensecloudValues {
 public:
  static const requirement ToolRequirements[8];

  /// Writes the options file; 0 only when the write failed.
  int WriteOptions(std::ostream& out) override;
  [[nodiscard]] std::string GetOptions(char separator) const override;
  void SetOptions(std::string_view options, char separator) override;
  [[nodiscard]] const char* GetToolName() const override { return "densecloud"; }
  [[nodiscard]] const char* CheckMapping(int slot,
                                         const client::VdTable_column& column) const override;
  void Init() override;
};

}  // namespace tooloptions
