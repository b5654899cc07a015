#pragma once
// VizToolModel: what the visual-tool panel knows and does, without widgets. The user picks a
// tool, maps columns of the central form's current table to the tool's requirements, edits the
// tool's options and invokes it. The model owns one option record per visual tool; the record
// of the selected tool is the one the destination record borrows and the session saves.
//
// The requirement rows and their type sets are derived from the record as it stands: the
// arbor-look hierarchy rows follow its slots and its height and colour rows take the types that
// its aggregations allow, so a loaded session keeps what it mapped. Each tool keeps its mappings
// in its own record while another tool is chosen; a table of another name clears them all.
//
// Every step that needs the central form is skipped while no parent is set.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/DeckHost.h"
#include "tooloptions/ArborlookOptions.h"
#include "tooloptions/DensecloudOptions.h"
#include "tooloptions/GeoshadeOptions.h"
#include "tooloptions/PointfieldOptions.h"
#include "widgets/FormHost.h"

namespace destinations {

enum class ToolRecord { tree, map, scatter, splat, plain };

/// One tool of the panel's name tables.
struct VizTool {
  const char* display;
  ToolRecord record;
  /// The program started; none for the statistics window's own name.
  const char* program;
  /// The options file's suffix.
  const char* suffix;
};

/// The tools by display name, the menu's and three that the menu never offers.
[[nodiscard]] std::span<const VizTool> vizTools();
/// The tool of that display name, or null.
[[nodiscard]] const VizTool* findVizTool(std::string_view display);
/// The menu's entries in order; "" is a separator.
[[nodiscard]] std::span<const char* const> toolMenu();

struct Requirement {
  std::string name;  // optional ones begin with "*"
  bool mandatory = false;
  const client::DvTypeCompat* types = nullptr;
};

/// The rows of `kind` for `record`: the tool's table, with the arbor-look hierarchy grown to the
/// record's slots and its six aggregated rows accepting any type under a count.
[[nodiscard]] std::vector<Requirement> requirementsFor(ToolRecord kind,
                                                       const tooloptions::ToolOptions& record);
/// "Name" or "Name <-- column".
[[nodiscard]] std::string rowText(const Requirement& requirement,
                                  const std::optional<std::string>& column);
/// The refusal of a column whose type the requirement does not take.
[[nodiscard]] std::string typeMismatchMessage(const std::string& column,
                                              const Requirement& requirement);
/// The index names shared by the arrayed columns of `table`, each once; none when two arrayed
/// columns have different index names.
[[nodiscard]] std::optional<std::vector<std::string>> GetArrayedColumnNames(
    const client::VdTable& table);

class VizToolModel {
 public:
  VizToolModel();
  VizToolModel(const VizToolModel&) = delete;
  VizToolModel& operator=(const VizToolModel&) = delete;

  void setParent(vd::FormHost* form, DeckHost* deck);
  /// The session's name, none while untitled or without a deck.
  [[nodiscard]] std::optional<std::string> sessionName() const {
    return deck_ ? deck_->sessionName() : std::nullopt;
  }

  [[nodiscard]] int toolIndex() const { return toolIndex_; }
  [[nodiscard]] const std::string& toolName() const { return toolName_; }
  [[nodiscard]] const VizTool& tool() const;
  /// The selected tool's program, or none; its options-file suffix, or "".
  [[nodiscard]] const char* get_current_command() const { return tool().program; }
  [[nodiscard]] const char* get_current_suffix() const { return tool().suffix; }
  [[nodiscard]] tooloptions::ToolOptions* currentOptions() const { return current_; }
  [[nodiscard]] const std::vector<Requirement>& requirements() const { return requirements_; }
  [[nodiscard]] std::vector<std::string> rowTexts() const;
  /// Both clear buttons are live exactly when a slot is mapped.
  [[nodiscard]] bool anyMapped() const;
  /// The options button is live for the four visual tools.
  [[nodiscard]] bool hasOptions() const;
  [[nodiscard]] bool filesStale() const { return filesStale_; }
  void setFilesStale() { filesStale_ = true; }
  [[nodiscard]] const std::optional<std::string>& lastBaseName() const { return lastBase_; }
  [[nodiscard]] int nextHierarchyRow() const { return nextHierarchyRow_; }

  /// Selects menu entry `index` (a separator or an index outside the menu does nothing) and
  /// takes that tool with the mappings its record kept, checked against the current table as a
  /// table change checks them. Returns the mappings dropped because their column is gone.
  int changeTool(int index);
  /// Selects the first entry of that name; false when the menu has none.
  bool selectTool(std::string_view name);
  /// A loaded session's record: copied member by member into this tool's record, the rows
  /// derived from it, then checked against the current table; the other tools' mappings, which
  /// are not the session's, are cleared. Returns the mappings dropped.
  int restore(const tooloptions::ToolOptions& saved);
  /// After the current table changed: returns the number of mappings dropped because their
  /// column is gone.
  int updateParentTable();

  /// Maps the column selected in the central form to `row`; false when nothing was mapped.
  bool mapSelected(std::optional<int> row);
  void clearMapping(std::optional<int> row);
  void clearAllMappings();
  /// Before the tool's option dialog is posted: remembers the record's options.
  void optionsPosting();
  /// After the tool's option dialog closed. Accepted, or the record changed during the post
  /// (Reset puts the defaults in at once, and a Cancel after it keeps them): the files are
  /// stale and the arbor-look rows take the types of the aggregations (a mapping that no
  /// longer fits is cleared with an error). Then the logging step while the files are stale.
  void optionsClosed(bool accepted);

  /// The invoke button, through `start` (the program's path and its arguments).
  using Starter = bool (*)(const std::string& program, const std::vector<std::string>& args);
  void invoke(Starter start);

  tooloptions::ArborlookOptions tree;
  tooloptions::GeoshadeOptions map;
  tooloptions::PointfieldOptions scatter;
  tooloptions::ToolOptions plain;
  tooloptions::DensecloudOptions splat;

 private:
  tooloptions::ToolOptions* recordOf(ToolRecord kind);
  void pointAtTable();
  void refresh_tool_requirements();
  /// The records that hold mappings.
  std::array<tooloptions::ToolOptions*, 4> mappedRecords();
  /// Clears the current record's mappings whose column `table` lacks or whose type no longer
  /// fits; returns the number of missing columns.
  int checkMappings(const client::VdTable& table);
  void check_mapping_as_number(int row);
  bool writeFiles();

  vd::FormHost* form_ = nullptr;
  DeckHost* deck_ = nullptr;
  int toolIndex_ = 1;
  std::string toolName_;
  tooloptions::ToolOptions* current_ = nullptr;
  std::vector<Requirement> requirements_;
  bool filesStale_ = false;
  int nextHierarchyRow_ = 0;
  std::optional<std::string> lastBase_;
  /// The record's options when its dialog was posted; none outside a post.
  std::optional<std::string> optionsAtPost_;
  /// The table name seen by the last updateParentTable; none before.
  std::optional<std::string> lastTable_;
};

/// Starts `program` (found beside the running program, else on $PATH) in the background with
/// `args`, untracked; false when it cannot start.
bool startInBackground(const std::string& program, const std::vector<std::string>& args);

}  // namespace destinations
