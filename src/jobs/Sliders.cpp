// The local parts of automatic sliders: what the slider slots hold, the setting enums and the
// aggregate step that indexes the mapped columns by the slider columns.

#include "jobs/Sliders.h"

#include <fmt/format.h>

#include "base/Messages.h"

namespace jobs {

namespace {

/// How one tool aggregates its mapped columns.
struct AggregateForm {
  // Runs parallel to the labels, entry by entry. Slider slots are left out, since their columns
  // index the arrays.
  std::vector<int> candidates;      // slots whose numeric columns become arrays
  std::vector<const char*> labels;  // per candidate, its line in the new-mappings report
  bool entityKeyOthersRemoved;      // geo-shade: slot 0 is the key, the rest is removed
};

// Mapped columns that are not numeric stay in the table as group-by columns, as does everything
// that is not mapped.
const AggregateForm kPointfield{
    {0, 1, 2, 3, 4, 5, 6},
    {"Axis 1", "Axis 2", "Axis 3", "Entity-Size", "Entity-Color", "Entity-Label", "Summary"},
    false};
// Slot 0 is no candidate because it holds the key that the rows are grouped by.
const AggregateForm kGeoshade{{1, 2}, {"Height", "Color"}, true};

// Treats a slot beyond the end of a short mapping list like an unmapped one. The empty value is
// static because a reference to it is returned; a reference into the list itself does not outlive
// a resize of the list.
const std::optional<std::string>& slotName(const Names& mappings, int slot) {
  static const std::optional<std::string> kNone;
  return slot >= 0 && static_cast<std::size_t>(slot) < mappings.size() ? mappings[slot] : kNone;
}

/// A report text with the ", " after its last name replaced by a line end.
std::string finished(std::string text) {
  // The text `Index By: "age", ` loses its last two characters; a heading with no names after it
  // only gains the line end.
  if (text.ends_with(", ")) {
    text.resize(text.size() - 2);
    return text + "\n";
  }
  return text + "\n";
}

std::string listed(const std::optional<std::string>& name) {
  return "\"" + name.value_or("") + "\", ";
}

// Builds one aggregate entry per table column, applies them as a single operation and points the
// tool mappings at the resulting arrays. History, mappings and table are changed only after the
// last check has passed, so a return of 0 leaves all three untouched.
int aggregateSliders(const AggregateForm& form, const std::optional<std::string>& slider1,
                     const std::optional<std::string>& slider2,
                     history::manipulation_history& history, Names& mappings,
                     client::VdTable& table, AutoAggType type, bool include_nulls) {
  std::string aggregating = "\nAggregating columns: ", index = "     Index By: ",
              group = "     Group By: ", removing = "     Removing: ";
  const std::string typeLine = type == AutoAggType::AUTO_AGG_AVERAGE
                                   ? "     Aggregation Type: Average"
                                   : "     Aggregation Type: Sum";
  const history::row_aggregations rows = type == AutoAggType::AUTO_AGG_SUM ? 1U : 2U;
  // Holds, per candidate slot, the table column that fills it; -1 marks a slot without a numeric
  // column, which keeps its old mapping.
  std::vector<int> slotColumn(form.candidates.size(), -1);
  int sliderPos[2] = {-1, -1};
  std::vector<int> aggregated;
  std::vector<history::AggregateEntry> entries;
  // Every column gets exactly one entry, in table order, so a column position is also a position
  // in entries.
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const client::VdTable_column& column = table.columns[c];
    history::AggregateEntry entry;
    entry.aggregate_name = column.name.value_or("");
    bool mapped = false;
    // The test of column.name matters: two empty optionals compare equal, so an unnamed column
    // would otherwise match each unmapped slot.
    for (std::size_t k = 0; k < form.candidates.size(); ++k)
      if (column.name && slotName(mappings, form.candidates[k]) == column.name) mapped = true;
    // Geo-shade has no group-by fallback for height and color, so a column there that is not
    // numeric ends the run. The point field lets such a column through to the branches below.
    if (mapped && form.entityKeyOthersRemoved && !IsNumberType(column)) {
      reportError(
          fmt::format("Error: The column \"{}\" cannot be aggregated\nbecause it is a "
                      "binned variable.",
                      entry.aggregate_name));
      return 0;
    }
    // Guarded like the mapping test, or an unnamed column would pass for an unset Slider 2.
    const bool isSlider1 = column.name && column.name == slider1;
    const bool isSlider2 = column.name && column.name == slider2;
    if (mapped && IsNumberType(column)) {
      // The column is recorded once in aggregated even if several slots name it; the loop over the
      // candidates then notes it for each of those slots.
      entry.aggregation = history::aggregation_ops::makeArray;
      entry.rows = rows;
      aggregating += listed(column.name);
      aggregated.push_back(static_cast<int>(c));
      for (std::size_t k = 0; k < form.candidates.size(); ++k)
        if (slotName(mappings, form.candidates[k]) == column.name)
          slotColumn[k] = static_cast<int>(c);
    } else if (isSlider1 || isSlider2) {
      // The slider column itself leaves the table; its position is kept so that the arrays can
      // refer to it as their index.
      entry.aggregation = history::aggregation_ops::remove;
      index += listed(column.name);
      if (isSlider1) sliderPos[0] = static_cast<int>(c);
      if (isSlider2) sliderPos[1] = static_cast<int>(c);
    } else if (!form.entityKeyOthersRemoved ||
               (column.name && slotName(mappings, 0) == column.name)) {
      group += listed(column.name);
    } else {
      entry.aggregation = history::aggregation_ops::remove;
      removing += listed(column.name);
    }
    entries.push_back(std::move(entry));
  }
  // An index column must be binned: its bins are the positions of the arrays.
  for (int position : sliderPos) {
    // A run with one slider keeps -1 in the second position, and that value is passed on as
    // index2_col.
    if (position < 0) continue;
    const client::VdTable_column& column = table.columns[static_cast<std::size_t>(position)];
    if (column.type != client::ColumnType::bin || column.bin_names.empty()) {
      reportError(
          fmt::format("Error: The column \"{}\" mapped to a slider is not binned, so "
                      "it cannot index the aggregated columns.",
                      column.name.value_or("")));
      return 0;
    }
  }
  // Geo-shade may go on without arrays, since grouping by the key and removing the rest is still
  // done.
  if (aggregated.empty() && !form.entityKeyOthersRemoved) {
    report_error_wrapped(
        "Error: None of the columns mapped to Axis 1, Axis 2, Axis 3, Entity-Size, "
        "Entity-Color, Entity-Label, or Summary can be aggregated.",
        60);
    return 0;
  }
  // Filled in after the loop because a slider column may stand to the right of the columns it
  // indexes, so its position is not known while their entries are made.
  for (int c : aggregated) {
    entries[static_cast<std::size_t>(c)].index_col = sliderPos[0];
    entries[static_cast<std::size_t>(c)].index2_col = sliderPos[1];
  }

