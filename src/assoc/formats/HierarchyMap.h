#pragma once
// The hierarchy map file: no header, one fixed record per level-0 item in id order; record i
// holds the ids of item i's ancestors at levels 1 to L-1, field j an unsigned big-endian number
// of s_j bytes (1 to 4). L and the sizes come from the command line, not from the file.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace assoc {

/// levels[j][i] is the level-(j+1) ancestor of item i. Every level has one entry per whole
/// record; a trailing partial record is ignored.
struct HierarchyMap {
  std::vector<std::vector<std::uint32_t>> levels;
  [[nodiscard]] std::size_t items() const { return levels.empty() ? 0 : levels[0].size(); }
};

/// Checks the field sizes (each 1 to 4, at least one field).
[[nodiscard]] base::Status checkFieldSizes(std::span<const int> sizes);

/// Decodes the records of `bytes`.
[[nodiscard]] base::Result<HierarchyMap> decodeHierarchyMap(std::span<const std::uint8_t> bytes,
                                                            std::span<const int> sizes);

/// Reads the whole map from a descriptor (file or pipe) and decodes it.
[[nodiscard]] base::Result<HierarchyMap> readHierarchyMap(int fd, std::string_view name,
                                                          std::span<const int> sizes);

}  // namespace assoc
