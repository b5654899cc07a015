/*
 * Null-tolerant comparison, escaping, white-space removal and number printing, as independent
 * functions that share no state and return their results by value.
 */
#include "datalib/core/DvTextUtil.h"

#include <fmt/format.h>

#include <cstring>

int safe_strcmp(const char* a, const char* b) {
  if (!a && !b) return 0;
  if (!a || !b) return 1;
  return std::strcmp(a, b);
}

std::string check_string_util(std::string_view s, std::string_view badChars) {
  std::string out;
  out.reserve(s.size() + 8);
  for (char c : s) {
    if (badChars.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> eat_white_util(const char* s) {
  if (!s) return std::nullopt;
  std::string out;
  for (; *s; ++s)
    if (*s != '\n' && *s != '\r' && *s != '\t' && *s != ' ') out.push_back(*s);
  return out;
}

std::string PrettyPrintRealToBuffer(double value) {
  std::string t = fmt::format("{:.6f}", value);
  // The text "inf" or "nan" ends in neither a zero nor a point and is returned as it is.
  if (t.empty() || (t.back() != '0' && t.back() != '.')) return t;
  for (std::size_t i = t.size() - 1; i >= 1; --i) {
    char c = t[i];
    t.resize(i);
    // Stopping at the point keeps the zeros before it: "100.000000" becomes "100", not "1".
    if (c == '.') break;
    if (t[i - 1] != '0' && t[i - 1] != '.') break;
  }
  return t;
}
