/*
 * Converts the option values to and from an option string and decides whether a table column may
 * go into a given slot. One key table serves both directions, so a key is spelt the same when
 * written and when read. Init sets up the slots and restores the defaults, and SetOptions then
 * works item by item on the current values. CheckMapping only reads the slots: it answers with a
 * message for the user, or null when the mapping is acceptable.
 */
#include "tooloptions/ArborlookOptions.h"

#include "tooloptions/OptionTable.h"

namespace tooloptions {

// The order is part of the contract: CheckMapping takes indexes 0 to 6 as key, height and colour,
// 7 as the sort column and 8 upwards as hierarchy levels, so an entry moved here changes which
// rule applies to it.
const requirement ArborlookOptions::ToolRequirements[14] = {
    {"Key - Bars", true, &dt_anything},           {"Height - Bar", true, &dt_number},
    {"*Height - Disk", false, &dt_number},        {"*Height - Base", false, &dt_number},
    {"*Color - Bar", false, &dt_number},          {"*Color - Disk", false, &dt_number},
    {"*Color - Base", false, &dt_number},         {"*Sort By", false, &dt_anything},
    {"Hierarchy Root Level", true, &dt_anything}, {"*Hierarchy Level 2", false, &dt_anything},
    {"*Hierarchy Level 3", false, &dt_anything},  {"*Hierarchy Level 4", false, &dt_anything},
    {"*Hierarchy Level 5", false, &dt_anything},  {"*Hierarchy Level...", false, &dt_anything},
};

namespace {

using V = ArborlookValues;
// The option string order; bars_filter_shortest_on is read apart (see SetOptions).
const OptionKey<V> kKeys[] = {
    {"bars_normalize_levels", &V::bars_normalize_levels},
    {"bars_normalize_all", &V::bars_normalize_all},
    {"bases_normalize_levels", &V::bases_normalize_levels},
    {"bases_normalize_all", &V::bases_normalize_all},
    {"disks_normalize_levels", &V::disks_normalize_levels},
    {"disks_normalize_all", &V::disks_normalize_all},
    {"bars_max_height", &V::bars_max_height},
    {"bars_filter_shortest", &V::bars_filter_shortest},
    {"bars_filter_shortest_on", &V::bars_filter_shortest_on},
    {"bases_max_height", &V::bases_max_height},
    {"bars_height_aggr", &V::bars_height_aggr},
    {"bases_height_aggr", &V::bases_height_aggr},
    {"disks_height_aggr", &V::disks_height_aggr},
    {"bars_color_aggr", &V::bars_color_aggr},
    {"bases_color_aggr", &V::bases_color_aggr},
    {"disks_color_aggr", &V::disks_color_aggr},
    {"node_label_aggr", &V::node_label_aggr},
    {"bar_height_legend", &V::bar_height_legend},
    {"base_height_legend", &V::base_height_legend},
    {"disk_height_legend", &V::disk_height_legend},
    {"bar_color_legend", &V::bar_color_legend},
    {"base_color_legend", &V::base_color_legend},
    {"disk_color_legend", &V::disk_color_legend},
    {"bars_colors", &V::bars_colors},
    {"bars_continuous", &V::bars_continuous},
    {"bars_discrete", &V::bars_discrete},
    {"bars_mapping", &V::bars_mapping},
    {"bases_colors", &V::bases_colors},
    {"bases_continuous", &V::bases_continuous},
    {"bases_discrete", &V::bases_discrete},
    {"bases_mapping", &V::bases_mapping},
    {"disks_colors", &V::disks_colors},
    {"disks_continuous", &V::disks_continuous},
    {"disks_discrete", &V::disks_discrete},
    {"disks_mapping", &V::disks_mapping},
    {"fix_rows", &V::fix_rows},
    {"fix_cols", &V::fix_cols},
    {"num_rows_cols", &V::num_rows_cols},
    {"message", &V::message},
    {"execute", &V::execute},
    {"base_execute", &V::base_execute},
    {"sky_color", &V::sky_color},
    {"ground_color", &V::ground_color},
    {"base_label_color", &V::base_label_color},
    {"bar_label_color", &V::bar_label_color},
    {"line_color", &V::line_color},
    {"sort_ascending", &V::sort_ascending},
    {"sort_by_key", &V::sort_by_key},
    {"color_by_key", &V::color_by_key},
};
// Stops the build when an entry is added or dropped without adjusting the count; it cannot notice
// a key paired with the wrong member.
static_assert(std::size(kKeys) == 49);

// Index of "Hierarchy Root Level" in ToolRequirements; the two must move together.
constexpr std::size_t kFirstLevel = 8;

}  // namespace

void ArborlookOptions::Init() {
  growSlots(14);
  // Assigning through the values base resets the options alone and leaves the slots to growSlots.
  static_cast<V&>(*this) = V{};
}

std::string ArborlookOptions::GetOptions(char separator) const {
  std::string out;
  writeOptionTable<V>(out, *this, kKeys, separator);
  return out;
}

// Nothing is reset first, so an option without an item keeps its current value. The filter switch
// is the exception, as it is worked out again when its item is missing.
void ArborlookOptions::SetOptions(std::string_view options, char separator) {
  bool filterSeen = false;
  forEachOption(options, separator, [&](std::string_view key, std::string_view value) {
    if (key == "bars_filter_shortest_on") {
      // Read as a real and truncated, so "1.0" also turns it on.
      bars_filter_shortest_on = static_cast<std::uint8_t>(static_cast<long>(readReal(value)));
      filterSeen = true;
    } else {
      // The result is not looked at, so an item that matches no key does not stop the rest from
      // being read.
      readOptionKey<V>(*this, kKeys, key, value);
    }
  });
  // Has to wait for the end of the loop, because the threshold item may stand anywhere in the
  // string. A threshold of 0.5 without a switch item gives 1, and a threshold of 0 gives 0.
  if (!filterSeen) bars_filter_shortest_on = bars_filter_shortest > 0 ? 1 : 0;
}

// The tests run in order and the first one that fails supplies the message.
const char* ArborlookOptions::CheckMapping(int slotIndex,
                                           const client::VdTable_column& column) const {
  if (column.index_names.size() > 1)
    return "Sorry, the tree visualizer does not support arrays with more than one dimension.";
  auto target = static_cast<std::size_t>(slotIndex);
  // Columns are compared by name. An unmapped slot or a column without a name matches nothing.
  auto named = [&](std::size_t i) {
    const std::string* name = slot(i);
    return name && column.name && *name == *column.name;
  };
  // Sorting needs the same column in one of slots 0 to 6. A column mapped only to a level is
  // therefore turned down here, before the level rules are reached.
  if (target == 7) {
    bool shown = false;
    for (std::size_t i = 0; i < 7; ++i) shown = shown || named(i);
    if (!shown)
      return "Sorry, you can only sort by a column that is also mapped to the key, or a height "
             "or color element.";
  }
  // The target slot does not count as elsewhere, so mapping a column again to the slot it already
  // holds passes. The conflict works both ways: a column at level 8 is refused for slot 1, and one
  // in slot 1 is refused for level 8. A column in slot 0 may still go to slot 4, since no level is
  // involved.
  bool elsewhere = false;
  bool atLevel = target >= kFirstLevel;
  // Runs over the actual slot list rather than the 14 requirements, so levels added later are
  // checked too.
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    if (!named(i)) continue;
    if (i != target) elsewhere = true;
    if (i >= kFirstLevel) atLevel = true;
  }
  if (elsewhere && atLevel)
    return "Sorry, when a column is mapped to a hierarchy level, it may not be mapped to "
           "anything else.";
  // Levels must be filled from the root down: target 10 needs slots 8 and 9. For targets up to 8
  // the loop has nothing to check.
  for (std::size_t i = kFirstLevel; i < target; ++i)
    if (!slot(i))
      return "Sorry, you may not map to a level in the hierachy when levels above it have not "
             "been mapped.";
  return nullptr;
}

}  // namespace tooloptions
