/*
 * Keeps the chosen tool, the columns mapped to its requirements and its options, and starts the
 * tool on files made from them. Choosing a tool points current_ at that tool's option record and
 * rebuilds requirements_; row i of requirements_ belongs to slot i of that record's mappings.
 * Changes to mappings or options set filesStale_, which makes invoke write the files again before
 * it launches the program. When the table changes, updateParentTable drops the mappings that no
 * longer hold. setParent must come before mapping or launching, which do nothing without a form
 * and a deck.
 */
#include "destinations/VizToolModel.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "base/Messages.h"
#include "destinations/RunProtocol.h"
#include "jobs/ToolPrep.h"
#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"
#include "platform/host/ViewerPlace.h"
#include "platform/host/ViewerStart.h"

namespace destinations {

namespace {

using tooloptions::ToolOptions;

// A row holds the display name, the option record, the program and the file extension that invoke
// puts after the base name. The display name is the lookup key, so it must match the text in kMenu
// exactly.
constexpr VizTool kTools[] = {
    {"Arborlook", ToolRecord::tree, "arborlook", "arborlook"},
    {"Geoshade", ToolRecord::map, "geoshade", "geoshade"},
    {"Pointfield", ToolRecord::scatter, "pointfield", "pointfield"},
    {"Densecloud", ToolRecord::splat, "densecloud", "densecloud"},
    {"Tallyview", ToolRecord::plain, "Tallyview", "Tallyview"},
    {"Record Viewer", ToolRecord::plain, "rowscope", "schema"},
    {"Text Editor", ToolRecord::plain, "rowscope", "schema"},
    {"Association Rules", ToolRecord::plain, "antecedo", "antecedo"},
    {"Assoc Input", ToolRecord::plain, "assoc", "assoc"},
};
// The answer of tool() for a name that is not in kTools, so its callers get a reference and need
// no null check. The program is null here.
constexpr VizTool kOther{"", ToolRecord::plain, nullptr, ""};

// The index is the number that changeTool takes. Entry 4 is empty and cannot be chosen, and the
// constructor starts with entry 1, Pointfield, so moving entries changes the starting tool.
constexpr const char* kMenu[] = {"Geoshade", "Pointfield", "Densecloud",   "Arborlook",
                                 "",         "Tallyview",  "Record Viewer"};

constexpr std::string_view kMiddleQuestion =
    "You are in the middle of the table history.  Invoking\na tool will erase later "
    "operations.  Continue?";

// The names of the type numbers in the mismatch message; 7, 12 and 13 have none.
constexpr const char* kTypeNames[] = {"Int",
                                      "Float",
                                      "Double",
                                      "String",
                                      "UniqueString",
                                      "FixedString",
                                      "Date/Time",
                                      nullptr,
                                      "Bin",
                                      "Fixed size array",
                                      "Keyed fixed size array",
                                      "Variable size array"};

std::span<const tooloptions::requirement> staticRows(ToolRecord kind) {
  switch (kind) {
    case ToolRecord::tree:
      return tooloptions::ArborlookOptions::ToolRequirements;
    case ToolRecord::map:
      return tooloptions::GeoshadeOptions::ToolRequirements;
    case ToolRecord::scatter:
      return tooloptions::PointfieldOptions::ToolRequirements;
    case ToolRecord::splat:
      return tooloptions::DensecloudOptions::ToolRequirements;
    case ToolRecord::plain:
      break;
  }
  return {};
}

// A column without a name matches nothing. The result points into the table's own list and is good
// only while that list stays unchanged.
const client::VdTable_column* findColumn(const client::VdTable& table, const std::string& name) {
  const client::VdTable_column* found = nullptr;
  for (const auto& c : table.columns)
    if (c.name == name) found = &c;  // with two equal names the later wins
  return found;
}

bool fits(const Requirement& r, const client::VdTable_column& column) {
  return tooloptions::acceptsColumn(*r.types, column.compat);
}

}  // namespace

std::span<const VizTool> vizTools() { return kTools; }

const VizTool* findVizTool(std::string_view display) {
  for (const VizTool& t : kTools)
    if (display == t.display) return &t;
  return nullptr;
}

std::span<const char* const> toolMenu() { return kMenu; }

// With kind tree the record must really be an ArborlookOptions, as the cast below is unchecked.
std::vector<Requirement> requirementsFor(ToolRecord kind, const ToolOptions& record) {
  std::vector<Requirement> rows;
  for (const auto& r : staticRows(kind)) rows.push_back({r.label, r.required, r.types});
  if (kind != ToolRecord::tree) return rows;
  const auto& tree = static_cast<const tooloptions::ArborlookOptions&>(record);
  // The rows whose aggregation decides their types: heights of bar, disk and base, then
  // colours of bar, disk and base.
  const std::int32_t aggregations[] = {tree.bars_height_aggr,  tree.disks_height_aggr,
                                       tree.bases_height_aggr, tree.bars_color_aggr,
                                       tree.disks_color_aggr,  tree.bases_color_aggr};
  // Row 0 stands before the six, so aggregation i decides row i + 1: the bar height, i = 0, sets
  // row 1. The value 5 selects dt_anything, others dt_number. optionsClosed compares these same
  // addresses.
  for (int i = 0; i < 6; ++i)
    rows[static_cast<std::size_t>(i + 1)].types =
        aggregations[i] == 5 ? &tooloptions::dt_anything : &tooloptions::dt_number;
  // Hierarchy levels added beyond the table: the last row stays the growing one.
  const Requirement growing = rows.back();
  // Gives a record with added levels one row per mapping. With 9 rows and 11 mappings, the last
  // row becomes Level 1 (9 - 8) and a growing row follows, then Level 2 and another, which makes
  // 11.
  while (rows.size() < record.mappings.size()) {
    const int level = static_cast<int>(rows.size()) - 8;
    rows.back().name = fmt::format("*Hierarchy Level {}", level);
    rows.push_back(growing);
  }
  return rows;
}

std::string rowText(const Requirement& requirement, const std::optional<std::string>& column) {
  return column ? requirement.name + " <-- " + *column : requirement.name;
}

std::string typeMismatchMessage(const std::string& column, const Requirement& requirement) {
  std::string text = fmt::format(
      "The column \"{}\" does not match the type for requirement \"{}\".\nIt needs a column of "
      "one of the following types: ",
      column, requirement.name);
  // Bit t of the mask stands for kTypeNames[t], so a mask with bits 0 and 2 set lists Int and
  // Double. The bound of 12 is the length of kTypeNames and must follow it.
  for (int t = 0; t < 12; ++t)
    if (((requirement.types->mask >> t) & 1U) && kTypeNames[t])
      text += std::string(kTypeNames[t]) + "  ";
  return text;
}

// Gives the index names shared by the arrayed columns, an empty list when no column has
// dimensions, and nullopt when two columns disagree. The comparison uses the full list, order and
// repeats included, while the result holds a repeated name once: index names a, a give just a.
std::optional<std::vector<std::string>> GetArrayedColumnNames(const client::VdTable& table) {
  std::vector<std::string> names;
  const std::vector<std::string>* kept = nullptr;
  for (const auto& c : table.columns) {
    if (c.dims.empty()) continue;
    if (!kept) {
      kept = &c.index_names;
      for (const auto& n : c.index_names)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    } else if (c.index_names != *kept) {
      return std::nullopt;
    }
  }
  return names;
}

// The records are initialised before changeTool, which makes current_ point at one of them and
// sizes its mappings. There is no form yet, so the table steps are skipped.
VizToolModel::VizToolModel() {
  tree.Init();
  map.Init();
  scatter.Init();
  splat.Init();
  changeTool(1);
}

void VizToolModel::setParent(vd::FormHost* form, DeckHost* deck) {
  form_ = form;
  deck_ = deck;
  pointAtTable();
}

const VizTool& VizToolModel::tool() const {
  const VizTool* t = findVizTool(toolName_);
  return t ? *t : kOther;
}

// Falls back to the plain record rather than null, so current_ can be used without a check once a
// tool is chosen.
ToolOptions* VizToolModel::recordOf(ToolRecord kind) {
  switch (kind) {
    case ToolRecord::tree:
      return &tree;
    case ToolRecord::map:
      return &map;
    case ToolRecord::scatter:
      return &scatter;
    case ToolRecord::splat:
      return &splat;
    case ToolRecord::plain:
      break;
  }
  return &plain;
}

std::vector<std::string> VizToolModel::rowTexts() const {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < requirements_.size(); ++i)
    rows.push_back(rowText(requirements_[i], i < current_->mappings.size()
                                                 ? current_->mappings[i]
                                                 : std::optional<std::string>()));
  return rows;
}

