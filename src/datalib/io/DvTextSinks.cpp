/*
 * Turns rows, given as arrays of value addresses, into lines of text in three layouts. Each accept
 * walks the attributes of the schema, reduces an attribute to an element type and a count, formats
 * element after element and writes it to the sink's stream. A failed write ends the row at once,
 * so a partial line can remain in the output. init_subclass has to succeed before the first row in
 * two of the sinks: one sizes its width table there, the other refuses types that its accept has
 * no layout for.
 */
#include "datalib/io/DvTextSinks.h"

#include <cstring>
#include <string>

#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvFormat.h"
#include "datalib/types/DvVectorTypes.h"

namespace {

/// The innermost element type and the element count of a keyed fixed vector (1 otherwise).
const DvDataType* printingType(const DvDataType* type, unsigned& count) {
  // Counts of nested vectors multiply: 2 vectors of 3 integers give the integer type and a count
  // of 6. Callers then address the elements by one flat index from the start of the outer value.
  count = 1;
  while (type->is<DvKeyedFixedVectorType>()) {
    const auto* v = static_cast<const DvFixedVectorType*>(type);
    count *= v->count();
    type = v->elementType();
  }
  return type;
}

// Gives "***" both for a type without a text form and for a value whose conversion yields no text,
// so callers can write the result without a null test.
const char* valueText(const DvDataType* type, const void* value) {
  if (!type->supportsStringValue()) return "***";
  const char* format = type->is<DvDateTimeType>() ? DvDateTimeDefaultFormatString : nullptr;
  const char* text = type->stringValue(value, SV_PLAIN, format);
  return text ? text : "***";
}

// The value is a 4-byte row number into the first column of the key table, and the text is that
// row's value. With 3 keys, 2 gives the third key's text, while 3 or -5 gives the key type's own
// text for the number.
const char* keyText(const DvDataType* type, const void* value) {
  const auto* key = static_cast<const DvKeyIndexType*>(type);
  std::int32_t r;
  std::memcpy(&r, value, 4);
  // Tested before the range check, so that a null prints as "?" and not as an out-of-range number.
  if (r == DvIntType::kNull) return "?";
  DvColumn* keys = key->keyTable()->column(0);
  // The upper bound matters beyond a bad read: datap called with the item count would append an
  // item to a growable key column.
  if (r < 0 || static_cast<std::uint32_t>(r) >= keys->nItems()) return key->stringValue(value);
  return valueText(keys->type(), keys->storage()->datap(static_cast<std::uint32_t>(r)));
}

bool put(std::FILE* f, const char* text) { return std::fputs(text, f) >= 0; }

}  // namespace

int DvAsciiFileSink::accept(void* const* values) {
  static const DvIntType integer;
  DvRowInfo* layout = schema_.get();
  for (unsigned i = 0; i < layout->count(); ++i) {
    unsigned count;
    const DvDataType* type = printingType(layout->type(i), count);
    // Reading the key index as a plain integer makes the row number itself the output, without a
    // lookup in the key table.
    if (type->is<DvKeyIndexType>()) type = &integer;
    for (unsigned e = 0; e < count; ++e) {
      // Elements are separated by the same TAB as columns, so a vector of 3 takes up three fields
      // of the line.
      if (e > 0 && std::fputc('\t', stream_) == EOF) return setErrorStatus();
      if (!put(stream_, valueText(type, type->index(values[i], e)))) return setErrorStatus();
    }
    if (i + 1 < layout->count() && std::fputc('\t', stream_) == EOF) return setErrorStatus();
  }
  if (std::fputc('\n', stream_) == EOF) return setErrorStatus();
  return setErrorStatus();
}

int DvFixableFileSink::init_subclass() {
  // accept indexes this table by attribute without a check, so it needs one entry per attribute. A
  // repeated init starts the widths from zero again.
  widths_.assign(schema_->count(), 0);
  return DV_OK;
}

// Without a format the text comes from valueText, which picks the default format for date-times.
// The returned length is in bytes and leaves out the TAB, which accept adds itself.
int DvFixableFileSink::write_string(const DvDataType* type, const void* value, const char* format,
                                    bool separatorAfter) {
  const char* text = format ? type->stringValue(value, SV_PLAIN, format) : valueText(type, value);
  if (!text) text = "***";
  if (!put(stream_, text)) return -1;
  if (separatorAfter && std::fputc('\t', stream_) == EOF) return -1;
  return static_cast<int>(std::strlen(text));
}

int DvFixableFileSink::write_enum(const DvDataType* type, const void* value, bool separatorAfter) {
  const char* text = keyText(type, value);
  if (!put(stream_, text)) return -1;
  if (separatorAfter && std::fputc('\t', stream_) == EOF) return -1;
  return static_cast<int>(std::strlen(text));
}

