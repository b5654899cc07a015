#pragma once
// What an interrupt must not leave behind. A program that writes beside its targets calls
// `cleanUpOnSignals()` first in main. From then on SIGINT, SIGTERM and SIGHUP remove every file
// registered for removal, put every file registered for restoring back in its place, and end the
// process by the same signal, so that its parent sees how it ended. ReplacingFile registers its
// hidden new file, so no program needs to know the names. SIGXFSZ and SIGPIPE are ignored, so
// that a write past the file-size limit or into a closed pipe fails as a write error and is
// reported like a full disk.
//
// The handler only calls unlink, rename, sigprocmask and raise, which may be called from a
// handler. Registration allocates and is meant for a few files at a time; when the table of
// entries is full, a registration is silently inactive.

#include <signal.h>

#include <string>

namespace base {

/// Installs the handlers of SIGINT, SIGTERM and SIGHUP, except for a signal that the process was
/// told to ignore when it started (a run under nohup stays immune), and ignores SIGXFSZ and
/// SIGPIPE.
void cleanUpOnSignals();

/// Holds SIGINT, SIGTERM and SIGHUP back in the calling thread for its life, so that a file can
/// be created and registered as one step; a signal that came meanwhile is acted on afterwards.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;  // the mask before
};

/// One file that a signal is to remove, or to rename back to where it came from. The entry
/// goes with the object, or earlier by `release()`.
class SignalCleanup {
 public:
  SignalCleanup() = default;
  /// A signal removes `path`.
  [[nodiscard]] static SignalCleanup removing(const std::string& path);
  /// A signal renames `from` to `to`, after every removal.
  [[nodiscard]] static SignalCleanup restoring(const std::string& from, const std::string& to);
  SignalCleanup(SignalCleanup&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  SignalCleanup& operator=(SignalCleanup&& other) noexcept;
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;
  ~SignalCleanup() { release(); }
  void release();

 private:
  explicit SignalCleanup(int slot) : slot_(slot) {}
  int slot_ = -1;
};

}  // namespace base
