#pragma once
// What the table reader and the stream reader share: finding and opening the data file, reading
// it in large blocks and handing out one record (non-empty line) at a time, parsing a record's
// fields into value slots, and the three message forms with their excerpt and caret.
//
// A line may be at most 1,048,576 bytes long including its line feed. A line ends at a line feed
// or at a carriage return and line feed, neither of which is part of the last field; a carriage
// return anywhere else is data. Empty lines are skipped and not counted, so record numbers are
// the row numbers + 1.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datalib/types/DvDataType.h"
#include "datalib/types/DvPlainNumbers.h"
#include "datalib/types/DvStringTypes.h"

inline constexpr std::size_t kDvMaxLine = 1048576;

/// Where a record failed: the code, the column (-1: none) and the offset in the line.
struct DvFieldError {
  int code = DV_OK;
  int column = -1;
  std::size_t position = 0;
};

/// Parses the fields of records into value slots, for one set of column types. The plain text of
/// the usual types (see DvPlainNumbers.h; a `string` text without backslashes) is read in place;
/// any other text, and any other type, goes through the type's readFromString, so a record gives
/// the same values, status and error position either way. Which columns may be read in place is
/// settled once, when the parser is made. The types must outlive the parser.
class DvRecordParser {
 public:
  DvRecordParser(std::span<DvDataType* const> types, char separator, bool backslashes);

  /// Parses `line` into the slots (slot(i) gives the address for column i); a failure is also
  /// described in `error`. kFollowed: the byte after the line may be read, and is its line feed
  /// (or another that cannot continue a number, see DvPlainNumbers.h).
  template <bool kFollowed = false, class Slot>
  int parse(std::string_view line, Slot slot, DvFieldError& error) const;

 private:
  enum class Kind : unsigned char { General, Int, Float, Double, UniqueString };
  struct Column {
    Kind kind;
    DvDataType* type;
    DvQuarkTable* table;  // the interning table of a UniqueString column
  };

  /// The first `c` in the eight bytes at `p`, or null. A byte of `x` is zero exactly where
  /// that of the bytes is `c`; below the first such byte no borrow reaches the high bits of
  /// `zero`, so its lowest high bit marks the first.
  [[gnu::always_inline]] static const char* firstOf(char c, const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native != std::endian::little) x = __builtin_bswap64(x);
    x ^= 0x0101010101010101ull * static_cast<unsigned char>(c);
    std::uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
    return zero ? p + std::countr_zero(zero) / 8 : nullptr;
  }
  /// Reads the field that starts at `p` (the line ending at `end`) in place; where the field
  /// ends (at a separator or at `end`), or null when it is not in a plain form.
  template <bool kFollowed>
  [[gnu::always_inline]] static const char* readPlain(const Column& c, void* out, const char* p,
                                                      const char* end, char separator,
                                                      bool backslashes);

  std::vector<Column> columns_;
  char separator_;
  bool backslashes_;
};

template <bool kFollowed, class Slot>
int DvRecordParser::parse(std::string_view line, Slot slot, DvFieldError& error) const {
  const char* p = line.data();
  const char* const end = p + line.size();
  std::size_t count = columns_.size(), last = count - 1;
  auto fail = [&](int code, int column) {
    error = {code, column, static_cast<std::size_t>(p - line.data())};
    return code;
  };
  // Held here, not read through `this` for each field: a value stored through a slot might be
  // any of the parser's members for all the compiler knows.
  const Column* const columns = columns_.data();
  const char separator = separator_;
  const bool backslashes = backslashes_;
  for (std::size_t i = 0; i < count; ++i) {
    if (p == end && i != last) return fail(DV_INSUFFICIENT_DATA, static_cast<int>(i));
    const Column& c = columns[i];
    void* out = slot(i);
    if (const char* stop = c.kind == Kind::General
                               ? nullptr
                               : readPlain<kFollowed>(c, out, p, end, separator, backslashes)) {
      p = stop;  // at a separator or the line's end
    } else {
      std::string_view rest(p, static_cast<std::size_t>(end - p));
      int status = c.type->readFromString(out, rest, separator, backslashes);
      p = end - rest.size();
      if (status != DV_OK) return fail(status, static_cast<int>(i));
      if (p != end && *p != separator) return fail(DV_BAD_FORMAT, static_cast<int>(i));
    }
    if (p != end) {
      ++p;
    } else if (i != last) {
      return fail(DV_INSUFFICIENT_DATA, static_cast<int>(i + 1));
    }
  }
  if (p != end) return fail(DV_TOO_MUCH_DATA, -1);
  return DV_OK;
}

