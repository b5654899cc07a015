// Format file grammar: see FormatFile.h. Everything after the two kind characters is read as
// blank-separated integers and names, so line breaks are free.

#include "assoc/txbasket/FormatFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace txbasket {

namespace {

// Parses a format description in one forward pass: parseFormat decodes the kind characters, then a
// Scanner feeds the rest to the reader for that kind. Each reader consumes numbers and names in a
// fixed order, so the order of the calls is the grammar itself. Sizes and ranges are checked
// before a format is returned, because field extraction later copies bytes at those offsets
// without checks of its own. Record sizes are capped at 2^24 = 16,777,216 bytes.
constexpr int kMaxRecordSize = 1 << 24;

// A cursor over the text. A failed read skips leading blanks but consumes nothing else. The text
// is only viewed, so it must outlive the scanner, while names are copied out.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r' ||
                              s_[i_] == '\v' || s_[i_] == '\f'))
      ++i_;
  }
  bool integer(int& out) {
    blanks();
    std::size_t j = i_;
    // from_chars does not accept a leading plus sign, so it is stepped over here. A number too
    // large for int fails like a malformed one.
    if (j < s_.size() && s_[j] == '+') ++j;
    auto [p, ec] = std::from_chars(s_.data() + j, s_.data() + s_.size(), out);
    if (ec != std::errc()) return false;
    i_ = static_cast<std::size_t>(p - s_.data());
    return true;
  }
  bool word(std::string& out) {
    blanks();
    std::size_t j = i_;
    while (j < s_.size() && !(s_[j] == ' ' || s_[j] == '\t' || s_[j] == '\n' || s_[j] == '\r')) ++j;
    if (j == i_) return false;
    out.assign(s_.substr(i_, j - i_));
    i_ = j;
    return true;
  }
  // Reads a name between backquotes, which may therefore contain blanks or line ends. An empty
  // pair or a missing closing mark fails.
  bool quoted(std::string& out) {
    blanks();
    if (i_ >= s_.size() || s_[i_] != '`') return false;
    std::size_t close = s_.find('`', i_ + 1);
    if (close == std::string_view::npos || close == i_ + 1) return false;
    out.assign(s_.substr(i_ + 1, close - i_ - 1));
    i_ = close + 1;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

base::Error formatError(std::string_view what) {
  return base::fail("Error in format file: ", what, "\n");
}

base::Error countError(std::string_view head, int expected, int actual) {
  return base::fail(head, "Expected = ", std::to_string(expected),
                    ", Actual = ", std::to_string(actual), "\n");
}

/// Reads "count total (offset length)*" for one field of a fixed-width one-item format.
base::Status readField(Scanner& in, Field& f, std::string_view incomplete, std::string_view head) {
  int count = 0;
  if (!in.integer(count) || !in.integer(f.total) || count < 0) return formatError(incomplete);
  // Lengths are not range-checked yet, so they are added in a wider type. "2 7 0 4 10 3" means two
  // ranges totalling 7 bytes, 4 at offset 0 and 3 at offset 10.
  long long sum = 0;
  for (int i = 0; i < count; ++i) {
    Range r;
    if (!in.integer(r.offset) || !in.integer(r.length)) return formatError(incomplete);
    f.ranges.push_back(r);
    sum += r.length;
  }
  if (sum != f.total) return countError(head, f.total, static_cast<int>(sum));
  return {};
}

/// A range must lie inside the record: an offset or length below 0 or an end past the record
/// would read outside it.
base::Status checkRanges(const Field& f, int recordSize) {
  // The end is computed in long long because offset plus length could overflow int. In a 10-byte
  // record, offset 7 with length 3 just fits and length 4 does not.
  for (const Range& r : f.ranges)
    if (r.offset < 0 || r.length < 0 || static_cast<long long>(r.offset) + r.length > recordSize)
      return base::fail("Error in format file: range (", std::to_string(r.offset), ", ",
                        std::to_string(r.length), ") lies outside the record of ",
                        std::to_string(recordSize), " bytes\n");
  return {};
}

// Appends the column widths to the layout and returns their sum through `sum`. Checking the sum
// after each addition keeps it within int, and columnField relies on that when it adds up offsets.
base::Status readWidths(Scanner& in, Layout& layout, int& sum, std::string_view countLabel,
                        std::string_view widthLabel) {
  int columns = 0;
  if (!in.integer(columns) || columns < 1 || columns > 1 << 16) return formatError(countLabel);
  sum = 0;
  for (int i = 0; i < columns; ++i) {
    int w = 0;
    if (!in.integer(w) || w < 0 || w > kMaxRecordSize) return formatError(widthLabel);
    layout.widths.push_back(w);
    sum += w;
    if (sum > kMaxRecordSize) return formatError(widthLabel);
  }
  return {};
}

// Turns a zero-based column number into a byte range in the rebuilt record. With widths 4, 6, 3,
// column 2 starts at 10 and has length 3. The widths must be read first, since an empty list
// rejects every column.
base::Status columnField(Scanner& in, const Layout& layout, Field& f, std::string_view label) {
  int column = 0;
  if (!in.integer(column) || column < 0 || column >= static_cast<int>(layout.widths.size()))
    return formatError(label);
  int offset = 0;
  for (int i = 0; i < column; ++i) offset += layout.widths[static_cast<std::size_t>(i)];
  f.ranges = {Range{offset, layout.widths[static_cast<std::size_t>(column)]}};
  f.total = f.ranges[0].length;
  return {};
}

base::Result<Format1> readFormat1(Scanner& in, bool fixed) {
  Format1 f;
  f.layout.fixed = fixed;
  if (!fixed) {
    int sum = 0;
    if (auto s = readWidths(in, f.layout, sum, "# of columns", "column widths"); !s)
      return s.error();
    // A delimited one-item format states no record size; it is the sum of the widths. The ranges
    // come from those same widths, so this branch needs no checkRanges.
    f.recordSize = sum;
    if (auto s = columnField(in, f.layout, f.txId, "transaction column #"); !s) return s.error();
    if (auto s = columnField(in, f.layout, f.item, "item column #"); !s) return s.error();
    int flag = 0;
    if (!in.integer(flag)) return formatError("description flag");
    f.hasDescription = flag != 0;
    if (f.hasDescription)
      if (auto s = columnField(in, f.layout, f.description, "description column #"); !s)
        return s.error();
    return f;
  }
  if (!in.integer(f.recordSize) || f.recordSize < 0 || f.recordSize > kMaxRecordSize)
    return formatError("Bad byte count");
  if (auto s = readField(in, f.txId, "Incomplete Tx Id specification",
                         "Error in format file in transaction count: ");
      !s)
    return s.error();
  if (auto s = readField(in, f.item, "Incomplete item specification",
                         "Error in format file in item count: ");
      !s)
    return s.error();
  int flag = 0;
  if (!in.integer(flag)) return formatError("No description indicator");
  f.hasDescription = flag != 0;
  if (f.hasDescription)
    if (auto s = readField(in, f.description, "Incomplete description",
                           "Error in format file in description count: ");
        !s)
      return s.error();
  // An absent description keeps its default total of 0 and has no ranges, so it passes this check
  // and the next.
  long long total = static_cast<long long>(f.txId.total) + f.item.total + f.description.total;
  if (f.recordSize < total)
    return countError("Error in format file (total count): ", f.recordSize,
                      static_cast<int>(total));
  for (const Field* field : {&f.txId, &f.item, &f.description})
    if (auto s = checkRanges(*field, f.recordSize); !s) return s.error();
  return f;
}

base::Result<Format2> readFormat2(Scanner& in, bool fixed, bool quoted) {
  Format2 f;
  f.layout.fixed = fixed;
  int count = 0;
  if (!in.integer(f.recordSize) || f.recordSize < 0 || f.recordSize > kMaxRecordSize)
    return formatError("Bad byte count");
  if (!in.integer(count) || count < 0) return formatError("Bad item count");
  if (!fixed) {
    int sum = 0;
    if (auto s = readWidths(in, f.layout, sum, "# of columns", "column widths"); !s)
      return s.error();
    // Unlike the one-item kind, this one states the record size for delimited input too. The
    // columns may be narrower than the record but not wider.
    if (sum > f.recordSize)
      return base::fail("Error in format file: column widths add up to ", std::to_string(sum),
                        ", more than the record size ", std::to_string(f.recordSize), "\n");
  }
  long long largestEnd = 0;
  for (int n = 0; n < count; ++n) {
    ColumnItem item;
    int ranges = 0;
    bool named = quoted ? in.quoted(item.name) : in.word(item.name);
    if (!named || !in.integer(ranges) || !in.integer(item.field.total) ||
        !in.integer(item.maxBins) || ranges < 0)
      return formatError("Incomplete item specfication");
    long long sum = 0;
    for (int i = 0; i < ranges; ++i) {
      Range r;
      if (!in.integer(r.offset) || !in.integer(r.length))
        return formatError("Incomplete item specfication");
      item.field.ranges.push_back(r);
      sum += r.length;
      // Remembers the furthest end over all items, so an undersized record is reported once with
      // the size it would need.
      largestEnd = std::max(largestEnd, static_cast<long long>(r.offset) + r.length);
    }
    if (sum != item.field.total)
      return base::fail("Error in format file in item ", item.name, ": ",
                        "Expected count = ", std::to_string(item.field.total),
                        ", Actual count = ", std::to_string(sum), "\n");
    // With negatives folded to 0, "equal to 0" and "not above 0" both mean categorical, and the
    // conversion code uses both tests.
    if (item.maxBins < 0) item.maxBins = 0;
    // The format-wide maximum is above 0 exactly when some column is numeric, which is how
    // convertOnePerColumn decides whether to run the sampling pass.
    if (item.maxBins > f.maxBins) f.maxBins = item.maxBins;
    f.items.push_back(std::move(item));
  }
  if (largestEnd > f.recordSize)
    return countError("Error in format file (record size): ", f.recordSize,
                      static_cast<int>(std::min<long long>(largestEnd, INT32_MAX)));
  // The furthest-end test misses negative values: offset -2 with length 4 ends at 2 but starts
  // before the record.
  for (const ColumnItem& item : f.items)
    if (auto s = checkRanges(item.field, f.recordSize); !s) return s.error();
  return f;
}

}  // namespace

base::Result<Format> parseFormat(std::string_view text) {
  if (text.size() < 2 || (text[0] != 's' && text[0] != 'm') ||
      (text[1] != 'f' && text[1] != 'd' && text[1] != '\n'))
    return formatError("Bad format specification");
  // A line end as second character means fixed-width records with plain, blank-delimited names;
  // "f" and "d" both select backquoted names. The quoting only matters for the "m" kind.
  const bool fixed = text[1] != 'd';
  const bool quoted = text[1] != '\n';
  // In the short form the line end stays in the scanned text, where it counts as a blank. Text
  // left over after the last expected value is not examined.
  Scanner in(text.substr(text[1] == '\n' ? 1 : 2));
  if (text[0] == 's') {
    auto f = readFormat1(in, fixed);
    if (!f) return f.error();
    return Format(std::move(f.value()));
  }
  auto f = readFormat2(in, fixed, quoted);
  if (!f) return f.error();
  return Format(std::move(f.value()));
}

}  // namespace txbasket
