#pragma once
// PasswordMask: what a password field may show and what it holds. The field shows one "*" per
// character; the clear text is kept here, in a string of any length (a long preset password is
// held whole). Positions are in characters, as the text field counts them; texts are UTF-8, so
// one typed character may be several bytes and is still one character, not a paste.
//
// Plain code: the login dialog calls `change` from its field's modify-verify callback.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace widgets {

class PasswordMask {
 public:
  /// One change that the field is about to make: the replaced range [start, end) and the
  /// inserted text (empty for a deletion).
  struct Change {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view inserted;
  };
  /// What the field does with the change: refuse it, or let it through showing `shown`.
  struct Verdict {
    bool accept = false;
    std::string shown;
  };

  /// Holds `password` and returns what the field shows for it.
  [[nodiscard]] std::string preset(std::string password);
  /// Decides a change and updates the clear text. An insertion of two or more characters is a
  /// paste and is refused, unless it is the field's own display of the held text (as many "*"
  /// as it has characters); a deletion removes the range; one character replaces the range and
  /// shows as "*".
  [[nodiscard]] Verdict change(const Change& change);

  [[nodiscard]] const std::string& clear() const { return clear_; }
  /// The number of characters held.
  [[nodiscard]] std::size_t length() const;

 private:
  std::string clear_;
};

/// The number of UTF-8 characters of `text` (a byte that does not continue a character counts
/// as one).
[[nodiscard]] std::size_t utf8Length(std::string_view text);
/// The byte offset of character `index` of `text` (the size when past the end).
[[nodiscard]] std::size_t utf8Offset(std::string_view text, std::size_t index);

}  // namespace widgets
