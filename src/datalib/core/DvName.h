#pragma once
// DvName: a one-word handle to a text interned in the process-wide name table. Two names are
// equal when their handles are; the handle is the name's text. Interned texts live until the
// process ends, so copying and destroying names costs nothing. Names may be made on any thread.

#include <string_view>

#include "datalib/core/DvQuarkTable.h"

/// Interns `text` in the process-wide table behind DvName, under a lock.
const char* dvInternName(std::string_view text);

class DvName {
 public:
  DvName() = default;
  DvName(const char* text) : text_(getUniqueString(text)) {}
  DvName(std::string_view text) : text_(dvInternName(text)) {}

  /// The interned address of `text`; null for null.
  static const char* getUniqueString(const char* text) {
    return text ? dvInternName(text) : nullptr;
  }

  [[nodiscard]] const char* text() const { return text_; }
  [[nodiscard]] std::string_view view() const { return text_ ? text_ : std::string_view(); }
  [[nodiscard]] bool isNull() const { return text_ == nullptr; }
  explicit operator bool() const { return text_ != nullptr; }
  friend bool operator==(DvName a, DvName b) { return a.text_ == b.text_; }

 private:
  const char* text_ = nullptr;
};
