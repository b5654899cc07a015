#pragma once
// The library's error codes and its one replaceable error handler.
//
// Operations return 0 or a negative code of the table in DvError.cpp. Conditions met in the
// middle of a computation (an overflow, a division by zero, a bad data file) are also reported
// as a text through dvReportError. With no handler installed a report writes the text and a line
// feed to the error stream and ends the process with status 1; with a handler installed the
// report returns and the caller goes on by its own logic. The readers of this library stop and
// return failure after reporting, so a handler never needs to jump out of them. The handler is
// the calling thread's own: a thread that computes with the library installs its own.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <utility>

enum DvErrorCode : int {
  DV_OK = 0,
  DV_OUT_OF_MEMORY = -1,
  DV_BAD_FORMAT = -2,
  DV_INSUFFICIENT_DATA = -3,
  DV_TOO_MUCH_DATA = -4,
  DV_INCOMPATIBLE_TYPE = -5,
  DV_FILE_ERROR = -6,
  DV_TIME_RANGE = -7,
  DV_BAD_INTEGER = -8,
  DV_BAD_FLOAT = -9,
  DV_EXPECTED_VECTOR = -10,
  DV_NOT_ASCENDING = -11,
  DV_DIVIDE_BY_ZERO = -12,
  DV_FLOAT_OVERFLOW = -13,
  DV_INTEGER_OVERFLOW = -14,
  DV_CONNECT_FAILED = -20,
  DV_DATABASE_ERROR = -21,
  DV_NO_CONNECTION = -22,
  DV_NOT_READY = -23,
  DV_FETCH_INCOMPLETE = -24,
  DV_NO_ROWS = -25,
  DV_NO_ROWS_WRITTEN = -26,
  DV_TESSEL_ERROR = -30,
  DV_CORRUPT_BINARY = -35,
  DV_SCHEMA_MISMATCH = -36,
  DV_NEWER_VERSION = -37,
  DV_LITTLE_ENDIAN = -38,
  DV_NO_SUCH_COLUMN = -40,
};

/// The text of a code. 0 or above: the system's text for the current errno. A code without a
/// text: "unknown error N" with N the absolute value (kept in a buffer the next such call reuses).
[[nodiscard]] const char* dvErrorString(int code);

/// Receives the text of a report. The text may live in a temporary buffer: copy it to keep it.
using DvErrorHandler = std::function<void(const char* text)>;

/// Installs `handler` (empty removes it) and returns the one installed before.
DvErrorHandler dvSetErrorHandler(DvErrorHandler handler);

/// Reports `text` with an optional longer `help` (see dvGetErrorHelpString).
void dvReportError(const char* text, const char* help = nullptr);
/// The help of the report being delivered; null outside a report.
[[nodiscard]] const char* dvGetErrorHelpString();

/// Formats the message (fmt syntax) and reports it without help.
template <class... Args>
void dvReportErrorPrintf(fmt::format_string<Args...> format, Args&&... args) {
  std::string text = fmt::format(format, std::forward<Args>(args)...);
  dvReportError(text.c_str(), nullptr);
}
template <class... Args>
void dvReportErrorHelpPrintf(const char* help, fmt::format_string<Args...> format, Args&&... args) {
  std::string text = fmt::format(format, std::forward<Args>(args)...);
  dvReportError(text.c_str(), help);
}

/// Installs a handler for the life of the object and puts the previous one back after.
class DvErrorHandlerScope {
 public:
  explicit DvErrorHandlerScope(DvErrorHandler handler)
      : previous_(dvSetErrorHandler(std::move(handler))) {}
  DvErrorHandlerScope(const DvErrorHandlerScope&) = delete;
  DvErrorHandlerScope& operator=(const DvErrorHandlerScope&) = delete;
  ~DvErrorHandlerScope() { dvSetErrorHandler(std::move(previous_)); }

 private:
  DvErrorHandler previous_;
};
