#pragma once
// ServerLock: at most one server process per user works in the server directory at a time.
//
// The lock is an exclusive `flock` on ".lock" in the server directory, so it dies with the
// process that holds it, however that process ends; no stale lock can remain. The holder writes
// its process id into the file, which lets a later server name it and stop it on request.

#include <string>

#include "base/Result.h"
#include "base/UniqueFd.h"

namespace ferrant {

class ServerLock {
 public:
  explicit ServerLock(std::string home) : home_(std::move(home)), path_(home_ + "/.lock") {}

  /// Takes the lock unless another process holds it; true when this process holds it (also
  /// when it did already). A holder is waited for briefly, in case it is ending. Fails only
  /// when the lock file cannot be opened.
  [[nodiscard]] base::Result<bool> acquire();
  [[nodiscard]] bool held() const { return fd_.valid(); }
  /// A text naming the process that holds the lock and the directory it holds:
  /// "Another server runs in HOME (process N)."
  [[nodiscard]] std::string holderText() const;
  /// Interrupts the server process that holds the lock and waits a few seconds for it to end
  /// (then kills it). True when the lock is free afterwards.
  [[nodiscard]] bool stopHolder();

 private:
  [[nodiscard]] int holderPid() const;
  [[nodiscard]] bool freeWithin(int milliseconds) const;

  static constexpr int kDyingHolderMilliseconds = 1000;
  std::string home_;
  std::string path_;
  base::UniqueFd fd_;
};

}  // namespace ferrant
