// A program whose report cannot be written (the standard output is a full disk) says so and
// ends with status 1, never 0.

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;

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

}  // namespace