int DvFixableFileSink::accept(void* const* values) {
  DvRowInfo* layout = schema_.get();
  for (unsigned i = 0; i < layout->count(); ++i) {
    unsigned count;
    const DvDataType* type = printingType(layout->type(i), count);
    int width = 0;
    for (unsigned e = 0; e < count; ++e) {
      const void* v = type->index(values[i], e);
      bool tab = e + 1 < count;
      int n = type->is<DvKeyIndexType>() ? write_enum(type, v, tab)
                                         : write_string(type, v, nullptr, tab);
      if (n < 0) return setErrorStatus();
      // The TABs inside a vector count towards its width: elements "1", "22" and "3" give 2 + 3 +
      // 1 = 6. The TAB between columns is not included.
      width += n + (tab ? 1 : 0);
    }
    if (width > widths_[i]) widths_[i] = width;
    if (i + 1 < layout->count() && std::fputc('\t', stream_) == EOF) return setErrorStatus();
  }
  if (std::fputc('\n', stream_) == EOF) return setErrorStatus();
  return setErrorStatus();
}

namespace {
// Unwraps one level only, unlike printingType, and accepts vectors without keys too. A vector of
// vectors therefore yields the inner vector as its element type.
const DvDataType* fixedElement(const DvDataType* type, unsigned& count) {
  count = 1;
  if (type->is<DvFixedVectorType>()) {
    const auto* v = static_cast<const DvFixedVectorType*>(type);
    count = v->count();
    return v->elementType();
  }
  return type;
}

// Keep this list in step with DvFixedFileSink::accept: whatever is not a fixed string, date-time
// or key index lands in its last branch, which knows just double, float and int.
bool supportedFixed(const DvDataType* t) {
  return t->is<DvFixedStringType>() || t->isExactly<DvFloatType>() ||
         t->isExactly<DvDoubleType>() || t->is<DvKeyIndexType>() || t->isExactly<DvIntType>() ||
         t->is<DvDateTimeType>();
}

// Left-justifies: "abc" in width 5 gets two spaces. A longer text is written whole, so a caller
// that needs a hard limit must cut it first.
bool padded(std::FILE* f, std::string_view text, std::size_t width) {
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) return false;
  for (std::size_t n = text.size(); n < width; ++n)
    if (std::fputc(' ', f) == EOF) return false;
  return true;
}
}  // namespace

int DvFixedFileSink::init_subclass() {
  for (unsigned i = 0; i < schema_->count(); ++i) {
    unsigned count;
    if (!supportedFixed(fixedElement(schema_->type(i), count))) return DV_INCOMPATIBLE_TYPE;
  }
  return DV_OK;
}

int DvFixedFileSink::accept(void* const* values) {
  DvRowInfo* layout = schema_.get();
  std::string text;
  for (unsigned i = 0; i < layout->count(); ++i) {
    unsigned count;
    const DvDataType* type = fixedElement(layout->type(i), count);
    for (unsigned e = 0; e < count; ++e) {
      const void* v = type->index(values[i], e);
      bool null = type->isNull(v);
      bool ok = true;
      if (type->is<DvFixedStringType>()) {
        // One byte of the type's size is left for the terminator, so a size of 8 makes a column 7
        // wide. A null becomes blanks over that width.
        std::size_t w = type->size() - 1;
        const char* s = static_cast<const char*>(v);
        ok = padded(stream_, null ? "" : std::string_view(s, strnlen(s, type->size())), w);
      } else if (type->is<DvDateTimeType>()) {
        auto w = static_cast<std::size_t>(DvDateTimeMaxFixedWidth);
        std::string_view t = valueText(type, v);
        // Cut here because padded does not shorten.
        ok = padded(stream_, t.substr(0, std::min(t.size(), w)), w);
      } else if (type->is<DvKeyIndexType>()) {
        int widest = static_cast<const DvKeyIndexType*>(type)->widestKey();
        // A negative width must become 0 before the conversion; as an unsigned size it would ask
        // for a practically endless run of spaces.
        ok = padded(stream_, keyText(type, v), widest < 0 ? 0 : static_cast<std::size_t>(widest));
      } else {
        const char* format = type->isExactly<DvDoubleType>()  ? "%-22.16g"
                             : type->isExactly<DvFloatType>() ? "%-13.7g"
                                                              : "%10d";
        // These widths repeat the ones in the formats above and must change with them. They also
        // place the "?" of a null, which stands at the left even in the integer column, where 42
        // is written as eight spaces and then the digits.
        std::size_t w = type->isExactly<DvDoubleType>()  ? 22
                        : type->isExactly<DvFloatType>() ? 13
                                                         : 10;
        if (null) {
          ok = padded(stream_, "?", w);
        } else if (type->isExactly<DvIntType>()) {
          ok = dvformat::printInt(text, format, type->intValue(v)) && padded(stream_, text, w);
        } else {
          ok = dvformat::printReal(text, format, type->doubleValue(v)) && padded(stream_, text, w);
        }
      }
      if (!ok) return setErrorStatus();
    }
  }
  if (std::fputc('\n', stream_) == EOF) return setErrorStatus();
  return setErrorStatus();
}
