/*
 * Holds string values as pointers to zero-terminated text, the text "?" being the null. Plain
 * strings copy their characters into an arena, while unique and expression strings enter theirs in
 * a table, which lets identity be decided by address. Setting a value stores such a pointer in the
 * caller's slot, and comparing or printing reads it back. Text that must be built for printing
 * goes into one buffer per thread, which the next such call overwrites; safeStringValue tells a
 * caller when a result does not lie there. Arena pointers hold only until the arena is rewound.
 */
#include "datalib/types/DvStringTypes.h"

#include <cctype>
#include <cstring>

#include "datalib/types/DvFormat.h"

namespace {

// A value is itself a pointer, so safeZerop and nullp return the addresses of these variables and
// not the texts.
const char* const kEmptyText = "";
const char* const kNullText = "?";

// The string types of this thread share this buffer, so a result built by one is overwritten by
// the next one built by another.
std::string& stringBuffer() {
  thread_local std::string b;
  return b;
}

// Exactly one question mark: "?x" is ordinary text, and a null pointer is not a null value.
bool isNullText(const char* t) { return t && t[0] == '?' && t[1] == '\0'; }

}  // namespace

// ---- DvTextArena

char* DvTextArena::allocate(std::size_t n) {
  // The rest of the current block is given up when it is too short, but the block itself is kept,
  // so earlier pointers stay good. With a block size of 1024, a request for 3000 bytes doubles it
  // to 4096.
  if (static_cast<std::size_t>(end_ - next_) < n) {
    while (blockSize_ < n) blockSize_ *= 2;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
    next_ = blocks_.back().get();
    end_ = next_ + blockSize_;
    total_ += blockSize_;
    // Later blocks grow too, until the size reaches 1 MiB; beyond that only a larger request
    // raises it.
    if (blockSize_ < (std::size_t{1} << 20)) blockSize_ *= 2;
  }
  char* at = next_;
  next_ += n;
  return at;
}

// Makes the memory reusable and so ends the life of every text handed out before. Only the newest
// block is kept, which is at least as large as the others because the block size never shrinks.
void DvTextArena::rewind() {
  if (blocks_.empty()) return;
  if (blocks_.size() > 1) {
    // The block must be moved out before clear() frees the rest. end_ already points to its end,
    // so it stays and gives the new total.
    std::unique_ptr<char[]> last = std::move(blocks_.back());
    blocks_.clear();
    blocks_.push_back(std::move(last));
    total_ = static_cast<std::size_t>(end_ - blocks_.back().get());
  }
  next_ = blocks_.back().get();
}

// The text need not be terminated, as one byte is added for that. A zero byte inside it ends the
// value for those who read it as a C string.
char* DvTextArena::copy(std::string_view text) {
  char* at = allocate(text.size() + 1);
  std::memcpy(at, text.data(), text.size());
  at[text.size()] = '\0';
  return at;
}

// ---- DvStringType

void DvStringType::safeZeroValue(void* out) const { setText(out, arena_.copy("")); }
const void* DvStringType::safeZerop() const { return &kEmptyText; }
int DvStringType::isNull(const void* v) const { return isNullText(textOf(v)); }
void DvStringType::setNull(void* out) const { storeText(out, "?"); }
const void* DvStringType::nullp() const { return &kNullText; }

