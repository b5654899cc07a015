// Parsing a delimited text data file on the threads of a job. The reading thread cuts the file
// into chunks of whole lines and hands each to the job as a task that a worker parses into a
// block (with the block's own text types); blocks leave in the order of their chunks, so rows
// keep their order and a run's result does not depend on the threads. A chunk's bytes go back
// to the reading thread for the next chunk once its block has gone on.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "companions/ferrant/Parallel.h"
#include "companions/ferrant/Rows.h"
#include "datalib/core/DvError.h"
#include "datalib/io/DvTextInput.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

constexpr std::size_t kChunkBytes = 128 * 1024;

/// Bytes read from the file, the room for more left unfilled.
struct Bytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0, capacity = 0;
  void reserve(std::size_t n) {
    if (n <= capacity) return;
    auto more = std::make_unique_for_overwrite<char[]>(n);
    if (size > 0) std::memcpy(more.get(), data.get(), size);
    data = std::move(more);
    capacity = n;
  }
  [[nodiscard]] std::string_view view() const { return {data.get(), size}; }
};

/// The line feeds in `bytes`, eight bytes at a time: a byte of `x` is zero exactly where the high
/// bit of `zero` is set, and the multiplication sums those bits into the top byte.
std::size_t countLineFeeds(std::string_view bytes) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kFeeds = 0x0A0A0A0A0A0A0A0Aull;
  std::size_t n = 0, i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, bytes.data() + i, 8);
    x ^= kFeeds;
    std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    n += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < bytes.size(); ++i) n += bytes[i] == '\n';
  return n;
}

/// What the chunks of one file share: the reading thread's count of records and spare buffers.
struct TextFile {
  const std::string& file;
  const RowSet& header;
  char separator;
  bool backslashes;
  std::uint64_t records = 0;  // counted in order as blocks go on
  std::mutex lock;            // guards `spare`, which chunks return their buffers to
  std::vector<Bytes> spare;
};

class Chunk : public BlockTask {
 public:
  Chunk(TextFile& text, Bytes bytes) : text_(text), bytes_(std::move(bytes)) {}
  ~Chunk() override {
    bytes_.size = 0;
    std::lock_guard held(text_.lock);
    text_.spare.push_back(std::move(bytes_));
  }
  void make(RowSet& out, TextTypes& texts) override {
    RowSet block = emptyBlock(text_.header, 1, &texts);
    std::string_view bytes = bytes_.view();
    auto lines = static_cast<std::uint32_t>(countLineFeeds(bytes) + 1);
    std::vector<DvDataType*> types;
    std::vector<char*> bases;
    std::vector<std::size_t> sizes;
    for (RowColumn& c : block.columns) {
      c.values->reserve(lines);
      types.push_back(c.type.get());
      bases.push_back(static_cast<char*>(c.values->base()));
      sizes.push_back(c.type->size());
    }
    DvRecordParser parser(types, text_.separator, text_.backslashes);
    std::uint32_t row = 0;
    error_ = {};
    for (const char *at = bytes.data(), *end = at + bytes.size(); at != end;) {
      const auto* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
      std::string_view line(at, (feed ? feed : end) - at);
      at = feed ? feed + 1 : end;
      if (line.empty()) continue;  // empty lines are neither records nor counted
      if (line.size() >= kDvMaxLine) {
        error_ = {DV_OUT_OF_MEMORY, -2, 0};
        break;
      }
      auto slot = [&](std::size_t i) { return bases[i] + row * sizes[i]; };
      if (parser.parse(line, slot, error_) != DV_OK) break;
      ++row;
    }
    for (RowColumn& c : block.columns) c.values->setCount(row);
    block.rows = records_ = row;
    out = std::move(block);
  }
  bool remade() const override { return true; }
  std::uint64_t first() override {
    std::uint64_t at = text_.records;
    text_.records += records_;
    return at;
  }
  base::Status done() override {
    const DvFieldError& e = error_;
    if (e.code == DV_OK) return {};
    if (e.column == -2) return base::fail(dvLineTooLong(text_.file, text_.records + 1));
    std::string where =
        e.column >= 0
            ? fmt::format(" column {}",
                          text_.header.columns[static_cast<std::size_t>(e.column)].name.view())
            : std::string();
    return base::fail(fmt::format("{}: line {} around character {} {}{}", text_.file,
                                  text_.records + 1, e.position + 1, dvErrorString(e.code), where));
  }

 private:
  TextFile& text_;
  Bytes bytes_;                // whole lines; only the file's last line may lack its line feed
  std::uint32_t records_ = 0;  // the records parsed into the block
  DvFieldError error_;         // the fault of the record after them, if any
};

}  // namespace

base::Status streamTextRows(DvTextInput& input, const std::string& file, const RowSet& header,
                            char separator, bool backslashes, ParallelStages& out) {
  std::FILE* stream = input.stream();
  if (std::fseek(stream, 0, SEEK_SET) != 0)
    return base::fail(fmt::format("{}: {}", file, dvErrorString(DV_FILE_ERROR)));
  TextFile text{file, header, separator, backslashes, 0, {}, {}};
  // The chunks in flight refer to `text`: they are dropped before it goes.
  auto failed = [&](base::Status s) {
    out.abandon();
    return s;
  };
  std::string carry;  // the start of a line that the last read cut
  bool atEnd = false;
  while (!atEnd) {
    Bytes bytes;
    {
      std::lock_guard held(text.lock);
      if (!text.spare.empty()) {
        bytes = std::move(text.spare.back());
        text.spare.pop_back();
      }
    }
    bytes.reserve(carry.size() + kChunkBytes);
    if (!carry.empty()) std::memcpy(bytes.data.get(), carry.data(), carry.size());
    bytes.size = carry.size();
    carry.clear();
    std::size_t lastLine = std::string::npos;
    while (!atEnd && (bytes.size < kChunkBytes || lastLine == std::string::npos)) {
      bytes.reserve(bytes.size + kChunkBytes);
      std::size_t got = std::fread(bytes.data.get() + bytes.size, 1, kChunkBytes, stream);
      bytes.size += got;
      if (got == 0) atEnd = true;
      lastLine = bytes.view().rfind('\n');
      if (lastLine == std::string::npos && bytes.size > kDvMaxLine) {
        // The records before the long line are all counted once those in flight have gone on.
        if (auto s = out.drain(); !s) return failed(s);
        return failed(base::fail(dvLineTooLong(file, text.records + 1)));
      }
    }
    if (std::ferror(stream))
      return failed(base::fail(fmt::format("{}: {}", file, dvErrorString(DV_FILE_ERROR))));
    if (!atEnd && lastLine != std::string::npos) {
      carry.assign(bytes.view().substr(lastLine + 1));
      bytes.size = lastLine + 1;
    }
    if (bytes.size == 0) continue;
    if (auto s = out.submit(std::make_unique<Chunk>(text, std::move(bytes))); !s) return failed(s);
  }
  if (auto s = out.drain(); !s) return failed(s);
  return out.finish();
}

}  // namespace ferrant