bool VizToolModel::anyMapped() const {
  return std::any_of(current_->mappings.begin(), current_->mappings.end(),
                     [](const auto& slot) { return slot.has_value(); });
}

bool VizToolModel::hasOptions() const { return tool().record != ToolRecord::plain; }

// The record holds a bare pointer to the form's table, so this must run again whenever that table
// may have been replaced.
void VizToolModel::pointAtTable() {
  if (!form_ || !current_) return;
  current_->table = &form_->currentTable();
  current_->table_name = form_->currentTable().name;
}

// Mappings only grow here, so a slot exists for each requirement row and code that walks the rows
// can index them directly. For the tree, nextHierarchyRow_ is the row count, which makes its last
// row the growing one.
void VizToolModel::refresh_tool_requirements() {
  requirements_ = requirementsFor(tool().record, *current_);
  current_->mappings.resize(std::max(current_->mappings.size(), requirements_.size()));
  if (tool().record == ToolRecord::tree) nextHierarchyRow_ = static_cast<int>(requirements_.size());
}

// Returns how many mappings lost their column. A refused index also gives 0, and then the tool
// stays as it was.
int VizToolModel::changeTool(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kMenu)) || !*kMenu[index]) return 0;
  toolIndex_ = index;
  toolName_ = kMenu[index];
  current_ = recordOf(tool().record);
  pointAtTable();
  logStep(form_);
  // Must come before checkMappings below, which sets the flag again if it clears a mapping.
  filesStale_ = false;
  // The files of the last run are another tool's.
  lastBase_.reset();
  // The rows must belong to the new record before checkMappings compares its mappings with them.
  refresh_tool_requirements();
  // The record kept its mappings while another tool was chosen; the table may have lost or
  // retyped their columns since.
  const int dropped = form_ ? checkMappings(form_->currentTable()) : 0;
  // The source can pass as it is only when it is a client file with no operations after it;
  // otherwise the deck's mark is cleared.
  if (form_ && deck_ &&
      !(form_->history().data_source_client_file() && form_->history().ops.empty()))
    deck_->clearSourceAsIs();
  return dropped;
}

