#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/host/PathSearch.h"
#include "support/TestSupport.h"

namespace {

TEST(Pathfind, TakesTheFirstEntryWithEveryAccessAsked) {
  testing_support::Scratch a, b;
  std::string plain = a.write("tool", "data");
  std::string runnable = b.write("tool", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(runnable.c_str(), 0755), 0);
  std::string dirs = "/nonexistent:" + a.path() + ":" + b.path();

  EXPECT_EQ(host::pathfind(dirs, "tool", "r"), plain);
  EXPECT_EQ(host::pathfind(dirs, "tool", "xf"), runnable);
  EXPECT_EQ(host::pathfind(dirs, "tool", "d"), std::nullopt);
  EXPECT_EQ(host::pathfind(dirs, "missing", "r"), std::nullopt);
  EXPECT_EQ(host::pathfind("/", "tmp", "d"), "//tmp");
  EXPECT_EQ(host::pathfind(dirs, runnable, "x"), runnable)
      << "a name with a slash is checked as is";
  EXPECT_EQ(host::pathfind(dirs, "", "r"), std::nullopt);
}

TEST(FindCompanion, LooksBesideTheRunningProgramFirst) {
  EXPECT_EQ(host::findCompanion("host_tests"), host::programDirectory() + "/host_tests");
  EXPECT_TRUE(host::findCompanion("sh").has_value());
  EXPECT_FALSE(host::findCompanion("surely-no-such-veldrun-program").has_value());
}

}  // namespace
