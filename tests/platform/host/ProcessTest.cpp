#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/host/Process.h"
#include "support/TestSupport.h"

namespace {

using testing_support::Scratch;
using testing_support::slurp;

host::SpawnOptions shell(const std::string& script) {
  host::SpawnOptions o;
  o.argv = {"sh", "-c", script};
  o.program = "/bin/sh";
  return o;
}

/// A child that exits with 7 once `gate` (the write end of its standard input) is closed.
struct GatedChild {
  host::Child child;
  int gate = -1;
};
GatedChild gatedChild() {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  host::SpawnOptions o = shell("read line; exit 7");
  o.fds = {{ends[0], 0}};
  auto child = host::spawn(o);
  EXPECT_TRUE(child.ok());
  ::close(ends[0]);
  return {child.ok() ? std::move(*child) : host::Child(), ends[1]};
}

TEST(Spawn, AFailedExecIsAnErrorWithItsReason) {
  host::SpawnOptions o;
  o.argv = {"/nonexistent/program"};
  auto child = host::spawn(o);
  ASSERT_FALSE(child.ok());
  EXPECT_NE(child.message().find("/nonexistent/program"), std::string::npos);
  EXPECT_NE(child.message().find("No such file"), std::string::npos);

  o.argv = {"surely-no-such-veldrun-program"};
  EXPECT_FALSE(host::spawn(o).ok());

  Scratch dir;
  o.argv = {dir.write("not-executable", "#!/bin/sh\n")};
  auto denied = host::spawn(o);
  ASSERT_FALSE(denied.ok());
  EXPECT_NE(denied.message().find("Permission denied"), std::string::npos);
}

TEST(Spawn, ReportsHowTheChildEnded) {
  auto code = host::run(shell("exit 3"));
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(code->code, 3);
  EXPECT_EQ(code->describe(), "exit status 3");

  auto killed = host::run(shell("kill -9 $$"));
  ASSERT_TRUE(killed.ok());
  EXPECT_EQ(killed->signal, SIGKILL);
  EXPECT_FALSE(killed->success());
}

TEST(Spawn, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  Scratch dir;
  std::string out = dir.file("args");
  host::SpawnOptions o = shell("printf '%s|' \"$@\" > " + out);
  o.argv.insert(o.argv.end(), {"name", "$(touch pwned)", "a b", ";", ""});
  o.directory = dir.path();
  ASSERT_TRUE(host::run(o).ok());
  EXPECT_EQ(slurp(out), "$(touch pwned)|a b|;||");
  EXPECT_NE(::access(dir.file("pwned").c_str(), F_OK), 0);
}

TEST(Spawn, TheChildGetsOnlyTheMappedDescriptorsAndAClearSignalState) {
  Scratch dir;
  // Neither is close-on-exec, and both stand above the mapped 5 so that a leak is visible.
  int stray = ::fcntl(::open("/dev/null", O_RDONLY), F_DUPFD, 20);
  ASSERT_GE(stray, 20);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pipeFds[0] = ::fcntl(pipeFds[0], F_DUPFD, 30);
  pipeFds[1] = ::fcntl(pipeFds[1], F_DUPFD, 40);
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigprocmask(SIG_BLOCK, &block, &old);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldTerm {};
  sigaction(SIGTERM, &ignore, &oldTerm);

  // The programs read their own state, with no shell between that could change it.
  auto observe = [&](std::vector<std::string> argv) {
    std::string out = dir.file("observed");
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    host::SpawnOptions o;
    o.argv = std::move(argv);
    o.fds = {{fd, 1}, {pipeFds[1], 5}};
    auto ran = host::run(o);
    ::close(fd);
    EXPECT_TRUE(ran.ok() && ran->success());
    return slurp(out);
  };
  std::string fds = observe({"ls", "-1", "/proc/self/fd"});
  std::string signals = observe({"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"});
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  for (int fd : {stray, pipeFds[0], pipeFds[1]}) ::close(fd);

  // ls shows 0, 1, 2, the mapped 5 and the one it opened to read the directory.
  std::string list = "\n" + fds;
  for (const char* present : {"\n0\n", "\n1\n", "\n2\n", "\n5\n"})
    EXPECT_NE(list.find(present), std::string::npos) << fds;
  for (int leaked : {stray, pipeFds[0], pipeFds[1]})
    EXPECT_EQ(list.find("\n" + std::to_string(leaked) + "\n"), std::string::npos)
        << "descriptor " << leaked << " leaked: " << fds;
  EXPECT_NE(signals.find("SigBlk:\t0000000000000000"), std::string::npos) << signals;
  // The C library keeps two real-time signals of its own; SIGTERM must be back to default.
  auto ignored = std::stoull(signals.substr(signals.find("SigIgn:\t") + 8), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGTERM - 1)), 0u) << signals;
}

