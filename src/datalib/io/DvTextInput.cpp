/*
 * Turns a data file into records and explains the ones that fail to parse. open() settles the
 * stream, and atBinaryHeader() and next() both draw on one buffer that fill() extends, where the
 * bytes from begin_ to filled_ are still unread. The DvRecordParser constructor picks the way each
 * column is read. A failed record goes through reportFieldError(), which joins the position, an
 * excerpt from dvErrorExcerpt() and advice from dvFailureHint() into one message.
 */
#include "datalib/io/DvTextInput.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <typeinfo>

#include "base/Files.h"
#include "datalib/io/DvBinaryFile.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "fmt/format.h"

namespace {
constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kFirstBlock = 1 << 16;

/// Opens a data file to read when it is a regular file, and only then: a FIFO or a device is
/// never waited for or read. Null with `errno` set, or 0 for a file that is not a regular one.
std::FILE* openToRead(const std::string& path) {
  base::Result<base::Stream> stream = base::openRegularStream(path);
  if (!stream) {
    errno = stream.error().code;
    return nullptr;
  }
  return stream->release();
}
}  // namespace

// The types must be non-null, as typeid of a dereferenced null pointer throws std::bad_typeid. A
// column starts as General, which parse() sends to readFromString, and gets a faster kind only on
// an exact match.
DvRecordParser::DvRecordParser(std::span<DvDataType* const> types, char separator, bool backslashes)
    : separator_(separator), backslashes_(backslashes) {
  // A separator that could continue a number would end the field sooner for readFromString.
  bool numbers = dvplain::canStop(separator);
  columns_.reserve(types.size());
  for (DvDataType* type : types) {
    // By the exact class: a subclass may parse in its own way, even one without a type record.
    const std::type_info& id = typeid(*type);
    Column c{Kind::General, type, nullptr};
    if (numbers && id == typeid(DvIntType)) c.kind = Kind::Int;
    if (numbers && id == typeid(DvFloatType)) c.kind = Kind::Float;
    if (numbers && id == typeid(DvDoubleType)) c.kind = Kind::Double;
    if (id == typeid(DvUniqueStringType)) {
      c.kind = Kind::UniqueString;
      c.table = &static_cast<DvUniqueStringType*>(type)->table();
    }
    columns_.push_back(c);
  }
}

DvTextInput::~DvTextInput() { finish(); }

const char* DvTextInput::displayName() const { return name_.empty() ? "(stream)" : name_.c_str(); }

// errno carries the outcome of openToRead() through the search: 0 with a null stream means that
// the path is not a regular file, and another value that the next place may be tried.
int DvTextInput::open() {
  if (name_.empty()) {
    if (!stream_) {
      reportError(DV_FILE_ERROR, nullptr);
      return DV_FILE_ERROR;
    }
    return DV_OK;
  }
  std::FILE* f = nullptr;
  if (name_[0] == '/') {
    f = openToRead(name_);
  } else {
    errno = ENOENT;
    for (const std::string& dir : directories_) {
      if (dir.empty()) continue;
      std::string joined = dir.back() == '/' ? dir + name_ : dir + "/" + name_;
      // A path that exists but is not a regular file ends the search, so that it is reported and
      // not passed over for a later directory.
      if ((f = openToRead(joined)) || errno == 0) break;
    }
    if (!f && errno != 0) f = openToRead(name_);
  }
  if (!f) {
    if (errno == 0) {
      dvReportErrorPrintf("{}: it is not a regular file\n", displayName());
      return DV_FILE_ERROR;
    }
    reportError(errno, nullptr);
    return DV_FILE_ERROR;
  }
  stream_ = f;
  // finish() closes a stream opened here whatever closeWhenDone says; that setting decides only
  // for a stream the caller handed in.
  opened_ = true;
  return DV_OK;
}

