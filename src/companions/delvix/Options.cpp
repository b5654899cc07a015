/*
 * Reads the two texts that steer a run: the option file and the loss file. Options::parse keeps
 * every value as it was written, and the typed getters convert it only when asked, so a malformed
 * number or flag is reported at its first use and not while parsing. The getters all go through
 * raw, which tells an absent key from an empty value. parseLossFile walks its lines in order and
 * fills a cost matrix that starts out as 0/1 loss.
 */
#include "companions/delvix/Options.h"

#include <charconv>
#include <cmath>

namespace delvix {

// A backslash is dropped and the character after it is kept as it is, so backslash n gives the
// letter n and not a line end. A lone backslash at the very end stays.
std::string unescapeOption(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

base::Result<Options> Options::parse(std::string_view text) {
  Options o;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a last line without a line end this steps one past the size, which ends the loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    // Only the first equals sign splits, so a value may contain more of them. Spaces around key
    // and value are kept.
    o.values_[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return o;
}

std::optional<std::string> Options::raw(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// The fallback stands in only for an absent key, and comes back without unescaping. "KEY=" yields
// an empty string.
std::string Options::text(const std::string& key, std::string fallback) const {
  auto v = raw(key);
  return v ? unescapeOption(*v) : fallback;
}

base::Result<double> Options::number(const std::string& key, double fallback) const {
  auto v = raw(key);
  if (!v) return fallback;
  double out = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
  // The whole value must be used up, so "5 " and an empty value fail. from_chars also accepts
  // "inf" and "nan", which is why finiteness is tested separately.
  if (ec != std::errc() || p != v->data() + v->size() || !std::isfinite(out))
    return base::fail("Error: option ", key, " is not a number: \"", *v, "\"");
  return out;
}

base::Result<long> Options::integer(const std::string& key, long fallback) const {
  auto v = raw(key);
  if (!v) return fallback;
  long out = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
  // "3.5" fails here because parsing stops at the point, and a value too large for long fails
  // through ec.
  if (ec != std::errc() || p != v->data() + v->size())
    return base::fail("Error: option ", key, " is not an integer: \"", *v, "\"");
  return out;
}

base::Result<bool> Options::flag(const std::string& key, bool fallback) const {
  auto v = raw(key);
  if (!v) return fallback;
  if (*v == "Yes" || *v == "yes" || *v == "1") return true;
  if (*v == "No" || *v == "no" || *v == "0") return false;
  return base::fail("Error: option ", key, " is neither Yes nor No: \"", *v, "\"");
}

namespace {
// Splits at the first separator that no backslash escapes.
std::size_t findUnescaped(std::string_view text, char c) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Steps over the escaped character too. In a\,b,c the result for a comma is 4, an offset into
    // the still escaped text, so the caller cuts first and unescapes the pieces afterwards.
    if (text[i] == '\\')
      ++i;
    else if (text[i] == c)
      return i;
  }
  return std::string_view::npos;
}
}  // namespace

base::Result<std::vector<std::vector<double>>> parseLossFile(
    std::string_view text, const std::vector<std::string>& classes) {
  const std::size_t k = classes.size();
  // Column 0 is for no prediction, so class i sits in column i + 1. Two classes start as {1, 0, 1}
  // and {1, 1, 0}.
  std::vector<std::vector<double>> loss(k, std::vector<double>(k + 1, 1.0));
  for (std::size_t a = 0; a < k; ++a) loss[a][a + 1] = 0.0;
  auto index = [&](const std::string& name) -> int {
    for (std::size_t i = 0; i < k; ++i)
      if (classes[i] == name) return static_cast<int>(i);
    // Not -1, because -1 stands for "?" below and must stay distinct from an unknown name.
    return -2;
  };
  std::size_t pos = 0;
  int number = 0;
  bool begun = false, ended = false;
  while (pos < text.size() && !ended) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto bad = [&](std::string_view why) {
      return base::fail("Error: loss file, line ", std::to_string(number), ": ", std::string(why));
    };
    // This comes before blank lines are skipped, so even an empty line ahead of "nodefault." is an
    // error.
    if (!begun) {
      if (line != "nodefault.") return bad("expected \"nodefault.\"");
      begun = true;
      continue;
    }
    if (line == "endloss") {
      ended = true;
      continue;
    }
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty()) continue;
    auto comma = findUnescaped(line, ',');
    // The last ": " ends the pair, so an actual class name may itself contain one.
    auto colon = line.rfind(": ");
    if (comma == std::string_view::npos || colon == std::string_view::npos || colon < comma)
      return bad("expected \"predicted,actual: loss\"");
    std::string predicted = unescapeOption(line.substr(0, comma));
    std::string actual = unescapeOption(line.substr(comma + 1, colon - comma - 1));
    std::string_view value = line.substr(colon + 2);
    double v = 0;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || p != value.data() + value.size() || !std::isfinite(v))
      return bad("the loss is not a number");
    int a = index(actual);
    // The raw text is compared, not the unescaped one, so an escaped question mark can still name
    // a class called "?".
    int pr = line.substr(0, comma) == "?" ? -1 : index(predicted);
    if (a < 0) return bad("unknown label value \"" + actual + "\"");
    if (pr == -2) return bad("unknown label value \"" + predicted + "\"");
    // With classes {yes, no}, the line "no,yes: 5" has a = 0 and pr = 1 and sets loss[0][2] to 5.
    // A later line for the same pair overwrites it.
    loss[a][pr + 1] = v;
  }
  // Requiring the end line catches a file that was cut short. An empty text ends up here as well.
  if (!begun || !ended) return base::fail("Error: loss file has no \"endloss\" line");
  return loss;
}

}  // namespace delvix
