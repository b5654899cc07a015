// StandardStreams: see StandardStreams.h.

#include "base/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace base {

bool openClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, and every lower one is open by now: it is `fd`. Output
    // and error are opened to read only, so that a write to them fails as it would on the
    // closed stream: a result sent to a closed output is an error, never lost in silence.
    int opened = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (opened < 0) return false;
    if (opened != fd) {
      if (::dup2(opened, fd) < 0) return false;
      ::close(opened);
    }
  }
  return true;
}

}  // namespace base