bool VizToolModel::selectTool(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kMenu); ++i)
    if (*kMenu[i] && name == kMenu[i]) {
      (void)changeTool(static_cast<int>(i));
      return true;
    }
  return false;
}

// The tool must be chosen first, since the current tool decides which record takes the copy. A
// saved record of another type is ignored by the cast and leaves the current one as it was.
int VizToolModel::restore(const ToolOptions& saved) {
  auto copy = [&](auto& into) {
    using R = std::remove_reference_t<decltype(into)>;
    if (const auto* from = dynamic_cast<const R*>(&saved)) into = *from;
  };
  switch (tool().record) {
    case ToolRecord::tree:
      copy(tree);
      break;
    case ToolRecord::map:
      copy(map);
      break;
    case ToolRecord::scatter:
      copy(scatter);
      break;
    case ToolRecord::splat:
      copy(splat);
      break;
    case ToolRecord::plain:
      break;
  }
  // A session holds the mappings of its own tool only: those of the others are not its.
  for (ToolOptions* record : mappedRecords())
    if (record != current_) record->mappings.clear();
  refresh_tool_requirements();
  // The copy brought the saved record's table pointer along, and this points it at the form's
  // table. The restored mappings survive only if lastTable_ already names that table.
  return updateParentTable();
}

std::array<ToolOptions*, 4> VizToolModel::mappedRecords() {
  return {&tree, &map, &scatter, &splat};
}

