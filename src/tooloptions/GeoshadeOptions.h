#pragma once
// GeoshadeOptions: the options of the map visualiser, which draws map entities as bars whose
// height and colour come from columns, with up to two sliders over the indexes of array columns.
// Slots 3 and 4 name slider columns for the run's automatic slider preparation.

#include "tooloptions/Sliders.h"
#include "tooloptions/ToolOptions.h"

namespace tooloptions {

/// The option values with their defaults; colours and the title keep their double quotes.
struct GeoshadeValues : SliderValues {
  std::string geo_entities_file;
  std::string geo_outlines_file;
  std::uint8_t legend_on = 0;
  std::string legend;
  float scale_heights_value = 1.0F;
  std::string colors = "\"gray\" \"green\"";
  std::uint8_t colors_continuous = 1;
  std::uint8_t colors_discrete = 0;
  std::string colors_continuous_mapping = "0 100";
  std::string colors_discrete_mapping = "0 100";
  std::uint8_t colors_legend_on = 0;
  std::uint8_t colors_normalize_on = 1;
  std::int32_t height_array_size = 1;
  std::string message;
  std::string execute;
  std::string title;
};

class GeoshadeOptions : public ToolOptions, public GeoshadeValues {
 public:
  static const requirement ToolRequirements[5];

  /// Writes the options file; 0 when the height and colour arrays have different indexes or
  /// the write failed. A title not in double quotes is reported but still written.
  int WriteOptions(std::ostream& out) override;
  [[nodiscard]] std::string GetOptions(char separator) const override;
  void SetOptions(std::string_view options, char separator) override;
  [[nodiscard]] const char* GetToolName() const override { return "geoshade"; }
  [[nodiscard]] const char* CheckMapping(int slot,
                                         const client::VdTable_column& column) const override;
  void Init() override;
};

}  // namespace tooloptions