// Moves the unread bytes to the front and appends what one read gives. The buffer may shift or be
// reallocated, so a line handed out by next() is valid only until the following call of next() or
// finish().
bool DvTextInput::fill() {
  if (eof_ || !stream_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, filled_ - begin_);
    filled_ -= begin_;
    begin_ = 0;
  }
  // Small inputs get a small buffer; large ones are read 1 MiB at a time.
  std::size_t block = buffer_.empty() ? kFirstBlock : kBlock;
  // With 30 unread bytes in a buffer of 65,536, the free 65,506 are less than 1 MiB, so the buffer
  // grows to 1,048,606 bytes.
  if (buffer_.size() - filled_ < block) buffer_.resize(filled_ + block);
  errno = 0;
  std::size_t got = std::fread(buffer_.data() + filled_, 1, buffer_.size() - filled_, stream_);
  filled_ += got;
  if (std::ferror(stream_)) {
    // errno was cleared before the read so that an old value is not taken for this failure. Bytes
    // that came before the error are kept, and next() returns -2 only after the complete lines
    // among them are used up.
    readError_ = errno ? errno : EIO;
    eof_ = true;
  }
  if (got == 0) eof_ = true;
  return got > 0;
}

bool DvTextInput::atBinaryHeader() {
  while (filled_ - begin_ < 64 && fill()) {
  }
  if (filled_ - begin_ < 64) return false;
  return dvIsBinaryHeader(
      std::span(reinterpret_cast<const std::uint8_t*>(buffer_.data() + begin_), 64));
}

long DvTextInput::logicalPosition() const {
  long at = stream_ ? std::ftell(stream_) : -1;
  if (at < 0) return -1;
  // ftell() includes the bytes that are buffered but unread: after a first read of 65,536 bytes
  // from the start of a file, with none consumed, the result is 65,536 - 65,536 = 0.
  return at - static_cast<long>(filled_ - begin_);
}

int DvTextInput::next(std::string_view& line) {
  for (;;) {
    if (stopped_) return 0;
    std::size_t available = filled_ - begin_;
    const char* start = buffer_.data() + begin_;
    // The line feed must lie within the first kDvMaxLine bytes: 1,048,575 bytes and a line feed
    // pass, and one byte more gives -1.
    const void* lf =
        available ? std::memchr(start, '\n', std::min(available, kDvMaxLine)) : nullptr;
    if (!lf) {
      if (available >= kDvMaxLine) return -1;
      if (fill()) continue;
      if (readError_) return -2;
      // fill() may have moved the buffer even when nothing more came.
      start = buffer_.data() + begin_;
      available = filled_ - begin_;
      if (available == 0) return 0;
      line = std::string_view(start, available);  // the last line, without a line feed
      begin_ = filled_;
    } else {
      std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
      // begin_ moves by the full length before n is shortened: for the letter a followed by CR LF,
      // n is 2, begin_ advances by 3 and the record is one byte long.
      begin_ += n + 1;
      if (n > 0 && start[n - 1] == '\r') --n;  // a line ended by CR LF
      if (n == 0) continue;                    // empty lines are neither records nor counted
      line = std::string_view(start, n);
    }
    // The end string is compared after the CR is gone and is not counted as a record; stopped_
    // makes later calls return 0 as well.
    if (hasEnd_ && line == end_) {
      stopped_ = true;
      return 0;
    }
    ++record_;
    return 1;
  }
}

// A second call does no harm, since the pointer to a closed stream is cleared. name_, record_ and
// readError_ are kept, so a message can still be reported afterwards.
void DvTextInput::finish() {
  if (stream_ && (closeWhenDone || opened_)) std::fclose(stream_);
  if (stream_ && (closeWhenDone || opened_)) stream_ = nullptr;
  opened_ = false;
  std::vector<char>().swap(buffer_);
  begin_ = filled_ = 0;
}

void DvTextInput::reportReadError() const {
  dvReportErrorPrintf("{}: line {} cannot be read: {}\n", displayName(), record_ + 1,
                      base::errnoText(readError_));
}

std::string dvErrorExcerpt(std::string_view line, std::size_t position) {
  std::string shown;
  std::size_t caret = 0;
  // The loop runs one step past the last byte so that a position at the line's end gets its caret
  // too.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == position) {
      caret = shown.size();
      shown.push_back('^');
    }
    if (i == line.size()) break;
    if (line[i] == '\t') {
      shown += "    ";
    } else {
      shown.push_back(line[i]);
    }
  }
  if (shown.size() > 80) {
    // For 200 plain bytes and position 100, shown has 201 characters with the caret at 100;
    // erasing 60 puts the caret at 40, and the remaining 141 are then cut to 80, with dots at both
    // ends.
    if (caret > 40) {
      shown.erase(0, caret - 40);
      shown.replace(0, 3, "...");
    }
    if (shown.size() > 80) {
      shown.resize(80);
      shown.replace(77, 3, "...");
    }
  }
  return shown;
}

