/*
 * Converts between numbers and the text of form fields, and passes FormFields calls on to the form
 * it wraps. The parsers accept a text only as a whole, apart from outer blanks, and return nullopt
 * otherwise, which lets a caller reject a field without a partial value.
 */
#include "widgets/FormBinding.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vd {

namespace {

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

}  // namespace

std::string formatNumber(double value, FieldFormat format) {
  switch (format) {
    case FieldFormat::realShort:
      return fmt::format("{:g}", value);
    case FieldFormat::realFixed6: {
      // The point stops the trimming, so 100 goes from "100.000000" to "100." and then "100",
      // keeping its own zeros.
      std::string s = fmt::format("{:.6f}", value);
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
      // A tiny negative such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0".
      if (s == "-0") s = "0";
      return s;
    }
    case FieldFormat::integer:
      // Formatting alone would round 2.7 to 3; trunc makes it 2.
      return fmt::format("{:.0f}", std::trunc(value));
    default:
      break;
  }
  // Whole numbers as integers (2^53 and below are exact), the rest in the shortest text that
  // reads back as the same double.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.007199254740992e15)
    return fmt::format("{:.0f}", value);
  return fmt::format("{}", value);
}

std::optional<double> parseReal(std::string_view text) {
  std::string t(trimmed(text));
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an older ERANGE would reject a good
  // number.
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long long> parseInteger(std::string_view text) {
  std::string t(trimmed(text));
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (end != t.c_str() + t.size() || errno == ERANGE) return std::nullopt;
  return v;
}

std::string FormFields::text(std::string_view name) const { return form_.text(name); }
void FormFields::setText(std::string_view name, std::string_view value) {
  form_.setText(name, value);
}
bool FormFields::state(std::string_view name) const { return form_.state(name); }
void FormFields::setState(std::string_view name, bool on) { form_.setState(name, on); }

}  // namespace vd
