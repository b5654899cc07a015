#pragma once
// Printing values with printf-style formats that come from schemas and callers. A format is
// accepted only with exactly one conversion of the expected kind (no '*', no %n, no %s), so an
// outside format can never read arguments that are not there.

#include <string>
#include <string_view>

namespace dvformat {

/// The first letter after the first '%' (0 when none).
char conversionLetter(std::string_view format);

/// Prints an integer with a format whose one conversion is d, i, o, u, x, X or c.
bool printInt(std::string& out, std::string_view format, long long value);
/// Prints a real with a format whose one conversion is e, f, g, E, G, a or A.
bool printReal(std::string& out, std::string_view format, double value);
/// Prints a text with a format whose one conversion is s.
bool printText(std::string& out, std::string_view format, const char* text);

}  // namespace dvformat
