/* The allocation functions of veldrun and veldrun_batch in ordinary builds: these definitions
 * take the C library's place for the whole program, shared libraries and the C library itself
 * included, and never return null. free stays the C library's own. */

#include <stddef.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void veldrun_memory_exhausted(void) __attribute__((noreturn));

void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  if (!p) veldrun_memory_exhausted();
  return p;
}

void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  if (!p) veldrun_memory_exhausted();
  return p;
}

void* realloc(void* block, size_t size) {
  void* p = __libc_realloc(block, size);
  /* realloc(p, 0) frees the block and may return null; that is not exhaustion. */
  if (!p && size != 0) veldrun_memory_exhausted();
  return p;
}
