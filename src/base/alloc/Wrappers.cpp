// The allocation wrappers of `veldrun` and `veldrun_batch`, bound with -Wl,--wrap=malloc,... so
// that every malloc, calloc and realloc of the program's own code lands here. operator new and
// delete are replaced too, since the standard library's own calls malloc from a shared library,
// which --wrap does not reach. None of them ever returns null.

#include <cstddef>
#include <cstdlib>
#include <new>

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
  // realloc(p, 0) may free and return null; that is not exhaustion.
  if (!p && size != 0) memoryExhausted();
  return p;
}
}

namespace {
void* allocate(std::size_t size) { return __wrap_malloc(size == 0 ? 1 : size); }
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
