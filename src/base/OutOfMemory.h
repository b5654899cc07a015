#pragma once
// What `veldrun` and `veldrun_batch` do when memory runs out.
//
// Their malloc, calloc, realloc and operator new (base/alloc) never return null: a failure calls
// `memoryExhausted()`, which writes a notice on descriptor 2 with direct writes and ends the
// process. Nothing is saved and no destructor runs. In ordinary builds the functions replace the
// C library's for the whole program; under the sanitizers they wrap the program's own calls.

#include <string_view>

namespace base {

/// Batch form: writes "out of memory\n" and exits with status 1.
void installBatchOutOfMemoryHandler();

/// Interactive form: writes "<application> ran out of memory\n", then replaces the process by
/// the system notifier showing the same text; exits with status 1 when the notifier cannot run.
void installNotifierOutOfMemoryHandler(std::string_view applicationName,
                                       const char* notifier = "/usr/sbin/inform");

}  // namespace base

/// Ends the process as the installed handler says; without one, as the batch form.
[[noreturn]] void memoryExhausted();
