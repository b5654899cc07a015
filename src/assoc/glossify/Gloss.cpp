// Item rewriting: see Gloss.h.

#include "assoc/glossify/Gloss.h"

#include <fmt/format.h>

#include <charconv>

namespace glossify {

// Turns lists of (level, id) numbers into text for readers. rewriteList splits a list into numbers
// and gives each pair to putItem, which writes the id alone or with its ancestors before it;
// putDescription swaps an id for the line of that index, counted from 0, among those splitLines
// made. The rewriting methods append to the caller's string, so after an error it may hold part of
// a list.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Empty lines are kept, so that later ids still match their lines: "a\n\nb\n" gives "a", "" and
  // "b". The final line feed adds no further line.
  while (from < text.size()) {
    std::size_t nl = text.find('\n', from);
    if (nl == std::string_view::npos) nl = text.size();
    lines.emplace_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return lines;
}

void Glossary::putDescription(int level, long long id, std::string& out) const {
  // The level must be below kMaxLevels; rewriteList ensures it for items, and `levels` must be no
  // larger than kMaxLevels for their ancestors.
  const auto& lines = descriptions[static_cast<std::size_t>(level)];
  if (lines && id >= 0 && static_cast<std::size_t>(id) < lines->size())
    out += (*lines)[static_cast<std::size_t>(id)];
  else
    out += std::to_string(id);  // no description for it: its id
}

base::Status Glossary::putItem(int level, long long id, std::string& out) const {
  if (detail == Detail::Ids) {
    out += std::to_string(id);
    return {};
  }
  // Each level above the item's needs its array, and level m is stored at m - 1. With 3 levels, a
  // level-0 item needs levels[1] and levels[0].
  for (int m = levels - 1; m > level; --m)
    if (!map || static_cast<std::size_t>(m - 1) >= map->levels.size())
      return base::fail(fmt::format("\n!!! Error !!! Mapping for level {} needed\n", m));
  // The map has records for level-0 items only, so an item of a higher level is written without
  // ancestors.
  if (level == 0 && levels > 1) {
    if (id < 0 || static_cast<std::size_t>(id) >= map->items())
      return base::fail(fmt::format("Item {} has no record in the hierarchy map ({} records)\n", id,
                                    map->items()));
    // Runs from the top level down: with 3 levels, item 7 under 4 under 2 becomes "2 | 4 | 7" in
    // ShortPaths.
    for (int m = levels - 1; m >= 1; --m) {
      const long long ancestor =
          map->levels[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(id)];
      if (detail == Detail::LongPaths)
        putDescription(m, ancestor, out);
      else
        out += std::to_string(ancestor);
      out += " | ";
    }
  }
  if (detail == Detail::LongPaths && level < kMaxLevels)
    putDescription(level, id, out);
  else
    out += std::to_string(id);
  return {};
}

base::Status Glossary::rewriteList(std::string_view list, std::string& out) const {
  std::vector<long long> numbers;
  std::size_t i = 0;
  while (i < list.size()) {
    if (list[i] == ' ' || list[i] == '|' || list[i] == '\t') {
      ++i;
      continue;
    }
    long long v = 0;
    // Parsing stops at the first character that is no part of the number, so "12|7" gives two
    // numbers. A number too large for long long is an error too.
    auto [p, ec] = std::from_chars(list.data() + i, list.data() + list.size(), v);
    if (ec != std::errc())
      return base::fail("Rules file: bad item list \"", std::string(list), "\"\n");
    numbers.push_back(v);
    i = static_cast<std::size_t>(p - list.data());
  }
  if (numbers.empty() || numbers.size() % 2 != 0)
    return base::fail("Rules file: item list is not (level, id) pairs: \"", std::string(list),
                      "\"\n");
  for (std::size_t k = 0; k < numbers.size(); k += 2) {
    if (k > 0) out += separator;
    // Tested as long long, before the cast to int could change the value.
    if (numbers[k] < 0 || numbers[k] >= kMaxLevels)
      return base::fail("Rules file: level ", std::to_string(numbers[k]), " not in [0, 3]\n");
    if (auto s = putItem(static_cast<int>(numbers[k]), numbers[k + 1], out); !s) return s;
  }
  return {};
}

}  // namespace glossify
