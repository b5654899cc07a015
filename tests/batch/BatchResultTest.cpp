// veldrun_batch end to end: against a stand-in server that acknowledges a job without sending
// its result, the run fails with a message and never reports files it did not receive; against
// ours, a session of fifty thousand steps runs.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(BatchResult, ARunWhoseResultDidNotComeBackFails) {
  testing_support::Scratch bin, server, work;
  fs::create_symlink(testing_support::helper("fake_ferrant"), bin.file("ferrant"));
  work.write("sales.schema", "Veldrun 2.0\ninput {\n  file \"sales.data\";\n  int units;\n};\n");
  work.write("sales.data", "3\n5\n");
  work.write("s.veldrun",
             "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
             "datafile {\n\tserver { \"localhost\" \"\" }\n\t\"" +
                 work.file("sales.schema") +
                 "\"\n}\ntransformations {\n  remove_col { \"units\" };\n}\n"
                 "datafile client \"" +
                 work.file("out") + "\"\n");
  auto run = testing_support::runProgram(
      {"/usr/bin/env", "-C", work.path(), testing_support::program("veldrun_batch"), "-s", "",
       "s.veldrun"},
      "",
      {"FERRANT_PATH=" + bin.path(), "FAKE_FERRANT_LOG=" + server.file("log"),
       "FAKE_FERRANT_DIR=" + server.path()});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out.find("Created files"), std::string::npos) << run.out;
  // The message is looked for in both streams together, so the test does not depend on which one
  // carries it.
  EXPECT_NE((run.out + run.err).find("no result file \"out.data\""), std::string::npos)
      << run.out << run.err;
  EXPECT_FALSE(fs::exists(work.file("out.data")));
}

TEST(BatchResult, ASessionOfFiftyThousandStepsRuns) {
  testing_support::Scratch home, work;
  work.write("sales.schema", "Veldrun 2.0\ninput {\n  file \"sales.data\";\n  int units;\n};\n");
  work.write("sales.data", "3\n5\n1\n");
  std::string steps;
  // Each of the 25000 rounds adds two steps, which makes fifty thousand. The first select drops
  // the row 1 and keeps 3 and 5; every later round changes nothing, so the expected result stays
  // the same however many rounds there are.
  for (int i = 0; i < 25000; ++i)
    steps += "  select { \"units >= 2\" { \"units\" } };\n rename \"units\" \"units\";\n";
  work.write("s.veldrun",
             "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
             "datafile {\n\tserver { \"localhost\" \"\" }\n\t\"" +
                 work.file("sales.schema") + "\"\n}\ntransformations {\n" + steps +
                 "}\ndatafile client \"" + work.file("out") + "\"\n");
  // Here FERRANT_PATH is the folder of the real server, and the scratch home keeps its files away
  // from those of other runs.
  auto run = testing_support::runProgram(
      {"/usr/bin/env", "-C", work.path(), testing_support::program("veldrun_batch"), "-s", "",
       "s.veldrun"},
      "",
      {"FERRANT_PATH=" + fs::path(testing_support::program("ferrant")).parent_path().string(),
       "FERRANT_HOME=" + home.path()});
  // This has to stop the test on failure, since the result file compared next is expected only
  // from a successful run.
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(testing_support::slurp(work.file("out.data")), "3\n5\n");
}

}  // namespace
