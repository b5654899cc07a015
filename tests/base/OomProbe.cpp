// Exhausts memory in the way named by argv[1], under the handler named by argv[2], for the
// out-of-memory tests. Linked with the allocation functions of veldrun and veldrun_batch.

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/OutOfMemory.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (!std::strcmp(argv[2], "batch"))
    base::installBatchOutOfMemoryHandler();
  else
    base::installNotifierOutOfMemoryHandler("probe", argv[2]);

  // More than any allocator grants, on any machine and under any overcommit setting.
  volatile std::size_t huge = std::size_t{PTRDIFF_MAX} + 1;
  const char* mode = argv[1];
  if (!std::strcmp(mode, "malloc")) {
    std::printf("malloc returned %p\n", std::malloc(huge));
  } else if (!std::strcmp(mode, "calloc")) {
    std::printf("calloc returned %p\n", std::calloc(huge, 16));
  } else if (!std::strcmp(mode, "realloc")) {
    std::printf("realloc returned %p\n", std::realloc(std::malloc(16), huge));
  } else if (!std::strcmp(mode, "new")) {
    std::printf("new returned %p\n", ::operator new(huge));
  } else if (!std::strcmp(mode, "libc")) {
    // Exhaustion inside the C library: vasprintf allocates the buffer itself.
    rlimit limit{std::size_t{1} << 30, std::size_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    char* text = nullptr;
    int n = asprintf(&text, "%*s", 1 << 30, "");
    std::printf("asprintf returned %d\n", n);
  } else if (!std::strcmp(mode, "shrink")) {
    // realloc to zero frees the block; a null result there is not exhaustion.
    void* p = std::realloc(std::malloc(64), 0);
    std::free(p);
    std::printf("shrink ok\n");
    return 0;
  }
  return 3;
}
