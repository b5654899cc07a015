#pragma once
// Small text chores shared by the suite.

#include <optional>
#include <string>
#include <string_view>

/// 0 when both are null, 1 when exactly one is, else strcmp's result.
[[nodiscard]] int safe_strcmp(const char* a, const char* b);

/// A copy of `s` with a backslash before every character that occurs in `badChars`.
[[nodiscard]] std::string check_string_util(std::string_view s, std::string_view badChars);

/// `s` without line feeds, carriage returns, tabs and spaces; nullopt for null.
[[nodiscard]] std::optional<std::string> eat_white_util(const char* s);

/// `value` printed with six decimals, then trailing zeros (and a trailing point) removed:
/// 2.5 -> "2.5", 100 -> "100", -0.0000001 -> "-0".
[[nodiscard]] std::string PrettyPrintRealToBuffer(double value);