// Clears mappings whose column is gone or no longer fits, but counts only the gone ones: one lost
// and one retyped column clear two slots and return 1.
int VizToolModel::checkMappings(const client::VdTable& table) {
  int dropped = 0;
  for (int row = static_cast<int>(requirements_.size()) - 1; row >= 0; --row) {
    const auto& slot = current_->mappings[static_cast<std::size_t>(row)];
    if (!slot) continue;
    const client::VdTable_column* column = findColumn(table, *slot);
    if (!column) ++dropped;
    if (!column || !fits(requirements_[static_cast<std::size_t>(row)], *column)) clearMapping(row);
  }
  return dropped;
}

// A table with the same name keeps the mappings that still fit; another name clears them all and
// returns 0, as none is counted as dropped.
int VizToolModel::updateParentTable() {
  if (!form_) return 0;
  pointAtTable();
  const client::VdTable& table = form_->currentTable();
  int dropped = 0;
  if (table.name == lastTable_) {
    dropped = checkMappings(table);
  } else {
    // Every tool's mappings name columns of the table that went.
    if (anyMapped()) clearAllMappings();
    // The current record keeps its emptied slots to match requirements_. The others can lose
    // theirs altogether, because changeTool sizes them again.
    for (ToolOptions* record : mappedRecords())
      if (record != current_) record->mappings.clear();
    lastTable_ = table.name;
  }
  // Files written from the earlier table must not be launched for this one, even under the same
  // name.
  lastBase_.reset();
  return dropped;
}

bool VizToolModel::mapSelected(std::optional<int> row) {
  if (!form_ || !deck_) return false;
  if (!checkPosition(*form_, *deck_,
                     "You may not specify mappings in the middle of the history.\nDo you want "
                     "to erase all subsequent operations?"))
    return false;
  // Read after checkPosition, because its question may end in later operations being erased, which
  // can change the table.
  const std::vector<int> selected = deck_->selectedColumns();
  const client::VdTable& table = form_->currentTable();
  // Positions count from 1 and 0 means no selection, so position 3 is columns[2]. Of several
  // selected columns the first is used.
  const int position = selected.empty() ? 0 : selected.front();
  if (!row || *row < 0 || *row >= static_cast<int>(requirements_.size()) || position < 1 ||
      position > static_cast<int>(table.columns.size())) {
    reportStatus(
        "To specify a mapping, you must first select both a current column and a visual "
        "element.");
    return false;
  }
  const std::size_t r = static_cast<std::size_t>(*row);
  const client::VdTable_column& column = table.columns[static_cast<std::size_t>(position - 1)];
  const std::string name = column.name.value_or("");
  if (!fits(requirements_[r], column)) {
    reportError(typeMismatchMessage(name, requirements_[r]));
    return false;
  }
  pointAtTable();
  // The type fits by now; this is the record's own say on the pair, and a message from it refuses
  // the mapping. The record was pointed at the table just before so that it does not judge by an
  // old one.
  if (const char* refusal = current_->CheckMapping(*row, column)) {
    reportError(refusal);
    return false;
  }
  // True for the last tree row. With 9 rows, mapping row 8 names it Level 1 (9 - 8), the same
  // number that requirementsFor gives, and row 9 becomes the growing one. The mappings are resized
  // in the same step to keep both lists in line.
  if (tool().record == ToolRecord::tree && *row + 1 >= nextHierarchyRow_) {
    // The growing row takes the next level's number and a new growing row follows it.
    requirements_.back().name = fmt::format("*Hierarchy Level {}", nextHierarchyRow_ - 8);
    requirements_.push_back({"*Hierarchy Level...", false, &tooloptions::dt_anything});
    current_->mappings.resize(requirements_.size());
    ++nextHierarchyRow_;
  }
  current_->mappings[r] = name;
  filesStale_ = true;
  logStep(form_);
  return true;
}

