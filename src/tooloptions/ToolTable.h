#pragma once
// The one table of downstream tools: name, how to make a record, the inputs it requires and
// which slots name slider columns. Destination panels, session files, run preparation and the
// drill-through all look tools up here.

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "tooloptions/ToolOptions.h"

namespace tooloptions {

struct ToolInfo {
  const char* name;
  /// A record given its defaults (`Init` called).
  std::unique_ptr<ToolOptions> (*make)();
  std::span<const requirement> requirements;
  /// The slots whose columns the run turns into sliders; -1 for none.
  std::array<int, 2> slider_slots;
};

[[nodiscard]] std::span<const ToolInfo> toolTable();
/// The row named `name`, or null.
[[nodiscard]] const ToolInfo* findTool(std::string_view name);

}  // namespace tooloptions
