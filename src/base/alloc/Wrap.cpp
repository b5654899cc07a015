// The allocation functions of veldrun and veldrun_batch in sanitized builds, where the sanitizer
// owns malloc: bound with -Wl,--wrap=malloc,... they reach the program's own calls, and never
// return null.

#include <cstddef>

#include "base/OutOfMemory.h"

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);

void* __wrap_malloc(std::size_t size) {
  void* p = __real_malloc(size);
  if (!p) memoryExhausted();
  return p;
}

void* __wrap_calloc(std::size_t count, std::size_t size) {
  void* p = __real_calloc(count, size);
  if (!p) memoryExhausted();
  return p;
}

void* __wrap_realloc(void* block, std::size_t size) {
  void* p = __real_realloc(block, size);
  // realloc(p, 0) frees the block and may return null; that is not exhaustion.
  if (!p && size != 0) memoryExhausted();
  return p;
}

// Without this the sanitizer ends the program itself on a failed allocation, before the
// wrappers can give the notice.
const char* __asan_default_options() { return "allocator_may_return_null=1"; }
}