// Escapes only line feeds, quotes and backslashes, which backslashString turns back: a"b becomes
// "a\"b" with its outer quotes.
std::string DvStringType::quoted(std::string_view text) {
  std::string out;
  // Room for the worst case, in which every character takes two.
  out.reserve(text.size() * 2 + 3);
  out.push_back('"');
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Without a format, or with plain "%s", the stored pointer itself is returned and nothing is
// copied. A literal ignores the format.
const char* DvStringType::stringValue(const void* v, StringValueFlag flag,
                                      const char* format) const {
  const char* text = textOf(v);
  if (!text) text = "";
  if (flag == SV_LITERAL) {
    stringBuffer() = quoted(text);
    return stringBuffer().c_str();
  }
  if (format && std::strcmp(format, "%s") != 0) {
    // Sized from the result, whatever widths the format asks for.
    if (!dvformat::printText(stringBuffer(), format, text)) return "***";
    return stringBuffer().c_str();
  }
  return text;
}

// Must stay in step with stringValue: true in just those cases where it returns the stored text
// and not the shared buffer.
int DvStringType::safeStringValue(StringValueFlag flag, const char* format) const {
  return flag != SV_LITERAL && (!format || std::strcmp(format, "%s") == 0);
}

void DvStringType::storeText(void* out, std::string_view text) const {
  setText(out, arena_.copy(text));
}

int DvStringType::setFromString(void* out, std::string_view text, bool backslashes) const {
  // Decoding builds a temporary string, so it is skipped when there is no backslash to decode.
  if (backslashes && text.find('\\') != std::string_view::npos) {
    storeText(out, backslashString(text));
  } else {
    storeText(out, text);
  }
  return DV_OK;
}

std::string DvStringType::backslashString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A lone backslash at the end has nothing to escape and is kept.
    if (i + 1 >= text.size()) {
      out.push_back('\\');
      break;
    }
    char e = text[++i];
    switch (e) {
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'v':
        out.push_back('\v');
        break;
      case 'f':
        out.push_back('\f');
        break;
      // Takes at most two hex digits: \x41 gives 65, the letter A, and a third digit would be
      // ordinary text.
      case 'x': {
        int value = 0;
        for (int k = 0; k < 2 && i + 1 < text.size() && hex(text[i + 1]) >= 0; ++k)
          value = value * 16 + hex(text[++i]);
        out.push_back(static_cast<char>(value));
        break;
      }
      default:
        // An octal escape has at most three digits: \101 goes 1, 8, 65 and gives A. Three digits
        // can exceed a byte, so \777, which is 511, is reduced to 255.
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          for (int k = 0; k < 2 && i + 1 < text.size() &&
                          std::isdigit(static_cast<unsigned char>(text[i + 1]));
               ++k)
            value = value * 8 + (text[++i] - '0');
          out.push_back(static_cast<char>(value % 256));
        } else {
          out.push_back(e);
        }
    }
  }
  return out;
}

namespace {

// A null or missing operand makes the result null. The joined text is built apart and `out`
// written last, so `out` may be the slot of an operand.
void concatenate(const DvDataType* t, const void* x, const void* y, void* out) {
  const char* a = DvStringType::textOf(x);
  const char* b = DvStringType::textOf(y);
  if (!a || !b || isNullText(a) || isNullText(b)) return t->setNull(out);
  std::string joined(a);
  joined += b;
  static_cast<const DvStringType*>(t)->storeText(out, joined);
}

// The source may print into a buffer that its next call overwrites, so the text is copied at once.
// A real's null prints as "?" and thereby becomes the string null.
int convertToString(const DvDataType* to, const void* in, void* out, const DvDataType* from) {
  const char* text = from->stringValue(in, SV_PLAIN, nullptr);
  static_cast<const DvStringType*>(to)->storeText(out, text ? text : "");
  return DV_OK;
}

// Lets the comparisons treat a missing pointer as an empty text, so strcoll and strcmp never get a
// null.
const char* safeText(const void* v) {
  const char* t = DvStringType::textOf(v);
  return t ? t : "";
}

}  // namespace

