// Parsing a delimited text data file on several threads. The reading thread cuts the file into
// chunks of whole lines and hands every chunk, with a block made on the reading thread, to a
// parser; blocks leave in the order of their chunks, so rows keep their order and a run's
// result does not depend on the threads. Only the reading thread touches reference counts: a
// parser writes values into its block's storages through its own text types and nothing else.
// At most a few chunks are in flight, so memory stays bounded.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "companions/ferrant/Rows.h"
#include "datalib/core/DvError.h"
#include "datalib/io/DvTextInput.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

struct Chunk {
  std::string bytes;  // whole lines; only the file's last line may lack its line feed
  RowSet block;
  std::vector<DvDataType*> types;
  bool done = false;
  std::uint32_t records = 0;  // the records parsed into the block
  DvFieldError error;         // the fault of the record after them, if any
};

constexpr std::size_t kChunkBytes = 128 * 1024;

class Parsers {
 public:
  Parsers(char separator, bool backslashes, unsigned threads)
      : separator_(separator), backslashes_(backslashes) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~Parsers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void submit(Chunk* chunk) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(chunk);
    }
    wake_.notify_one();
  }
  void wait(Chunk& chunk) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return chunk.done; });
  }

 private:
  void work() {
    for (;;) {
      Chunk* chunk = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        chunk = queue_.front();
        queue_.pop_front();
      }
      parse(*chunk);
      {
        std::lock_guard lock(mutex_);
        chunk->done = true;
      }
      finished_.notify_all();
    }
  }

  void parse(Chunk& chunk) const {
    RowSet& block = chunk.block;
    std::string_view bytes = chunk.bytes;
    auto lines = static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), '\n') + 1);
    for (RowColumn& c : block.columns) c.values->reserve(lines);
    std::uint32_t row = 0;
    for (std::string_view rest = bytes; !rest.empty();) {
      std::size_t end = std::min(rest.find('\n'), rest.size());
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      if (line.empty()) continue;  // empty lines are neither records nor counted
      if (line.size() >= kDvMaxLine) {
        chunk.error = {DV_OUT_OF_MEMORY, -2, 0};
        break;
      }
      auto slot = [&](std::size_t i) {
        RowColumn& c = block.columns[i];
        return c.type->index(c.values->base(), row);
      };
      if (dvParseRecord(line, std::span<DvDataType* const>(chunk.types), separator_, backslashes_,
                        slot, chunk.error) != DV_OK)
        break;
      ++row;
    }
    for (RowColumn& c : block.columns) c.values->setCount(row);
    block.rows = chunk.records = row;
  }

  const char separator_;
  const bool backslashes_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Chunk*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

base::Status streamTextRows(DvTextInput& input, const std::string& file, const RowSet& header,
                            char separator, bool backslashes, Stage& out) {
  std::FILE* stream = input.stream();
  if (std::fseek(stream, 0, SEEK_SET) != 0)
    return base::fail(fmt::format("{}: {}", file, dvErrorString(DV_FILE_ERROR)));
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const std::size_t inFlight = 2 * threads;
  std::deque<std::unique_ptr<Chunk>> chunks;
  std::vector<std::unique_ptr<Chunk>> spare;  // parsed chunks, whose buffers are reused
  Parsers parsers(separator, backslashes, threads);
  std::uint64_t records = 0;
  // Waits for the oldest chunk and passes its block on.
  auto deliver = [&]() -> base::Status {
    std::unique_ptr<Chunk> chunk = std::move(chunks.front());
    chunks.pop_front();
    parsers.wait(*chunk);
    chunk->block.first = records;
    records += chunk->records;
    base::Status passed;
    if (chunk->block.rows > 0) passed = out.push(chunk->block);
    const DvFieldError& e = chunk->error;
    if (passed && e.code != DV_OK) {
      if (e.column == -2) return base::fail(dvLineTooLong(file, records + 1));
      std::string where =
          e.column >= 0
              ? fmt::format(" column {}",
                            header.columns[static_cast<std::size_t>(e.column)].name.view())
              : std::string();
      return base::fail(fmt::format("{}: line {} around character {} {}{}", file, records + 1,
                                    e.position + 1, dvErrorString(e.code), where));
    }
    chunk->block = RowSet();
    spare.push_back(std::move(chunk));
    return passed;
  };
  // On the way out every chunk still in flight must be parsed before it goes.
  auto drain = [&] {
    for (auto& chunk : chunks) parsers.wait(*chunk);
    chunks.clear();
  };
  auto failed = [&](base::Status s) {
    drain();
    return s;
  };
  std::string carry;  // the start of a line that the last read cut
  bool atEnd = false;
  while (!atEnd) {
    std::unique_ptr<Chunk> chunk;
    if (spare.empty()) {
      chunk = std::make_unique<Chunk>();
    } else {
      chunk = std::move(spare.back());
      spare.pop_back();
      *chunk = Chunk{std::move(chunk->bytes), {}, {}, false, 0, {}};
    }
    std::string& bytes = chunk->bytes;
    bytes.swap(carry);
    carry.clear();
    std::size_t lastLine = std::string::npos;
    while (!atEnd && (bytes.size() < kChunkBytes || lastLine == std::string::npos)) {
      std::size_t had = bytes.size();
      bytes.resize(had + kChunkBytes);
      std::size_t got = std::fread(bytes.data() + had, 1, kChunkBytes, stream);
      bytes.resize(had + got);
      if (got == 0) atEnd = true;
      lastLine = bytes.rfind('\n');
      if (lastLine == std::string::npos && bytes.size() > kDvMaxLine)
        return failed(base::fail(dvLineTooLong(file, records + 1)));
    }
    if (std::ferror(stream))
      return failed(base::fail(fmt::format("{}: {}", file, dvErrorString(DV_FILE_ERROR))));
    if (!atEnd && lastLine != std::string::npos) {
      carry.assign(bytes, lastLine + 1);
      bytes.resize(lastLine + 1);
    }
    if (bytes.empty()) continue;
    chunk->block = emptyBlock(header, 1);
    for (const RowColumn& c : chunk->block.columns) chunk->types.push_back(c.type.get());
    parsers.submit(chunk.get());
    chunks.push_back(std::move(chunk));
    while (chunks.size() >= inFlight)
      if (auto s = deliver(); !s) return failed(s);
  }
  while (!chunks.empty())
    if (auto s = deliver(); !s) return failed(s);
  return out.finish();
}

}  // namespace ferrant
