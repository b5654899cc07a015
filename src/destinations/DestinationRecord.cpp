#include "destinations/DestinationRecord.h"

#include <cstdint>
#include <string>

namespace destinations {

namespace {

constexpr std::int32_t kAutoSelectMode = 6;

jobs::VdDataDest miningDestination(const DeckReading& reading, vd::FormHost& form) {
  using jobs::dest_kind;
  switch (reading.mining_tab) {
    case MiningTab::associations: {
      jobs::VdDataDest dest;
      dest.kind = dest_kind::ASSOC_DEST;
      dest.tool_options = &form.assocOptions();
      dest.antecedo_options = &form.antecedoOptions();
      dest.item_names = reading.item_names;
      dest.item_columns = reading.item_columns;
      dest.item_column_indices = reading.item_column_indices;
      dest.bin_file = reading.rule_name;
      dest.rule_file = reading.rule_name;
      form.assocOptions().bin_file_name = reading.rule_name;
      form.assocOptions().output_file_name = reading.rule_name;
      form.antecedoOptions().rule_file_prefix = reading.rule_name;
      return dest;
    }
    case MiningTab::importantColumns:
      form.classifyOptions().mode = kAutoSelectMode;
      [[fallthrough]];
    case MiningTab::classifier:
      return jobs::VdDataDest(dest_kind::TOOL_DEST, &form.classifyOptions(), std::nullopt);
    case MiningTab::none:
      break;
  }
  return jobs::VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, std::string());
}

}  // namespace

jobs::VdDataDest destinationOf(const DeckReading& reading, vd::FormHost& form) {
  using jobs::dest_kind;
  switch (reading.tab) {
    case DeckTab::visualTool:
      // "Text Editor" is the record viewer under another name; the tool menu never lists it.
      if (reading.tool_name == "Record Viewer" || reading.tool_name == "Text Editor")
        return jobs::VdDataDest(dest_kind::RECORD_VIEWER_DEST, nullptr, std::nullopt);
      if (reading.tool_name == "Tallyview")
        return jobs::VdDataDest(dest_kind::STATS_DEST, nullptr, std::nullopt);
      return jobs::VdDataDest(dest_kind::TOOL_DEST, reading.tool_options, std::nullopt);
    case DeckTab::mining:
      return miningDestination(reading, form);
    case DeckTab::dataFile:
      if (reading.server_file)
        return jobs::VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, reading.server_name);
      return jobs::VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, reading.client_path);
    case DeckTab::none:
      break;
  }
  return jobs::VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, std::string());
}

}  // namespace destinations
