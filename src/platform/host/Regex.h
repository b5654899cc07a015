#pragma once
// Regular expressions over the C library's POSIX matcher.

#include <regex.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace host {

class Regex {
 public:
  enum Syntax { Basic = 0, Extended = REG_EXTENDED };
  /// Compiles `pattern`; the error names what the C library found wrong with it.
  [[nodiscard]] static base::Result<Regex> compile(const std::string& pattern,
                                                   Syntax syntax = Extended,
                                                   bool ignoreCase = false);

  /// True when the pattern matches somewhere in `text`, which must not hold a NUL byte.
  [[nodiscard]] bool search(const std::string& text) const;
  /// As above for a NUL-terminated text; copies nothing, so it suits a loop over many values.
  [[nodiscard]] bool search(const char* text) const;
  /// As `search`, filling `groups` with the spans of the whole match and each group; an
  /// unmatched group is empty with position npos.
  struct Span {
    std::size_t position;
    std::size_t length;
  };
  [[nodiscard]] bool search(const std::string& text, std::vector<Span>& groups) const;
  /// Number of parenthesised groups.
  [[nodiscard]] std::size_t groupCount() const { return compiled_->re_nsub; }

 private:
  struct Free {
    void operator()(regex_t* re) const {
      regfree(re);
      delete re;
    }
  };
  explicit Regex(std::unique_ptr<regex_t, Free> compiled) : compiled_(std::move(compiled)) {}
  std::unique_ptr<regex_t, Free> compiled_;
};

}  // namespace host
