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

// Closed, the stream that a program's result goes to is still closed to it: the run fails with
// a message on the other stream, and the result is never lost in silence with status 0.
TEST(StandardStreams, AResultSentToAClosedStreamFailsTheRun) {
  testing_support::Scratch s;
  s.write("counts",
          "# transactions=4 prevalence=1.0000\n# map_card=2\n0 0\n1 1\n# size=1 card=2\n"
          "0 0 2\n0 1 2\n# size=2 card=1\n0 0 0 1 2\n");
  s.write("rules", "1\t1\t5.0000\t 80.00\t 10.00\t{0 1}\t{0 2}\n");
  s.write("flat", "1\tbread\n1\tbutter\n2\tbread\n");
  s.write("fmt", "sd\n2 6 8\n0 1 0\n");
  s.write("in.ppm", std::string("P6\n1 1\n255\n") + "abc");
  s.write("cars.schema", "Veldrun 2.0\ninput {\n  file \"cars.data\";\n  string make;\n};\n");
  s.write("cars.data", "Volvo\nSaab\n");
  s.write("o", "MODE=classify-only\nLABEL=make\nCLASSIFIER_NAME=c.class\n");
  struct Case {
    std::vector<std::string> argv;
    const char* closing;
  };
  const Case cases[] = {
      {{"rulemaker", "-counts", "counts"}, ">&-"},
      {{"glossify", "-rin", "rules"}, ">&-"},
      {{"txbasket", "-ncopy", "-ifile", "flat", "fmt", "names"}, ">&-"},
      {{"dossier", "in.ppm"}, ">&-"},
      {{"delvix", "o", "cars.schema"}, ">&-"},
      {{"rulemaker", "-rnum", "-counts", "counts"}, "2>&-"},  // its counts are its report
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0] + " " + c.closing);
    std::vector<std::string> argv = {"/usr/bin/env", "-C",
                                     s.path(),       "/bin/sh",
                                     "-c",           std::string("exec \"$@\" ") + c.closing,
                                     "sh",           testing_support::program(c.argv[0])};
    argv.insert(argv.end(), c.argv.begin() + 1, c.argv.end());
    auto run = testing_support::runProgram(argv);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    if (std::string_view(c.closing) == ">&-") {
      EXPECT_NE(run.err.find("Bad file descriptor"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
