// The workers of a job: each takes the oldest task not yet taken, makes its block and runs its
// own copies of the leading stages on it; one more thread passes the results on in the order
// of the tasks, while the job's thread goes on handing in tasks.

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "companions/ferrant/Parallel.h"
#include "datalib/core/DvError.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

/// A push()ed block, taken over as it stands.
class TakenBlock : public BlockTask {
 public:
  explicit TakenBlock(RowSet block) : block_(std::move(block)) {}
  void make(RowSet& block, TextTypes&) override { block = std::move(block_); }
  std::uint64_t first() override { return first_; }
  void keepFirst() { first_ = block_.first; }

 private:
  RowSet block_;
  std::uint64_t first_ = 0;
};

}  // namespace

struct ParallelStages::Flight {
  std::unique_ptr<BlockTask> task;
  std::vector<RowSet> out;  // what the copied stages passed on
  base::Status status;      // of the copied stages
  std::string libraryError;
  bool done = false;
  Worker* maker = nullptr;
};

/// The end of a worker's copies: keeps what they pass on with the flight being worked on.
class ParallelStages::Collector : public Stage {
 public:
  base::Status start(RowSet&) override { return {}; }
  base::Status push(RowSet& block) override {
    flight->out.push_back(std::move(block));
    return {};
  }
  base::Status finish() override { return {}; }
  Flight* flight = nullptr;
};

struct ParallelStages::Worker {
  Collector collector;
  TextTypes texts;
  std::unique_ptr<StageChain> chain;
  std::thread thread;
  std::size_t made = 0;              // of the flights in flight, made by this worker
  std::condition_variable belowOwn;  // made fell below ownAtMost()
};

unsigned ParallelStages::defaultThreads() {
  if (const char* set = std::getenv("FERRANT_THREADS")) {
    unsigned n = 0;
    auto [end, error] = std::from_chars(set, set + std::strlen(set), n);
    if (error == std::errc() && *end == '\0' && n >= 1) return std::min(n, 256u);
  }
  // One core is left to the thread that passes the blocks on in order, busy about half the time
  // with a dozen workers: a worker set aside for it would hold up every block after its own.
  // Beyond a few dozen the blocks in flight would cost more memory than the threads gain.
  unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 2 ? cores - 1 : cores, 1u, 32u);
}

ParallelStages::ParallelStages(std::vector<std::unique_ptr<Stage>> stages, Stage& sink,
                               unsigned threads) {
  // The copies are made now, the originals' own state being taken at start().
  std::vector<std::vector<std::unique_ptr<Stage>>> copies(threads > 1 ? threads : 0);
  for (unsigned w = 0; w < copies.size(); ++w) {
    std::size_t whole = 0;
    for (const auto& stage : stages) {
      if (auto copy = stage->replicate()) {
        copies[w].push_back(std::move(copy));
        ++whole;
        continue;
      }
      if (auto part = stage->ahead(w)) copies[w].push_back(std::move(part));
      break;
    }
    copied_ = whole;
  }
  std::vector<std::unique_ptr<Stage>> front(std::make_move_iterator(stages.begin()),
                                            std::make_move_iterator(stages.begin() + copied_));
  std::vector<std::unique_ptr<Stage>> rest(std::make_move_iterator(stages.begin() + copied_),
                                           std::make_move_iterator(stages.end()));
  rest_ = std::make_unique<StageChain>(std::move(rest), sink);
  front_ = std::make_unique<StageChain>(std::move(front), *rest_);
  for (auto& c : copies) {
    auto worker = std::make_unique<Worker>();
    worker->chain = std::make_unique<StageChain>(std::move(c), worker->collector);
    workers_.push_back(std::move(worker));
  }
}

ParallelStages::~ParallelStages() { abandon(); }

