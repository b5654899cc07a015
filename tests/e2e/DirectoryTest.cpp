// A directory named where a file is read is called a directory, with status 1: never read as an
// empty file ("End of input: syntax error", "the data have no rows").

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;

TEST(Directory, NamedAsAnInputIsCalledOne) {
  Scratch s;
  std::filesystem::create_directory(s.file("folder.schema"));
  std::filesystem::create_directory(s.file("folder.data"));
  s.write("d.schema", "Veldrun 2.0\ninput {\n  file \"folder.data\";\n  string make;\n};\n");
  s.write("o", "MODE=classify-only\nLABEL=make\nCLASSIFIER_NAME=c.class\n");
  const std::vector<std::vector<std::string>> runs = {
      {program("delvix"), "o", "folder.schema"},
      {program("delvix"), "o", "d.schema"},
      {program("veldrun2sas"), "folder", "work.x"},
      {program("veldrun2sas"), "d", "work.x"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[2]);
    std::vector<std::string> argv = {"/usr/bin/env", "-C", s.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto run = runProgram(argv);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("Is a directory"), std::string::npos) << run.out << run.err;
  }
}

}  // namespace
