/*
 * Keeps a slider's column apart from the other mappings and turns the index names of array columns
 * into slider statements. checkSliderMapping judges one proposed mapping. The other functions form
 * a chain: sharedArrayIndexes gathers the names, takeSliderKeys copies them into the option
 * values, and writeSliderStatements prints the keys it finds there.
 */
#include "tooloptions/Sliders.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/Messages.h"
#include "tooloptions/ToolFile.h"

namespace tooloptions {

namespace {

const char* const kSliderTaken =
    "Sorry, a column mapped to a slider cannot be mapped to another variable.";

// An index past the end, an unmapped slot or a column without a name never matches, so two
// unmapped slots do not count as sharing a column.
bool holds(const std::vector<std::optional<std::string>>& slots, std::size_t index,
           const std::optional<std::string>& name) {
  return index < slots.size() && slots[index] && name && *slots[index] == *name;
}

}  // namespace

const char* checkSliderMapping(const std::vector<std::optional<std::string>>& slots, int first,
                               int slot, const client::VdTable_column& column,
                               const client::VdTable* table) {
  auto firstSlider = static_cast<std::size_t>(first);
  // An ordinary slot is checked against the two slider slots only. With first = 7, mapping to slot
  // 2 is refused when slot 7 or 8 holds the column, while sharing it with slot 3 passes.
  if (slot != first && slot != first + 1) {
    if (holds(slots, firstSlider, column.name) || holds(slots, firstSlider + 1, column.name))
      return kSliderTaken;
    return nullptr;
  }
  // A slider's column must not occur in another slot up to first + 1. The slot itself is skipped,
  // so this loop lets the same column be mapped to it again.
  for (std::size_t i = 0; i <= firstSlider + 1; ++i)
    if (i != static_cast<std::size_t>(slot) && holds(slots, i, column.name)) return kSliderTaken;
  if (column.hasDims()) return "Sorry, you cannot map an array to a slider.";
  if (table && std::any_of(table->columns.begin(), table->columns.end(),
                           [](const client::VdTable_column& c) { return c.hasDims(); }))
    return "Sorry, a slider will already be created from an array column, so you cannot create "
           "a new slider using automatic aggregation.";
  return nullptr;
}

std::optional<ArrayIndexes> sharedArrayIndexes(
    const client::VdTable* table, const std::function<bool(const client::VdTable_column&)>& use,
    const char* tool) {
  ArrayIndexes shared;
  if (!table) return shared;
  bool found = false;
  for (const client::VdTable_column& column : table->columns) {
    if (!column.hasDims() || !use(column)) continue;
    if (!found) {
      found = true;
      shared.names = column.index_names;
      // The names are compared in order, so {a, b} and {b, a} count as different indexes.
      shared.null_index = column.has_null_key != 0;
    } else if (column.index_names != shared.names) {
      reportError(
          fmt::format("For {}, you cannot map two columns with different array indexes.", tool));
      return std::nullopt;
    }
  }
  return shared;
}

void takeSliderKeys(SliderValues& values, const ArrayIndexes& indexes) {
  if (indexes.names.empty()) return;
  values.x_slider_key = indexes.names[0];
  // With a single name, y_slider_key keeps the value it had.
  if (indexes.names.size() >= 2) values.y_slider_key = indexes.names[1];
}

void writeSliderStatements(std::ostream& out, const SliderValues& values, bool nullIndex) {
  for (const std::string* key : {&values.x_slider_key, &values.y_slider_key}) {
    if (key->empty()) continue;
    out << "\tslider " << (nullIndex ? "null enum " : "") << escapedName(*key) << ";\n";
  }
}

}  // namespace tooloptions
