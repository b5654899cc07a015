// Exhausts memory in the way named by argv[1], under the handler named by argv[2], for the
// out-of-memory tests. Linked with the allocation wrappers, like veldrun and veldrun_batch.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/OutOfMemory.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (!std::strcmp(argv[2], "batch"))
    base::installBatchOutOfMemoryHandler();
  else
    base::installNotifierOutOfMemoryHandler("probe", argv[2]);

  // Far more than any machine has, yet small enough that the allocators try.
  const std::size_t huge = std::size_t{1} << 46;
  volatile std::size_t size = huge;  // keeps the compiler from folding the call away
  if (!std::strcmp(argv[1], "malloc")) {
    void* p = std::malloc(size);
    std::printf("malloc returned %p\n", p);
  } else if (!std::strcmp(argv[1], "calloc")) {
    void* p = std::calloc(size, 16);
    std::printf("calloc returned %p\n", p);
  } else if (!std::strcmp(argv[1], "realloc")) {
    void* p = std::realloc(std::malloc(16), size);
    std::printf("realloc returned %p\n", p);
  } else if (!std::strcmp(argv[1], "new")) {
    std::vector<char> v;
    v.reserve(size);
    std::printf("new returned\n");
  } else if (!std::strcmp(argv[1], "zero")) {
    void* p = std::malloc(0);
    std::printf("zero ok\n");
    std::free(p);
    return 0;
  }
  return 3;
}
