// A program whose report cannot be written (the standard output is a full disk) says so and
// ends with status 1, never 0. A program that meets the file-size limit or a closed pipe while
// it writes beside its target says so too, ends with status 1 and leaves nothing behind.

#include <dirent.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::slurp;

/// The names in `dir` other than "." and "..", sorted.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string_view n(e->d_name); n != "." && n != "..") names.emplace_back(n);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FullDisk, AReportThatCannotBeWrittenFailsTheRun) {
  Scratch s;
  s.write("in.ppm", std::string("P6\n1 1\n255\n") + "abc");
  s.write("cars.schema", "Veldrun 2.0\ninput {\n  file \"cars.data\";\n  string make;\n};\n");
  s.write("cars.data", "Volvo\nSaab\n");
  s.write("o", "MODE=classify-only\nLABEL=make\nCLASSIFIER_NAME=c.class\n");
  const std::vector<std::vector<std::string>> runs = {
      {program("dossier"), "in.ppm"},
      {program("dossier"), "-verbose", "in.ppm"},
      {program("delvix"), "o", "cars.schema"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> argv = {"/usr/bin/env",           "-C", s.path(), "/bin/sh", "-c",
                                     "exec \"$@\" >/dev/full", "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto run = runProgram(argv);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  }
}

// rulemaker -rnum reports on the error stream: a report lost there fails the run, with nothing
// said, as nothing can be.
TEST(FullDisk, ACountOfRulesThatCannotBeWrittenFailsTheRun) {
  Scratch s;
  s.write("counts",
          "# transactions=4 prevalence=1.0000\n# map_card=2\n0 0\n1 1\n# size=1 card=2\n"
          "0 0 3\n0 1 3\n# size=2 card=1\n0 0 0 1 2\n");
  for (const char* err : {"/dev/full", "/dev/null"}) {
    SCOPED_TRACE(err);
    const std::string shell = std::string("exec \"$@\" 2>") + err;
    auto run = runProgram({"/usr/bin/env", "-C", s.path(), "/bin/sh", "-c", shell, "sh",
                           program("rulemaker"), "-rnum", "-counts", "counts"});
    EXPECT_EQ(run.status, std::string(err) == "/dev/full" ? 1 : 0) << run.out;
  }
}

TEST(FullDisk, TheFileSizeLimitOrAClosedPipeFailsTheWriteAndLeavesNothing) {
  // Each program writes "out" beside its old self; the limit (one block) or the closed pipe
  // (enough verbose lines to fill it) meets it while the new file is half written.
  std::string map, parts;
  for (int i = 0; i < 300; ++i) {
    map += fmt::format("s{0}\ts\t4\t\t{0} 0 {1} 0 {1} 1 {0} 1\n", i, i + 1);
    parts += fmt::format("{}s{}", i ? " " : "", i);
  }
  map += "M\tM\t0\t\t" + parts + "\n";
  const std::string image = std::string("P6\n64 64\n255\n") + std::string(64 * 64 * 3, '\x40');
  struct Case {
    const char* name;
    const char* shell;  // runs "$@"
    std::vector<std::string> args;
    const char* says;
  };
  const char* limit = "ulimit -f 0; exec \"$@\"";
  const Case cases[] = {
      {"shapefuse", limit, {program("shapefuse"), "-i", "in.gfx", "-o", "out"}, "File too large"},
      {"recast", limit, {program("recast"), "-t", "double", "in.ppm", "out"}, "File too large"},
      {"delvix", limit, {program("delvix"), "o", "cars.schema", "out"}, "File too large"},
      {"veldrun2sas",
       limit,
       {program("veldrun2sas"), "cars", "work.cars", "-names", "out"},
       "File too large"},
      {"shapefuse, closed pipe",
       "\"$@\" | :; exit 1",
       {program("shapefuse"), "-v", "-v", "-i", "in.gfx", "-o", "out"},
       "Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    s.write("in.gfx", map);
    s.write("in.ppm", image);
    s.write("cars.schema", "Veldrun 2.0\ninput {\n  file \"cars.data\";\n  string make;\n};\n");
    s.write("cars.data", "Volvo\nSaab\n");
    s.write("o", "MODE=classify-only\nLABEL=make\n");
    s.write("out", "the old result\n");
    std::vector<std::string> argv = {"/usr/bin/env", "-C",    s.path(), "/bin/sh",
                                     "-c",           c.shell, "sh"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = runProgram(argv, {}, {"VELDRUN_SAS=/bin/false"});
    EXPECT_NE(run.status, 0) << run.out << run.err;
    EXPECT_LT(run.status, 128) << "ended by a signal";
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    EXPECT_EQ(entries(s.path()), (std::vector<std::string>{"cars.data", "cars.schema", "in.gfx",
                                                           "in.ppm", "o", "out"}));
    EXPECT_EQ(slurp(s.file("out")), "the old result\n");
  }
}

TEST(FullDisk, TwoFilesThatBelongTogetherAreReplacedTogetherOrNotAtAll) {
  // The first file of each pair can be written, the second cannot: neither may replace its
  // old self, or new ids would be read with old names, new data under an old schema.
  std::string flat;
  for (int i = 0; i < 40; ++i) flat += fmt::format("1\titem number {:02} with a long name\n", i);
  struct Case {
    const char* name;
    std::vector<std::string> args;  // run under a limit of one block
    std::string first, second;      // the pair; the second may be made a directory
    bool secondIsADirectory;
    const char* says;
  };
  const Case cases[] = {
      {"txbasket: the name file is over the limit",
       {program("txbasket"), "-ncopy", "-ifile", "flat", "-ofile", "tran", "fmt", "names"},
       "tran",
       "names",
       false,
       "File too large"},
      {"delvix: the view's schema is a directory",
       {program("delvix"), "o", "cars.schema"},
       "viz.data",
       "viz",
       true,
       "it is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    s.write("flat", flat);
    s.write("fmt", "sd\n2 6 40 0 1 0\n");
    s.write("cars.schema", "Veldrun 2.0\ninput {\n  file \"cars.data\";\n  string make;\n};\n");
    s.write("cars.data", "Volvo\nSaab\n");
    s.write("o", "MODE=classify-only\nLABEL=make\nVIZ_NAME=viz\n");
    s.write(c.first, "old first\n");
    if (c.secondIsADirectory)
      ASSERT_EQ(::mkdir(s.file(c.second).c_str(), 0755), 0);
    else
      s.write(c.second, "old second\n");
    const std::vector<std::string> before = entries(s.path());
    std::vector<std::string> argv = {
        "/usr/bin/env", "-C", s.path(), "/bin/sh", "-c", "ulimit -f 1; exec \"$@\"", "sh"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = runProgram(argv);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    EXPECT_EQ(slurp(s.file(c.first)), "old first\n");
    if (!c.secondIsADirectory) {
      EXPECT_EQ(slurp(s.file(c.second)), "old second\n");
    }
    EXPECT_EQ(entries(s.path()), before);
  }
}

}  // namespace
