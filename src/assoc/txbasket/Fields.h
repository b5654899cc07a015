#pragma once
// Taking fields out of a fixed-width record: each range's bytes with trailing blanks removed,
// joined by "_" (or by nothing for a numeric column), and the test for a missing value: the
// text is empty or is the start of the field's pattern of "?" marks.

#include <string>
#include <string_view>

#include "assoc/txbasket/FormatFile.h"

namespace txbasket {

/// Appends the trimmed ranges of `field` in `record` to `out` (cleared first).
void fieldText(const char* record, const Field& field, bool joinWithUnderscore, std::string& out);
/// Appends the raw bytes of every range, untrimmed.
void rawText(const char* record, const Field& field, std::string& out);
/// One "?" per range, joined by "_" when the text joins its ranges so.
[[nodiscard]] std::string missingPattern(const Field& field, bool joinWithUnderscore);
[[nodiscard]] inline bool isMissing(std::string_view text, std::string_view pattern) {
  return text.size() <= pattern.size() && pattern.starts_with(text);
}

}  // namespace txbasket
