/*
 * Prints one value through a printf-style format after checking that format. single rebuilds the
 * format without length modifiers and reports its conversion letter; each print function compares
 * that letter with the kinds its argument type can serve, and run then hands the rebuilt text to
 * snprintf. A refused format returns false before out is touched.
 */
#include "datalib/types/DvFormat.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace dvformat {
namespace {

/// Finds the one conversion; returns its letter and the format rewritten without length
/// modifiers, or 0 when the format has none, several, or a form we do not accept.
char single(std::string_view format, std::string& clean) {
  char letter = 0;
  clean.clear();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '\0') return 0;
    clean.push_back(c);
    if (c != '%') continue;
    // A doubled percent sign prints as one and takes no argument, so it does not count as the
    // conversion.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      clean.push_back('%');
      ++i;
      continue;
    }
    if (letter) return 0;
    ++i;
    while (i < format.size() && std::strchr("-+ #0", format[i])) clean.push_back(format[i++]);
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
      clean.push_back(format[i++]);
    if (i < format.size() && format[i] == '.') {
      clean.push_back(format[i++]);
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
        clean.push_back(format[i++]);
    }
    while (i < format.size() && std::strchr("hlLqjzt", format[i])) ++i;
    if (i >= format.size()) return 0;
    // "%5.2lf" arrives here with clean "%5.2" and letter f. In "%*d" the letter is the star, which
    // the print functions refuse.
    letter = format[i];
    clean.push_back(letter);
  }
  return letter;
}

template <class T>
bool run(std::string& out, const std::string& clean, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, clean.c_str(), value);
  if (n < 0) return false;
  // n excludes the terminator: 127 characters fit in small, 128 need the second pass.
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
    return true;
  }
  out.resize(static_cast<std::size_t>(n) + 1);
  std::snprintf(out.data(), out.size(), clean.c_str(), value);
  out.resize(static_cast<std::size_t>(n));
  return true;
}

}  // namespace

// Skips flags, digits and commas without checking the format: "%,d" gives d, but "%ld" gives l.
char conversionLetter(std::string_view format) {
  std::size_t at = format.find('%');
  if (at == std::string_view::npos) return 0;
  for (std::size_t i = at + 1; i < format.size(); ++i)
    if (std::isalpha(static_cast<unsigned char>(format[i]))) return format[i];
  return 0;
}

bool printInt(std::string& out, std::string_view format, long long value) {
  std::string clean;
  char letter = single(format, clean);
  // The zero test is needed because strchr also finds the terminating NUL of its list.
  if (!letter || !std::strchr("diouxXc", letter)) return false;
  // Insert the ll modifier so the argument type always matches.
  std::size_t at = clean.rfind(letter);
  // The c conversion takes an int argument, so the value is narrowed and no ll is added.
  if (letter == 'c') return run(out, clean, static_cast<int>(value));
  clean.insert(at, "ll");
  return run(out, clean, value);
}

bool printReal(std::string& out, std::string_view format, double value) {
  std::string clean;
  char letter = single(format, clean);
  if (!letter || !std::strchr("efgEGaA", letter)) return false;
  return run(out, clean, value);
}

bool printText(std::string& out, std::string_view format, const char* text) {
  std::string clean;
  char letter = single(format, clean);
  if (letter != 's') return false;
  return run(out, clean, text);
}

}  // namespace dvformat
