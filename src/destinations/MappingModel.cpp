/*
 * Keeps, for each target, the ascending list of source indices mapped to it. The constructor sizes
 * the mappings to the targets, and map() adds to both together, so one index serves for the two.
 * The dialog reads the target texts and the OK state from here after each change.
 */
#include "destinations/MappingModel.h"

#include <fmt/format.h>

#include <algorithm>

namespace destinations {

MappingModel::MappingModel(MappingSetup setup) : s_(std::move(setup)) {
  // Missing entries become empty lists and surplus ones are dropped, so indexing the mappings by
  // target is valid from here on.
  s_.mappings.resize(s_.targets.size());
}

std::string MappingModel::targetText(std::size_t target) const {
  std::string text = s_.targets[target];
  const std::vector<std::int32_t>& from = s_.mappings[target];
  if (from.empty()) return text;
  text += " <-- ";
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (i > 0) text += ", ";
    text += s_.sources[static_cast<std::size_t>(from[i])];
  }
  return text;
}

std::optional<std::string> MappingModel::map(std::vector<std::int32_t> selected,
                                             std::size_t target) {
  if (selected.empty() || target >= s_.targets.size()) return std::nullopt;
  // Stored lists are sorted and free of duplicates, so that {2, 0} and {0, 2, 2} both compare
  // equal to {0, 2} in the check below.
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  if (!s_.allow_repeated_sources &&
      std::find(s_.mappings.begin(), s_.mappings.end(), selected) != s_.mappings.end())
    return std::string(kRepeatedSources);
  s_.mappings[target] = std::move(selected);
  // With three targets, mapping index 2 appends a fourth one, and its empty mapping keeps the two
  // vectors the same length.
  if (target + 1 == s_.targets.size() && s_.add_targets) {
    s_.targets.push_back(fmt::format("{}{}", s_.new_target_prefix, s_.next_target_number++));
    s_.mappings.emplace_back();
  }
  return std::nullopt;
}

void MappingModel::clear(std::size_t target) {
  if (target < s_.mappings.size()) s_.mappings[target].clear();
}

void MappingModel::clearAll() {
  for (auto& m : s_.mappings) m.clear();
}

void MappingModel::mapAll() {
  clearAll();
  // The target count is read again on each pass, so targets that map() appends take the sources
  // that follow. After clearAll() the single-source lists all differ, so no refusal can come back.
  for (std::size_t i = 0; i < s_.sources.size() && i < s_.targets.size(); ++i)
    (void)map({static_cast<std::int32_t>(i)}, i);
}

bool MappingModel::okSensitive() const {
  return std::any_of(s_.mappings.begin(), s_.mappings.end(),
                     [](const auto& m) { return !m.empty(); });
}

}  // namespace destinations
