// Counts file reader: see CountsFile.h.

#include "assoc/formats/CountsFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace assoc {

namespace {

/// Walks the lines of a text and the numbers within a line.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // A line feed that ends the text starts no further empty line.
  [[nodiscard]] bool atEnd() const { return pos_ >= text_.size(); }
  // The number of the line last handed out, counted from 1, which is the one `bad` names.
  [[nodiscard]] int number() const { return number_; }
  /// The next line without its line feed; false at the end of the text.
  bool next(std::string_view& line) {
    if (atEnd()) return false;
    std::size_t nl = text_.find('\n', pos_);
    std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
    line = text_.substr(pos_, end - pos_);
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    ++number_;
    return true;
  }

 private:
  // Only a view: the caller's text must outlive this object and the lines it hands out.
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

// Takes a number off the front of `s` after skipping blanks, and leaves `s` as it was on failure
// or overflow. It stops at the first non-digit, so "12abc" gives 12 and the caller must check what
// follows.
bool integer(std::string_view& s, std::int64_t& out) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
  const char* b = s.data() + i;
  auto [p, ec] = std::from_chars(b, s.data() + s.size(), out);
  if (ec != std::errc()) return false;
  s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  return true;
}

// Consumes `word` only when it matches exactly, so after a failure the caller can try another word
// on the same text.
bool literal(std::string_view& s, std::string_view word) {
  if (!s.starts_with(word)) return false;
  s.remove_prefix(word.size());
  return true;
}

// Carriage returns count as blank, so files with CR LF line ends are accepted.
bool restBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

base::Error bad(const Lines& lines, std::string_view what) {
  return base::fail("Counts file, line ", std::to_string(lines.number()), ": ", what, "\n");
}

}  // namespace

// Reads the header, then an optional item map, then sections in rising order of pattern size.
// Sections above `maxSize` are checked like the others but not stored. The first bad line ends the
// parse with an error, so the caller does not get a partly filled result.
base::Result<CountsFile> parseCountsFile(std::string_view text, int maxSize) {
  CountsFile file;
  Lines lines(text);
  std::string_view line;
  if (!lines.next(line)) return base::fail("Counts file is empty\n");
  {
    std::int64_t n = 0;
    std::string_view s = line;
    if (!literal(s, "# transactions=") || !integer(s, n) || !literal(s, " prevalence="))
      return bad(lines, "expected the header \"# transactions=N prevalence=P\"");
    // strtof needs a terminated string, which a view into the text does not provide.
    std::string rest(s);
    char* end = nullptr;
    file.prevalence = std::strtof(rest.c_str(), &end);
    if (end == rest.c_str() || !restBlank(end)) return bad(lines, "bad prevalence");
    file.transactions = n;
  }
  // A section's index is its pattern size, so size 3 is at index 3 and index 0 stays unused. The
  // vector is not resized afterwards, which keeps the `section` pointers below valid.
  file.sections.resize(static_cast<std::size_t>(maxSize) + 1);
  bool haveMap = false;
  int lastSize = 0;
  while (lines.next(line)) {
    std::string_view s = line;
    std::int64_t a = 0, b = 0;
    if (restBlank(s)) continue;
    // The map is accepted once and only before the first section; anywhere else its line is
    // refused as a bad section header.
    if (!haveMap && lastSize == 0 && literal(s, "# map_card=")) {
      std::int64_t card = 0;
      if (!integer(s, card) || card < 0 || !restBlank(s)) return bad(lines, "bad map header");
      std::unordered_set<std::int64_t> mapped;
      for (std::int64_t i = 0; i < card; ++i) {
        if (!lines.next(line)) return base::fail("Counts file ends inside the item map\n");
        s = line;
        // A map line holds the index and then the item id. Indexes must run from 0 without gaps,
        // because the position in `indexToItem` is the index: "0 17" and "1 42" give {17, 42}.
        if (!integer(s, b) || !integer(s, a) || !restBlank(s) || b != i)
          return bad(lines, "bad item map line");
        if (a < 0 || a > INT32_MAX) return bad(lines, "item id outside 0 to 2147483647");
        // Two indexes of one item would let a set hold it twice under two numbers.
        if (!mapped.insert(a).second) return bad(lines, "the item map gives an item id twice");
        file.indexToItem.push_back(static_cast<std::int32_t>(a));
      }
      haveMap = true;
      continue;
    }
    std::int64_t size = 0, card = 0;
    if (!literal(s, "# size=") || !integer(s, size) || !literal(s, " card=") || !integer(s, card) ||
        !restBlank(s) || size < 1 || card < 0)
      return bad(lines, "expected a section header \"# size=K card=N\"");
    // This also refuses a second section of the same size, whose patterns would otherwise be
    // appended to the first.
    if (size <= lastSize) return bad(lines, "section sizes must ascend");
    lastSize = static_cast<int>(size);
    const bool keep = size <= maxSize;
    CountsSection* section = keep ? &file.sections[static_cast<std::size_t>(size)] : nullptr;
    if (section) section->size = static_cast<int>(size);
    std::vector<std::int64_t> pattern;
    for (std::int64_t p = 0; p < card; ++p) {
      if (!lines.next(line))
        return base::fail("Counts file ends inside the section of size ", std::to_string(size),
                          "\n");
      s = line;
      pattern.clear();
      // A line holds `size` pairs of level and item index, then the count: with size 2, "0 3 0 5
      // 120" is items 3 and 5 at level 0, counted 120 times. Pairs are stored flat, so pattern p
      // of that section starts at items[2 * p].
      for (std::int64_t i = 0; i < size; ++i) {
        if (!integer(s, a) || !integer(s, b)) return bad(lines, "cut pattern line");
        if (a < 0 || a > INT32_MAX) return bad(lines, "level outside 0 to 2147483647");
        if (b < 0 || b >= static_cast<std::int64_t>(file.indexToItem.size()))
          return bad(lines, "item index outside the item map");
        pattern.push_back(b);
        if (section)
          section->items.push_back({static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)});
      }
      // A set holds each item once; a repeated one would make rules of an item with itself.
      std::sort(pattern.begin(), pattern.end());
      // Only the indexes are compared, so one item at two levels is refused too. Sorting the
      // separate `pattern` leaves the stored items in file order.
      if (std::adjacent_find(pattern.begin(), pattern.end()) != pattern.end())
        return bad(lines, "the pattern holds an item more than once");
      if (!integer(s, a) || !restBlank(s)) return bad(lines, "cut pattern line");
      if (a < 1 || a > file.transactions) return bad(lines, "count outside 1 to the transactions");
      if (section) section->counts.push_back(a);
    }
  }
  // Every line ends with a line feed, so a file without one at its end was cut, and a count or
  // number cut short would otherwise read as a smaller one.
  if (text.back() != '\n')
    return base::fail("Counts file ends inside a line: its last line is cut\n");
  return file;
}

}  // namespace assoc