void ParallelStages::abandon() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  finished_.notify_all();
  for (auto& w : workers_) w->belowOwn.notify_all();
  for (auto& w : workers_)
    if (w->thread.joinable()) w->thread.join();
  if (ordered_.joinable()) ordered_.join();
  flights_.clear();
}

base::Status ParallelStages::start(RowSet& header) {
  // Each worker holds a copy of the header and makes blocks of its own, and a block costs each
  // of its columns a few hundred bytes beside its values: on a table of very many columns fewer
  // workers run, down to none (the job's thread does all), so that a column costs the job about
  // a kilobyte beyond its values whatever the number of threads. The workers kept are the first
  // ones, whose numbers the stages ahead of an aggregate carry.
  constexpr std::size_t kWorkersBytes = std::size_t{128} << 20;
  constexpr std::size_t kWorkerColumnBytes = 1024;
  if (const std::size_t columns = header.columns.size(); columns > 0 && !workers_.empty()) {
    const std::size_t fit = kWorkersBytes / (columns * kWorkerColumnBytes);
    if (fit < workers_.size()) workers_.resize(fit >= 2 ? fit : 0);
  }
  // A row wider than a block's bytes makes a block alone, of its own width: the four or so
  // blocks that each worker may have on its way then take no more than kRowWorkersBytes.
  constexpr std::size_t kRowWorkersBytes = std::size_t{1} << 30;
  if (const std::size_t bytes = rowBytes(header); bytes > kBlockBytes && !workers_.empty()) {
    const std::size_t fit = kRowWorkersBytes / (4 * bytes);
    if (fit < workers_.size()) workers_.resize(fit >= 2 ? fit : 0);
  }
  // The workers' copies start with the header as given, before the stages here change it.
  if (workers_.empty()) return front_->start(header);
  RowSet given = header;
  if (auto s = front_->start(header); !s) return s;
  for (auto& w : workers_) {
    RowSet copy = given;
    if (auto s = w->chain->start(copy); !s) return s;
  }
  try {
    for (auto& w : workers_) w->thread = std::thread([this, worker = w.get()] { work(*worker); });
    ordered_ = std::thread([this] { passOn(); });
  } catch (const std::system_error& e) {
    abandon();
    return base::fail(fmt::format("The job's {} threads could not be started: {}",
                                  workers_.size() + 1, e.what()));
  }
  return {};
}

void ParallelStages::work(Worker& worker) {
  // A report of the library on this thread fails the block it was made for.
  Flight* current = nullptr;
  DvErrorHandlerScope handler([&](const char* text) {
    if (current && current->libraryError.empty()) current->libraryError = text;
  });
  std::vector<RowSet> spent;  // blocks the ordered thread is done with, freed here
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      worker.belowOwn.wait(lock, [&] { return stopping_ || worker.made < ownAtMost(); });
      // Nothing else adds to this worker's count, so it stays below while the worker waits.
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      current = queue_.front();
      queue_.pop_front();
      current->maker = &worker;
      ++worker.made;
    }
    RowSet block;
    current->task->make(block, worker.texts);
    worker.collector.flight = current;
    current->status = worker.chain->push(block);
    {
      std::lock_guard lock(mutex_);
      current->done = true;
      current = nullptr;
      spent.swap(spent_);
    }
    finished_.notify_all();
    spent.clear();
  }
}

