#pragma once
// The rules file: one rule a line, TAB-separated: LHS size, RHS size, prevalence (%.4f),
// confidence and expected confidence (%6.2f each), then the LHS and RHS item lists. Only the
// level-pairs notation, "{0 12 0 7}", can be read back. docs/formats/rules-file.md has details.

#include <string>
#include <string_view>

#include "base/Result.h"

namespace assoc {

/// The longest item list that a reader keeps, in characters.
inline constexpr std::size_t kMaxItemListText = 4095;

struct RuleLine {
  int lhsCount = 0;
  int rhsCount = 0;
  float prevalence = 0;
  float confidence = 0;
  float expected = 0;
  std::string lhs;  // the text between the braces
  std::string rhs;
};

/// The five measures and the two separating TABs that start every rule line, as printed.
[[nodiscard]] std::string ruleLineStart(int lhsCount, int rhsCount, double prevalence,
                                        double confidence, double expected);

/// Parses one rule line (without its line feed), line `number` of its file. A line that is cut
/// or does not follow the level-pairs layout is an error that names the line.
[[nodiscard]] base::Result<RuleLine> parseRuleLine(std::string_view line, std::size_t number);

}  // namespace assoc
