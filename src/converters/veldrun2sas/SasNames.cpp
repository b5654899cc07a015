// SAS variable names: cleaning, shortening with numbered groups, and the names file.

#include <fmt/format.h>

#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "converters/veldrun2sas/SasExport.h"

namespace sas {
namespace {

bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

/// Equal when both are cut to their first `n` characters, ignoring case.
bool samePrefix(std::string_view a, std::string_view b, std::size_t n) {
  a = a.substr(0, std::min(n, a.size()));
  b = b.substr(0, std::min(n, b.size()));
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

std::string numbered(std::string_view name, std::size_t keep, std::size_t n, std::size_t width) {
  return fmt::format("{}{:0{}}", name.substr(0, std::min(keep, name.size())), n, width);
}

}  // namespace

std::size_t UniqueSuffixWidth(std::size_t i, const std::vector<std::string>& names,
                              std::size_t maxLength) {
  std::size_t power = 1;
  for (std::size_t w = 0; w < maxLength; ++w, power *= 10) {
    std::size_t k = 1;
    for (std::size_t j = i + 1; j < names.size(); ++j)
      if (samePrefix(names[j], names[i], maxLength - w)) ++k;
    if (power >= k) return w;
  }
  return 0;
}

std::vector<std::string> ChopUniqueStr(const std::vector<std::string>& names,
                                       std::size_t maxLength) {
  const std::size_t count = names.size();
  std::vector<std::string> out(count);
  // For every kept length p (1 to maxLength) each name gets the number of its group: the names
  // equal to it when both are cut to p characters, ignoring case. A group's members are listed
  // in name order, and each name knows its place in its list, so both the count of the names
  // after it in its group and the members from it on are found without scanning all names.
  std::vector<std::string> lowered(count);
  for (std::size_t i = 0; i < count; ++i) lowered[i] = folded(names[i]);
  struct Grouping {
    std::vector<std::uint32_t> group;  // per name
    std::vector<std::uint32_t> place;  // per name: its index in its group's member list
    std::vector<std::vector<std::uint32_t>> members;
  };
  std::vector<Grouping> byLength(maxLength + 1);
  for (std::size_t p = 1; p <= maxLength; ++p) {
    Grouping& g = byLength[p];
    g.group.resize(count);
    g.place.resize(count);
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::string_view key = std::string_view(lowered[i]).substr(0, p);
      auto [it, added] = ids.try_emplace(key, static_cast<std::uint32_t>(g.members.size()));
      if (added) g.members.emplace_back();
      g.group[i] = it->second;
      g.place[i] = static_cast<std::uint32_t>(g.members[it->second].size());
      g.members[it->second].push_back(static_cast<std::uint32_t>(i));
    }
  }
  auto sameFromHere = [&](std::size_t i, std::size_t p) {  // name i and those after it
    const Grouping& g = byLength[p];
    return g.members[g.group[i]].size() - g.place[i];
  };

  for (std::size_t i = 0; i < count; ++i) {
    if (!out[i].empty()) continue;
    // The digits the number needs: the first w for which 10^w covers the group from i on.
    std::size_t w = 0;
    std::size_t power = 1;
    for (std::size_t width = 0; width < maxLength; ++width, power *= 10) {
      if (power >= sameFromHere(i, maxLength - width)) {
        w = width;
        break;
      }
    }
    if (w == 0) {
      out[i] = names[i].substr(0, std::min(maxLength, names[i].size()));
      continue;
    }
    const Grouping& g = byLength[maxLength - w];
    const std::vector<std::uint32_t>& group = g.members[g.group[i]];
    std::size_t n = 0;
    for (std::size_t k = g.place[i]; k < group.size(); ++k)
      out[group[k]] = numbered(names[group[k]], maxLength - w, n++, w);
  }
  // A shortened group can meet a name that already ends in a number (Sales, SALES, Sales0):
  // the later of two equal results is numbered again with the first number still free. Numbers
  // once taken stay taken, so each kept beginning and width remembers where its search stopped.
  std::unordered_set<std::string> taken;
  taken.reserve(count);
  std::unordered_map<std::string, std::size_t> searchedUpTo;
  for (std::size_t i = 0; i < count; ++i) {
    if (taken.insert(folded(out[i])).second) continue;
    bool done = false;
    std::size_t power = 10;
    for (std::size_t w = 1; w < maxLength && !done; ++w, power *= 10) {
      std::string key = static_cast<char>(w) + lowered[i].substr(0, maxLength - w);
      for (std::size_t& n = searchedUpTo[key]; n < power && !done; ++n) {
        std::string candidate = numbered(names[i], maxLength - w, n, w);
        if (taken.insert(folded(candidate)).second) out[i] = candidate, done = true;
      }
    }
  }
  return out;
}

std::vector<std::string> ShortenVarNames(const std::vector<std::string>& names) {
  std::vector<std::string> cleaned;
  cleaned.reserve(names.size());
  for (const std::string& name : names) {
    std::string s;
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') s.push_back('_');
    for (char c : name) s.push_back(isAsciiAlnum(static_cast<unsigned char>(c)) ? c : '_');
    cleaned.push_back(std::move(s));
  }
  return ChopUniqueStr(cleaned, kMaxNameLength);
}

std::string namesFileText(const std::vector<std::string>& full,
                          const std::vector<std::string>& shortNames) {
  std::string text;
  for (std::size_t i = 0; i < full.size(); ++i)
    text += fmt::format("`{}` -> `{}`\n", full[i], shortNames[i]);
  return text;
}

}  // namespace sas
