// Each program that writes beside its targets, interrupted while the new file is half written:
// the hidden file goes, the old target stays, and the program ends by the signal it was sent.
//
// Each case holds its program at a known point after the new file exists: a standard input that
// it reads and that nothing is written to, or a full pipe on the stream it writes to next.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::Scratch;
using testing_support::slurp;

/// How a program is started; its target is always "out" in the scratch directory.
struct Launch {
  std::vector<std::string> argv;
  bool heldInput = false;   // the standard input is a pipe that the test writes nothing to
  bool fullStdout = false;  // the standard output is a pipe that is already full
  bool fullStderr = false;
};

struct Case {
  const char* name;
  int signal;
  std::function<Launch(const Scratch&)> launch;
};

std::vector<std::string> hidden(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view n(e->d_name);
      if (n.size() > 4 && n[0] == '.' && n.ends_with(".new")) names.emplace_back(n);
    }
    ::closedir(d);
  }
  return names;
}

/// A pipe whose buffer is full, so that the next write to its write end blocks.
std::pair<int, int> fullPipe() {
  int p[2];
  EXPECT_EQ(::pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
  std::string block(65536, 'x');
  while (::write(p[1], block.data(), block.size()) > 0 || errno == EINTR) {
  }
  while (::write(p[1], block.data(), 1) > 0) {
  }
  ::fcntl(p[1], F_SETFL, 0);
  return {p[0], p[1]};
}

const Case kCases[] = {
    {"txbasket", SIGINT,
     [](const Scratch& s) {
       s.write("flat", "1\tbread\n1\tbutter\n");
       return Launch{{program("txbasket"), "-ncopy", "-ifile", s.file("flat"), "-ofile",
                      s.file("out"), "-", s.file("names")},
                     true,
                     false,
                     false};
     }},
    {"itemtally", SIGTERM,
     [](const Scratch& s) {
       return Launch{{program("itemtally"), "-ncopy", "-counts", s.file("out"), "-dir", s.path(),
                      "-msg", "/dev/null"},
                     true,
                     false,
                     false};
     }},
    {"rulemaker", SIGHUP,
     [](const Scratch& s) {
       s.write("counts",
               "# transactions=4 prevalence=1.0000\n# map_card=2\n0 0\n1 1\n# size=1 card=2\n"
               "0 0 3\n0 1 3\n# size=2 card=1\n0 0 0 1 2\n");
       return Launch{
           {program("rulemaker"), "-rnum", "-counts", s.file("counts"), "-rule", s.file("out")},
           false,
           false,
           true};
     }},
    {"glossify", SIGINT,
     [](const Scratch& s) {
       s.write("rules", "1\t1\t5.0000\t 80.00\t 10.00\t{0 1}\t{0 2}\n");
       return Launch{{program("glossify"), "-rin", s.file("rules"), "-rout", s.file("out"),
                      "-lvldesc", "0", "-"},
                     true,
                     false,
                     false};
     }},
    {"shapefuse", SIGTERM,
     [](const Scratch& s) {
       std::string map, parts;
       for (int i = 0; i < 40; ++i) {
         map += "s" + std::to_string(i) + "\ts\t4\t\t" + std::to_string(i) + " 0 " +
                std::to_string(i + 1) + " 0 " + std::to_string(i + 1) + " 1 " + std::to_string(i) +
                " 1\n";
         parts += (i ? " s" : "s") + std::to_string(i);
       }
       s.write("in.gfx", map + "M\tM\t0\t\t" + parts + "\n");
       return Launch{
           {program("shapefuse"), "-v", "-v", "-i", s.file("in.gfx"), "-o", s.file("out")},
           false,
           true,
           false};
     }},
    {"recast", SIGHUP,
     [](const Scratch& s) {
       s.write("in.ppm", std::string("P6\n2 2\n255\n") + std::string(12, '\x40'));
       // PPM holds no float: the warning about it is written after the new file is made.
       return Launch{
           {program("recast"), "-f", "PPM", "-t", "float", s.file("in.ppm"), s.file("out")},
           false,
           false,
           true};
     }},
};

TEST(Interrupt, RemovesTheNewFileKeepsTheOldAndEndsByTheSignal) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    Launch setup = c.launch(s);
    s.write("out", "the old result\n");
    auto [pipeRead, pipeWrite] = fullPipe();
    int held[2];
    ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(setup.heldInput ? held[0] : null, 0);
      ::dup2(setup.fullStdout ? pipeWrite : null, 1);
      ::dup2(setup.fullStderr ? pipeWrite : null, 2);
      std::vector<char*> argv;
      for (std::string& a : setup.argv) argv.push_back(a.data());
      argv.push_back(nullptr);
      for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(held[0]);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (hidden(s.path()).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(hidden(s.path()).empty()) << "no new file appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it reach the block
    ::kill(pid, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(held[1]);
    ::close(pipeRead);
    ::close(pipeWrite);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_TRUE(hidden(s.path()).empty()) << hidden(s.path()).front();
    EXPECT_EQ(slurp(s.file("out")), "the old result\n");
  }
}

}  // namespace
