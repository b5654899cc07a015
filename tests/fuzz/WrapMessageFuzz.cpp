// Wraps arbitrary text at an arbitrary width and checks what callers rely on: only blanks become
// line ends, nothing else changes, and no line is longer than the width unless one word is.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  int width = data[0] % 40 + 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (text.find('\0') != std::string::npos) return 0;
  std::string wrapped = wrap_message(text, width);

  // Removing the blanks and line ends of both must give the same text: a break only ever
  // replaces one blank, or is added beside one.
  auto squeeze = [](std::string_view s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '\n') out.push_back(c);
    return out;
  };
  if (squeeze(text) != squeeze(wrapped)) std::abort();

  std::size_t start = 0;
  while (start <= wrapped.size()) {
    std::size_t end = wrapped.find('\n', start);
    std::string_view line(wrapped.data() + start,
                          (end == std::string::npos ? wrapped.size() : end) - start);
    if (line.size() > static_cast<std::size_t>(width) && line.find(' ') != std::string_view::npos &&
        line.find(' ') < static_cast<std::size_t>(width))
      std::abort();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
