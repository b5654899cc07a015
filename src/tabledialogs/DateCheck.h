#pragma once
// A light check of a date typed as "MM/DD/YY" (or a four-digit year) with an optional time
// "hh:mm", on its own or between double quotes. It looks at the shape and the ranges of month,
// day and year only; whether the day exists in that month is left to the date type.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tabledialogs {

/// Null when `text` starts (after white space) with an acceptable date, else the message that
/// says what is wrong. A missing text is refused. With `quoted` the date must be enclosed in
/// double quotes. When `end` is given and the date is accepted, it receives the offset behind
/// the date (behind the closing quote when quoted).
[[nodiscard]] const char* check_date(std::optional<std::string_view> text, std::size_t* end,
                                     bool quoted);

}  // namespace tabledialogs
