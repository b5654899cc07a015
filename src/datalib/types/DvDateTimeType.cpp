/*
 * Stores a date-time as a signed 64-bit count of seconds from 1753-01-01 00:00:00, with one
 * reserved count standing for null. Parsing and adding a quantity fill the calendar fields of a
 * dtm, which mkDateTime carries into range and folds into a count. Printing and the calendar part
 * accessors go the other way through readableDateTime. The layouts "%V1" and "%V2" are special:
 * printing has a fixed path for them, while parsing first rewrites text and format into
 * fixed-width fields. Sums, differences and comparisons work on the raw counts and only look out
 * for null.
 */
#include "datalib/types/DvDateTimeType.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>

#include "datalib/types/DvNumberOps.h"

using dvnum::load;
using dvnum::store;
using LL = long long;

const char* DvDateTimeDefaultFormatString = "%V1";
int DvDateTimeMaxFixedWidth = 10;

namespace {

constexpr LL kNull = DvDateTimeType::kNull;
// Days of the year that precede each month; the row is chosen by dtm's leap field, 0 for common
// and 1 for leap years.
constexpr std::array<std::array<int, 12>, 2> kDaysBefore = {{
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
}};
// Padded to nine characters because formatTime copies 3 to 9 characters from the start of a name
// whatever its length.
constexpr const char* kPrintMonths[12] = {"January  ", "February ", "March    ", "April    ",
                                          "May      ", "June     ", "July     ", "August   ",
                                          "September", "October  ", "November ", "December "};
constexpr const char* kParseMonths[12] = {"january",   "february", "march",    "april",
                                          "may",       "june",     "july",     "august",
                                          "september", "october",  "november", "december"};
// Singular and plural stand in pairs, so index / 2 numbers the unit; addQuantityToTime's letters
// array must keep the same order.
constexpr const char* kUnits[14] = {"year",   "years",   "month",   "months",  "day",
                                    "days",   "hour",    "hours",   "minute",  "minutes",
                                    "second", "seconds", "quarter", "quarters"};

bool isLeap(LL y) {  // y counted from 1753
  LL Y = y + 1753;
  return Y % 4 == 0 && (Y % 400 == 0 || Y % 100 != 0);
}
int yearLength(LL y) { return isLeap(y) ? 366 : 365; }
// Days from 1753-01-01 to the first day of year y. For y of 0 or more, the divisions count the
// leap days passed: the offsets 52 and 152 make the century terms step just after 1800 and 2000,
// at y = 48 (1801) and y = 248 (2001).
LL daysBefore(LL y) { return 365 * y + y / 4 - (y + 52) / 100 + (y + 152) / 400; }

// Splits a zero-based day of the year into month (from 0) and day (from 1). t.leap must already
// match the year: day 59 is 1 March in a common year and 29 February in a leap year.
void setMonthDay(dtm& t, int doy) {
  const auto& table = kDaysBefore[t.leap];
  int m = 11;
  while (m > 0 && table[static_cast<std::size_t>(m)] > doy) --m;
  t.month = m;
  t.day = doy - table[static_cast<std::size_t>(m)] + 1;
}

// One buffer per thread, so a text returned by stringValue lasts until the next call on the same
// thread.
std::string& buffer() {
  thread_local std::string b;
  return b;
}

// The width is a minimum: shorter numbers get leading zeros, longer ones are written whole, and
// width 0 never pads.
void appendNumber(std::string& out, LL value, int width) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) out.push_back('0');
  out.append(digits, end);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Folds t into a count of seconds and leaves t itself normalised. Fields may lie above their usual