// No row, or one out of range, is ignored. The slot is emptied but not removed, so later rows keep
// their numbers.
void VizToolModel::clearMapping(std::optional<int> row) {
  if (!row || *row < 0 || *row >= static_cast<int>(current_->mappings.size())) return;
  filesStale_ = true;
  current_->mappings[static_cast<std::size_t>(*row)].reset();
}

void VizToolModel::clearAllMappings() {
  filesStale_ = true;
  for (auto& slot : current_->mappings) slot.reset();
}

void VizToolModel::check_mapping_as_number(int row) {
  const auto& slot = current_->mappings[static_cast<std::size_t>(row)];
  if (!slot || !form_) return;
  const client::VdTable_column* column = findColumn(form_->currentTable(), *slot);
  const Requirement& r = requirements_[static_cast<std::size_t>(row)];
  if (!column || fits(r, *column)) return;
  // The message is built before the clearing because slot refers to the very mapping that
  // clearMapping empties.
  reportError(fmt::format(
      "Error: a change to the aggregation of \"{}\" means that a number is required.\n         "
      "Mapping from column \"{}\" will be cleared.",
      r.name, *slot));
  clearMapping(row);
}

// Keeps the options as text so that optionsClosed can notice changes made in a dialog that was not
// accepted.
void VizToolModel::optionsPosting() { optionsAtPost_ = current_->GetOptions('\n'); }

void VizToolModel::optionsClosed(bool accepted) {
  const bool changed =
      accepted || (optionsAtPost_ && *optionsAtPost_ != current_->GetOptions('\n'));
  optionsAtPost_.reset();
  if (changed) {
    filesStale_ = true;
    if (tool().record == ToolRecord::tree) {
      const std::vector<Requirement> fresh = requirementsFor(ToolRecord::tree, tree);
      // Only the types of the six aggregation rows are taken over, which leaves the grown
      // hierarchy rows alone. If a row goes from 5 to another aggregation while a text column is
      // mapped to it, the user is told and the mapping is cleared.
      for (std::size_t row = 1; row <= 6; ++row) {
        requirements_[row].types = fresh[row].types;
        if (requirements_[row].types != &tooloptions::dt_anything)
          check_mapping_as_number(static_cast<int>(row));
      }
    }
  }
  if (filesStale_) logStep(form_);
}

// Needs a form and a deck, which invoke has checked. False means that a mandatory row is unmapped
// or that the run did not succeed.
bool VizToolModel::writeFiles() {
  for (std::size_t i = 0; i < requirements_.size(); ++i)
    if (requirements_[i].mandatory && !current_->mappings[i]) {
      reportError(
          "Not all mandatory requirements have been specified (items that don't start with "
          "\"*\")");
      return false;
    }
  const VizTool& t = tool();
  // The jobs layer knows a visual tool by its program name and a viewer by its display name.
  const std::string key = t.record == ToolRecord::plain ? t.display : t.program;
  std::vector<tooloptions::requirement> rows;
  // These rows borrow the name text of requirements_, which must therefore stay unchanged until
  // runDestination returns.
  for (const Requirement& r : requirements_) rows.push_back({r.name.c_str(), r.mandatory, r.types});
  const std::optional<std::string> session = deck_->sessionName();
  const std::optional<std::string> suffix = std::string(get_current_suffix());
  RunSteps steps;
  // The files are written by the server: without one the run would end with nothing said.
  steps.connection_message = "You must have a connection to a server for processing the data.";
  steps.position_question = kMiddleQuestion;
  return runDestination(*form_, *deck_, steps, [&](jobs::VdDataDest& destination) {
    // The history and the as-is flag are handed over as copies, so the form keeps its own.
    const history::manipulation_history copy = form_->history();
    bool asIs = form_->sourceAsIs();
    std::optional<std::string> base = jobs::save_mapping(
        key, rows, *current_, session, copy, asIs, form_->connection(), suffix, lastBase_,
        filesStale_, &destination, form_->useBinaryFiles(), form_->includeNulls());
    return base.has_value();
  });
}

