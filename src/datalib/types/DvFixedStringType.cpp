/*
 * Keeps text in slots of a fixed width, and compares, prints and parses it there. A slot holds at
 * most width_ - 1 characters and then NULs; the null is a question mark padded with spaces, which
 * isNullFixedString recognises both in slots and in incoming text. setNull and setFromString write
 * the terminator that compareFixed relies on, while printing bounds its read by the width. Printed
 * text sits in one buffer per thread, which the next stringValue call there overwrites.
 */
#include <cstring>
#include <string>

#include "datalib/types/DvFormat.h"
#include "datalib/types/DvStringTypes.h"

namespace {

std::string& fixedBuffer() {
  thread_local std::string b;
  return b;
}

std::string_view slotText(const void* v, unsigned width) {
  const char* text = static_cast<const char*>(v);
  return {text, strnlen(text, width)};
}

template <bool Bytes, bool NullsFirst>
int compareFixed(const void* a, const void* b) {
  // Slots are NUL-terminated inside their width by the type's invariant.
  const char* x = static_cast<const char*>(a);
  const char* y = static_cast<const char*>(b);
  if constexpr (NullsFirst) {
    bool nx = DvFixedStringType::isNullFixedString(x, std::strlen(x));
    bool ny = DvFixedStringType::isNullFixedString(y, std::strlen(y));
    if (nx || ny) return nx && ny ? 0 : (nx ? -1 : 1);
  }
  int r = Bytes ? std::strcmp(x, y) : std::strcoll(x, y);
  return r < 0 ? -1 : r > 0;
}

}  // namespace

DvFixedStringType::DvFixedStringType(unsigned width)
    : width_(width ? width : 1), zero_(width_, '\0') {}

// Only spaces may follow the question mark, up to a NUL or the length: "?" and "?  " are null,
// "?a" and the empty text are not.
bool DvFixedStringType::isNullFixedString(const char* text, std::size_t length) {
  if (length == 0 || text[0] != '?') return false;
  for (std::size_t i = 1; i < length && text[i] != '\0'; ++i)
    if (text[i] != ' ') return false;
  return true;
}

int DvFixedStringType::isntZero(const void* v) const {
  return *static_cast<const char*>(v) != '\0';
}

int DvFixedStringType::isNull(const void* v) const {
  return isNullFixedString(static_cast<const char*>(v), width_);
}

void DvFixedStringType::setNull(void* out) const {
  char* slot = static_cast<char*>(out);
  if (width_ == 1) {
    slot[0] = '\0';  // too narrow to hold the null
    return;
  }
  slot[0] = '?';
  // Width 5 gives the question mark, three spaces and a NUL. Width 1 has returned above, since
  // width_ - 2 would drop below zero.
  std::memset(slot + 1, ' ', width_ - 2);
  slot[width_ - 1] = '\0';
}

const char* DvFixedStringType::stringValue(const void* v, StringValueFlag flag,
                                           const char* format) const {
  std::string_view text = slotText(v, width_);
  std::string& out = fixedBuffer();
  // Literals come before the null test, so a null slot is quoted with its padding.
  if (flag == SV_LITERAL) {
    out = DvStringType::quoted(text);
    return out.c_str();
  }
  if (isNull(v)) text = "?";  // every type prints its null as "?"
  std::string copy(text);
  if (format && std::strcmp(format, "%s") != 0) {
    if (!dvformat::printText(out, format, copy.c_str())) return "***";
    return out.c_str();
  }
  // Own bytes, but a slot filled to its width has no terminator of its own.
  out = std::move(copy);
  return out.c_str();
}

int DvFixedStringType::safeStringValue(StringValueFlag, const char*) const { return 0; }

int DvFixedStringType::setFromString(void* out, std::string_view text, bool backslashes) const {
  std::string decoded;
  if (backslashes && text.find('\\') != std::string_view::npos) {
    decoded = DvStringType::backslashString(text);
    text = decoded;
  } else if (isNullFixedString(text.data(), std::min<std::size_t>(text.size(), width_)) &&
             text.find_first_not_of(' ', 1) == std::string_view::npos) {
    setNull(out);
    return DV_OK;
  }
  char* slot = static_cast<char*>(out);
  // Width 8 keeps at most 7 characters. "abc" is followed by five zero bytes, so no bytes of an
  // older, longer text remain.
  std::size_t n = std::min<std::size_t>(text.size(), width_ - 1);
  std::memcpy(slot, text.data(), n);
  std::memset(slot + n, 0, width_ - n);
  return DV_OK;
}

DvCompareFunc DvFixedStringType::compareFunc(dvCompareType kind, dvCompareNullsType nulls) const {
  // Equality compares bytes, so texts that the locale collates alike still differ; ordering
  // follows the locale through strcoll.
  bool bytes = kind == dvCompareEqual || kind == dvCompareIdentity;
  if (nulls == dvNullsUnknown)
    return bytes ? &compareFixed<true, false> : &compareFixed<false, false>;
  return bytes ? &compareFixed<true, true> : &compareFixed<false, true>;
}