// range but not below it, since the carries only go upwards. On overflow it returns false and out
// is untouched.
bool mkDateTime(dtm& t, long long& out) {
  // Carries run from the smallest unit up, so each division sees what the one below passed on.
  // Whole days are held back in extraDays until the month is settled.
  t.minute += t.second / 60;
  t.second %= 60;
  t.hour += t.minute / 60;
  t.minute %= 60;
  LL extraDays = t.hour / 24;
  t.hour %= 24;
  t.year += t.month / 12;
  t.month %= 12;
  t.leap = isLeap(t.year);
  // Zero-based day of the year, which may run past the month or the year. 31 January plus one
  // month arrives as month 1, day 31, giving 31 + 31 - 1 = 61, which is 3 March in a common year
  // and 2 March in a leap year.
  LL doy = kDaysBefore[t.leap][static_cast<std::size_t>(t.month)] + t.day - 1 + extraDays;
  // Whole 400-year cycles (146097 days each) first, so that large counts cost no loop.
  t.year += doy / 146097 * 400;
  // Any 400 consecutive years hold the same number of days, so skipping cycles is exact from any
  // starting year, and the loop below takes fewer than 400 steps.
  doy %= 146097;
  while (doy >= yearLength(t.year)) {
    doy -= yearLength(t.year);
    ++t.year;
  }
  // Set again because the day carry may have moved to another year, and setMonthDay picks its
  // table by this field.
  t.leap = isLeap(t.year);
  setMonthDay(t, static_cast<int>(doy));
  // Years far beyond any calendar use still parse; past 2^63 seconds they are out of range.
  LL days = daysBefore(t.year) + doy, seconds;
  // 2^63 seconds are about 292 billion years, so a twelve-digit year can exceed them; both the
  // product and the sum are checked.
  if (__builtin_mul_overflow(days, LL{86400}, &seconds) ||
      __builtin_add_overflow(seconds, t.hour * 3600LL + t.minute * 60LL + t.second, &seconds))
    return false;
  out = seconds;
  return true;
}

// The inverse of mkDateTime: splits a count into calendar fields, with the year counted from 1753
// and the month from 0.
void readableDateTime(long long v, dtm& t) {
  LL days = v / 86400;
  LL rest = v % 86400;
  // Division truncates towards zero, so a negative remainder borrows a day: -1 becomes second
  // 86399 of day -1, that is 23:59:59 on the day before.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  // 400 Gregorian years have 146097 days; the estimate is then off by a year at most.
  LL y = days / 146097 * 400 + days % 146097 * 400 / 146097;
  // The loops below correct the estimate. Day 1095 is 1 January 1756, but the estimate gives y =
  // 2; 1095 - 730 = 365 fills that year, so y becomes 3 and the day of the year 0.
  LL doy = days - daysBefore(y);
  while (doy < 0) {
    --y;
    doy += yearLength(y);
  }
  while (doy >= yearLength(y)) {
    doy -= yearLength(y);
    ++y;
  }
  t.year = y;
  t.leap = isLeap(y);
  setMonthDay(t, static_cast<int>(doy));
}