void DvTextInput::reportError(int code, const char* columnName) const {
  if (columnName) {
    dvReportErrorPrintf("{}: {} column {}\n", displayName(), dvErrorString(code), columnName);
  } else {
    dvReportErrorPrintf("{}: {}\n", displayName(), dvErrorString(code));
  }
}

void DvTextInput::reportError(int code, int recordNumber) const {
  dvReportErrorPrintf("{}: line {} {}\n", displayName(), recordNumber, dvErrorString(code));
}

std::string dvLineTooLong(std::string_view name, long long recordNumber) {
  return fmt::format(
      "{}: line {} {}: the line is too long; a line may hold at most {} bytes, its line feed "
      "included",
      name, recordNumber, dvErrorString(DV_OUT_OF_MEMORY), kDvMaxLine);
}

void DvTextInput::reportLineTooLong(int recordNumber) const {
  dvReportErrorPrintf("{}\n", dvLineTooLong(displayName(), recordNumber));
}

void DvTextInput::reportError(int code, int recordNumber, std::size_t position,
                              std::string_view line, const char* columnName) const {
  report(code, recordNumber, position, line, columnName, {});
}

void DvTextInput::report(int code, int recordNumber, std::size_t position, std::string_view line,
                         const char* columnName, std::string_view hint) const {
  std::string excerpt = dvErrorExcerpt(line, position);
  if (!hint.empty()) excerpt.append("\n").append(hint);
  if (columnName) {
    dvReportErrorPrintf("{}: line {} around character {} {} column {} (near ^)\n{}", displayName(),
                        recordNumber, position + 1, dvErrorString(code), columnName, excerpt);
  } else {
    dvReportErrorPrintf("{}: line {} around character {} {} (near ^)\n{}", displayName(),
                        recordNumber, position + 1, dvErrorString(code), excerpt);
  }
}

