#include "companions/ferrant/Abort.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "companions/ferrant/Home.h"

namespace ferrant {

namespace {

struct AbortState {
  std::mutex mutex;
  std::string scratch;
  std::vector<pid_t> children;
  bool stopping = false;
};

AbortState& state() {
  static AbortState s;
  return s;
}

/// Leaves the descriptors in `held` (of removed files) to a child that closes them and ends, so
/// that the system frees what the files held while the client, which waits only for this
/// process, goes on. The child first lets go of every other descriptor, the lock and the
/// client's channels among them, so that it holds nothing else of ours; it is reaped by the
/// system once this process is gone. Without a child they are freed here.
void releaseApart(std::vector<int> held) {
  if (held.empty()) return;
  std::sort(held.begin(), held.end());
  if (::fork() == 0) {
    unsigned first = 0;
    for (int fd : held) {
      if (static_cast<unsigned>(fd) > first) ::close_range(first, static_cast<unsigned>(fd) - 1, 0);
      first = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(first, ~0U, 0);
    for (int fd : held) ::close(fd);
    ::_exit(0);
  }
  for (int fd : held) ::close(fd);
}

/// The one way out of the process: whichever thread comes first stops the children, removes
/// the scratch area and exits; a second caller waits for that.
[[noreturn]] void stopNow(int status) {
  AbortState& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (!s.stopping) {
      s.stopping = true;
      for (pid_t child : s.children) {
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
      }
      std::vector<int> held;
      removeFlatDirectory(s.scratch, &held);
      releaseApart(std::move(held));
      ::_exit(status);
    }
  }
  for (;;) ::pause();
}

void watchSignals(sigset_t set) {
  int signal = 0;
  while (::sigwait(&set, &signal) != 0) {
  }
  stopNow(1);
}

void watchAuxiliary() {
  for (;;) {
    pollfd p{2, POLLIN, 0};
    int n = ::poll(&p, 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    char byte = 0;
    ssize_t got = ::read(2, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Any byte is an interrupt; a closed channel means the client is gone.
    stopNow(1);
  }
}

}  // namespace

void startAbortWatch(std::string scratch) {
  {
    std::lock_guard lock(state().mutex);
    state().scratch = std::move(scratch);
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(watchSignals, set).detach();
  struct stat st {};
  if (::fstat(2, &st) == 0 && S_ISSOCK(st.st_mode)) std::thread(watchAuxiliary).detach();
}

void exitServer(int status) { stopNow(status); }

void addAbortChild(pid_t pid) {
  std::lock_guard lock(state().mutex);
  state().children.push_back(pid);
}

void removeAbortChild(pid_t pid) {
  std::lock_guard lock(state().mutex);
  auto& c = state().children;
  c.erase(std::remove(c.begin(), c.end(), pid), c.end());
}

}  // namespace ferrant
