#pragma once
// ParallelStages: the stages of one job, with the work that needs no order spread over threads.
//
// The job's leading stages that can be copied (Stage::replicate: the statements that look at
// one row at a time), and the part of the next stage that it lets others do ahead (the group
// look-up of an aggregate), run on worker threads, each with copies of its own. The blocks they
// make leave in the order in which they were handed in and go through the rest of the stages on
// one thread of their own, while the job's thread reads on; finish() runs on the job's thread
// once every block has gone through. So the rows that reach the output, their order and every
// value are the same whatever the number of threads; one thread runs every stage on the calling
// thread, as a plain StageChain would. A block that has gone through is freed by a worker, so
// that the ordered thread does only the work of the stages.
//
// A block is made on a worker too: a task (the parsing of a piece of a text file, or the taking
// of a block that push() was handed) fills it there. At most three blocks per worker are in
// flight, 64 in all, or two per worker in a job of more than 32 workers, and no worker has made
// more than two beyond its share of them, so memory stays bounded. The reference counts of the
// data library are atomic, its error handler and name table are each thread's own or locked;
// everything else a worker touches (its block, its copies of the stages) is its own.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "companions/ferrant/Rows.h"

namespace ferrant {

/// One block's worth of input for ParallelStages::submit.
class BlockTask {
 public:
  virtual ~BlockTask() = default;
  /// Fills `block` on a worker thread, its interned text types taken from `texts`, which are
  /// that thread's own. When the stages there fail on it and remade() holds, it is called again
  /// on the job's thread, so that the failure is found and told as one thread would tell it.
  virtual void make(RowSet& block, TextTypes& texts) = 0;
  [[nodiscard]] virtual bool remade() const { return false; }
  /// Once per task and in order, on the thread that passes blocks on: the stream position of
  /// the block's first row.
  [[nodiscard]] virtual std::uint64_t first() = 0;
  /// In order, on that thread, after the block went on: what the task itself found (a
  /// malformed record after the rows it made, say). The task is destroyed there too.
  [[nodiscard]] virtual base::Status done() { return {}; }
};

class ParallelStages : public Stage {
 public:
  /// `stages` in order, ending in `sink`; `threads` workers, none when it is 1.
  ParallelStages(std::vector<std::unique_ptr<Stage>> stages, Stage& sink, unsigned threads);
  ~ParallelStages() override;
  ParallelStages(const ParallelStages&) = delete;
  ParallelStages& operator=(const ParallelStages&) = delete;

  [[nodiscard]] base::Status start(RowSet& header) override;
  /// Takes the block over (its storage is not the caller's afterwards).
  [[nodiscard]] base::Status push(RowSet& block) override;
  [[nodiscard]] base::Status finish() override;

  /// Hands in the next block of the stream; may first pass older ones on. After a failure the
  /// job is over: nothing more is handed in.
  [[nodiscard]] base::Status submit(std::unique_ptr<BlockTask> task);
  /// Waits for every block handed in and passes them on.
  [[nodiscard]] base::Status drain();
  /// After a failure: stops the workers and drops every task still in flight.
  void abandon();

  /// The worker threads a job gets: FERRANT_THREADS when set to a number, else one fewer than
  /// the cores where there are more than two (at most 32).
  [[nodiscard]] static unsigned defaultThreads();

 private:
  struct Flight;
  class Collector;
  struct Worker;
  void work(Worker& worker);
  void passOn();
  [[nodiscard]] base::Status deliver(Flight& flight);
  /// How many tasks may be in flight at once.
  [[nodiscard]] std::size_t flightsAtMost() const;
  /// How many of those one worker may have made.
  [[nodiscard]] std::size_t ownAtMost() const;

  TextTypes texts_;                    // for the blocks made on the job's or ordered thread
  std::unique_ptr<StageChain> rest_;   // the stages from the first one that keeps order
  std::unique_ptr<StageChain> front_;  // the copied stages, whose next is rest_
  std::size_t copied_ = 0;             // how many leading stages workers copy
  std::vector<std::unique_ptr<Worker>> workers_;
  std::thread ordered_;  // passes the workers' blocks on, in order, through rest_
  std::mutex mutex_;     // guards what follows
  std::condition_variable wake_, finished_, delivered_;
  std::deque<std::unique_ptr<Flight>> flights_;  // in the order handed in
  std::deque<Flight*> queue_;                    // not yet taken by a worker
  std::vector<RowSet> spent_;                    // passed on, for a worker to free
  bool passing_ = false;                         // the oldest flight is being passed on
  base::Status failure_;                         // the first failure of the ordered thread
  bool stopping_ = false;
};

}  // namespace ferrant
