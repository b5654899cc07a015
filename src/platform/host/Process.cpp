// Process: posix_spawn with an explicit descriptor map. glibc's posix_spawn reports a failed exec
// as its result, closes every descriptor above the mapped ones and resets the signal state.

#include "platform/host/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (auto s = poll()) return s;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

void Child::kill(int signal) const {
  if (running()) ::kill(pid_, signal);
}

base::Result<Child> spawn(const SpawnOptions& options) {
  if (options.argv.empty()) return base::fail("cannot start a program: no arguments");
  std::string program = options.program.empty() ? options.argv[0] : options.program;
  if (program.find('/') == std::string::npos) {
    auto found = findOnPath(program);
    if (!found) return base::fail("cannot start \"", program, "\": not found on PATH");
    program = *found;
  }

  Actions actions;
  // Map through descriptors above every source and target, so that a mapping never overwrites
  // the source of a later one.
  int top = 3;
  for (auto [from, to] : options.fds) top = std::max({top, from + 1, to + 1});
  int staging = top;
  for (auto [from, to] : options.fds)
    posix_spawn_file_actions_adddup2(actions.get(), from, staging++);
  staging = top;
  for (auto [from, to] : options.fds)
    posix_spawn_file_actions_adddup2(actions.get(), staging++, to);
  if (options.nullInput)
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Close every other descriptor: those below the staging area one by one, the staging area
  // and everything above it at once.
  for (int fd = 3; fd < top; ++fd) {
    bool mapped = false;
    for (auto [from, to] : options.fds) mapped = mapped || to == fd;
    if (!mapped) posix_spawn_file_actions_addclose(actions.get(), fd);
  }
  posix_spawn_file_actions_addclosefrom_np(actions.get(), top);
  if (!options.directory.empty())
    posix_spawn_file_actions_addchdir_np(actions.get(), options.directory.c_str());

  Attributes attr;
  sigset_t empty, all;
  sigemptyset(&empty);
  sigfillset(&all);
  posix_spawnattr_setsigmask(attr.get(), &empty);
  posix_spawnattr_setsigdefault(attr.get(), &all);
  posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env = childEnvironment(options.environment);
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int error =
      ::posix_spawn(&pid, program.c_str(), actions.get(), attr.get(), argv.data(), envp.data());
  if (error != 0) return base::fail("cannot start \"", program, "\": ", base::errnoText(error));
  return Child(pid);
}

base::Status startDetached(const SpawnOptions& options) {
  // A short-lived middle child starts the program and exits at once; the program is then
  // reparented and reaped by the system, not by us.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return base::fail("cannot start: ", base::errnoText());
  base::UniqueFd readEnd(report[0]), writeEnd(report[1]);
  pid_t middle = ::fork();
  if (middle < 0) return base::fail("cannot start: ", base::errnoText());
  if (middle == 0) {
    readEnd.reset();
    auto child = spawn(options);
    std::string message = child ? std::string() : child.message();
    if (child) {
      // The program runs on without us; this process ends without waiting for it.
      (void)child->release();
      ::_exit(0);
    }
    ssize_t ignored = ::write(writeEnd.get(), message.data(), message.size());
    (void)ignored;
    ::_exit(1);
  }
  writeEnd.reset();
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(readEnd.get(), buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    message.append(buffer, static_cast<std::size_t>(n));
  }
  int raw = 0;
  while (::waitpid(middle, &raw, 0) < 0 && errno == EINTR) {
  }
  if (!message.empty()) return base::Error{message};
  return {};
}

base::Result<ExitStatus> run(const SpawnOptions& options) {
  auto child = spawn(options);
  if (!child) return child.error();
  return child->wait();
}

}  // namespace host
