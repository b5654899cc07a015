// Process: posix_spawn with an explicit descriptor map. glibc's posix_spawn reports a failed exec
// as its result, closes every descriptor above the mapped ones and resets the signal state.

#include "platform/host/Process.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "base/Files.h"
#include "platform/host/PathSearch.h"

extern char** environ;

namespace host {

namespace {

ExitStatus decode(int raw) {
  ExitStatus s;
  if (WIFEXITED(raw)) s.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) s.signal = WTERMSIG(raw);
  return s;
}

/// The child's environment: the caller's with the options' changes.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    if (vars.emplace(name, entry).second) order.push_back(name);
  }
  for (const std::string& change : changes) {
    auto eq = change.find('=');
    std::string name = change.substr(0, eq);
    if (eq == std::string::npos) {
      vars.erase(name);
    } else {
      if (!vars.count(name)) order.push_back(name);
      vars[name] = change;
    }
  }
  std::vector<std::string> out;
  for (const std::string& name : order)
    if (auto it = vars.find(name); it != vars.end()) out.push_back(it->second);
  return out;
}

class Actions {
 public:
  Actions() { posix_spawn_file_actions_init(&actions_); }
  ~Actions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class Attributes {
 public:
  Attributes() { posix_spawnattr_init(&attr_); }
  ~Attributes() { posix_spawnattr_destroy(&attr_); }
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace

std::string ExitStatus::describe() const {
  if (signal != 0) return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "exit status " + std::to_string(code);
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    if (running()) (void)wait();
    pid_ = std::exchange(other.pid_, -1);
    status_ = other.status_;
  }
  return *this;
}

Child::~Child() {
  if (running()) (void)wait();
}

ExitStatus Child::wait() {
  if (!running()) return status_;
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0) {
    if (errno != EINTR) {
      pid_ = -1;
      return status_ = ExitStatus{127, 0};
    }
  }
  pid_ = -1;
  return status_ = decode(raw);
}

std::optional<ExitStatus> Child::poll() {
  if (!running()) return status_;
  int raw = 0;
  pid_t r = ::waitpid(pid_, &raw, WNOHANG);
  if (r == 0) return std::nullopt;
  pid_ = -1;
  status_ = r < 0 ? ExitStatus{127, 0} : decode(raw);
  return status_;
}

std::optional<ExitStatus> Child::waitFor(std::chrono::milliseconds timeout) {
  if (auto s = poll()) return s;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The child's descriptor becomes readable the moment it ends, so the wait returns then.
  base::UniqueFd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return poll();
    if (exited) {
      pollfd p{exited.get(), POLLIN, 0};
      int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
      if (n > 0) {
        if (auto s = poll()) return s;
        exited.reset();
      } else if (n < 0 && errno != EINTR) {
        exited.reset();  // left to the looking below
      }
      continue;
    }
    // Without such a descriptor, it looks at growing intervals.
    std::this_thread::sleep_for(std::min(pause, left));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
    if (auto s = poll()) return s;
  }
}

void Child::kill(int signal) const {
  if (running()) ::kill(pid_, signal);
}

namespace {

/// Everything posix_spawn needs, built before any process is made, so that starting the
/// program itself allocates nothing.
struct Launch {
  std::string program;
  Actions actions;
  Attributes attr;
  std::vector<std::string> env;
  std::vector<char*> envp;
  std::vector<char*> argv;

