// The four programs as a pipeline, through files and pipes, on the example shop data.

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

TEST(Pipeline, ExampleRunsThroughFilesAndPipes) {
  const std::string bin = testing_support::program("");
  // The examples folder is compiled in: under CTest the source directory is not in the
  // environment.
  auto run = testing_support::runProgram({"/bin/bash", ASSOC_EXAMPLES "/baskets/run.sh", bin});
  ASSERT_EQ(run.status, 0) << run.err;
  // 6 of the 12 baskets hold bread and butter; all 6 with butter hold bread.
  EXPECT_NE(run.out.find("1\t1\t50.0000\t100.00\t 58.33\tbutter\tbread\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\tbiscuits\ttea\n"), std::string::npos);
}

}  // namespace