// Prints v by the format and returns false on an unknown letter or a width the field does not
// take; out may then hold a partial text. Null is not recognised here, so stringValue deals with
// it first.
bool DvDateTimeType::formatTime(long long v, std::string_view format, std::string& out) {
  out.clear();
  dtm t;
  readableDateTime(v, t);
  LL year = t.year + 1753;
  // These two must be the whole format: within a longer one, the letter V is refused by the switch
  // below. The year keeps its last four digits.
  if (format == "%V1" || format == "%V2") {
    bool monthFirst = format == "%V1";
    appendNumber(out, monthFirst ? t.month + 1 : t.day, 2);
    out.push_back('/');
    appendNumber(out, monthFirst ? t.day : t.month + 1, 2);
    out.push_back('/');
    appendNumber(out, year % 10000, 4);
    out.push_back(' ');
    appendNumber(out, t.hour, 2);
    out.push_back(':');
    appendNumber(out, t.minute, 2);
    out.push_back(':');
    appendNumber(out, t.second, 2);
    return true;
  }
  // Looked up before printing because %p may follow the %h it affects. With it, hour 0 prints as
  // 12 and hour 15 as 03.
  bool twelve = format.find("%p") != std::string_view::npos;
  for (std::size_t i = 0; i < format.size();) {
    char c = format[i];
    if (isBlank(c)) {
      while (i < format.size() && isBlank(format[i])) ++i;
      out.push_back(' ');
      continue;
    }
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    ++i;
    int width = -1;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
      width = (width < 0 ? 0 : width) * 10 + (format[i] - '0');
      // Stops long before the width could overflow an int.
      if (width > 99) return false;
      ++i;
    }
    if (i >= format.size()) return false;
    char letter = format[i++];
    // Width 2 is the default and pads with a zero; width 1 keeps only the last digit, so 12 prints
    // as 2.
    auto twoDigit = [&](int value) {
      int w = width < 0 ? 2 : width;
      if (w != 1 && w != 2) return false;
      if (w == 1) {
        out.push_back(static_cast<char>('0' + value % 10));
      } else {
        appendNumber(out, value % 100, 2);
      }
      return true;
    };
    bool ok = true;
    switch (letter) {
      case 'D':
        ok = twoDigit(t.day);
        break;
      case 'M':
        ok = twoDigit(t.month + 1);
        break;
      case 'h':
        ok = twoDigit(twelve ? (t.hour % 12 == 0 ? 12 : t.hour % 12) : t.hour);
        break;
      case 'm':
        ok = twoDigit(t.minute);
        break;
      case 's':
        ok = twoDigit(t.second);
        break;
      case 'N': {
        int w = width < 0 ? 3 : width;
        ok = w >= 3 && w <= 9;
        if (ok) out.append(kPrintMonths[t.month], static_cast<std::size_t>(w));
        break;
      }
      case 'Q':
        ok = width < 0 || width == 1;
        if (ok) out.push_back(static_cast<char>('1' + t.month / 3));
        break;
      case 'Y': {
        int w = width < 0 ? 4 : width;
        // The width also cuts the year: 2024 prints as 24 with width 2 and as 002024 with width 6.
        // Width 3 is refused, as it is in parsing.
        ok = w == 1 || w == 2 || (w >= 4 && w <= 12);
        if (ok) {
          LL modulus = 1;
          for (int k = 0; k < w; ++k) modulus *= 10;
          appendNumber(out, year % modulus, w);
        }
        break;
      }
      case 'p':
        ok = width < 0 || width == 2;
        if (ok) out.append(t.hour < 12 ? "AM" : "PM");
        break;
      default:
        ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

// Rewrites loosely written text into fixed-width digits plus the format that reads them. Month
// first, "3/1/24 9:05:00" becomes "030109050024" with "%2M%2D%2h%2m%2s%2Y". Returns the number of
// year digits, or -1 when the text is refused.
int transformSpecialFormat(std::string_view text, std::string_view layout, std::string& textOut,
                           std::string& formatOut) {
  // Reads up to six numbers as "%d/%d/%lld %d:%d:%d" would; missing ones count as 0.
  LL numbers[6] = {0, 0, 0, 0, 0, 0};
  // Entry k is what must stand before number k; the first number has none.
  const char separators[6] = {0, '/', '/', ' ', ':', ':'};
  std::size_t pos = 0;
  int k = 0;
  for (; k < 6; ++k) {
    if (k > 0) {
      if (separators[k] == ' ') {
        // Only checks that there is white space; the loop below skips it, together with any that
        // follows a slash or colon.
        if (pos >= text.size() || !dvnum::isSpace(text[pos])) break;
      } else {
        if (pos >= text.size() || text[pos] != separators[k]) break;
        ++pos;
      }
    }
    while (pos < text.size() && dvnum::isSpace(text[pos])) ++pos;
    const char* begin = text.data() + pos;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), numbers[k]);
    // A number too large for 64 bits also ends here. Its digits are not stepped over, so they
    // remain in rest and the text is refused.
    if (end == begin || ec != std::errc()) {
      numbers[k] = 0;
      break;
    }
    pos = static_cast<std::size_t>(end - text.data());
  }
  // What follows the numbers read is refused rather than dropped: "1:30 PM" would be half past
  // one at night and "03/01/2024T12:00" midnight. A fraction of the seconds is let go.
  std::string_view rest = text.substr(std::min(pos, text.size()));
  while (!rest.empty() && dvnum::isSpace(rest.back())) rest.remove_suffix(1);
  // Only after all six numbers can a point begin a fraction: "12:00:01.250" reads as second 1,
  // while a point without digits is refused.
  if (k == 6 && rest.size() > 1 && rest[0] == '.' &&
      rest.find_first_not_of("0123456789", 1) == std::string_view::npos)
    rest = {};
  while (!rest.empty() && dvnum::isSpace(rest.front())) rest.remove_prefix(1);
  if (!rest.empty()) return -1;
  bool monthFirst = layout.starts_with("M");
  LL month = monthFirst ? numbers[0] : numbers[1];
  LL day = monthFirst ? numbers[1] : numbers[0];
  LL year = numbers[2];
  // Zero passes for month and day because missing numbers count as 0; setTimeFromString then
  // refuses "00" for either, so an empty text is a bad format. Minus signs, which from_chars
  // accepts, are caught here.
  if (month < 0 || month > 12 || day < 0 || day > 31 || numbers[3] < 0 || numbers[3] > 23 ||
      numbers[4] < 0 || numbers[4] > 59 || numbers[5] < 0 || numbers[5] > 59 || year < 0 ||
      year > 999999999999LL)
    return -1;
  textOut.clear();
  // The year goes last since it is the one field whose width varies; the digits written are
  // counted to build its format.
  for (LL n : {month, day, numbers[3], numbers[4], numbers[5]}) appendNumber(textOut, n, 2);
  std::size_t before = textOut.size();
  appendNumber(textOut, year, 0);
  int digits = static_cast<int>(textOut.size() - before);
  formatOut = "%2M%2D%2h%2m%2s%" + std::to_string(digits) + "Y";
  return digits;
}

