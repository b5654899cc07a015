#pragma once
// Runs one of the suite's own programs (found beside the server) to its end, with no input and
// its output on the error stream, never on the data channel. An abort stops it with the server,
// and so does the server's death, however it comes: every child is started through the
// server's own program, which sets the parent-death signal and then executes the child.

#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/host/Process.h"

namespace ferrant {

[[nodiscard]] base::Status runCompanion(const std::string& name,
                                        const std::vector<std::string>& arguments);

/// Rewrites `options` so that the child is started as "ferrant -child PID PROGRAM ARGV..." and
/// is killed when this process ends (see startChild).
void dieWithServer(host::SpawnOptions& options);

/// The "-child" form of the command line: `argv` holds PID, PROGRAM and the child's argv. Sets
/// the parent-death signal, makes sure the parent PID still lives, and executes PROGRAM;
/// returns (127) only when that fails.
[[nodiscard]] int startChild(std::span<char*> argv);

}  // namespace ferrant
