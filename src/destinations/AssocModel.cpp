/*
 * Builds the item descriptions from lists of column indices, and the setups for the item dialog
 * and the visualiser dialog. assocItems is the shared builder: update calls it with no lists to
 * get the default, and acceptItems calls it with the dialog's result, so items_ is replaced as a
 * whole both times. itemMapping alone edits items_ in place, and only its index lists. The
 * visualiser pair keeps no state here: antecedoMapping turns stored texts into source indices, and
 * storeAntecedoMapping turns indices back into texts.
 */
#include "destinations/AssocModel.h"

#include <fmt/format.h>

#include "destinations/UnbinnedNumbers.h"
#include "jobs/VdDataDest.h"
#include "widgets/DialogHelp.h"

namespace destinations {

namespace {

// A slot past the end of the vector reads like an unset one, so a short record needs no resizing
// first. The pointer refers into the record and lasts only while its mappings are unchanged.
const std::string* slotText(const tooloptions::AntecedoOptions& record, std::size_t slot) {
  return slot < record.mappings.size() && record.mappings[slot] ? &*record.mappings[slot] : nullptr;
}

// Slots 0 to 4 of the visualiser and the value each shows by default (-1: none).
constexpr int kDefaultSource[5] = {1, 2, 0, -1, -1};

}  // namespace

AssocItems assocItems(const client::VdTable& table, const IndexLists& indices) {
  AssocItems items;
  // The caller's lists are kept as given, even when empty. The default is expanded only in the
  // local copy, so an empty member still tells itemMapping that nothing was mapped.
  items.item_column_indices = indices;
  const std::size_t n = table.columns.size();
  IndexLists lists = indices;
  if (lists.empty())
    for (std::size_t i = 0; i < n; ++i) lists.push_back({static_cast<std::int32_t>(i)});
  for (const auto& list : lists) {
    std::vector<std::string> names;
    for (std::int32_t i : list) {
      if (i < 0 || static_cast<std::size_t>(i) >= n) continue;
      const client::VdTable_column& c = table.columns[static_cast<std::size_t>(i)];
      names.push_back(c.name.value_or(""));
      if (isUnbinnedNumber(c.type)) items.has_numeric_items = true;
    }
    // The text lists can therefore be shorter than the index lists: {0}, {}, {2} over columns a,
    // b, c gives the names "a" and "c" beside three index entries. Don't pair them by position.
    if (names.empty()) continue;
    items.item_names.push_back(fmt::format("{}", fmt::join(names, "_")));
    items.item_columns.push_back(jobs::itemColumnList(names));
  }
  return items;
}

void AssocModel::update(const client::VdTable& table) {
  const std::string name = table.name.value_or("");
  // A table without a name leaves last_table_name_ unset, so the next update sets the rule name
  // again.
  if (!last_table_name_ || *last_table_name_ != name) rule_name_ = name;
  items_ = assocItems(table, {});
  last_table_name_ = table.name;
}

MappingSetup AssocModel::itemMapping(const client::VdTable& table) {
  // Runs only while the lists are empty, so reopening the dialog adds no second spare. Three
  // columns become {0}, {1}, {2}, {}, shown as Item 1 to Item 4, and the next added target is Item
  // 5.
  if (items_.item_column_indices.empty()) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      items_.item_column_indices.push_back({static_cast<std::int32_t>(i)});
    items_.item_column_indices.emplace_back();
  }
  MappingSetup s;
  s.title = "Map Columns to Items for Assoc";
  s.source_label = "Columns";
  s.target_label = "Items";
  for (const auto& c : table.columns) s.sources.push_back(c.name.value_or(""));
  const std::size_t m = items_.item_column_indices.size();
  for (std::size_t i = 1; i <= m; ++i) s.targets.push_back(fmt::format("Item {}", i));
  s.mappings = items_.item_column_indices;
  s.show_map_all = s.multiple_sources = s.add_targets = true;
  s.new_target_prefix = "Item ";
  s.next_target_number = static_cast<int>(m) + 1;
  s.allow_repeated_sources = false;
  s.help = vd::HelpTopic::itemMapping;
  return s;
}

void AssocModel::acceptItems(const client::VdTable& table, const IndexLists& mappings) {
  items_ = assocItems(table, mappings);
  // Every target stays, the empty ones too; the default is never empty once accepted.
  if (items_.item_column_indices.empty()) items_.item_column_indices.emplace_back();
}

MappingSetup antecedoMapping(const tooloptions::AntecedoOptions& record) {
  MappingSetup s;
  s.title = "Map .rules file values to visual elements in Antecedo";
  s.source_label = "Values from .rules file";
  s.target_label = "Antecedo visual elements";
  for (const char* v : kRuleValues) s.sources.emplace_back(v);
  bool mapped = false;
  // One stored slot is enough to switch off all defaults. Otherwise a slot left empty on purpose
  // would show its default again.
  for (std::size_t slot = 0; slot < 5; ++slot) mapped = mapped || slotText(record, slot) != nullptr;
  for (std::size_t slot = 0; slot < 5; ++slot) {
    s.targets.emplace_back(tooloptions::AntecedoOptions::ToolRequirements[slot].label);
    std::vector<std::int32_t> from;
    if (!mapped) {
      if (kDefaultSource[slot] >= 0) from.push_back(kDefaultSource[slot]);
    } else if (const std::string* text = slotText(record, slot)) {
      // A stored text that matches none of the four values leaves its slot empty.
      for (std::int32_t v = 0; v < 4; ++v)
        if (*text == kRuleValues[v]) from.push_back(v);
    }
    s.mappings.push_back(std::move(from));
  }
  s.show_map_all = s.multiple_sources = s.add_targets = false;
  s.allow_repeated_sources = true;
  s.help = vd::HelpTopic::ruleViewerMapping;
  return s;
}

std::optional<std::string> storeAntecedoMapping(const IndexLists& mappings,
                                                tooloptions::AntecedoOptions& record) {
  auto first = [&](std::size_t slot) -> std::optional<std::string> {
    if (slot >= mappings.size() || mappings[slot].empty()) return std::nullopt;
    const std::int32_t v = mappings[slot].front();
    // The range check guards the index into kRuleValues; a value outside it counts as unmapped.
    if (v < 0 || v > 3) return std::nullopt;
    return std::string(kRuleValues[v]);
  };
  if (!first(0)) return std::string(kNeedBarHeight);
  // Grows a short record but never cuts a longer one. The mappings {1}, {}, {3} store
  // "predictability", nothing, "pred_div_expect", and nothing in the last two slots.
  if (record.mappings.size() < 5) record.mappings.resize(5);
  for (std::size_t slot = 0; slot < 5; ++slot) record.mappings[slot] = first(slot);
  return std::nullopt;
}

}  // namespace destinations
