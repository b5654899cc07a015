#include "companions/ferrant/Companion.h"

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
  auto child = host::spawn(options);
  if (!child) return base::fail(child.message());
  addAbortChild(child->pid());
  host::ExitStatus status = child->wait();
  removeAbortChild(child->pid());
  if (!status.success())
    return base::fail(fmt::format("{} ended with {}", name, status.describe()));
  return {};
}

}  // namespace ferrant
