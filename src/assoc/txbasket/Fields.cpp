// Field extraction: see Fields.h.

#include "assoc/txbasket/Fields.h"

namespace txbasket {

// Copies byte ranges out of a record, either trimmed for values or whole for comparison, and
// builds the pattern that marks a missing value. The text and its pattern must be made with the
// same join setting, or isMissing compares unlike strings.
void fieldText(const char* record, const Field& field, bool joinWithUnderscore, std::string& out) {
  out.clear();
  bool first = true;
  for (const Range& r : field.ranges) {
    if (!first && joinWithUnderscore) out.push_back('_');
    first = false;
    std::size_t n = static_cast<std::size_t>(r.length);
    const char* p = record + r.offset;
    while (n > 0 && p[n - 1] == ' ') --n;
    out.append(p, n);
  }
}

void rawText(const char* record, const Field& field, std::string& out) {
  out.clear();
  for (const Range& r : field.ranges)
    out.append(record + r.offset, static_cast<std::size_t>(r.length));
}

std::string missingPattern(const Field& field, bool joinWithUnderscore) {
  std::string p;
  for (std::size_t i = 0; i < field.ranges.size(); ++i) {
    if (i > 0 && joinWithUnderscore) p.push_back('_');
    p.push_back('?');
  }
  return p;
}

}  // namespace txbasket