// Orders by the rules of the current locale and reduces the result to -1, 0 or 1. With a null on
// either side there is no order.
int DvStringType::compareStrings(const void* a, const void* b) {
  const char *x = safeText(a), *y = safeText(b);
  if (isNullText(x) || isNullText(y)) return kDvUnknownCompare;
  int r = std::strcoll(x, y);
  return r < 0 ? -1 : r > 0;
}
// Here nulls do have a place: equal to each other and below every other text.
int DvStringType::compareStringsNullsLT(const void* a, const void* b) {
  const char *x = safeText(a), *y = safeText(b);
  bool nx = isNullText(x), ny = isNullText(y);
  if (nx || ny) return nx && ny ? 0 : (nx ? -1 : 1);
  int r = std::strcoll(x, y);
  return r < 0 ? -1 : r > 0;
}
// Compares bytes, because a locale may collate two different texts as equal.
int DvStringType::equalCompareStrings(const void* a, const void* b) {
  const char *x = safeText(a), *y = safeText(b);
  if (isNullText(x) || isNullText(y)) return kDvUnknownCompare;
  int r = std::strcmp(x, y);
  return r < 0 ? -1 : r > 0;
}
int DvStringType::equalCompareStringsNullsLT(const void* a, const void* b) {
  const char *x = safeText(a), *y = safeText(b);
  bool nx = isNullText(x), ny = isNullText(y);
  if (nx || ny) return nx && ny ? 0 : (nx ? -1 : 1);
  int r = std::strcmp(x, y);
  return r < 0 ? -1 : r > 0;
}

DvBinaryFunc DvStringType::addFunc() const { return &concatenate; }

DvCompareFunc DvStringType::compareFunc(dvCompareType kind, dvCompareNullsType nulls) const {
  // Tests for equality compare bytes, and the other kinds follow the locale.
  bool bytes = kind == dvCompareEqual || kind == dvCompareIdentity;
  if (nulls == dvNullsUnknown) return bytes ? &equalCompareStrings : &compareStrings;
  return bytes ? &equalCompareStringsNullsLT : &compareStringsNullsLT;
}

DvConvertFunc DvStringType::convertFunc(const DvDataType* from, bool strict) const {
  if (!from) return nullptr;
  // A strict conversion takes strings only; otherwise any type that can print itself will do.
  if (from->is<DvStringType>() || (!strict && from->supportsStringValue())) return &convertToString;
  return nullptr;
}

// ---- DvUniqueStringType

void DvUniqueStringType::copyValue(const void* v, void* out) const {
  // A pointer the table already recognises is stored as it is, which keeps copies cheap; any other
  // text is entered first, so that the slot ends up with a pointer from the table.
  const char* text = textOf(v);
  if (!text || table_.isValidString(text)) {
    setText(out, text);
  } else {
    setText(out, table_.add(text));
  }
}

const void* DvUniqueStringType::safeZerop() const {
  // Entered in the table on first use and kept in a member, since the caller gets the address of
  // the pointer.
  if (!zero_) zero_ = table_.add("");
  return &zero_;
}

const void* DvUniqueStringType::nullp() const {
  if (!null_) null_ = table_.add("?");
  return &null_;
}

int DvUniqueStringType::setFromString(void* out, std::string_view text, bool backslashes) const {
  if (backslashes && text.find('\\') != std::string_view::npos) {
    setText(out, table_.add(backslashString(text)));
  } else {
    setText(out, table_.add(text));
  }
  return DV_OK;
}

DvPtr<DvDataType> DvUniqueStringType::cloneType() { return dvMake<DvUniqueStringType>(); }

namespace {
// Compares addresses, which matches equality of text only when both come from the same table.
// Unequal texts are ordered by address, not alphabetically; std::less gives a consistent order
// even for pointers into different blocks.
int identical(const void* a, const void* b) {
  const char *x = safeText(a), *y = safeText(b);
  if (isNullText(x) || isNullText(y)) return kDvUnknownCompare;
  return x == y ? 0 : (std::less<const char*>()(x, y) ? -1 : 1);
}
int identicalNullsLT(const void* a, const void* b) {
  const char *x = safeText(a), *y = safeText(b);
  return x == y ? 0 : (std::less<const char*>()(x, y) ? -1 : 1);
}
}  // namespace