TEST(Spawn, DescriptorMappingsMaySwap) {
  Scratch dir;
  std::string a = dir.file("a"), b = dir.file("b");
  int fa = ::open(a.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  int fb = ::open(b.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  host::SpawnOptions o = shell("echo to-one; echo to-two >&2");
  o.fds = {{fa, 2}, {fb, 1}};
  ASSERT_TRUE(host::run(o).ok());
  ::close(fa);
  ::close(fb);
  EXPECT_EQ(slurp(a), "to-two\n");
  EXPECT_EQ(slurp(b), "to-one\n");
}

TEST(Spawn, EnvironmentChangesApplyToTheChildOnly) {
  Scratch dir;
  std::string out = dir.file("env");
  ::setenv("VELDRUN_TEST_DROP", "x", 1);
  host::SpawnOptions o = shell("echo \"${VELDRUN_TEST_SET}-${VELDRUN_TEST_DROP:-gone}\" > " + out);
  o.environment = {"VELDRUN_TEST_SET=given", "VELDRUN_TEST_DROP"};
  ASSERT_TRUE(host::run(o).ok());
  EXPECT_EQ(slurp(out), "given-gone\n");
  EXPECT_STREQ(::getenv("VELDRUN_TEST_DROP"), "x");
  ::unsetenv("VELDRUN_TEST_DROP");
}

TEST(Spawn, WaitingWithATimeoutAndADroppedChildLeaveNoZombie) {
  {
    auto child = host::spawn(shell("exec sleep 5"));
    ASSERT_TRUE(child.ok());
    EXPECT_FALSE(child->waitFor(std::chrono::milliseconds(20)).has_value());
    child->kill(SIGTERM);
  }  // the destructor reaps it
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The wait ends with the child, however far off its limit, and signals do not end it early; a
// child that outlasts the limit is still there to be waited for.
TEST(Spawn, WaitingWithATimeoutEndsWithTheChildAndOutlastsSignals) {
  auto [child, gate] = gatedChild();
  ASSERT_TRUE(child.running());
  EXPECT_FALSE(child.waitFor(std::chrono::milliseconds(30)).has_value());
  EXPECT_TRUE(child.running());

  struct sigaction onAlarm {};
  onAlarm.sa_handler = [](int) {};  // no SA_RESTART: each signal cuts the wait short
  struct sigaction previous {};
  ::sigaction(SIGALRM, &onAlarm, &previous);
  itimerval timer{};
  timer.it_interval.tv_usec = 2000;
  timer.it_value.tv_usec = 2000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(gate);  // the child's read ends and it exits
  });
  std::optional<host::ExitStatus> ended = child.waitFor(std::chrono::hours(24 * 365));
  release.join();
  timer = {};
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->code, 7);
  EXPECT_FALSE(child.running());
  EXPECT_EQ(child.waitFor(std::chrono::milliseconds(0))->code, 7);
}

// With no descriptor to spare for watching the child, the wait looks at intervals instead: it
// keeps its limit all the same and ends with the child.
TEST(Spawn, WaitingWithNoDescriptorToSpareKeepsItsLimitAndEndsWithTheChild) {
  auto [child, gate] = gatedChild();
  ASSERT_TRUE(child.running());
  // The thread starts before the descriptors run out and ends after they are back, since starting
  // or ending one may take a descriptor.
  std::atomic<int> stage = 0;
  std::thread release([&] {
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(gate);  // the child's read ends and it exits
    while (stage != 3) std::this_thread::yield();
  });
  while (stage != 1) std::this_thread::yield();

  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
  rlimit few = previous;
  few.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> taken{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
  for (int fd; (fd = ::fcntl(taken[0], F_DUPFD_CLOEXEC, 0)) >= 0;) taken.push_back(fd);
  int why = errno;
  std::optional<host::ExitStatus> early = child.waitFor(std::chrono::milliseconds(30));
  stage = 2;
  std::optional<host::ExitStatus> ended = child.waitFor(std::chrono::hours(24 * 365));
  for (int fd : taken) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &previous);
  stage = 3;
  release.join();
  EXPECT_EQ(why, EMFILE);
  EXPECT_FALSE(early.has_value());
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->code, 7);
  EXPECT_FALSE(child.running());
}

TEST(StartDetached, LeavesNoChildOfOursAndReportsAFailedStart) {
  Scratch dir;
  std::string out = dir.file("ran");
  ASSERT_TRUE(host::startDetached(shell("echo ran > " + out)).ok());
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child is left for us to reap";
  for (int i = 0; i < 2000 && ::access(out.c_str(), F_OK) != 0; ++i) ::usleep(10000);
  EXPECT_EQ(slurp(out), "ran\n");

  host::SpawnOptions missing;
  missing.argv = {"/nonexistent/viewer"};
  auto failed = host::startDetached(missing);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.message().find("/nonexistent/viewer"), std::string::npos);
}

}  // namespace
