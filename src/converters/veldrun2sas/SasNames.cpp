// SAS variable names: cleaning, shortening with numbered groups, and the names file.

#include <fmt/format.h>

#include <cctype>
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
  std::vector<std::string> out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!out[i].empty()) continue;
    std::size_t w = UniqueSuffixWidth(i, names, maxLength);
    if (w == 0) {
      out[i] = names[i].substr(0, std::min(maxLength, names[i].size()));
      continue;
    }
    std::size_t n = 0;
    for (std::size_t j = i; j < names.size(); ++j)
      if (samePrefix(names[j], names[i], maxLength - w))
        out[j] = numbered(names[j], maxLength - w, n++, w);
  }
  // A shortened group can meet a name that already ends in a number (Sales, SALES, Sales0):
  // the later of two equal results is numbered again with the first number still free.
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (taken.insert(folded(out[i])).second) continue;
    bool done = false;
    std::size_t power = 10;
    for (std::size_t w = 1; w < maxLength && !done; ++w, power *= 10) {
      for (std::size_t n = 0; n < power && !done; ++n) {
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
