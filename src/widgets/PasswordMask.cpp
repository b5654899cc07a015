#include "widgets/PasswordMask.h"

#include <algorithm>

namespace widgets {

namespace {
bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t utf8Length(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !continues(c); }));
}

std::size_t utf8Offset(std::string_view text, std::size_t index) {
  std::size_t i = 0;
  for (; i < text.size() && index > 0; --index) {
    ++i;
    while (i < text.size() && continues(text[i])) ++i;
  }
  return i;
}

std::size_t PasswordMask::length() const { return utf8Length(clear_); }

std::string PasswordMask::preset(std::string password) {
  clear_ = std::move(password);
  return std::string(length(), '*');
}

PasswordMask::Verdict PasswordMask::change(const Change& c) {
  const std::size_t inserted = utf8Length(c.inserted);
  if (inserted >= 2) {
    // The field's own display of the held text passes; anything else is a paste.
    bool ownDisplay =
        inserted == length() && c.inserted.find_first_not_of('*') == std::string::npos;
    return {ownDisplay, std::string(c.inserted)};
  }
  const std::size_t held = length();
  const std::size_t start = std::min(c.start, held);
  const std::size_t end = std::clamp(c.end, start, held);
  const std::size_t from = utf8Offset(clear_, start);
  const std::size_t to = utf8Offset(clear_, end);
  if (inserted == 0) {
    if (start == end) return {c.start == c.end, {}};
    clear_.erase(from, to - from);
    return {true, {}};
  }
  clear_.replace(from, to - from, c.inserted);
  return {true, "*"};
}

}  // namespace widgets
