/*
 * Runs oom_probe in a child process for each case, because exhaustion ends or replaces the process
 * it happens in. The probe's first argument picks the allocation and the second the handler,
 * either "batch" or the path of a notifier program. The probe prints only after its allocation
 * call has returned, so empty output shows that the handler never came back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestSupport.h"

namespace {

#ifdef VELDRUN_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

/// The error stream without the lines that a sanitizer adds about the failed allocation.
std::string withoutSanitizerNotes(const std::string& err) {
  std::string out;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    // A last line without a line end runs to the end of the text, which also ends the loop.
    end = end == std::string::npos ? err.size() : end + 1;
    // For "==7== note\nout of memory\n" only the second line is kept.
    if (err.compare(start, 2, "==") != 0) out.append(err, start, end - start);
    start = end;
  }
  return out;
}

using testing_support::runProgram;

class BatchOutOfMemory : public ::testing::TestWithParam<const char*> {};

TEST_P(BatchOutOfMemory, EndsWithTheFourteenByteNoticeAndStatusOne) {
  auto run = runProgram({testing_support::helper("oom_probe"), GetParam(), "batch"});
  // A probe whose allocation returned would end with status 3 instead.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(withoutSanitizerNotes(run.err), "out of memory\n");
  EXPECT_EQ(run.out, "") << "the allocation must not return";
}

INSTANTIATE_TEST_SUITE_P(Allocators, BatchOutOfMemory,
                         ::testing::Values("malloc", "calloc", "realloc", "new"));

TEST(OutOfMemory, ExhaustionInsideTheCLibraryGivesTheNoticeToo) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer owns the C library's allocations";
  auto run = runProgram({testing_support::helper("oom_probe"), "libc", "batch"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "out of memory\n");
  EXPECT_EQ(run.out, "");
}

TEST(OutOfMemory, ReallocToZeroIsNotExhaustion) {
  auto run = runProgram({testing_support::helper("oom_probe"), "shrink", "batch"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "shrink ok\n");
}

TEST(OutOfMemory, TheInteractiveFormStartsTheNotifierWithItsNotice) {
  testing_support::Scratch dir;
  std::string record = dir.file("shown");
  // The script writes its own path and its first argument, joined by "|", to the record file, so
  // the test can see how it was called.
  std::string notifier =
      dir.write("inform", "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$1\" > " + record + "\n");
  ASSERT_EQ(::chmod(notifier.c_str(), 0755), 0);
  auto run = runProgram({testing_support::helper("oom_probe"), "malloc", notifier});
  // The status is the script's own; the probe itself has no path to 0 in this mode.
  EXPECT_EQ(run.status, 0) << "the notifier replaced the process";
  EXPECT_EQ(withoutSanitizerNotes(run.err), "probe ran out of memory\n");
  EXPECT_EQ(testing_support::slurp(record), notifier + "|probe ran out of memory");
}

TEST(OutOfMemory, WithoutANotifierTheNoticeStillReachesTheErrorStream) {
  auto run = runProgram({testing_support::helper("oom_probe"), "new", "/nonexistent/inform"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(withoutSanitizerNotes(run.err), "probe ran out of memory\n");
}

}  // namespace