  history::table_op op = history::table_op::aggregate(table, std::move(entries), include_nulls);
  client::VdTable result = op.GetResultingTable();
  // A schema that the history could not compute comes back without the arrays.
  if (op.get<history::AggregateParams>()->made.size() != aggregated.size() ||
      result.columns.size() < aggregated.size())
    return 0;
  // Added only after the result has been checked, so that an operation whose schema failed never
  // enters the history.
  history.add_op_to_history(op);

  std::string remapped;
  // The arrays are the last columns of the result, in the order of aggregated. With 5 result
  // columns and 3 arrays the first array is column 2, and the array of aggregated[1] is column 3.
  const std::size_t firstArray = result.columns.size() - aggregated.size();
  for (std::size_t k = 0; k < form.candidates.size(); ++k) {
    if (slotColumn[k] < 0) continue;
    // The search needs no bound: slotColumn[k] is set only for columns that were also put into
    // aggregated.
    std::size_t n = 0;
    while (aggregated[n] != slotColumn[k]) ++n;
    const std::optional<std::string>& name = result.columns[firstArray + n].name;
    auto slot = static_cast<std::size_t>(form.candidates[k]);
    if (mappings.size() <= slot) mappings.resize(slot + 1);
    mappings[slot] = name;
    remapped += fmt::format("\n     {}: \"{}\"", form.labels[k], name.value_or(""));
  }
  // Has to follow the loop, which reads the new names by reference out of result.
  table = std::move(result);

