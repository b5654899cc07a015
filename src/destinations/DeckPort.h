#pragma once
// DestinationDeck: the port through which the central form reaches the destination deck (its
// tabs and panels). The destinations implement it; the central form's tests use a fake.
//
// The form turns a DeckReading into the destination record (getDestInfo) and hands a loaded
// session's destination back through `restore`; each panel restores its own part.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/VdDataDest.h"
#include "platform/qwframe/WidgetHandle.h"
#include "tooloptions/ToolOptions.h"

namespace destinations {

/// The deck's tabs, by index; none when no tab is selected.
enum class DeckTab : int { visualTool = 0, mining = 1, dataFile = 2, none = -1 };
/// The mining deck's tabs, by index.
enum class MiningTab : int { associations = 0, classifier = 1, importantColumns = 2, none = -1 };

/// What the deck shows now, as getDestInfo reads it. Texts are copies; the option record is
/// the visual-tool panel's own and outlives the reading.
struct DeckReading {
  DeckTab tab = DeckTab::none;
  /// Visual-tool tab: the tool name at the menu's selected index ("Geoshade", "Pointfield",
  /// "Densecloud", "Arborlook", "Tallyview", "Record Viewer") and that tool's option record
  /// (null for the statistics window and the record viewer).
  std::string tool_name;
  tooloptions::ToolOptions* tool_options = nullptr;
  MiningTab mining_tab = MiningTab::none;
  /// Associations: the rule name field and the item lists of the item mapping.
  std::string rule_name;
  std::vector<std::string> item_names;
  std::vector<std::string> item_columns;
  std::vector<std::vector<std::int32_t>> item_column_indices;
  /// Data-file tab: the server toggle, the client path and the server name.
  bool server_file = false;
  std::string client_path;
  std::string server_name;
};

class DestinationDeck {
 public:
  virtual ~DestinationDeck() = default;

  /// Every panel re-reads the current table; returns the number of tool mappings dropped.
  virtual int update_parent_table() = 0;
  [[nodiscard]] virtual DeckReading read() const = 0;
  /// Shows a loaded session's destination: selects its tab and lets the panel that owns it
  /// take its texts and option record (copied member by member). Returns the number of tool
  /// mappings that the current table could not keep.
  virtual int restore(const jobs::VdDataDest& destination) = 0;
  /// The visual-tool panel writes its tool's files anew on the next launch.
  virtual void setFilesStale() = 0;
  /// The connection was replaced.
  virtual void changeServer() = 0;
  /// Selects the visual-tool tab and the named tool ("Record Viewer", "Tallyview", ...).
  virtual void setSelectedTool(const std::string& tool_name) = 0;
  /// The deck's base widget (null in tests), laid out by the form; sensitivity follows it.
  [[nodiscard]] virtual Widget baseWidget() const = 0;
};

}  // namespace destinations
