// Lexes arbitrary text as a string input and expands an error at every token. Checks what the
// grammars rely on: lexing ends, and a location excerpt never reads outside the input.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/CfLex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr config::LexStdTokens kTokens{257, 258, 261, 259, 260, 263,
                                                262, 264, 265, 266, 267};
  static constexpr config::LexKeyword kKeywords[] = {{"int", 300}, {"include", 301}};
  config::CfLex lex(kTokens, kKeywords);
  std::size_t messages = 0;
  lex.setReporter([&](std::string_view m) { messages += lex.expandError(m).size() > 0; });
  lex.pushString(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::size_t tokens = 0; lex._yylex() != 0; ++tokens) {
    if (tokens > size + 1) std::abort();  // every token consumes input
    (void)lex.expandError("x");
  }
  return 0;
}
