// The stages of a job driven from one loop, a run of stages at a time: within a run each stage
// calls the next, and the last one's next is a link that records what it passes on; the loop
// then hands those events to the first stage of the next run, the first event first and
// everything it causes before the second, as nested calls would.

#include "companions/ferrant/Rows.h"

namespace ferrant {

class StageChain::Link : public Stage {
 public:
  Link(StageChain& chain, std::size_t to) : chain_(chain), to_(to) {}
  base::Status start(RowSet& header) override { return record(Call::start, &header); }
  base::Status push(RowSet& block) override { return record(Call::push, &block); }
  base::Status finish() override { return record(Call::finish, nullptr); }

 private:
  /// A set that a stage passes on is done with, so it is taken over; only the caller's own
  /// (passed on unchanged by the first stage) is copied, since its storage is the caller's.
  base::Status record(Call call, RowSet* rows) {
    Event& e = chain_.emitted_.emplace_back(Event{to_, call, {}});
    if (rows) e.rows = rows == chain_.callers_ ? *rows : std::move(*rows);
    return {};
  }
  StageChain& chain_;
  std::size_t to_;
};

StageChain::StageChain(std::vector<std::unique_ptr<Stage>> stages, Stage& sink)
    : owned_(std::move(stages)) {
  for (const auto& stage : owned_) stages_.push_back(stage.get());
  stages_.push_back(&sink);
  for (std::size_t i = 0; i < owned_.size(); ++i) {
    if ((i + 1) % kCalledDirectly != 0) {
      owned_[i]->then(stages_[i + 1]);
      continue;
    }
    links_.push_back(std::make_unique<Link>(*this, i + 1));
    owned_[i]->then(links_.back().get());
  }
}

StageChain::~StageChain() = default;

base::Status StageChain::start(RowSet& header) { return run(Call::start, &header); }
base::Status StageChain::push(RowSet& block) { return run(Call::push, &block); }
base::Status StageChain::finish() { return run(Call::finish, nullptr); }

base::Status StageChain::invoke(std::size_t to, Call call, RowSet* rows) {
  emitted_.clear();
  Stage& stage = *stages_[to];
  base::Status done = call == Call::start  ? stage.start(*rows)
                      : call == Call::push ? stage.push(*rows)
                                           : stage.finish();
  if (!done) return done;
  for (auto e = emitted_.rbegin(); e != emitted_.rend(); ++e) pending_.push_back(std::move(*e));
  emitted_.clear();
  return {};
}

base::Status StageChain::run(Call call, RowSet* rows) {
  pending_.clear();
  callers_ = rows;
  if (auto s = invoke(0, call, rows); !s) return s;
  while (!pending_.empty()) {
    Event e = std::move(pending_.back());
    pending_.pop_back();
    if (auto s = invoke(e.to, e.call, &e.rows); !s) return s;
  }
  return {};
}

}  // namespace ferrant