template <bool kFollowed>
inline const char* DvRecordParser::readPlain(const Column& c, void* out, const char* p,
                                             const char* end, char separator, bool backslashes) {
  const char* stop = nullptr;
  switch (c.kind) {
    case Kind::Int: {
      std::int32_t v;
      if (!(stop = dvplain::readInt<kFollowed>(p, end, separator, v))) return nullptr;
      std::memcpy(out, &v, sizeof v);
      break;
    }
    case Kind::Float:
    case Kind::Double: {
      double v;
      if (!(stop = dvplain::readReal<kFollowed>(p, end, separator, v))) return nullptr;
      if (c.kind == Kind::Double) {
        std::memcpy(out, &v, sizeof v);
      } else {
        auto f = static_cast<float>(v);
        std::memcpy(out, &f, sizeof f);
      }
      break;
    }
    case Kind::UniqueString: {
      // Most texts are short: their first eight bytes are looked at together before memchr is
      // called for the rest.
      stop = end - p >= 8 ? firstOf(separator, p) : nullptr;
      if (!stop) {
        const void* at = std::memchr(p, separator, static_cast<std::size_t>(end - p));
        stop = at ? static_cast<const char*>(at) : end;
      }
      std::string_view text(p, static_cast<std::size_t>(stop - p));
      if (backslashes && text.find('\\') != std::string_view::npos) return nullptr;
      DvStringType::setText(out, c.table->add(text));
      break;
    }
    case Kind::General:
      return nullptr;
  }
  return stop;
}

/// "NAME: line N Out of memory", then that the line is too long and how long one may be (no line
/// end): the message of a line over kDvMaxLine.
std::string dvLineTooLong(std::string_view name, long long recordNumber);

/// The excerpt of a message: TABs shown as 4 spaces, a caret before the error position, at most
/// about 80 characters around it.
std::string dvErrorExcerpt(std::string_view line, std::size_t position);

/// What a user most likely did wrong when `line`, record `recordNumber`, failed as `error` says,
/// as sentences to print after the message, or empty: the file begins with a header line (line 1
/// holds most of the column names `names`), separates its fields by another character than
/// `separator` (the line holds none of it but a comma, semicolon, bar or tab), leaves a number or
/// date empty where a missing value is "?", or quotes its fields, which the format does not know
/// (the failing field begins or ends with a quote, or the line holds too much data and a
/// quote), or writes a date in another form than month/day/year (`failedType`, the type of the
/// failing column when known, is a date of the default format).
std::string dvFailureHint(const DvFieldError& error, std::string_view line, long long recordNumber,
                          char separator, std::span<const std::string_view> names,
                          const DvDataType* failedType = nullptr);

class DvTextInput {
 public:
  DvTextInput() = default;
  DvTextInput(const DvTextInput&) = delete;
  DvTextInput& operator=(const DvTextInput&) = delete;
  ~DvTextInput();

  char separator = '\t';
  bool closeWhenDone = true;
  bool backslashes = false;

  void setFile(std::string name) { name_ = std::move(name); }
  void setFile(std::FILE* stream) { stream_ = stream; }
  void setFilePath(const std::vector<std::string>& directories) { directories_ = directories; }
  void setEndString(const char* text) {
    hasEnd_ = text != nullptr;
    end_ = text ? text : "";
  }
  [[nodiscard]] const std::string& fileName() const { return name_; }
  [[nodiscard]] std::FILE* stream() const { return stream_; }

  /// Opens the named file (absolute, else in each search directory, else relative); with no
  /// name the stream given is used. Reports and returns the failure.
  [[nodiscard]] int open();
  /// True when the next bytes are the header of a binary data file. Reads nothing away.
  [[nodiscard]] bool atBinaryHeader();
  /// The next record: 1, 0 at the end (or the end string), -1 for a line that is too long, -2
  /// when the file could not be read on (an input or output error): what was read before it is
  /// not taken for the whole file, and a line that the failure cut is not handed out.
  [[nodiscard]] int next(std::string_view& line);
  [[nodiscard]] int recordNumber() const { return record_; }
  /// Closes the stream when closeWhenDone is set; frees the buffer.
  void finish();
  /// The stream's position where the unread bytes start (for handing it to the binary reader).
  [[nodiscard]] long logicalPosition() const;

  // The message forms; each reports through dvReportErrorPrintf.
  void reportError(int code, const char* columnName) const;
  void reportError(int code, int recordNumber) const;
  /// "NAME: line N Out of memory", then that the line is too long and how long one may be.
  void reportLineTooLong(int recordNumber) const;
  /// "NAME: line N cannot be read: REASON", N the record that the failed read was to give.
  void reportReadError() const;
  void reportError(int code, int recordNumber, std::size_t position, std::string_view line,
                   const char* columnName) const;
  /// The field error of `line`, its excerpt and, for the usual mistakes, what to change (see
  /// dvFailureHint; `names` are the declared columns, `failedType` the failing one's type).
  void reportFieldError(const DvFieldError& error, std::string_view line,
                        std::span<const std::string_view> names,
                        const DvDataType* failedType = nullptr) const;

 private:
  bool fill();
  [[nodiscard]] const char* displayName() const;
  void report(int code, int recordNumber, std::size_t position, std::string_view line,
              const char* columnName, std::string_view hint) const;

  std::string name_;
  std::FILE* stream_ = nullptr;
  bool opened_ = false;
  std::vector<std::string> directories_;
  bool hasEnd_ = false;
  std::string end_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t filled_ = 0;
  bool eof_ = false;
  bool stopped_ = false;
  int readError_ = 0;  // the errno of a failed read, which ends the input
  int record_ = 0;
};
