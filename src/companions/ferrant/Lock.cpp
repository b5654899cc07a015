#include "companions/ferrant/Lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/Files.h"
#include "fmt/format.h"

namespace ferrant {

base::Result<bool> ServerLock::acquire() {
  if (fd_.valid()) return true;
  base::UniqueFd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid())
    return base::fail("cannot open the server lock: " + std::string(std::strerror(errno)));
  // A holder that was just stopped (the abort of the client that now starts this server) may
  // still be on its way out: it gets a moment before the lock counts as held.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (!freeWithin(kDyingHolderMilliseconds)) return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the id; only naming and stopping the holder suffer.
  }
  fd_ = std::move(fd);
  return true;
}

int ServerLock::holderPid() const {
  auto text = base::readFile(path_);
  if (!text) return 0;
  int pid = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') break;
    pid = pid * 10 + (c - '0');
    if (pid > 4194304) return 0;
  }
  return pid;
}

std::string ServerLock::holderText() const {
  int pid = holderPid();
  if (pid <= 0) return fmt::format("Another server runs in {}.", home_);
  return fmt::format("Another server runs in {} (process {}).", home_, pid);
}

bool ServerLock::freeWithin(int milliseconds) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    base::UniqueFd probe(::open(path_.c_str(), O_RDWR | O_CLOEXEC));
    if (!probe.valid()) return true;
    if (::flock(probe.get(), LOCK_EX | LOCK_NB) == 0) return true;  // released with `probe`
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool ServerLock::stopHolder() {
  if (freeWithin(0)) return true;
  int pid = holderPid();
  // Only a process of ours that still runs is signalled: the id comes from a file.
  if (pid <= 1 || pid == ::getpid() || ::kill(pid, 0) != 0) return freeWithin(2000);
  auto comm = base::readFile(fmt::format("/proc/{}/comm", pid));
  if (comm && !comm->starts_with("ferrant")) return freeWithin(2000);
  ::kill(pid, SIGINT);
  if (freeWithin(3000)) return true;
  ::kill(pid, SIGKILL);
  return freeWithin(2000);
}

}  // namespace ferrant