// Walks format and text side by side until either runs out; fields not reached keep their starting
// values. The value is stored only on success, and "?" stores null.
int DvDateTimeType::setTimeFromString(void* out, std::string_view text, std::string_view format,
                                      bool) {
  if (text == "?") {
    store<LL>(out, kNull);
    return DV_OK;
  }
  std::string rewrittenText, rewrittenFormat;
  if (format == "%V1" || format == "%V2") {
    if (transformSpecialFormat(text, format == "%V1" ? "M/D/Y h:m:s" : "D/M/Y h:m:s", rewrittenText,
                               rewrittenFormat) < 0)
      return DV_BAD_FORMAT;
    text = rewrittenText;
    format = rewrittenFormat;
  }
  dtm t;
  // The year used when none is read. 1996 is a leap year, so 29 February without a year passes the
  // day check.
  t.year = 1996 - 1753;
  bool pm = false, am = false, seenP = false;
  unsigned seen = 0;
  enum : unsigned { kYear = 1, kMonth = 2, kDay = 4, kHour = 8, kMinute = 16, kSecond = 32 };
  std::size_t fi = 0, ti = 0;
  while (fi < format.size() && ti < text.size()) {
    char c = format[fi];
    if (isBlank(c)) {
      while (fi < format.size() && isBlank(format[fi])) ++fi;
      while (ti < text.size() && isBlank(text[ti])) ++ti;
      continue;
    }
    // A literal in the format steps over one character of the text without comparing the two, so
    // "%M/%D" also reads "03-01".
    if (c != '%') {
      ++fi;
      ++ti;
      continue;
    }
    ++fi;
    int width = -1;
    while (fi < format.size() && std::isdigit(static_cast<unsigned char>(format[fi]))) {
      width = (width < 0 ? 0 : width) * 10 + (format[fi] - '0');
      if (width > 99) return DV_BAD_FORMAT;
      ++fi;
    }
    if (fi >= format.size()) return DV_BAD_FORMAT;
    char letter = format[fi++];
    // Needs exactly w digits: "3" does not satisfy %2M. The text position moves only on success.
    auto digitsField = [&](int w, LL& value) {
      if (text.size() - ti < static_cast<std::size_t>(w)) return false;
      value = 0;
      for (int k = 0; k < w; ++k) {
        char d = text[ti + static_cast<std::size_t>(k)];
        if (!std::isdigit(static_cast<unsigned char>(d))) return false;
        value = value * 10 + (d - '0');
      }
      ti += static_cast<std::size_t>(w);
      return true;
    };
    // Lets each field be set once. %M, %Q and %N share the month bit, so a format can give the
    // month in one way only.
    auto once = [&](unsigned flag) {
      if (seen & flag) return false;
      seen |= flag;
      return true;
    };
    LL value = 0;
    switch (letter) {
      case 'Y': {
        int w = width < 0 ? 4 : width;
        if (!(w == 1 || w == 2 || (w >= 4 && w <= 12)) || !once(kYear) || !digitsField(w, value))
          return DV_BAD_FORMAT;
        // Goes by value, not by width: 68 becomes 2068 and 69 becomes 1969, and "0024" becomes
        // 2024.
        if (value < 100) value += value < 69 ? 2000 : 1900;
        if (value < 1753) return DV_TIME_RANGE;
        t.year = value - 1753;
        break;
      }
      case 'M':
      case 'D':
      case 'h':
      case 'm':
      case 's': {
        int w = width < 0 ? 2 : width;
        unsigned flag = letter == 'M'   ? kMonth
                        : letter == 'D' ? kDay
                        : letter == 'h' ? kHour
                        : letter == 'm' ? kMinute
                                        : kSecond;
        if ((w != 1 && w != 2) || !once(flag) || !digitsField(w, value)) return DV_BAD_FORMAT;
        // A first check only: the true length of the month is tested after the loop, since the
        // month or year may come later in the format.
        LL low = (letter == 'M' || letter == 'D') ? 1 : 0;
        LL high = letter == 'M' ? 12 : letter == 'D' ? 31 : letter == 'h' ? 23 : 59;
        if (value < low || value > high) return DV_BAD_FORMAT;
        if (letter == 'M') t.month = static_cast<int>(value - 1);
        if (letter == 'D') t.day = static_cast<int>(value);
        if (letter == 'h') t.hour = static_cast<int>(value);
        if (letter == 'm') t.minute = static_cast<int>(value);
        if (letter == 's') t.second = static_cast<int>(value);
        break;
      }
      case 'Q':
        if ((width >= 0 && width != 1) || !once(kMonth) || !digitsField(1, value) || value < 1 ||
            value > 4)
          return DV_BAD_FORMAT;
        // A quarter stands for its first month: 3 gives month index 6, July.
        t.month = static_cast<int>((value - 1) * 3);
        break;
      case 'N': {
        if ((width >= 0 && (width < 3 || width > 9)) || !once(kMonth)) return DV_BAD_FORMAT;
        std::string name;
        // With a width, exactly that many characters are taken and trailing blanks dropped, which
        // reads back padded names. Without one, up to nine letters are taken.
        if (width >= 0) {
          if (text.size() - ti < static_cast<std::size_t>(width)) return DV_BAD_FORMAT;
          name.assign(text.substr(ti, static_cast<std::size_t>(width)));
        } else {
          while (ti + name.size() < text.size() && name.size() < 9 &&
                 std::isalpha(static_cast<unsigned char>(text[ti + name.size()])))
            name.push_back(text[ti + name.size()]);
        }
        ti += name.size();
        while (!name.empty() && name.back() == ' ') name.pop_back();  // padded names
        // Three letters are enough to tell all twelve months apart, so the prefix search below
        // finds at most one match.
        if (name.size() < 3) return DV_BAD_FORMAT;
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        int found = -1;
        for (int m = 0; m < 12 && found < 0; ++m)
          if (std::string_view(kParseMonths[m]).starts_with(name)) found = m;
        if (found < 0) return DV_BAD_FORMAT;
        t.month = found;
        break;
      }
      case 'p': {
        if ((width >= 0 && width != 2) || seenP || text.size() - ti < 2) return DV_BAD_FORMAT;
        char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[ti])));
        char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[ti + 1])));
        if (b != 'M' || (a != 'A' && a != 'P')) return DV_BAD_FORMAT;
        seenP = true;
        pm = a == 'P';
        am = a == 'A';
        ti += 2;
        break;
      }
      default:
        return DV_BAD_FORMAT;
    }
  }
  int length = (t.month == 1) ? (isLeap(t.year) ? 29 : 28)
               : (t.month == 3 || t.month == 5 || t.month == 8 || t.month == 10) ? 30
                                                                                 : 31;
  if (t.day > length) return DV_BAD_FORMAT;
  // Applied after the loop because %p may precede %h. 12 PM stays 12, 12 AM becomes 0, and an hour
  // above 12 is left as read.
  if (pm && t.hour >= 1 && t.hour <= 11) t.hour += 12;
  if (am && t.hour == 12) t.hour = 0;
  LL value;
  if (!mkDateTime(t, value)) return DV_TIME_RANGE;
  store<LL>(out, value);
  return DV_OK;
}

