#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/Version.h"

namespace {

struct VersionCase {
  base::VersionWords words;
  bool snapshot;
  const char* line;
  const char* trademark;
  // The notice up to and including its blank line; what follows is checked only for its shape.
  const char* noticeHead;
};

class Version : public ::testing::TestWithParam<VersionCase> {
 protected:
  void TearDown() override {
    ::unsetenv("VELDRUN_SNAPSHOT");
    base::setProgramVersion(base::VersionWords::Switchyard);
  }
};

TEST_P(Version, GivesEachProgramItsOwnWords) {
  const VersionCase& c = GetParam();
  base::setProgramVersion(c.words);
  if (c.snapshot)
    ::setenv("VELDRUN_SNAPSHOT", "", 1);  // set but empty still counts
  else
    ::unsetenv("VELDRUN_SNAPSHOT");
  EXPECT_STREQ(getVersionString(), c.line);
  EXPECT_STREQ(getVersionTMString(), c.trademark);
  std::string notice = getVersionAndCopyright();
  EXPECT_TRUE(notice.starts_with(c.noticeHead)) << notice;
  // The head itself ends in two line ends, so the search starts behind it. A line end closing the
  // notice would fail too.
  EXPECT_EQ(notice.find('\n', std::string(c.noticeHead).size()), std::string::npos)
      << "the notice is one line";
  EXPECT_GT(notice.size(), std::string(c.noticeHead).size() + 10);
}

using W = base::VersionWords;
// A snapshot drops the blank at the end of the version line and of the notice's first line, while
// the trademark line keeps it. Plain has no word of its own, so two blanks meet before the number.
INSTANTIATE_TEST_SUITE_P(
    Programs, Version,
    ::testing::Values(VersionCase{W::Switchyard, false, "Veldrun Switchyard 2.01 ",
                                  "Veldrun(TM) Switchyard 2.01 ",
                                  "Veldrun(TM) Switchyard 2.01 \n\n"},
                      VersionCase{W::Switchyard, true, "Veldrun Switchyard 2.01",
                                  "Veldrun(TM) Switchyard 2.01 ",
                                  "Veldrun(TM) Switchyard 2.01\n\n"},
                      VersionCase{W::Harbrook, false, "Veldrun Harbrook 2.01 ",
                                  "Veldrun(TM) Harbrook 2.01 ", "Veldrun(TM) Harbrook 2.01 \n\n"},
                      VersionCase{W::Stilvane, true, "Veldrun Stilvane 2.01",
                                  "Veldrun(TM) Stilvane 2.01 ", "Veldrun(TM) Stilvane 2.01\n\n"},
                      VersionCase{W::Plain, false, "Veldrun  2.01 ", "Veldrun(TM)  2.01 ",
                                  "Veldrun(TM)  2.01 \n\n"}));

}  // namespace
