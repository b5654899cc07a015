// Out-of-memory handlers: only direct writes and execv, so they work with no memory left.

#include "base/OutOfMemory.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Ends the process with a notice when memory runs out, in a form chosen beforehand. An install
// function sets the style, and in the notifier form also fills fixed buffers, then registers
// onNewFailure as the new-handler. That handler and the C entry point both lead to
// memoryExhausted, which reads this shared state without allocating.
enum class Style { Batch, Notifier };

// Everything the handler needs is prepared here at installation, not when memory is gone.
Style style = Style::Batch;
char notice[4096];
std::size_t noticeLength = 0;
char notifierPath[4096];

// A short write goes on with the bytes that are left; a failed one drops the rest, since there is
// nowhere to report it.
void writeAll(const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDERR_FILENO, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void onNewFailure() { memoryExhausted(); }

}  // namespace

void base::installBatchOutOfMemoryHandler() {
  style = Style::Batch;
  std::set_new_handler(onNewFailure);
}

void base::installNotifierOutOfMemoryHandler(std::string_view applicationName,
                                             const char* notifier) {
  static constexpr std::string_view kTail = " ran out of memory";
  // Leaves room for the 18-byte tail and the terminator: a name longer than 4077 bytes is cut
  // there, which puts the final null at index 4095.
  std::size_t nameLength = std::min(applicationName.size(), sizeof notice - kTail.size() - 1);
  std::memcpy(notice, applicationName.data(), nameLength);
  std::memcpy(notice + nameLength, kTail.data(), kTail.size());
  noticeLength = nameLength + kTail.size();
  notice[noticeLength] = '\0';
  std::size_t pathLength = std::min(std::strlen(notifier), sizeof notifierPath - 1);
  std::memcpy(notifierPath, notifier, pathLength);
  notifierPath[pathLength] = '\0';
  style = Style::Notifier;
  std::set_new_handler(onNewFailure);
}

extern "C" [[noreturn]] void veldrun_memory_exhausted() { memoryExhausted(); }

void memoryExhausted() {
  if (style == Style::Batch) {
    writeAll("out of memory\n", 14);
    ::_exit(1);
  }
  writeAll(notice, noticeLength);
  writeAll("\n", 1);
  char* const argv[] = {notifierPath, notice, nullptr};
  ::execv(notifierPath, argv);
  ::_exit(1);
}
