// getDestInfo: the destination record from what the deck shows. It checks nothing: the run that
// takes the record reports what is missing. Two branches change the form's option records, and
// runs and session files rely on that: the important-columns tab sets the classifier's mode to
// auto-select, and the associations tab puts the rule name into the association search's bin
// and output names and the rule visualiser's file prefix.

#include "mainwin/TopLevelFormClass.h"

namespace mainwin {

namespace {

constexpr std::int32_t kAutoSelectMode = 6;

jobs::VdDataDest emptyClientFile() {
  return jobs::VdDataDest(jobs::dest_kind::CLIENT_FILE_DEST, nullptr, std::string());
}

}  // namespace

jobs::VdDataDest TopLevelFormClass::getDestInfo() {
  using destinations::DeckTab;
  using destinations::MiningTab;
  using jobs::dest_kind;
  destinations::DeckReading deck = deck_ ? deck_->read() : destinations::DeckReading{};
  jobs::VdDataDest dest;
  switch (deck.tab) {
    case DeckTab::visualTool:
      if (deck.tool_name == "Text Editor" || deck.tool_name == "Record Viewer") {
        dest.kind = dest_kind::RECORD_VIEWER_DEST;
      } else if (deck.tool_name == "Tallyview") {
        dest.kind = dest_kind::STATS_DEST;
      } else {
        dest.kind = dest_kind::TOOL_DEST;
        dest.tool_options = deck.tool_options;
      }
      return dest;
    case DeckTab::mining:
      switch (deck.mining_tab) {
        case MiningTab::associations:
          dest.kind = dest_kind::ASSOC_DEST;
          dest.tool_options = &assoc_options;
          dest.antecedo_options = &antecedo_options;
          dest.item_names = deck.item_names;
          dest.item_columns = deck.item_columns;
          dest.item_column_indices = deck.item_column_indices;
          dest.bin_file = deck.rule_name;
          assoc_options.bin_file_name = deck.rule_name;
          dest.rule_file = deck.rule_name;
          assoc_options.output_file_name = deck.rule_name;
          antecedo_options.rule_file_prefix = deck.rule_name;
          return dest;
        case MiningTab::classifier:
          return jobs::VdDataDest(dest_kind::TOOL_DEST, &classify_options, std::nullopt);
        case MiningTab::importantColumns:
          classify_options.mode = kAutoSelectMode;
          return jobs::VdDataDest(dest_kind::TOOL_DEST, &classify_options, std::nullopt);
        default:
          return emptyClientFile();
      }
    case DeckTab::dataFile:
      if (deck.server_file)
        return jobs::VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, deck.server_name);
      return jobs::VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, deck.client_path);
    default:
      return emptyClientFile();
  }
}

}  // namespace mainwin
