// What a signal does with the registered files: removals first, then the moved-aside files put
// back, and the process ends by the same signal. Each case runs in a child process.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "base/SignalCleanup.h"
#include "support/TestSupport.h"

namespace {

using testing_support::Scratch;
using testing_support::slurp;

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(SignalCleanup, RemovesRestoresAndEndsByTheSignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Scratch s;
    std::string partial = s.write("new", "half"), kept = s.write("kept", "mine");
    std::string aside = s.write("aside", "old result"), target = s.write("target", "new result");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(signal, SIG_DFL);
      base::cleanUpOnSignals();
      base::SignalCleanup a = base::SignalCleanup::removing(partial);
      base::SignalCleanup b = base::SignalCleanup::restoring(aside, target);
      // The new result is removed first, then the old one takes its place.
      base::SignalCleanup c = base::SignalCleanup::removing(target);
      base::SignalCleanup released = base::SignalCleanup::removing(kept);
      released.release();
      base::SignalCleanup moved = std::move(c);
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(exists(partial));
    EXPECT_FALSE(exists(aside));
    EXPECT_EQ(slurp(target), "old result");
    EXPECT_EQ(slurp(kept), "mine");
  }
}

TEST(SignalCleanup, AnIgnoredSignalStaysIgnored) {
  Scratch s;
  std::string partial = s.write("new", "half");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGHUP, SIG_IGN);
    base::cleanUpOnSignals();
    base::SignalCleanup a = base::SignalCleanup::removing(partial);
    ::raise(SIGHUP);
    ::_exit(7);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  EXPECT_TRUE(exists(partial));
}

}  // namespace
