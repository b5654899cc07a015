#pragma once
// The two-list mapping, without widgets: sources mapped onto targets, each target holding an
// ordered list of source indices (possibly empty). The mapping dialog shows a MappingModel and
// hands it each selection; the association panel fills one for its items and one for the rule
// visualiser's elements.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "widgets/DialogHelp.h"

namespace destinations {

using IndexLists = std::vector<std::vector<std::int32_t>>;

/// What a caller gives the mapping dialog, and reads back after OK.
struct MappingSetup {
  std::string title, source_label, target_label;
  std::vector<std::string> sources;
  std::vector<std::string> targets;
  /// One entry per target.
  IndexLists mappings;
  bool show_map_all = true;
  bool multiple_sources = true;
  /// Mapping the last target appends a new, empty one named prefix + number.
  bool add_targets = false;
  std::string new_target_prefix;
  int next_target_number = 0;
  bool allow_repeated_sources = false;
  /// The entry of the Help texts that Help shows; none: no Help button.
  std::optional<vd::HelpTopic> help;
};

inline constexpr const char* kRepeatedSources =
    "Sorry, you may not map any given combination of columns more than once.";

class MappingModel {
 public:
  explicit MappingModel(MappingSetup setup);

  [[nodiscard]] const MappingSetup& state() const { return s_; }
  /// The target's name, or "name <-- source, source" once it has sources.
  [[nodiscard]] std::string targetText(std::size_t target) const;

  /// Gives `target` the sources at `selected` (0-based, in any order; stored ascending). Returns
  /// the refusal's message when another target, or this one, already holds exactly these
  /// sources and repeats are not allowed; nothing changes then. No sources change nothing.
  [[nodiscard]] std::optional<std::string> map(std::vector<std::int32_t> selected,
                                               std::size_t target);
  void clear(std::size_t target);
  void clearAll();
  /// Source i to target i for every source that has a target (targets grow when allowed).
  void mapAll();
  /// OK is offered once some source is mapped.
  [[nodiscard]] bool okSensitive() const;

 private:
  MappingSetup s_;
};

}  // namespace destinations
