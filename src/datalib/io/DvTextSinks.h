#pragma once
// Writers of text files, one line per accepted row, ended by a line feed.
//
//   DvAsciiFileSink   TAB-separated values, the delimited text format without escaping; key
//                     indexes as their numbers
//   DvFixableFileSink the same with key indexes as their key texts, and the widest text written
//                     per column recorded for a later fixed-width layout
//   DvFixedFileSink   fixed-width columns without separators
//
// Date-time values are written with DvDateTimeDefaultFormatString. Output goes through the
// stream's buffer; a failed write returns -6 at once.

#include <vector>

#include "datalib/io/DvDataSink.h"
#include "datalib/types/DvNumberTypes.h"

class DvAsciiFileSink : public DvFileSink {
  DV_CLASS(DvAsciiFileSink, DvFileSink, "Delimited ASCII file data sink")
 public:
  [[nodiscard]] int accept(void* const* values) override;
};

class DvFixableFileSink : public DvFileSink {
  DV_CLASS(DvFixableFileSink, DvFileSink, "Delimited ASCII, but count widths, file sink")
 public:
  /// The widest text per attribute, valid after init.
  [[nodiscard]] const std::vector<int>& widths() const { return widths_; }
  [[nodiscard]] int init_subclass() override;
  [[nodiscard]] int accept(void* const* values) override;
  /// Write one value (and a TAB after it when asked); the characters written, or -1.
  int write_string(const DvDataType* type, const void* value, const char* format,
                   bool separatorAfter);
  int write_enum(const DvDataType* type, const void* value, bool separatorAfter);

 private:
  std::vector<int> widths_;
};

class DvFixedFileSink : public DvFileSink {
  DV_CLASS(DvFixedFileSink, DvFileSink, "Fixed width ASCII file data sink")
 public:
  /// -5 for a column that has no fixed width (a string that is not a fixed string, ...).
  [[nodiscard]] int init_subclass() override;
  [[nodiscard]] int accept(void* const* values) override;
};
