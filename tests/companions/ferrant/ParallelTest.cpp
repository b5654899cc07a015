// The workers of a job: however many a job has, each gets a block of its own to make while the
// others make theirs.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "companions/ferrant/Parallel.h"

namespace {

using ferrant::RowSet;

/// The tasks of one job meeting: each waits in make() until all have come (or a while has
/// passed), noting how many were being made at once.
struct Meeting {
  explicit Meeting(unsigned all) : all(all) {}
  const unsigned all;
  std::mutex lock;
  std::condition_variable arrived;
  unsigned came = 0, making = 0, most = 0;
};

class Meet : public ferrant::BlockTask {
 public:
  Meet(Meeting& meeting, std::uint64_t first) : meeting_(meeting), first_(first) {}
  void make(RowSet& block, ferrant::TextTypes&) override {
    std::unique_lock held(meeting_.lock);
    ++meeting_.came;
    meeting_.most = std::max(meeting_.most, ++meeting_.making);
    meeting_.arrived.notify_all();
    meeting_.arrived.wait_for(held, std::chrono::seconds(10),
                              [&] { return meeting_.came >= meeting_.all; });
    --meeting_.making;
    block.rows = 1;
  }
  std::uint64_t first() override { return first_; }

 private:
  Meeting& meeting_;
  std::uint64_t first_;
};

class Count : public ferrant::Stage {
 public:
  base::Status start(RowSet&) override { return {}; }
  base::Status push(RowSet& block) override {
    firsts.push_back(block.first);
    return {};
  }
  base::Status finish() override { return {}; }
  std::vector<std::uint64_t> firsts;
};

TEST(FerrantParallel, EveryWorkerMakesABlockWhileTheOthersMakeTheirs) {
  // Past 64 workers too, which FERRANT_THREADS may ask for.
  for (unsigned workers : {3u, 100u}) {
    Meeting meeting(workers);
    Count sink;
    ferrant::ParallelStages stages({}, sink, workers);
    RowSet header;
    ASSERT_TRUE(stages.start(header));
    for (unsigned k = 0; k < workers; ++k)
      ASSERT_TRUE(stages.submit(std::make_unique<Meet>(meeting, k)));
    ASSERT_TRUE(stages.finish());
    EXPECT_EQ(meeting.most, workers);
    ASSERT_EQ(sink.firsts.size(), workers);
    for (unsigned k = 0; k < workers; ++k) EXPECT_EQ(sink.firsts[k], k);
  }
}

}  // namespace