DvBinaryFunc DvUniqueStringType::addFunc() const { return &concatenate; }

DvCompareFunc DvUniqueStringType::compareFunc(dvCompareType kind, dvCompareNullsType nulls) const {
  // Only identity can use the addresses; the other kinds need the characters.
  if (kind == dvCompareIdentity) return nulls == dvNullsUnknown ? &identical : &identicalNullsLT;
  return DvStringType::compareFunc(kind, nulls);
}

// ---- DvExpressionStringType

int DvExpressionStringType::setFromString(void* out, std::string_view text, bool) const {
  // Backslashes are stored untouched whatever the caller asks, since they belong to the
  // expression; readable removes them for display.
  setText(out, table().add(text));
  return DV_OK;
}

// Simplifies an expression for people to read; the result is not meant to be parsed again.
// `a`=="x" becomes a=x, and isNull(`a`) becomes a=?.
std::string DvExpressionStringType::readable(std::string_view text) {
  auto skipSpace = [&](std::size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
  };
  // isNull(`name`) shows as name=?
  if (text.starts_with("isNull")) {
    // Starts just after the 6 letters of isNull. Any mismatch from here on falls through to the
    // general loop below.
    std::size_t i = skipSpace(6);
    if (i < text.size() && text[i] == '(') {
      i = skipSpace(i + 1);
      if (i < text.size() && text[i] == '`') {
        std::string name;
        ++i;
        while (i < text.size() && text[i] != '`') {
          // An escaped character joins the name as it is, so an escaped backquote does not end it.
          if (text[i] == '\\' && i + 1 < text.size()) ++i;
          name.push_back(text[i++]);
        }
        if (i < text.size()) {
          i = skipSpace(i + 1);
          // The call must be the whole text; with more after the parenthesis the short form would
          // lose it.
          if (i < text.size() && text[i] == ')' && skipSpace(i + 1) == text.size())
            return name + "=?";
        }
      }
    }
  }
  std::string out;
  std::size_t i = 0;
  // For a text that opens with a bracket only the part up to the first unescaped ] is shown: [`my
  // col`] becomes my col.
  bool bracket = !text.empty() && text[0] == '[';
  if (bracket) i = 1;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (bracket && c == ']') break;
    if (c == '"' || c == '`') continue;
    if (c == '=' && i + 1 < text.size() && text[i + 1] == '=') {
      out.push_back('=');
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < text.size()) out.push_back(text[++i]);
      continue;
    }
    out.push_back(c);
  }
  return out;
}

const char* DvExpressionStringType::stringValue(const void* v, StringValueFlag flag,
                                                const char* format) const {
  // The display flags ignore the format and use the shared buffer, which is why safeStringValue
  // refuses them below.
  if (flag == SV_DISPLAY || flag == SV_DISPLAY_MAG) {
    const char* text = textOf(v);
    stringBuffer() = readable(text ? text : "");
    return stringBuffer().c_str();
  }
  return DvStringType::stringValue(v, flag, format);
}

int DvExpressionStringType::safeStringValue(StringValueFlag flag, const char* format) const {
  if (flag == SV_DISPLAY || flag == SV_DISPLAY_MAG) return 0;
  return DvStringType::safeStringValue(flag, format);
}

DvPtr<DvDataType> DvExpressionStringType::cloneType() { return dvMake<DvExpressionStringType>(); }

// ---- string arrays

DvIncrementalStringArray::DvIncrementalStringArray(unsigned expected) {
  // Reserves room only, 10 entries when no number is given; the array still starts empty and may
  // grow past it.
  texts_.reserve(expected ? expected : 10);
}

// The returned pointer lies in the arena, so it stays good when the list of pointers grows and
// moves.
const char* DvIncrementalStringArray::addString(std::string_view text) {
  const char* copy = arena_.copy(text);
  texts_.push_back(copy);
  return copy;
}
