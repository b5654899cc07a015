/*
 * Edits the ordered list of steps and keeps current_table in line with it. Insertion, replacement
 * and removal change the list first, then hand the schema in front of the first affected step to
 * cascade, which re-bases the rest in order and counts the steps it deletes. Appending and
 * truncating skip that pass, because no step follows the place they change. The name getters
 * return pointers into the stored source, or null when the source is of another type or lacks that
 * text.
 */
#include "history/ManipulationHistory.h"

namespace history {

bool manipulation_history::operator==(const manipulation_history& other) const {
  return source.has_value() == other.source.has_value() && (!source || *source == *other.source) &&
         ops == other.ops;
}

// `running` is the schema in front of step `from`. With `from` at the end of the list the loop
// does nothing, and `running` simply becomes current_table.
int manipulation_history::cascade(std::size_t from, VdTable running,
                                  const ClassifierSchemaQuery& query) {
  int deleted = 0;
  for (std::size_t i = from; i < ops.size();) {
    VdTable produced;
    if (ops[i].ApplyOpToNewStartingTable(running, produced, query)) {
      running = std::move(produced);
      ++i;
    } else {
      // The erase moves the next step into position i, so i stays, and that step is tried on the
      // same schema the deleted one was offered.
      ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
      ++deleted;
    }
  }
  current_table = std::move(running);
  return deleted;
}

int manipulation_history::set_data_source(const client::VdTableInfo* info,
                                          const ClassifierSchemaQuery& query, bool reapply) {
  source.reset();
  if (info) source = *info;
  if (reapply && source) return cascade(0, source->schema.value_or(VdTable{}), query);
  erase_all_history();
  current_table = source && source->schema ? *source->schema : VdTable{};
  return 0;
}

void manipulation_history::add_op_to_history(const table_op& op) {
  ops.push_back(op);
  current_table = ops.back().GetResultingTable();
}

int manipulation_history::add_op_in_history(table_op op, std::size_t index,
                                            const ClassifierSchemaQuery& query) {
  index = std::min(index, ops.size());
  ops.insert(ops.begin() + static_cast<std::ptrdiff_t>(index), std::move(op));
  return reapply_after(index, query);
}

int manipulation_history::replace_op(table_op op, std::size_t index,
                                     const ClassifierSchemaQuery& query) {
  if (index >= ops.size()) return add_op_in_history(std::move(op), ops.size(), query);
  ops[index] = std::move(op);
  return reapply_after(index, query);
}

int manipulation_history::reapply_after(std::size_t index, const ClassifierSchemaQuery& query) {
  if (index >= ops.size()) return 0;
  return cascade(index + 1, ops[index].GetResultingTable(), query);
}

int manipulation_history::erase_single_op(std::size_t index, const ClassifierSchemaQuery& query) {
  if (index >= ops.size()) return 0;
  // Copied before the erase destroys the step: the next step must now start from this schema.
  VdTable running = ops[index].start_table;
  ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(index));
  return cascade(index, std::move(running), query);
}

void manipulation_history::erase_history_after(std::size_t position) {
  // With three steps, position 2 keeps only the first, and current_table becomes the schema the
  // second started from, which has to be read before the erase.
  if (position == 0 || position - 1 >= ops.size()) return;
  current_table = ops[position - 1].start_table;
  ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(position - 1), ops.end());
}

const std::string* manipulation_history::get_source_file_schema_name() const {
  return data_source_file() && source->source_text ? &*source->source_text : nullptr;
}

const std::string* manipulation_history::get_source_file_data_name() const {
  return data_source_file() && source->data_file_name ? &*source->data_file_name : nullptr;
}

std::optional<std::string> manipulation_history::get_source_file_prefix() const {
  const std::string* name = get_source_file_schema_name();
  if (!name) return std::nullopt;
  constexpr std::string_view kEnding = ".schema";
  // "cars.schema" gives "cars", while a name that is only ".schema" is returned whole, so the
  // prefix is not cut to nothing.
  if (name->size() > kEnding.size() && name->ends_with(kEnding))
    return name->substr(0, name->size() - kEnding.size());
  return *name;
}

const std::string* manipulation_history::get_source_SQL() const {
  return data_source_db_query() && source->source_text ? &*source->source_text : nullptr;
}

}  // namespace history