  int start(pid_t& pid) {
    return ::posix_spawn(&pid, program.c_str(), actions.get(), attr.get(), argv.data(),
                         envp.data());
  }
};

base::Status prepare(const SpawnOptions& options, Launch& launch) {
  if (options.argv.empty()) return base::fail("cannot start a program: no arguments");
  launch.program = options.program.empty() ? options.argv[0] : options.program;
  if (launch.program.find('/') == std::string::npos) {
    auto found = findOnPath(launch.program);
    if (!found) return base::fail("cannot start \"", launch.program, "\": not found on PATH");
    launch.program = *found;
  }
  auto refuse = [&](const std::string& why) {
    return base::fail("cannot start \"", launch.program, "\": ", why);
  };
  for (auto [from, to] : options.fds) {
    if (::fcntl(from, F_GETFD) < 0)
      return refuse("descriptor " + std::to_string(from) + " to be its " + std::to_string(to) +
                    " is not open");
    if (to < 0) return refuse("bad target descriptor " + std::to_string(to));
  }
  if (!options.directory.empty()) {
    struct stat st {};
    if (::stat(options.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return refuse("no directory \"" + options.directory + "\"");
  }

  // Map through descriptors above every source and target, so that a mapping never overwrites
  // the source of a later one; then close every descriptor that is not mapped: those below the
  // staging area one by one, the staging area and everything above it at once.
  int top = 3;
  for (auto [from, to] : options.fds) top = std::max({top, from + 1, to + 1});
  posix_spawn_file_actions_t* actions = launch.actions.get();
  int failed = 0;
  int staging = top;
  for (auto [from, to] : options.fds)
    failed |= posix_spawn_file_actions_adddup2(actions, from, staging++);
  staging = top;
  for (auto [from, to] : options.fds)
    failed |= posix_spawn_file_actions_adddup2(actions, staging++, to);
  if (options.nullInput)
    failed |= posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  for (int fd = 3; fd < top; ++fd) {
    bool mapped = false;
    for (auto [from, to] : options.fds) mapped = mapped || to == fd;
    if (!mapped) failed |= posix_spawn_file_actions_addclose(actions, fd);
  }
  failed |= posix_spawn_file_actions_addclosefrom_np(actions, top);
  if (!options.directory.empty())
    failed |= posix_spawn_file_actions_addchdir_np(actions, options.directory.c_str());

  sigset_t empty, all;
  sigemptyset(&empty);
  sigfillset(&all);
  failed |= posix_spawnattr_setsigmask(launch.attr.get(), &empty);
  failed |= posix_spawnattr_setsigdefault(launch.attr.get(), &all);
  failed |=
      posix_spawnattr_setflags(launch.attr.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (failed) return refuse("cannot set up its descriptors (too many open?)");

  launch.env = childEnvironment(options.environment);
  for (std::string& e : launch.env) launch.envp.push_back(e.data());
  launch.envp.push_back(nullptr);
  for (const std::string& a : options.argv) launch.argv.push_back(const_cast<char*>(a.c_str()));
  launch.argv.push_back(nullptr);
  return {};
}

}  // namespace

base::Result<Child> spawn(const SpawnOptions& options) {
  Launch launch;
  if (base::Status ready = prepare(options, launch); !ready) return ready.error();
  pid_t pid = -1;
  if (int error = launch.start(pid); error != 0)
    return base::fail("cannot start \"", launch.program, "\": ", base::errnoText(error));
  return Child(pid);
}

base::Status startDetached(const SpawnOptions& options) {
  // A short-lived middle process starts the program and exits at once; the program is then
  // reparented and reaped by the system, not by us. The middle process only calls posix_spawn
  // and _exit, so it is safe in a program with threads.
  Launch launch;
  if (base::Status ready = prepare(options, launch); !ready) return ready;
  pid_t middle = ::fork();
  if (middle < 0) return base::fail("cannot start \"", launch.program, "\": ", base::errnoText());
  if (middle == 0) {
    pid_t pid = -1;
    int error = launch.start(pid);
    ::_exit(error == 0 ? 0 : 100 + std::min(error, 150));
  }
  int raw = 0;
  while (::waitpid(middle, &raw, 0) < 0) {
    if (errno != EINTR)
      return base::fail("cannot start \"", launch.program, "\": ", base::errnoText());
  }
  ExitStatus status = decode(raw);
  if (status.success()) return {};
  if (status.signal == 0 && status.code > 100)
    return base::fail("cannot start \"", launch.program,
                      "\": ", base::errnoText(status.code - 100));
  return base::fail("cannot start \"", launch.program, "\": its starter ended with ",
                    status.describe());
}

base::Result<ExitStatus> run(const SpawnOptions& options) {
  auto child = spawn(options);
  if (!child) return child.error();
  return child->wait();
}

}  // namespace host