namespace {

/// `text` without the blanks and quotes around it.
std::string_view unquoted(std::string_view text) {
  auto edge = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
  while (!text.empty() && edge(text.front())) text.remove_prefix(1);
  while (!text.empty() && edge(text.back())) text.remove_suffix(1);
  return text;
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The checks go from the whole line down to the failing field and the first match is returned, so
// their order decides which advice a line with several mistakes gets.
std::string dvFailureHint(const DvFieldError& error, std::string_view line, long long recordNumber,
                          char separator, std::span<const std::string_view> names,
                          const DvDataType* failedType) {
  if (error.code == DV_OK) return {};
  // A carriage return before the fault most likely ended a line of a file with old Mac line
  // ends, so that the whole file reads as one line.
  if (std::size_t cr = line.find('\r'); cr != std::string_view::npos && cr < error.position)
    return "The line holds a carriage return (CR) that no line feed follows, as lines end in "
           "files with old Mac line ends: a line ends with a line feed (LF) or CR LF, and a lone "
           "CR is data. Change each CR to a LF, for example with tr '\\r' '\\n'.";
  if (recordNumber == 1 && !names.empty()) {
    std::size_t matched = 0, at = 0;
    for (std::string_view name : names) {
      std::size_t stop = std::min(line.find(separator, at), line.size());
      if (sameLetters(unquoted(line.substr(at, stop - at)), name)) ++matched;
      if (stop == line.size()) break;
      at = stop + 1;
    }
    // More than half of the declared names must match: 2 of 3 are enough (4 > 3), 2 of 4 are not
    // (4 > 4 fails).
    if (matched * 2 > names.size())
      return "Line 1 holds the column names: the data file begins with a header line. Remove "
             "that line; the schema names the columns.";
  }
  if (recordNumber == 1 && error.column == 0 && line.starts_with("\xEF\xBB\xBF"))
    return "The file begins with a byte order mark (the bytes EF BB BF that some programs write "
           "first in a UTF-8 file), which is read as part of the first field. Save the file "
           "without it.";
  if (names.size() > 1 && line.find(separator) == std::string_view::npos) {
    // The whole line is one field: the file most likely separates its fields by another
    // character, which the schema's input then names.
    for (char other : std::string_view(",;|\t")) {
      if (other == separator || line.find(other) == std::string_view::npos) continue;
      auto shown = [](char c) { return c == '\t' ? std::string("\\t") : std::string(1, c); };
      std::string own = separator == '\t' ? "tab" : "'" + shown(separator) + "'";
      return fmt::format(
          "The line holds no {}, the schema's separator, but holds '{}': fields separated by "
          "'{}' are named in the schema's input, as in options separator '{}';",
          own, shown(other), shown(other), shown(other));
    }
  }
  std::size_t position = std::min(error.position, line.size());
  bool fieldStart = position == 0 || line[position - 1] == separator;
  bool fieldEnd = position == line.size() || line[position] == separator;
  // In "5,,7" position 2 has a separator both before it and at it, so the field is empty. The
  // count errors are left out because they can look the same: "1," read for three columns fails at
  // the line's end, right after a separator.
  if (fieldStart && fieldEnd && error.code != DV_TOO_MUCH_DATA &&
      error.code != DV_INSUFFICIENT_DATA)
    return "The field is empty, which a number or a date cannot be: a missing value is written "
           "?, in a column of any type.";
  // The position may be inside the field or at its end. For "12,abc,7" and position 6, the search
  // back from 5 finds the comma at 2, so the field starts at 3.
  std::size_t start = position == 0 ? 0 : line.rfind(separator, position - 1);
  start = start == std::string_view::npos || position == 0 ? 0 : start + 1;
  std::string_view field = line.substr(start);
  field = field.substr(0, field.find(separator));
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!field.empty() && blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && blank(field.back())) field.remove_suffix(1);
  // A field that ends in a quote is the second half of a quoted text that held the separator.
  auto quote = [](char c) { return c == '"' || c == '\''; };
  bool quotedField = !field.empty() && (quote(field.front()) || quote(field.back()));
  // A separator inside quotes changes the number of fields, as "a,b",3 counts as three, so for a
  // count error a double quote anywhere in the line is enough.
  bool quotedLine = (error.code == DV_TOO_MUCH_DATA || error.code == DV_INSUFFICIENT_DATA) &&
                    line.find('"') != std::string_view::npos;
  if (quotedField || quotedLine)
    return "Quotes are not part of the data file format: a number is written without them, a "
           "text keeps them as part of its value, and a separator between quotes still ends the "
           "field.";
  // The words other programs write for a missing value.
  if (error.code != DV_TOO_MUCH_DATA && error.code != DV_INSUFFICIENT_DATA)
    for (std::string_view word : {"NA", "N/A", "#N/A", "NaN", "NULL", "None", "nil", "-", "."})
      if (sameLetters(field, word))
        return fmt::format(
            "The field holds {}, which a number or a date cannot be: a missing value is written "
            "?, in a column of any type.",
            field);
  // A date of another form, such as 2024-03-01 or 1 March 2024; one in its form but out of
  // range says so already.
  const auto* date = dynamic_cast<const DvDateTimeType*>(failedType);
  // date is null when failedType is null or not a date type. The advice describes a single form,
  // so a date column with a different format gets none.
  if (date && date->format() == "%V1" && error.code != DV_TOO_MUCH_DATA &&
      error.code != DV_INSUFFICIENT_DATA && error.code != DV_TIME_RANGE)
    return "A date is written month/day/year, with hour:minute:second if you like: 03/01/2024 or "
           "03/01/2024 14:30:00, each number within its range; other forms, such as 2024-03-01, "
           "are not read.";
  return {};
}

void DvTextInput::reportFieldError(const DvFieldError& error, std::string_view line,
                                   std::span<const std::string_view> names,
                                   const DvDataType* failedType) const {
  // A string_view need not end in a null byte, so the name is copied before c_str() passes it on.
  // For column -1, as with too much data, null is passed and the message names no column.
  std::string column;
  if (error.column >= 0 && static_cast<std::size_t>(error.column) < names.size())
    column = names[static_cast<std::size_t>(error.column)];
  report(error.code, record_, error.position, line, error.column >= 0 ? column.c_str() : nullptr,
         dvFailureHint(error, line, record_, separator, names, failedType));
}
