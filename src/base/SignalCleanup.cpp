// The entries of SignalCleanup and the handler that acts on them: see SignalCleanup.h.

#include "base/SignalCleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

namespace base {
namespace {

struct Entry {
  std::string path;
  std::string restoreTo;  // empty: remove `path`
};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSlots = 256;
// The handler reads the entries through these pointers and never allocates; an entry is freed
// only after its slot was emptied with the signals held.
std::array<std::atomic<Entry*>, kSlots> slots{};

int enter(Entry* entry) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    Entry* empty = nullptr;
    if (slots[i].compare_exchange_strong(empty, entry)) return static_cast<int>(i);
  }
  delete entry;
  return -1;
}

extern "C" void onSignal(int signal) {
  for (auto& slot : slots)
    if (Entry* e = slot.load(); e && e->restoreTo.empty()) ::unlink(e->path.c_str());
  for (auto& slot : slots)
    if (Entry* e = slot.load(); e && !e->restoreTo.empty())
      ::rename(e->path.c_str(), e->restoreTo.c_str());
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

void cleanUpOnSignals() {
  // A write past the file-size limit or into a closed pipe would end the process where it
  // stands, the new file left behind; ignored, they fail the write, which says so.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  for (int s : kSignals) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

SignalCleanup SignalCleanup::removing(const std::string& path) {
  return SignalCleanup(enter(new Entry{path, {}}));
}

SignalCleanup SignalCleanup::restoring(const std::string& from, const std::string& to) {
  return SignalCleanup(enter(new Entry{from, to}));
}

SignalCleanup& SignalCleanup::operator=(SignalCleanup&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void SignalCleanup::release() {
  if (slot_ < 0) return;
  Entry* e = nullptr;
  {
    SignalsHeld held;
    e = slots[static_cast<std::size_t>(slot_)].exchange(nullptr);
  }
  delete e;
  slot_ = -1;
}

}  // namespace base
