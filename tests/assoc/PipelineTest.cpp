// The four programs as a pipeline, through files and pipes, on the example shop data, and how
// each stage fails when its output cannot be written.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;

TEST(Pipeline, ExampleRunsThroughFilesAndPipes) {
  const std::string bin = program("");
  // The examples folder is compiled in: under CTest the source directory is not in the
  // environment.
  auto run = runProgram({"/bin/bash", ASSOC_EXAMPLES "/baskets/run.sh", bin});
  ASSERT_EQ(run.status, 0) << run.err;
  // 6 of the 12 baskets hold bread and butter; all 6 with butter hold bread.
  EXPECT_NE(run.out.find("1\t1\t50.0000\t100.00\t 58.33\tbutter\tbread\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\tbiscuits\ttea\n"), std::string::npos);
}

/// Lowers this process's file-size limit, which the programs it starts inherit, for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &low);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
        names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Pipeline, EveryStageReportsTheFileSizeLimitLikeAFullDisk) {
  // Past the limit a write fails instead of the process being killed, so each program says so,
  // ends with status 1 and removes the file it was writing.
  testing_support::Scratch s;
  std::string flat;
  for (int t = 0; t < 3000; ++t)
    for (int i = 0; i < 6; ++i)
      flat += std::to_string(t) + "\titem" + std::to_string((t + i) % 40) + "\n";
  s.write("flat", flat);
  s.write("fmt", "sd\n2 6 8\n0 1 0\n");
  std::string rules;
  for (int r = 0; r < 2000; ++r) rules += "1\t1\t5.0000\t 80.00\t 10.00\t{0 1}\t{0 2}\n";
  s.write("rules", rules);
  std::string counts = "# transactions=100 prevalence=1.0000\n# map_card=60\n";
  for (int i = 0; i < 60; ++i) counts += std::to_string(i) + " " + std::to_string(i) + "\n";
  counts += "# size=1 card=60\n";
  for (int i = 0; i < 60; ++i) counts += "0 " + std::to_string(i) + " 50\n";
  counts += "# size=2 card=1770\n";
  for (int i = 0; i < 60; ++i)
    for (int j = i + 1; j < 60; ++j)
      counts += "0 " + std::to_string(i) + " 0 " + std::to_string(j) + " 40\n";
  s.write("counts", counts);
  const std::vector<std::vector<std::string>> stages = {
      {program("txbasket"), "-ncopy", "-ifile", s.file("flat"), "-ofile", s.file("out"),
       s.file("fmt"), s.file("names")},
      {program("itemtally"), "-ncopy", "-tran", s.file("tx"), "-counts", s.file("out"), "-prev",
       "0.1", "-dir", s.path(), "-msg", "/dev/null"},
      {program("rulemaker"), "-counts", s.file("counts"), "-rule", s.file("out")},
      {program("glossify"), "-rin", s.file("rules"), "-rout", s.file("out")},
  };
  {
    // itemtally's input, made with no limit.
    auto made = runProgram({program("txbasket"), "-ncopy", "-ifile", s.file("flat"), "-ofile",
                            s.file("tx"), s.file("fmt"), s.file("tx.names")});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  const std::vector<std::string> inputs = namesIn(s.path());
  for (const auto& argv : stages) {
    testing_support::ProgramRun run;
    {
      FileSizeLimit limit(16384);
      run = runProgram(argv);
    }
    EXPECT_EQ(run.status, 1) << argv[0] << ": " << run.err;
    EXPECT_FALSE(run.err.empty()) << argv[0];
    EXPECT_EQ(namesIn(s.path()), inputs) << argv[0];
  }
}

TEST(Pipeline, AStageWhoseReaderQuitsFailsAndLeavesNoFile) {
  // txbasket writes its name file beside the pipe; when the next stage goes away the write to
  // the pipe fails, and the half-written name file must go too.
  testing_support::Scratch s;
  std::string flat;
  for (int t = 0; t < 20000; ++t) flat += std::to_string(t) + "\titem" + std::to_string(t) + "\n";
  s.write("flat", flat);
  s.write("fmt", "sd\n2 6 10\n0 1 0\n");
  auto run =
      runProgram({"/bin/bash", "-c", "set -o pipefail; \"$0\" -ncopy \"$1\" \"$2\" <\"$3\" | true",
                  program("txbasket"), s.file("fmt"), s.file("names"), s.file("flat")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Broken pipe"), std::string::npos) << run.err;
  EXPECT_EQ(namesIn(s.path()), (std::vector<std::string>{"flat", "fmt"}));
}

}  // namespace
