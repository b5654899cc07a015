#pragma once
// Rewriting the item references of a rules file for people: each (level, id) pair becomes its
// id, the path of ancestor ids from the top level down to it, or the path of descriptions.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assoc/formats/HierarchyMap.h"
#include "base/Result.h"

namespace glossify {

inline constexpr int kMaxLevels = 4;

enum class Detail { Ids, ShortPaths, LongPaths };

struct Glossary {
  Detail detail = Detail::LongPaths;
  std::string separator = "+";
  int levels = 0;  // 0 without a hierarchy map
  std::optional<assoc::HierarchyMap> map;
  /// The description lines of each level that has a description file.
  std::array<std::optional<std::vector<std::string>>, kMaxLevels> descriptions;

  /// Rewrites one item list ("0 12 0 7", tokens split at blanks and "|") into `out`.
  [[nodiscard]] base::Status rewriteList(std::string_view list, std::string& out) const;

 private:
  [[nodiscard]] base::Status putItem(int level, long long id, std::string& out) const;
  void putDescription(int level, long long id, std::string& out) const;
};

/// The lines of a description file, whole, without their line feeds.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);

}  // namespace glossify
