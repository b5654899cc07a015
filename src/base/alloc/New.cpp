// operator new and delete over the program's malloc and free. The standard library's own new
// calls malloc from inside a shared library, which --wrap cannot reach; these definitions in the
// program take its place, so that new never throws bad_alloc but ends the program as malloc does.

#include <cstdlib>
#include <new>

#include "base/OutOfMemory.h"

namespace {
void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) memoryExhausted();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
