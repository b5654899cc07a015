/*
 * Lists the tools in one static table and finds a row by name. Each row carries a factory that
 * builds the record and runs its Init, so callers get a ToolOptions without knowing the concrete
 * type.
 */
#include "tooloptions/ToolTable.h"

#include "tooloptions/AntecedoOptions.h"
#include "tooloptions/ArborlookOptions.h"
#include "tooloptions/AssocOptions.h"
#include "tooloptions/ClassifyOptions.h"
#include "tooloptions/DensecloudOptions.h"
#include "tooloptions/GeoshadeOptions.h"
#include "tooloptions/PointfieldOptions.h"

namespace tooloptions {

namespace {

template <class R>
std::unique_ptr<ToolOptions> make() {
  // Init runs after construction has finished, so the derived override is the one that sets the
  // defaults.
  auto record = std::make_unique<R>();
  record->Init();
  return record;
}

const ToolInfo kTools[] = {
    {"Delvix", make<ClassifyOptions>, {}, {-1, -1}},
    {"assoc", make<AssocOptions>, AssocRequirements, {-1, -1}},
    {"pointfield", make<PointfieldOptions>, PointfieldOptions::ToolRequirements, {7, 8}},
    {"arborlook", make<ArborlookOptions>, ArborlookOptions::ToolRequirements, {-1, -1}},
    {"antecedo", make<AntecedoOptions>, AntecedoOptions::ToolRequirements, {-1, -1}},
    {"geoshade", make<GeoshadeOptions>, GeoshadeOptions::ToolRequirements, {3, 4}},
    {"densecloud", make<DensecloudOptions>, DensecloudOptions::ToolRequirements, {5, 6}},
};

}  // namespace

std::span<const ToolInfo> toolTable() { return kTools; }

// The comparison is exact and case-sensitive. The pointer refers to static storage, so callers may
// keep it.
const ToolInfo* findTool(std::string_view name) {
  for (const ToolInfo& tool : kTools)
    if (name == tool.name) return &tool;
  return nullptr;
}

}  // namespace tooloptions
