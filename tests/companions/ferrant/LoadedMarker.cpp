// Leaves the file "loaded" in the working directory of whatever process loads this library.

#include <fcntl.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void leaveMark() {
  const int fd = ::open("loaded", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

}  // namespace