int DvDateTimeType::isntZero(const void* v) const { return load<LL>(v) != 0; }
int DvDateTimeType::isNull(const void* v) const { return load<LL>(v) == kNull; }
void DvDateTimeType::setNull(void* out) const { store<LL>(out, kNull); }
const void* DvDateTimeType::nullp() const {
  static const LL null = kNull;
  return &null;
}

// The flag plays no part: the given format, or else the type's own, decides. Null prints as "?",
// which setTimeFromString reads back, and a bad format gives a null pointer.
const char* DvDateTimeType::stringValue(const void* v, StringValueFlag, const char* format) const {
  LL value = load<LL>(v);
  if (value == kNull) return "?";
  std::string& out = buffer();
  if (!formatTime(value, format ? std::string_view(format) : std::string_view(format_), out))
    return nullptr;
  return out.c_str();
}

int DvDateTimeType::setFromString(void* out, std::string_view text, bool backslashes) const {
  return setTimeFromString(out, text, format_, backslashes);
}

namespace {
// A null on either side gives null. The sum or difference is taken unsigned so that overflow wraps
// round instead of being undefined.
template <bool Add>
void addTimes(const DvDataType*, const void* x, const void* y, void* out) {
  LL a = load<LL>(x), b = load<LL>(y);
  if (a == kNull || b == kNull) return store<LL>(out, kNull);
  store<LL>(out,
            static_cast<LL>(
                Add ? static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b)
                    : static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b)));
}
}  // namespace