void ParallelStages::passOn() {
  // A report of the library on this thread fails the job with its text.
  std::string libraryError;
  DvErrorHandlerScope handler([&](const char* text) {
    if (libraryError.empty()) libraryError = text;
  });
  for (;;) {
    std::unique_ptr<Flight> flight;
    {
      std::unique_lock lock(mutex_);
      finished_.wait(lock,
                     [&] { return stopping_ || (!flights_.empty() && flights_.front()->done); });
      if (stopping_) return;
      flight = std::move(flights_.front());
      flights_.pop_front();
      passing_ = true;
    }
    base::Status passed = deliver(*flight);
    if (passed && !libraryError.empty()) passed = base::fail(libraryError);
    std::vector<RowSet> spent = std::move(flight->out);
    Worker* maker = flight->maker;
    flight.reset();  // its task's buffers go back to their source first
    {
      std::lock_guard lock(mutex_);
      // The blocks are freed off this thread: by the next worker to finish a task, or by drain().
      for (RowSet& block : spent) spent_.push_back(std::move(block));
      passing_ = false;
      if (maker && maker->made-- == ownAtMost()) maker->belowOwn.notify_one();
      if (!passed && failure_) failure_ = passed;
    }
    delivered_.notify_all();
    if (!passed) return;  // the job is over; abandon() drops the rest
  }
}

std::size_t ParallelStages::flightsAtMost() const {
  // Enough that a block slow to be made rarely keeps the workers waiting for the blocks after
  // it to be passed on; no more than 32 workers had at two each, but never fewer than two for
  // each worker, so that every worker of a larger job (FERRANT_THREADS goes up to 256) has a
  // block to make. Three a worker make the job no slower than four, and on a loaded machine,
  // where the finished blocks wait for the one whose worker was held up, hold a quarter less.
  std::size_t workers = workers_.size();
  return std::max(std::min<std::size_t>(3 * workers, 64), 2 * workers);
}

std::size_t ParallelStages::ownAtMost() const {
  // A thread's memory comes from an arena of its own, which keeps what is freed for that thread
  // to use again: a worker that made most of the blocks in flight while the others were held up
  // on a loaded machine would keep that much for the rest of the job, and every worker in turn.
  // Two beyond its share leave a worker that is ahead free to go on; and as the workers together
  // may make more than flightsAtMost(), one of them is always free to make the oldest block.
  return flightsAtMost() / workers_.size() + 2;
}

base::Status ParallelStages::submit(std::unique_ptr<BlockTask> task) {
  if (workers_.empty()) {
    RowSet block;
    task->make(block, texts_);
    block.first = task->first();
    if (auto s = front_->push(block); !s) return s;
    return task->done();
  }
  auto flight = std::make_unique<Flight>();
  flight->task = std::move(task);
  {
    std::unique_lock lock(mutex_);
    // The flight being passed on counts too: its blocks are held until it has gone on.
    delivered_.wait(
        lock, [&] { return !failure_ || flights_.size() + (passing_ ? 1 : 0) < flightsAtMost(); });
    if (!failure_) return failure_;
    queue_.push_back(flight.get());
    flights_.push_back(std::move(flight));
  }
  wake_.notify_one();
  return {};
}

base::Status ParallelStages::deliver(Flight& flight) {
  std::uint64_t first = flight.task->first();
  if (!flight.status || !flight.libraryError.empty()) {
    if (!flight.task->remade())
      return flight.status ? base::fail(flight.libraryError) : flight.status;
    // Once more on this thread, through the stages themselves.
    RowSet block;
    flight.task->make(block, texts_);
    block.first = first;
    if (auto s = front_->push(block); !s) return s;
    return flight.task->done();
  }
  for (RowSet& block : flight.out) {
    block.first = first;
    if (auto s = rest_->push(block); !s) return s;
  }
  return flight.task->done();
}

base::Status ParallelStages::drain() {
  if (workers_.empty()) return {};
  std::vector<RowSet> spent;  // freed once the lock is let go
  std::unique_lock lock(mutex_);
  delivered_.wait(lock, [&] { return !failure_ || (flights_.empty() && !passing_); });
  spent.swap(spent_);
  return failure_;
}

base::Status ParallelStages::push(RowSet& block) {
  auto task = std::make_unique<TakenBlock>(std::move(block));
  task->keepFirst();
  block = RowSet();
  return submit(std::move(task));
}

base::Status ParallelStages::finish() {
  if (auto s = drain(); !s) return s;
  return front_->finish();
}

}  // namespace ferrant
