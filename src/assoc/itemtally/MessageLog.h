#pragma once
// The message file of `itemtally`: appended to, never truncated, and flushed after each group
// of lines so that it shows the progress of a running pass. Lines are printf formats.

#include <fmt/printf.h>

#include <cstdio>
#include <string>

#include "base/Result.h"

namespace itemtally {

class MessageLog {
 public:
  MessageLog() = default;
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;
  ~MessageLog() {
    if (file_) std::fclose(file_);
  }
  [[nodiscard]] base::Status open(const std::string& path);

  template <class... Args>
  void print(const char* format, const Args&... args) {
    if (file_) fmt::fprintf(file_, format, args...);
  }
  /// One line "%s\n", flushed.
  void line(const char* text) {
    print("%s\n", text);
    flush();
  }
  void flush() {
    if (file_) std::fflush(file_);
  }
  /// A write to the message file that failed, as an error.
  [[nodiscard]] base::Status check() const;

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace itemtally
