// The stage chain hands every block on in the order the stages pass them, however long the job;
// in a job of ordinary length a stage that passes on many blocks at once (an aggregate's groups,
// a sample's rows) has each reach the stages after it before it makes the next, so no more than
// a block is held.

#include <gtest/gtest.h>

#include "companions/ferrant/Rows.h"

namespace {

using ferrant::RowSet;
using ferrant::Stage;

/// Passes on, when it finishes, `blocks` blocks numbered by their `first`, counting them.
class Emitter : public Stage {
 public:
  explicit Emitter(int blocks, int& made) : blocks_(blocks), made_(made) {}
  base::Status finish() override {
    for (int k = 0; k < blocks_; ++k) {
      RowSet block;
      block.rows = 1;
      block.first = static_cast<std::uint64_t>(k);
      ++made_;
      if (auto s = pass(block); !s) return s;
    }
    return next_->finish();
  }

 private:
  int blocks_;
  int& made_;
};

/// Notes each block's number and how many blocks had been made when it arrived.
class Sink : public Stage {
 public:
  explicit Sink(const int& made) : made_(made) {}
  base::Status start(RowSet&) override { return {}; }
  base::Status push(RowSet& block) override {
    got.emplace_back(block.first, made_);
    return {};
  }
  base::Status finish() override {
    ++finished;
    return {};
  }
  std::vector<std::pair<std::uint64_t, int>> got;
  int finished = 0;

 private:
  const int& made_;
};

TEST(FerrantStageChain, BlocksArriveInOrderAndOneAtATime) {
  for (int after : {0, 1, 62, 63, 64, 200, 5000}) {
    int made = 0;
    std::vector<std::unique_ptr<Stage>> stages;
    stages.push_back(std::make_unique<Emitter>(5, made));
    for (int i = 0; i < after; ++i) stages.push_back(std::make_unique<Stage>());
    Sink sink(made);
    ferrant::StageChain chain(std::move(stages), sink);
    RowSet header;
    ASSERT_TRUE(chain.start(header)) << after;
    ASSERT_TRUE(chain.finish()) << after;
    ASSERT_EQ(sink.got.size(), 5u) << after;
    EXPECT_EQ(sink.finished, 1) << after;
    for (std::size_t k = 0; k < sink.got.size(); ++k) {
      EXPECT_EQ(sink.got[k].first, k) << after;
      // In a job shorter than a run of directly called stages, each block reached the end
      // before the next was made.
      if (after + 1 < static_cast<int>(ferrant::StageChain::kCalledDirectly)) {
        EXPECT_EQ(sink.got[k].second, static_cast<int>(k) + 1) << after << " block " << k;
      }
    }
  }
}

}  // namespace
