// Rules file lines: see RulesFile.h.

#include "assoc/formats/RulesFile.h"

#include <fmt/format.h>

#include <cstdlib>

namespace assoc {

// Prints the measures that start a rule line and reads a whole rule line back. parseRuleLine
// drives one Scan from left to right: each call consumes text at the shared position or returns
// false, so the chain of && stops at the first field that does not fit and ends in a single error.
std::string ruleLineStart(int lhsCount, int rhsCount, double prevalence, double confidence,
                          double expected) {
  return fmt::format("{}\t{}\t{:.4f}\t{:6.2f}\t{:6.2f}\t", lhsCount, rhsCount, prevalence,
                     confidence, expected);
}

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A cursor over a line that it does not copy, so the line must outlive it. A failed call may have
// skipped blanks but consumes nothing else.
class Scan {
 public:
  explicit Scan(std::string_view s) : s_(s) {}
  void blanks() {
    while (i_ < s_.size() && space(s_[i_])) ++i_;
  }
  bool integer(int& out) {
    blanks();
    std::string digits;
    std::size_t j = i_;
    if (j < s_.size() && (s_[j] == '-' || s_[j] == '+')) ++j;
    while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') ++j;
    // No characters, or a sign without digits, is not a number.
    if (j == i_ || (j == i_ + 1 && (s_[i_] == '-' || s_[i_] == '+'))) return false;
    out = std::atoi(std::string(s_.substr(i_, j - i_)).c_str());
    i_ = j;
    return true;
  }
  bool real(float& out) {
    blanks();
    // strtof needs a terminated string, which a view does not promise, so the rest of the line is
    // copied.
    std::string rest(s_.substr(i_));
    char* end = nullptr;
    out = std::strtof(rest.c_str(), &end);
    if (end == rest.c_str()) return false;
    i_ += static_cast<std::size_t>(end - rest.c_str());
    return true;
  }
  bool braced(std::string& out) {
    if (i_ >= s_.size() || s_[i_] != '{') return false;
    std::size_t close = s_.find('}', i_ + 1);
    // An unclosed list and the empty list "{}" are both refused.
    if (close == std::string_view::npos || close == i_ + 1) return false;
    if (close - i_ - 1 > kMaxItemListText) return false;
    out.assign(s_.substr(i_ + 1, close - i_ - 1));
    i_ = close + 1;
    return true;
  }
  bool skipTo(char c) {
    std::size_t at = s_.find(c, i_);
    // Something must stand between the lists: "{0 12}\t{0 7}" passes, "{0 12}{0 7}" does not.
    if (at == std::string_view::npos || at == i_) return false;
    i_ = at;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

base::Result<RuleLine> parseRuleLine(std::string_view line, std::size_t number) {
  RuleLine r;
  Scan s(line);
  if (s.integer(r.lhsCount) && s.integer(r.rhsCount) && s.real(r.prevalence) &&
      s.real(r.confidence) && s.real(r.expected)) {
    s.blanks();
    if (s.braced(r.lhs) && s.skipTo('{') && s.braced(r.rhs)) return r;
  }
  return base::fail("Rules file, line ", std::to_string(number),
                    ": the line does not hold a rule in level pairs: \"",
                    std::string(line.substr(0, 80)), "\"\n");
}

}  // namespace assoc
