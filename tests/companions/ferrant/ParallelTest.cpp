// The workers of a job: however many a job has, each gets a block of its own to make while the
// others make theirs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "companions/ferrant/Parallel.h"
#include "fmt/format.h"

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

/// The first block of a job held up until let go, where it is made or where it is passed on (or
/// the first few, where they are made); the blocks after them counted as they are made.
struct HeldUp {
  bool whileMade = true;  // else while passed on
  unsigned leading = 1;   // how many blocks are held
  std::mutex lock;
  std::condition_variable changed;
  bool letGo = false, passing = false;
  unsigned madeBehind = 0;
  std::vector<std::uint64_t> firsts;  // of the blocks passed on

  /// A held block has come to where it is made, or block 0 to where it is passed on; it waits
  /// there when that is where it is held.
  void arrive(bool passedOn) {
    std::unique_lock locked(lock);
    passing = passing || passedOn;
    changed.notify_all();
    if (passedOn != whileMade)
      changed.wait_for(locked, std::chrono::seconds(20), [&] { return letGo; });
  }
};

class HeldUpTask : public ferrant::BlockTask {
 public:
  HeldUpTask(HeldUp& held, std::uint64_t first) : held_(held), first_(first) {}
  void make(RowSet& block, ferrant::TextTypes&) override {
    if (first_ < held_.leading) {
      held_.arrive(false);
    } else {
      std::lock_guard locked(held_.lock);
      ++held_.madeBehind;
      held_.changed.notify_all();
    }
    block.rows = 1;
  }
  std::uint64_t first() override { return first_; }

 private:
  HeldUp& held_;
  std::uint64_t first_;
};

class HeldUpSink : public ferrant::Stage {
 public:
  explicit HeldUpSink(HeldUp& held) : held_(held) {}
  base::Status start(RowSet&) override { return {}; }
  base::Status push(RowSet& block) override {
    if (block.first == 0) held_.arrive(true);
    held_.firsts.push_back(block.first);
    return {};
  }
  base::Status finish() override { return {}; }

 private:
  HeldUp& held_;
};

/// What a held-up job came to: the blocks made behind those held, and the tasks handed in.
struct Settled {
  unsigned madeBehind, handedIn;
};

/// Hands `blocks` tasks in to `stages` from a thread of their own (after the first, once it is
/// being passed on, when it is held there). Once `made` blocks behind the held ones were made
/// and a while has passed for any more, notes what it came to, lets the held ones go and waits
/// for every task to be handed in.
Settled settle(ferrant::ParallelStages& stages, HeldUp& held, unsigned blocks, unsigned made) {
  std::atomic<unsigned> handedIn = 0;
  std::thread job([&] {
    for (unsigned k = 0; k < blocks; ++k) {
      EXPECT_TRUE(stages.submit(std::make_unique<HeldUpTask>(held, k)));
      ++handedIn;
      if (k == 0 && !held.whileMade) {  // the rest come once it is being passed on
        std::unique_lock locked(held.lock);
        held.changed.wait_for(locked, std::chrono::seconds(10), [&] { return held.passing; });
      }
    }
  });
  {
    std::unique_lock locked(held.lock);
    held.changed.wait_for(locked, std::chrono::seconds(10),
                          [&] { return held.madeBehind >= made; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for any more to come
  Settled seen{};
  {
    std::lock_guard locked(held.lock);
    seen = {held.madeBehind, handedIn.load()};
    held.letGo = true;
  }
  held.changed.notify_all();
  job.join();
  return seen;
}

// While the first block is held up, being made or being passed on, the blocks after it are made
// up to three a worker in all, 64, or two a worker past 32 workers, and no more are handed in
// until it has gone on: so every other worker keeps busy and what waits behind it is bounded.
TEST(FerrantParallel, ABlockHeldUpKeepsABoundedNumberWaitingBehindIt) {
  const struct {
    unsigned workers, inFlight;
  } cases[] = {{2, 6}, {21, 63}, {22, 64}, {32, 64}, {33, 66}, {100, 200}};
  for (const auto& c : cases) {
    for (bool whileMade : {true, false}) {
      HeldUp held;
      held.whileMade = whileMade;
      HeldUpSink sink(held);
      ferrant::ParallelStages stages({}, sink, c.workers);
      RowSet header;
      ASSERT_TRUE(stages.start(header));
      const unsigned blocks = c.inFlight + 20;
      Settled seen = settle(stages, held, blocks, c.inFlight - 1);
      std::string where =
          fmt::format("{} workers, held while {}", c.workers, whileMade ? "made" : "passed on");
      EXPECT_EQ(seen.madeBehind, c.inFlight - 1) << where;
      EXPECT_EQ(seen.handedIn, c.inFlight) << where;
      ASSERT_TRUE(stages.finish());
      ASSERT_EQ(held.firsts.size(), blocks);
      for (unsigned k = 0; k < blocks; ++k) EXPECT_EQ(held.firsts[k], k) << where;
    }
  }
}

// While every worker but one is held up making a block, the one left makes two blocks beyond
// its share of those in flight and waits, where it went on to make all that could be in flight.
TEST(FerrantParallel, AWorkerMakesAtMostTwoBlocksBeyondItsShareOfThoseInFlight) {
  const struct {
    unsigned workers, own, inFlight;
  } cases[] = {{4, 5, 12}, {14, 5, 42}, {33, 4, 66}};
  for (const auto& c : cases) {
    HeldUp held;
    held.leading = c.workers - 1;
    HeldUpSink sink(held);
    ferrant::ParallelStages stages({}, sink, c.workers);
    RowSet header;
    ASSERT_TRUE(stages.start(header));
    const unsigned blocks = c.inFlight + 20;
    Settled seen = settle(stages, held, blocks, c.own);
    std::string where = fmt::format("{} workers", c.workers);
    EXPECT_EQ(seen.madeBehind, c.own) << where;
    EXPECT_EQ(seen.handedIn, c.inFlight) << where;
    ASSERT_TRUE(stages.finish());
    ASSERT_EQ(held.firsts.size(), blocks) << where;
    for (unsigned k = 0; k < blocks; ++k) EXPECT_EQ(held.firsts[k], k) << where;
  }
}

}  // namespace