DvBinaryFunc DvDateTimeType::addFunc() const { return &addTimes<true>; }
DvBinaryFunc DvDateTimeType::subtractFunc() const { return &addTimes<false>; }

// The comparison kind makes no difference here. The null mode is settled once by choosing between
// two capture-free lambdas, which convert to plain function pointers.
DvCompareFunc DvDateTimeType::compareFunc(dvCompareType, dvCompareNullsType nulls) const {
  if (nulls == dvNullsUnknown) {
    return [](const void* a, const void* b) {
      LL x = load<LL>(a), y = load<LL>(b);
      if (x == kNull || y == kNull) return kDvUnknownCompare;
      return dvnum::sign(x, y);
    };
  }
  // Used for every mode but dvNullsUnknown: two nulls are equal, and a null sorts before any time.
  return [](const void* a, const void* b) {
    LL x = load<LL>(a), y = load<LL>(b);
    if (x == kNull || y == kNull) return x == y ? 0 : (x == kNull ? -1 : 1);
    return dvnum::sign(x, y);
  };
}

long long DvDateTimeType::longLongIntValue(const void* v) const { return load<LL>(v); }

// Refuses counts before the start of 1753, the same lower limit that parsing sets for years.
int DvDateTimeType::setFromLongLongInt(void* out, long long value) const {
  if (value < 0) return DV_TIME_RANGE;
  store<LL>(out, value);
  return DV_OK;
}

