// Wraps arbitrary text at an arbitrary width and checks what callers rely on: the text comes back
// with line ends in the place of some blanks and nothing else changed, and no line that could have
// been broken is longer than the width.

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

  // A break always takes the place of a blank: the wrapped text has the same length and differs
  // only where a blank became a line end.
  if (wrapped.size() != text.size()) std::abort();
  for (std::size_t i = 0; i < text.size(); ++i)
    if (wrapped[i] != text[i] && !(text[i] == ' ' && wrapped[i] == '\n')) std::abort();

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
