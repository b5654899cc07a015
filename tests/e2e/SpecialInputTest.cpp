// Every program ends within seconds, with a message naming the file and status 1, when an input
// it names is a device that never ends, a FIFO that no program writes to, a directory or a
// sparse file of gigabytes: nothing waits, nothing grows without bound.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;

// Good inputs beside the special one, so that each run reaches the input under test.
const std::map<std::string, std::string> kFiles = {
    {"flat", "1\tbread\n1\tbutter\n"},
    {"fmt", "sd\n2 6 8\n0 1 0\n"},
    {"rules", "1\t1\t5.0000\t 80.00\t 10.00\t{0 1}\t{0 2}\n"},
    {"cars.schema",
     "Veldrun 2.0\ninput {\n  file \"cars.data\";\n  string make; double mpg;\n};\n"},
    {"cars.data", "Volvo\t21.5\n"},
    {"in.schema", "Veldrun 2.0\ninput {\n  file \"IN\";\n  string make; double mpg;\n};\n"},
    {"o", "MODE=classify-only\nLABEL=make\nCLASSIFIER_NAME=c.class\n"},
    {"session.veldrun", "Veldrun 2.0\ninclude \"IN\"\n"},
};

struct Case {
  std::vector<std::string> argv;  // "IN" stands for the special input
};

const Case kCases[] = {
    {{"txbasket", "-ncopy", "-ifile", "IN", "-ofile", "out", "fmt", "names"}},
    {{"txbasket", "-ncopy", "-ifile", "flat", "-ofile", "out", "IN", "names"}},
    {{"itemtally", "-ncopy", "-tran", "IN", "-counts", "out", "-msg", "msg"}},
    {{"itemtally", "-ncopy", "-tran", "flat", "-counts", "out", "-msg", "msg", "-map", "2", "4",
      "IN"}},
    {{"rulemaker", "-counts", "IN", "-rule", "out"}},
    {{"glossify", "-rin", "IN", "-rout", "out"}},
    {{"glossify", "-rin", "rules", "-rout", "out", "-lvldesc", "0", "IN"}},
    {{"glossify", "-rin", "rules", "-rout", "out", "-map", "2", "4", "IN"}},
    {{"veldrun2sas", "link", "work.x"}},  // link.schema leads to the input
    {{"veldrun2sas", "in", "work.x"}},    // in.schema names it as its data file
    {{"delvix", "IN", "cars.schema"}},
    {{"delvix", "o", "IN"}},
    {{"delvix", "o", "in.schema"}},
    {{"shapefuse", "-i", "IN", "-o", "out"}},
    {{"recast", "IN", "out.ppm"}},
    {{"dossier", "IN"}},
    {{"veldrun_batch", "IN"}},
    {{"veldrun_batch", "session.veldrun"}},  // the session includes it
};

TEST(SpecialInput, EveryProgramEndsWithAMessageNamingIt) {
  Scratch s;
  ASSERT_EQ(::mkfifo(s.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(s.file("folder").c_str(), 0700), 0);
  ASSERT_EQ(::truncate(s.write("sparse", "").c_str(), off_t{3} << 30), 0);
  for (const std::string& input : {std::string("/dev/zero"), s.file("fifo"), s.file("folder"),
                                   s.file("sparse"), std::string("/proc/self/mem")}) {
    for (const auto& [name, text] : kFiles) {
      std::string filled = text;
      if (std::size_t at = filled.find("\"IN\""); at != std::string::npos)
        filled.replace(at + 1, 2, input);
      s.write(name, filled);
    }
    ::unlink(s.file("link.schema").c_str());
    ASSERT_EQ(::symlink(input.c_str(), s.file("link.schema").c_str()), 0);
    for (const Case& c : kCases) {
      std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL",   "30",
                                       "/usr/bin/env",     "-C", s.path(), program(c.argv[0])};
      for (std::size_t i = 1; i < c.argv.size(); ++i)
        argv.push_back(c.argv[i] == "IN" ? input : c.argv[i]);
      SCOPED_TRACE(c.argv[0] + " " + c.argv[c.argv.size() > 2 ? 2 : 1] + " on " + input);
      auto run = runProgram(argv, {}, {"VELDRUN_SAS=/bin/false"});
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      const std::string said = run.out + run.err;
      const bool named =
          said.find(input) != std::string::npos || said.find("link.schema") != std::string::npos;
      EXPECT_TRUE(named) << said;
      for (const char* noFile : {"out", "out.ppm", "names"})
        EXPECT_NE(::access(s.file(noFile).c_str(), F_OK), 0) << noFile;
    }
  }
}

// The standard input is taken as it comes, a pipe or a device too; what arrives is bounded: a
// line no valid input holds ends the read there, so nothing is held near the size limit.
TEST(SpecialInput, TheStandardInputIsReadWithinBounds) {
  Scratch s;
  ASSERT_EQ(::mkdir(s.file("folder").c_str(), 0700), 0);
  ASSERT_EQ(::truncate(s.write("sparse", "").c_str(), off_t{3} << 30), 0);
  s.write("fmt", "sd\n2 6 8\n0 1 0\n");
  const std::vector<std::vector<std::string>> cases = {
      {"rulemaker", "-rule", "out"},
      {"glossify", "-rout", "out"},
      {"txbasket", "-ncopy", "-ofile", "out", "fmt", "names"},
      {"itemtally", "-ncopy", "-counts", "out", "-msg", "msg"},
  };
  for (const std::string& input : {std::string("/dev/zero"), s.file("folder"), s.file("sparse")}) {
    for (const auto& c : cases) {
      // The shell opens the input for the program, in the scratch folder.
      const char* redirected = "cd \"$0\" && exec /usr/bin/timeout -s KILL 30 \"$@\" <\"$IN\"";
      std::vector<std::string> argv = {"/bin/sh", "-c", redirected, s.path(), program(c[0])};
      argv.insert(argv.end(), c.begin() + 1, c.end());
      SCOPED_TRACE(c[0] + " on " + input);
      auto run = runProgram(argv, {}, {"IN=" + input});
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.err.find("standard input"), std::string::npos) << run.err;
      EXPECT_NE(::access(s.file("out").c_str(), F_OK), 0);
    }
  }
  struct rusage children {};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
  EXPECT_LT(children.ru_maxrss, 256 * 1024) << "kilobytes held by the largest run";
}

// The server's input is the client's channel: bytes that are no message, or a directory that no
// read can take a byte from, end it with a word why and status 1.
TEST(SpecialInput, TheServerSaysWhyItsChannelEnded) {
  Scratch home;
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", "ferrant: what came from the client is not a message"},
      {home.path(), "ferrant: No Service: the client's channel, descriptor 0, is a directory"},
  };
  for (const auto& [input, said] : cases) {
    SCOPED_TRACE(input);
    const char* run = "exec /usr/bin/timeout -s KILL 30 \"$0\" -s -remoteuser x <\"$IN\"";
    auto server = runProgram({"/bin/sh", "-c", run, program("ferrant")}, {},
                             {"FERRANT_HOME=" + home.path(), "IN=" + input});
    EXPECT_EQ(server.status, 1);
    EXPECT_NE((server.out + server.err).find(said), std::string::npos) << server.out << server.err;
  }
}

}  // namespace