// Adds a quantity such as "3 months" or "3M" to a time. The number may not be negative, blanks
// before the unit are optional, and text after the unit word is not looked at. Null stays null.
int DvDateTimeType::addQuantityToTime(const void* v, std::string_view quantity, void* out) const {
  LL value = load<LL>(v);
  if (value == kNull) {
    store<LL>(out, kNull);
    return DV_OK;
  }
  std::string_view s = dvnum::trimLeft(quantity);
  LL n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (end == s.data() || ec != std::errc() || n < 0) return DV_BAD_FORMAT;
  std::string_view rest =
      dvnum::trimLeft(std::string_view(end, static_cast<std::size_t>(s.data() + s.size() - end)));
  std::size_t wordEnd = 0;
  while (wordEnd < rest.size() && !dvnum::isSpace(rest[wordEnd])) ++wordEnd;
  std::string unit(rest.substr(0, wordEnd));
  char kind = 0;
  // Single letters are case-sensitive because M is month and m is minute; whole words match in any
  // case.
  if (unit.size() == 1) {
    if (!std::strchr("DMQYhms", unit[0])) return DV_BAD_FORMAT;
    kind = unit[0];
  } else {
    for (char& ch : unit) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const char letters[7] = {'Y', 'M', 'D', 'h', 'm', 's', 'Q'};
    // "hours" is entry 7, and 7 / 2 = 3 picks h. A missing unit matches nothing and is a bad
    // format.
    for (int k = 0; k < 14 && !kind; ++k)
      if (unit == kUnits[k]) kind = letters[k / 2];
    if (!kind) return DV_BAD_FORMAT;
  }
  // With this limit, even n days added to t.day stay within an int.
  if (n > 1000000000LL) return DV_TIME_RANGE;
  dtm t;
  readableDateTime(value, t);
  // Carry into wider fields first so that the int fields cannot overflow.
  switch (kind) {
    case 'Y':
      t.year += n;
      break;
    case 'Q':
      // Five quarters are 15 months: one year and three months. A month index pushed past 11 is
      // carried by mkDateTime.
      t.year += (3 * n) / 12;
      t.month += static_cast<int>((3 * n) % 12);
      break;
    case 'M':
      t.year += n / 12;
      t.month += static_cast<int>(n % 12);
      break;
    case 'D':
      t.day += static_cast<int>(n);
      break;
    case 'h':
      t.day += static_cast<int>(n / 24);
      t.hour += static_cast<int>(n % 24);
      break;
    case 'm':
      t.day += static_cast<int>(n / 1440);
      t.minute += static_cast<int>(n % 1440);
      break;
    case 's':
      t.day += static_cast<int>(n / 86400);
      t.second += static_cast<int>(n % 86400);
      break;
  }
  LL result;
  if (!mkDateTime(t, result)) return DV_TIME_RANGE;
  store<LL>(out, result);
  return DV_OK;
}

long long DvDateTimeType::yearValue(const void* v) const {
  dtm t;
  readableDateTime(load<LL>(v), t);
  return t.year + 1753;
}
int DvDateTimeType::monthValue(const void* v) const {
  dtm t;
  readableDateTime(load<LL>(v), t);
  return t.month + 1;
}
// Months 1 to 3 give 1 and months 10 to 12 give 4: for November, (11 - 1) / 3 + 1 = 4.
int DvDateTimeType::quarterValue(const void* v) const { return (monthValue(v) - 1) / 3 + 1; }
int DvDateTimeType::dateValue(const void* v) const {
  dtm t;
  readableDateTime(load<LL>(v), t);
  return t.day;
}