void VizToolModel::invoke(Starter start) {
  if (!form_ || !deck_) return;
  pointAtTable();
  const VizTool& t = tool();
  // Tallyview starts no program: the deck opens its statistics for it, so this branch comes before
  // the search for a command.
  if (toolName_ == "Tallyview") {
    if (!vd::serverAtHand(*form_)) {
      reportError("You must have a connection to the server to get statistical information.");
      return;
    }
    if (!checkPosition(*form_, *deck_, kMiddleQuestion)) return;
    deck_->openStatistics();
    return;
  }
  const char* command = get_current_command();
  if (!command) return;
  // Beside veldrun first, where the suite's viewers are installed, then on the search path.
  std::optional<std::string> program = host::pathfind(host::programDirectory(), command, "rxf");
  if (!program) {
    const char* path = std::getenv("PATH");
    program = host::pathfind(path ? path : "", command, "rxf");
  }
  struct stat st {};
  // An empty file under the program's name counts as not found.
  if (program && (::stat(program->c_str(), &st) != 0 || st.st_size == 0)) program.reset();
  if (!program) {
    reportError(fmt::format("Cannot find the tool '{}'", t.program));
    return;
  }
  const auto launch = [&](const std::vector<std::string>& args) {
    if (!start(*program, args))
      reportError(fmt::format("Error launching the tool '{}'", t.program));
  };
  // Tools without requirements, such as Record Viewer, get this question only when the table has
  // no columns.
  if (form_->currentTable().columns.empty() || (!requirements_.empty() && !anyMapped())) {
    if (askToContinue("There is no current mapping.  Invoke tool with no file?")) launch({});
    return;
  }
  const history::manipulation_history& h = form_->history();
  const bool viewer = toolName_ == "Record Viewer" || toolName_ == "Text Editor";
  const bool sourceAsIs = form_->sourceAsIs();
  // The last files serve again only if nothing changed since and the source still goes as it is. A
  // viewer passes without a base name, since it may open the user's own file below.
  const bool reuse = !filesStale_ && sourceAsIs && (lastBase_ || viewer);
  if (!reuse && !writeFiles()) return;
  if (viewer && h.data_source_client_file() && h.ops.empty()) {
    const std::string* file = toolName_ == "Record Viewer" ? h.get_source_file_schema_name()
                                                           : h.get_source_file_data_name();
    if (file) {
      launch({*file});
      return;
    }
  }
  if (!lastBase_) return;
  // With receipt directory /tmp/r, base name sales and the tool Geoshade, the argument is
  // /tmp/r/sales.geoshade.
  launch({fmt::format("{}/{}.{}", form_->connection().receiptDirectory, *lastBase_, t.suffix)});
}

bool startInBackground(const std::string& program, const std::vector<std::string>& args) {
  // A viewer of the suite is found beside veldrun first, as the Tools menu finds it.
  std::optional<std::string> path = host::findCompanion(program);
  if (!path) return false;
  host::SpawnOptions options;
  options.program = *path;
  // By convention the first argument is the program's name, so the caller's args must not include
  // it. The path found above is what gets run.
  options.argv.push_back(program);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.nullInput = true;
  // Placed beside the main window; within a run, once the window before has come up.
  return static_cast<bool>(host::startViewer(std::move(options)));
}

}  // namespace destinations
