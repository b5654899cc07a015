// A program started with a standard descriptor closed keeps that number for /dev/null: no file
// or socket that it opens later takes it, so nothing it reads or writes runs into the wrong one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/host/Process.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

/// What the running process `pid` has on descriptor `fd`, as /proc names it.
std::string descriptorOf(pid_t pid, int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec)
      .string();
}

TEST(StandardStreams, TheServerStartedWithoutItsAuxiliaryChannelKeepsItForNothing) {
  testing_support::Scratch home;
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  base::UniqueFd reader(input[0]), writer(input[1]);
  host::SpawnOptions options;
  // The shell closes descriptor 2 and becomes the server, which keeps the shell's process id.
  options.argv = {"/bin/sh", "-c", "exec \"$0\" -s -remoteuser x >/dev/null 2>&-",
                  testing_support::program("ferrant")};
  options.fds = {{reader.get(), 0}};
  options.environment = {"FERRANT_HOME=" + home.path()};
  auto server = host::spawn(options);
  ASSERT_TRUE(server.ok()) << server.message();
  reader.reset();
  // The server is ready once it has made its scratch area in the home.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto ready = [&] {
    for (const auto& e : fs::directory_iterator(home.path()))
      if (e.is_directory()) return true;
    return false;
  };
  while (!ready() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(descriptorOf(server->pid(), 2), "/dev/null");
  writer.reset();  // the end of its input ends the server
  EXPECT_TRUE(server->wait().signal == 0);
}

}  // namespace
