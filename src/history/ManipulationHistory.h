#pragma once
// manipulation_history: the ordered steps a session applies to one data source, a copy of that
// source's description and the schema the whole list produces. When a step or the source
// changes, every later step is re-based onto the schema in front of it, in order, and the ones
// that no longer make sense are deleted: each editing call returns how many.
//
// Invariants: the first step starts from the source's schema, each further step from the schema
// of the one before, and `current_table` is the last step's schema (the source's without steps).

#include <array>
#include <optional>
#include <ostream>
#include <vector>

#include "client/VdTableInfo.h"
#include "history/TableOp.h"

namespace history {

/// One column at one stage of a history: the column object in which it got its current form
/// (null when that schema lacks it), whether a step used it, and the step that made or last
/// changed it (null while it comes unchanged from the source). Borrowed from the history: valid
/// until the history changes.
struct history_column_info {
  const VdTable_column* column = nullptr;
  std::uint8_t used = 0;
  const table_op* op = nullptr;
};
using HistoryStages = std::vector<std::vector<history_column_info>>;

/// The visual tool a drill-through request came from: its tool name, its mapping slots and the
/// two slots that name slider columns (from the tool table; -1 for none). They tell which
/// trailing steps its run appended.
struct DrillThroughTool {
  std::string tool_name;
  std::vector<std::optional<std::string>> mappings;
  std::array<int, 2> slider_slots{-1, -1};
};

class manipulation_history {
 public:
  std::vector<table_op> ops;
  VdTable current_table;
  std::optional<client::VdTableInfo> source;

  /// Equal sources (both absent, or equal) and equal steps in order; `current_table` takes no
  /// part.
  bool operator==(const manipulation_history& other) const;

  /// Takes a copy of `info`. With `reapply` and a source, re-bases every step onto its schema
  /// and returns the number deleted; otherwise removes every step and shows the source's schema.
  int set_data_source(const client::VdTableInfo* info, const ClassifierSchemaQuery& query,
                      bool reapply);
  /// Appends a copy of a step built on `current_table`; no re-basing.
  void add_op_to_history(const table_op& op);
  /// Inserts a step built on the schema at `index` (0 to the count) and re-bases the ones after.
  int add_op_in_history(table_op op, std::size_t index, const ClassifierSchemaQuery& query = {});
  /// Puts `op` in place of the step at `index` and re-bases the ones after.
  int replace_op(table_op op, std::size_t index, const ClassifierSchemaQuery& query = {});
  /// Re-bases the steps after `index` onto the schema that step produces now, after the caller
  /// changed it in place.
  int reapply_after(std::size_t index, const ClassifierSchemaQuery& query = {});
  int erase_single_op(std::size_t index, const ClassifierSchemaQuery& query = {});
  /// Keeps the steps before 1-based `position` (1: the state before the first step).
  void erase_history_after(std::size_t position);
  /// Removes every step; `current_table` stays.
  void erase_all_history() { ops.clear(); }

  [[nodiscard]] bool data_source_specified() const { return source.has_value(); }
  [[nodiscard]] bool data_source_db_table() const { return isKind(client::TableType::dbmsTable); }
  [[nodiscard]] bool data_source_db_query() const { return isKind(client::TableType::sqlQuery); }
  [[nodiscard]] bool data_source_db() const {
    return data_source_db_table() || data_source_db_query();
  }
  [[nodiscard]] bool data_source_file() const {
    return data_source_client_file() || data_source_server_file();
  }
  [[nodiscard]] bool data_source_client_file() const {
    return isKind(client::TableType::clientFile);
  }
  [[nodiscard]] bool data_source_server_file() const {
    return isKind(client::TableType::serverFile);
  }
  [[nodiscard]] const std::string* get_source_file_schema_name() const;
  [[nodiscard]] const std::string* get_source_file_data_name() const;
  /// The schema file name without a ".schema" ending; none unless the source is a file.
  [[nodiscard]] std::optional<std::string> get_source_file_prefix() const;
  [[nodiscard]] const std::string* get_source_SQL() const;

  /// The columns at each stage (stage 0 the first step's starting table, stage k the schema
  /// after step k - 1). Appends to `omitted`, once each, the source columns that no step needs
  /// before a removal drops them, and marks those removals `source_omitted`.
  [[nodiscard]] HistoryStages analyzeHistory(StringList& omitted);

  /// Moves the last step, a drill-through selection, as near the source as it can go, rewriting
  /// its filter for the binnings and type changes it passes, then removes the slider steps the
  /// tool's run appended after it. -1 after reporting a failure; else the selection's index.
  int pushBackSelection(const DrillThroughTool* tool);

  /// "Data source:", the source, "Transforms:" and each step's dump.
  void print(std::ostream& out) const;

 private:
  [[nodiscard]] bool isKind(client::TableType type) const {
    return source && source->table_type == type;
  }
  int cascade(std::size_t from, VdTable running, const ClassifierSchemaQuery& query);
};

}  // namespace history
