#pragma once
// Test helpers: a scratch directory per test, running the suite's programs, small file I/O.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/Files.h"

namespace testing_support {

/// A fresh directory, removed with its contents at the end of the test.
class Scratch {
 public:
  Scratch();
  [[nodiscard]] const std::string& path() const { return dir_.path(); }
  /// `path()` + "/" + name.
  [[nodiscard]] std::string file(const std::string& name) const;
  /// Writes `contents` to `name` in the directory and returns its path.
  std::string write(const std::string& name, const std::string& contents) const;

 private:
  base::TempDir dir_;
};

/// Reads a file that the test expects to exist; fails the test otherwise.
std::string slurp(const std::string& path);

struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

/// Runs `argv` (argv[0] a path, or a program of the build's bin directory) to its end, with
/// `input` on its standard input and extra environment entries ("NAME=value" or "NAME"). With a
/// `limit`, a program still running then is killed (status 128 + SIGKILL, and its error output
/// says so), so that a test never waits for good on a program that waits for something.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& input = {},
                      const std::vector<std::string>& environment = {},
                      std::optional<std::chrono::milliseconds> limit = std::nullopt);

/// The path of a built program: $VELDRUN_BIN/name, by default in this build's bin directory.
std::string program(const std::string& name);

/// A helper program built beside the running test: its directory + "/" + name.
std::string helper(const std::string& name);

/// The source tree, for checked-in fixtures: $VELDRUN_SOURCE, by default this build's source.
std::string sourceDir();

/// Whether the running process `pid` has a handler of its own for `signal` (its caught mask in
/// /proc); false when it cannot be read.
bool catchesSignal(int pid, int signal);

}  // namespace testing_support