  reportStatusToWindow(finished(aggregating));
  reportStatusToWindow(finished(index));
  reportStatusToWindow(finished(group));
  if (form.entityKeyOthersRemoved) reportStatusToWindow(finished(removing));
  reportStatusToWindow(typeLine);
  reportStatusToWindow("\nNew Tool Mappings: " + remapped);
  return 1;
}

}  // namespace

// Describes the slider slots in lists that run parallel, one entry per slot. With slots 7 and 8,
// slot 7 naming "age" whose dv_type is not 8 and slot 8 empty, the names are "age" and none, the
// flags 1 and 0, and using_auto_agg and using_auto_bin are both 1.
SliderInfo GetSliderInfo(const Names& mappings, const client::VdTable& table,
                         const std::vector<std::string>* extra,
                         const std::vector<std::int32_t>& slot_positions) {
  SliderInfo info;
  for (std::int32_t p : slot_positions) {
    info.slider_slots.push_back(p);
    const std::optional<std::string>& name = slotName(mappings, p);
    if (!name || name->empty()) {
      // An unmapped slot still gets its entries, so that index 0 stays Slider 1 and index 1 stays
      // Slider 2.
      info.slider_columns.emplace_back();
      info.bin_flags.push_back(0);
      continue;
    }
    info.slider_columns.push_back(name);
    info.using_auto_agg = 1;
    // Remains 0 when the table has no column of that name, so such a slider asks for no binning.
    std::uint8_t flag = 0;
    for (const client::VdTable_column& column : table.columns)
      if (column.name == name) {
        // The first column of that name decides; a dv_type of 8 needs no binning, every other
        // value does.
        flag = column.compat.dv_type == 8 ? 0 : 1;
        break;
      }
    info.bin_flags.push_back(flag);
    if (flag) info.using_auto_bin = 1;
  }
  // Manual sliders count only when no slider slot is mapped; a null or empty list leaves the flag
  // at 0.
  if (!info.using_auto_agg && !info.using_auto_bin && extra && !extra->empty())
    info.using_manual = 1;
  return info;
}

// The settings are tried in order, so all-distinct wins if both are 1. The third one is not read,
// because automatic is the result whenever neither of the others equals 1.
AutoBinType GetBinEnum(std::uint8_t all_distinct, std::uint8_t n_distinct,
                       std::uint8_t /*automatic*/) {
  if (all_distinct == 1) return AutoBinType::AUTO_BIN_ALL_DISTINCT_VALUES;
  if (n_distinct == 1) return AutoBinType::AUTO_BIN_N_BINS;
  return AutoBinType::AUTO_BIN_AUTOMATIC;
}

// Average is the fallback, also when neither setting is on, so its own flag is not needed.
AutoAggType GetAggEnum(std::uint8_t sum, std::uint8_t /*average*/) {
  return sum == 1 ? AutoAggType::AUTO_AGG_SUM : AutoAggType::AUTO_AGG_AVERAGE;
}

// True as soon as one column has dimensions; a table without columns gives false.
bool table_has_arrays(const client::VdTable& table) {
  for (const client::VdTable_column& column : table.columns)
    if (column.hasDims()) return true;
  return false;
}

// Columns outside the seven mapped slots and the sliders become part of the group-by key, so their
// values decide which rows are combined.
int aggregate_pointfield_sliders(const std::optional<std::string>& slider1,
                                 const std::optional<std::string>& slider2,
                                 history::manipulation_history& history, Names& mappings,
                                 client::VdTable& table, AutoAggType type, bool include_nulls) {
  return aggregateSliders(kPointfield, slider1, slider2, history, mappings, table, type,
                          include_nulls);
}

// Columns other than the key in slot 0, height and color do not survive into the resulting table.
int aggregate_geoshade_sliders(const std::optional<std::string>& slider1,
                               const std::optional<std::string>& slider2,
                               history::manipulation_history& history, Names& mappings,
                               client::VdTable& table, AutoAggType type, bool include_nulls) {
  return aggregateSliders(kGeoshade, slider1, slider2, history, mappings, table, type,
                          include_nulls);
}

}  // namespace jobs
