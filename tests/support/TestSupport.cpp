// Test helpers: see TestSupport.h.

#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"

namespace testing_support {

namespace {

// Stops the whole test program when no directory can be made, because ADD_FAILURE only records the
// failure and Scratch has no state for a missing directory.
base::TempDir makeScratch() {
  auto dir = base::TempDir::create("veldrun-test-");
  if (!dir) {
    ADD_FAILURE() << dir.message();
    std::abort();
  }
  // Moving hands the one owner of the directory on to the Scratch member.
  return std::move(dir.value());
}

}  // namespace

Scratch::Scratch() : dir_(makeScratch()) {}

std::string Scratch::file(const std::string& name) const { return path() + "/" + name; }

// A failed write is recorded but does not end the test, and the path is returned either way.
std::string Scratch::write(const std::string& name, const std::string& contents) const {
  std::string p = file(name);
  base::Status s = base::replaceFile(p, contents);
  EXPECT_TRUE(s.ok()) << s.message();
  return p;
}

// A failed read gives an empty text after recording the failure, so callers carry on and must not
// take empty to mean an empty file.
std::string slurp(const std::string& path) {
  auto data = base::readFile(path);
  EXPECT_TRUE(data.ok()) << (data ? "" : data.message());
  return data ? std::move(data.value()) : std::string();
}

std::string program(const std::string& name) {
  const char* bin = std::getenv("VELDRUN_BIN");
  return std::string(bin ? bin : VELDRUN_BIN_DIR) + "/" + name;
}

std::string helper(const std::string& name) { return host::programDirectory() + "/" + name; }

bool catchesSignal(int pid, int signal) {
  const std::string status = slurp("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("SigCgt:\t");
  // The range check keeps the shift below within 0 to 63, as wider shifts of a 64-bit mask are
  // undefined.
  if (at == std::string::npos || signal < 1 || signal > 64) return false;
  // The 8 skips "SigCgt:" and its tab, and the 16 hexadecimal digits behind them are the mask.
  // Signal n is bit n - 1: SIGTERM, 15, is caught when 0x4000 is set.
  const unsigned long long mask = std::stoull(status.substr(at + 8, 16), nullptr, 16);
  return (mask >> (signal - 1)) & 1;
}

std::string sourceDir() {
  const char* dir = std::getenv("VELDRUN_SOURCE");
  return dir ? dir : VELDRUN_SOURCE_DIR;
}

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& environment,
                      std::optional<std::chrono::milliseconds> limit) {
  // A program that exits before reading all its input must not end the test.
  static const bool ignoringPipe = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignoringPipe;
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's ends out of the child. A child that held the write end of its
  // own input would never see that input end.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    ADD_FAILURE() << "pipe: " << base::errnoText();
    return {};
  }
  base::UniqueFd inW(in[1]), outR(out[0]), errR(err[0]);
  host::SpawnOptions options;
  options.argv = argv;
  // A bare name is looked up in the build's bin directory and not along PATH; argv itself still
  // carries the bare name.
  if (argv[0].find('/') == std::string::npos) options.program = program(argv[0]);
  options.fds = {{in[0], 0}, {out[1], 1}, {err[1], 2}};
  options.environment = environment;
  // The parent drops its copies of the child's three ends right after this. While it held a write
  // end, the reads below would never reach end of file.
  auto child = host::spawn(options);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun result;
  if (!child) {
    ADD_FAILURE() << child.message();
    return result;
  }
  ::fcntl(inW.get(), F_SETFL, O_NONBLOCK);
  // How much of the input is sent. The write end no longer blocks, so a large input goes out in
  // parts while output is read; otherwise both sides could wait on full pipes.
  std::size_t written = 0;
  // With nothing to send, closing at once lets a program that reads its input see the end of it.
  if (input.empty()) inW.reset();
  // Without a limit this value is not used: the wait below stays at -1, which means no timeout.
  const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::hours(0));
  bool killed = false;
  // Runs until both outputs reach end of file, so output still in the pipes when the child exits
  // is collected too.
  while (outR || errR) {
    std::vector<pollfd> fds;
    if (inW) fds.push_back({inW.get(), POLLOUT, 0});
    if (outR) fds.push_back({outR.get(), POLLIN, 0});
    if (errR) fds.push_back({errR.get(), POLLIN, 0});
    int wait = -1;
    if (limit && !killed) {
      // Rounded up, so that 0.4 ms left waits 1 ms rather than ending early. A time already past
      // becomes 0, since poll takes a negative timeout as endless.
      auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The loop goes on after the kill to read what is left in the pipes, and `killed` keeps this
    // from happening twice.
    if (ready == 0) {  // the limit is reached
      child->kill(SIGKILL);
      killed = true;
      result.err += "[killed after " + std::to_string(limit->count()) + " ms]\n";
      continue;
    }
    for (const pollfd& p : fds) {
      if (!p.revents) continue;
      if (inW && p.fd == inW.get()) {
        ssize_t n = ::write(p.fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // Closes when all is sent, which the child sees as end of input, or when the write fails,
        // as when the child has closed its input.
        if (n < 0 || written == input.size()) inW.reset();
        continue;
      }
      char buffer[65536];
      ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      bool isOut = outR && p.fd == outR.get();
      if (n <= 0) {
        (isOut ? outR : errR).reset();
      } else {
        (isOut ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  // Must come before the wait: a child that closed its outputs but still reads its input would
  // otherwise never end.
  inW.reset();
  host::ExitStatus status = child->wait();
  // A child ended by SIGKILL, 9, gives 137, as in a shell.
  result.status = status.signal ? 128 + status.signal : status.code;
  return result;
}

}  // namespace testing_support
