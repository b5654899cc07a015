/*
 * Turns error codes into texts and delivers reports, with both jobs sharing one state per thread:
 * the handler, the current help and a buffer for codes the table lacks. A report stores its help
 * before it calls the handler, so the handler can fetch it while it runs, and clears it
 * afterwards. Without a handler the report ends the process.
 */
#include "datalib/core/DvError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct CodeText {
  int code;
  const char* text;
};

constexpr CodeText kTexts[] = {
    {-1, "Out of memory"},
    {-2, "Bad data format"},
    {-3, "Insufficient data"},
    {-4, "Too much data"},
    {-5, "Incompatible type"},
    {-6, "File error"},
    {-7, "Time value is outside the supported range"},
    {-8, "Bad integer data format"},
    {-9, "Bad floating point data format"},
    {-10, "Expected a vector (array)"},
    {-11, "Values not in ascending order"},
    {-12,
     "Divide (or modulus) by zero while evaluating expressions.\n"
     "(Hint:  use divide(x,y,z) instead of x/y.  This will divide x by y,\n"
     "but will give the value of z if y is zero.)"},
    {-13, "Floating point overflow in Data Calculations"},
    {-14, "Integer overflow in Data Calculations"},
    {-20, "Failure in connecting to database/dataFile"},
    {-21, "Generic database error"},
    {-22, "No database/dataFile connection"},
    {-23, "Database/dataFile error - not ready to fetch data"},
    {-24, "Fetch incomplete -- more data remains"},
    {-25, "Query returned no rows"},
    {-26,
     "No Rows Written to output.  Usually this is the\n"
     "result of an unsatisfied filter expression or sampling condition"},
    {-30, "Tessel++ error"},
    {-35, "Corrupt Veldrun binary file"},
    {-36, "Veldrun binary file does not match schema provided"},
    {-37, "Veldrun Binary File has newer version than supported by this release"},
    {-38, "Veldrun Binary File is little endian - not supported by this release"},
    {-40, "Reference to a nonexistent column"},
};

// help is a borrowed pointer that is not copied, so the caller's text must last through the
// report. unknown owns the text that dvErrorString returns for a code outside the table.
struct ErrorState {
  DvErrorHandler handler;
  const char* help = nullptr;
  std::string unknown;
};

ErrorState& state() {
  thread_local ErrorState s;
  return s;
}

}  // namespace

const char* dvErrorString(int code) {
  if (code >= 0) return std::strerror(errno);
  for (const CodeText& t : kTexts)
    if (t.code == code) return t.text;
  // Widened before the sign is turned, as the lowest int has no positive int: -2147483648 gives
  // 2147483648.
  long long magnitude = -static_cast<long long>(code);
  state().unknown = fmt::format("unknown error {}", magnitude);
  return state().unknown.c_str();
}

DvErrorHandler dvSetErrorHandler(DvErrorHandler handler) {
  // Moved out first, so the old handler passes to the caller, who can install it again later.
  DvErrorHandler previous = std::move(state().handler);
  state().handler = std::move(handler);
  return previous;
}

void dvReportError(const char* text, const char* help) {
  ErrorState& s = state();
  s.help = help;
  if (s.handler) {
    // A copy, so that a handler may install another handler while it runs.
    DvErrorHandler handler = s.handler;
    // A null text reaches the handler as an empty one.
    handler(text ? text : "");
    s.help = nullptr;
    return;
  }
  std::fprintf(stderr, "%s\n", text ? text : "");
  std::fflush(stderr);
  std::exit(1);
}

const char* dvGetErrorHelpString() { return state().help; }
