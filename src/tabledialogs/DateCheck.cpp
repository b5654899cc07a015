#include "tabledialogs/DateCheck.h"

#include <cctype>
#include <climits>

namespace tabledialogs {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

/// Reads an integer as a scan of "%d" would: white space, a sign, digits. A value too large for
/// an int saturates, which every range check below refuses.
bool readInt(std::string_view s, std::size_t& at, long& value) {
  std::size_t i = at;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || !isDigit(s[i])) return false;
  long v = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) v = v > INT_MAX / 10 ? INT_MAX : v * 10 + (s[i] - '0');
  value = negative ? -v : v;
  at = i;
  return true;
}

/// How many of the three numbers of "M/D/Y" could be read from `at` on.
int readDate(std::string_view s, std::size_t at, long (&parts)[3]) {
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      if (at >= s.size() || s[at] != '/') return n;
      ++at;
    }
    if (!readInt(s, at, parts[n])) return n;
  }
  return 3;
}

bool passDigits(std::string_view s, std::size_t& at) {
  const std::size_t from = at;
  while (at < s.size() && isDigit(s[at])) ++at;
  return at > from;
}

}  // namespace

const char* check_date(std::optional<std::string_view> text, std::size_t* end, bool quoted) {
  if (!text) return " NULL date!";
  const std::string_view s = *text;
  std::size_t at = 0;
  while (at < s.size() && isSpace(s[at])) ++at;

  long parts[3] = {0, 0, 0};
  int read = 0;
  if (quoted) {
    if (at >= s.size() || s[at] != '"') return "date must be enclosed in quotes here";
    ++at;
  }
  read = readDate(s, at, parts);

  // Past both slashes, the year's digits and the white space behind them; a text without its
  // slashes is passed to its end and refused below for its count of numbers.
  for (int slash = 0; slash < 2; ++slash) {
    const std::size_t found = s.find('/', at);
    at = found == std::string_view::npos ? s.size() : found + 1;
  }
  passDigits(s, at);
  std::size_t dateEnd = at;
  while (at < s.size() && isSpace(s[at])) ++at;
  if (at < s.size() && isDigit(s[at])) {
    if (!passDigits(s, at) || at >= s.size() || s[at] != ':' || !passDigits(s, ++at))
      return "date/time format error, should be mm/dd/yy followed by an optional hh:mm";
    dateEnd = at;
  }
  if (quoted) {
    if (at >= s.size() || s[at] != '"') return "date must end in a quote";
    dateEnd = ++at;
  }

  if (read < 3)
    return quoted ? "date format error, should be MM/DD/YY followed by an optional hh:mm, all "
                    "enclosed in quotes"
                  : "date format error, should be MM/DD/YY followed by an optional hh:mm";
  const long month = parts[0], day = parts[1], year = parts[2];
  if (month < 1 || month > 12)
    return "date error, month must be between 1 and 12, format: MM/DD/YY";
  if (day < 1 || day > 31) return "date error, day must be between 1 and 31, format: MM/DD/YY";
  if (!((year >= 0 && year <= 99) || (year >= 1753 && year <= 9999)))
    return "date error, year must be between 00 and 99, or 1753 and 9999, format: MM/DD/YY";
  if (end) *end = dateEnd;
  return nullptr;
}

}  // namespace tabledialogs
