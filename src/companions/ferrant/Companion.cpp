#include "companions/ferrant/Companion.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "companions/ferrant/Abort.h"
#include "fmt/format.h"
#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"

namespace ferrant {

base::Status runCompanion(const std::string& name, const std::vector<std::string>& arguments) {
  auto program = host::findCompanion(name);
  if (!program)
    return base::fail(fmt::format("The program {} is not installed beside ferrant.", name));
  host::SpawnOptions options;
  options.argv = {name};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.program = *program;
  options.nullInput = true;
  options.fds = {{2, 1}, {2, 2}};
  dieWithServer(options);
  auto child = host::spawn(options);
  if (!child) return base::fail(child.message());
  addAbortChild(child->pid());
  host::ExitStatus status = child->wait();
  removeAbortChild(child->pid());
  if (!status.success())
    return base::fail(fmt::format("{} ended with {}", name, status.describe()));
  return {};
}

void dieWithServer(host::SpawnOptions& options) {
  std::vector<std::string> argv = {"ferrant", "-child", std::to_string(::getpid()),
                                   options.program.empty() ? options.argv.at(0) : options.program};
  argv.insert(argv.end(), options.argv.begin(), options.argv.end());
  options.argv = std::move(argv);
  // The server's own program, even if its file has been replaced since it started.
  options.program = "/proc/self/exe";
}

int startChild(std::span<char*> argv) {
  if (argv.size() < 3) return 127;
  // The signal is sent when the thread that started the child ends; children are started by
  // the server's main thread, which ends only with the process.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != std::atoi(argv[0])) return 127;
  ::execv(argv[1], argv.data() + 2);
  std::perror(argv[1]);
  return 127;
}

}  // namespace ferrant
