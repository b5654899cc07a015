#pragma once
// DvDateTimeType: dates and times as signed 64-bit seconds since 1753-01-01 00:00:00 (value 0),
// Gregorian calendar, no time zones; the null is the most negative value. Earlier times are
// refused with -7. Each type object carries the format its values are printed and parsed with:
// fields %D %M %N %Q %Y %h %m %s %p with optional widths, or the whole-date forms "%V1"
// (M/D/Y h:m:s) and "%V2" (D/M/Y h:m:s).
//
// The calendar is computed arithmetically; nothing is printed and parsed again.

#include <cstdint>
#include <cstring>
#include <string>

#include "datalib/types/DvDataType.h"

/// The broken-down time; year counted from 1753, month 0 to 11.
struct dtm {
  std::int64_t year = 0;
  int month = 0;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int leap = 0;
};

/// Normalises `t` (carrying upward) and gives its value; false, with `out` unchanged, when the
/// value would not fit in 64-bit seconds.
[[nodiscard]] bool mkDateTime(dtm& t, long long& out);
/// The broken-down form of a value (not the null).
void readableDateTime(long long v, dtm& t);

/// The format used by the text writers: "%V1".
extern const char* DvDateTimeDefaultFormatString;
/// The width of a date-time field in fixed-width files.
extern int DvDateTimeMaxFixedWidth;

class DvDateTimeType : public DvDataType {
  DV_CLASS(DvDateTimeType, DvDataType, "dateTime")
 public:
  static constexpr std::int64_t kNull = INT64_MIN;

  explicit DvDateTimeType(std::string format = "%V1") : format_(std::move(format)) {}
  [[nodiscard]] const std::string& format() const { return format_; }

  [[nodiscard]] unsigned size() const override { return 8; }
  [[nodiscard]] unsigned alignTo() const override { return 8; }
  void copyValue(const void* v, void* out) const override { std::memcpy(out, v, 8); }
  [[nodiscard]] int isntZero(const void* v) const override;
  [[nodiscard]] int isNull(const void* v) const override;
  void setNull(void* out) const override;
  [[nodiscard]] const void* nullp() const override;
  [[nodiscard]] int supportsStringValue() const override { return 1; }
  [[nodiscard]] int prefersStringValue() const override { return 1; }
  /// Prints with `format`, or the type's own format when it is null. An unknown field letter or
  /// width gives null.
  [[nodiscard]] const char* stringValue(const void* v, StringValueFlag flag = SV_PLAIN,
                                        const char* format = nullptr) const override;
  [[nodiscard]] int supportsSetFromString() const override { return 1; }
  [[nodiscard]] int setFromString(void* out, std::string_view text,
                                  bool backslashes) const override;
  [[nodiscard]] DvBinaryFunc addFunc() const override;
  [[nodiscard]] DvBinaryFunc subtractFunc() const override;
  [[nodiscard]] DvCompareFunc compareFunc(dvCompareType kind,
                                          dvCompareNullsType nulls) const override;

  [[nodiscard]] virtual int supportsLongLongValue() const { return 1; }
  [[nodiscard]] virtual long long longLongIntValue(const void* v) const;
  [[nodiscard]] virtual int supportsSetFromLongLongInt() const { return 1; }
  /// A negative value returns -7 and stores nothing.
  [[nodiscard]] virtual int setFromLongLongInt(void* out, long long value) const;

  /// Parses `text` with `format`: 0, -2 (does not fit the format) or -7 (before 1753).
  [[nodiscard]] static int setTimeFromString(void* out, std::string_view text,
                                             std::string_view format, bool backslashes);
  /// Prints `v` with `format` into `out`; false when the format is not valid.
  static bool formatTime(long long v, std::string_view format, std::string& out);
  /// Adds a quantity such as "3 months" or "2Q": 0 or -2.
  [[nodiscard]] int addQuantityToTime(const void* v, std::string_view quantity, void* out) const;

  [[nodiscard]] long long yearValue(const void* v) const;
  [[nodiscard]] int monthValue(const void* v) const;
  [[nodiscard]] int quarterValue(const void* v) const;
  [[nodiscard]] int dateValue(const void* v) const;

 private:
  std::string format_;
};

/// Rewrites a "%V1" / "%V2" text into fixed groups and an ordinary format; returns the number
/// of digits of the year.
int transformSpecialFormat(std::string_view text, std::string_view layout, std::string& textOut,
                           std::string& formatOut);
