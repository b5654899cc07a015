#pragma once
// Starting programs by argument list, never through a shell.
//
// `spawn` starts a child and reports a failed exec as an error of its own, with the reason. The
// child gets the descriptors that the caller maps and no others, an empty signal mask and the
// default disposition of every signal. A Child that is dropped while still running is waited for,
// so no zombie is left: close the pipes to it first, or kill it, or the wait may never end.
// `startDetached` is for programs the caller never waits for.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"

namespace host {

struct SpawnOptions {
  /// argv[0] is the program's name as it sees it; `program` is what is executed (a path, or a
  /// bare name looked up on PATH). An empty `program` executes argv[0].
  std::vector<std::string> argv;
  std::string program;
  /// Descriptors of the caller that become the child's: {caller fd, child fd}. Child descriptors
  /// 0, 1 and 2 that are not mapped stay the caller's own 0, 1 and 2.
  std::vector<std::pair<int, int>> fds;
  /// Variables set ("NAME=value") or removed ("NAME") in the child's environment.
  std::vector<std::string> environment;
  /// Working directory of the child; empty keeps the caller's.
  std::string directory;
  /// Open /dev/null as the child's standard input.
  bool nullInput = false;
};

/// How a child ended.
struct ExitStatus {
  int code = 0;    // the exit status, when it exited
  int signal = 0;  // the signal that ended it, or 0
  [[nodiscard]] bool success() const { return signal == 0 && code == 0; }
  /// "exit status 3" or "signal 9 (Killed)".
  [[nodiscard]] std::string describe() const;
};

class Child {
 public:
  Child() = default;
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}
  Child& operator=(Child&& other) noexcept;
  ~Child();

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool running() const { return pid_ > 0; }

  /// Waits for the child to end.
  ExitStatus wait();
  /// The status when the child has ended, without waiting.
  std::optional<ExitStatus> poll();
  /// Waits at most `timeout`; empty when the child still runs.
  std::optional<ExitStatus> waitFor(std::chrono::milliseconds timeout);
  /// Sends a signal while the child runs.
  void kill(int signal) const;
  /// Gives up the child without waiting; the caller takes over reaping it.
  [[nodiscard]] pid_t release() { return std::exchange(pid_, -1); }

 private:
  pid_t pid_ = -1;
  ExitStatus status_;
};

[[nodiscard]] base::Result<Child> spawn(const SpawnOptions& options);

/// Starts a program that nobody waits for: it is reparented at once, so it leaves no zombie.
[[nodiscard]] base::Status startDetached(const SpawnOptions& options);

/// Runs a program to its end and returns how it ended.
[[nodiscard]] base::Result<ExitStatus> run(const SpawnOptions& options);

}  // namespace host
