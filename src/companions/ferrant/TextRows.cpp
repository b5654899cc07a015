// Parsing a delimited text data file on the threads of a job. The file is cut into chunks of
// whole lines, each handed to the job as a task that a worker parses into a block (with the
// block's own text types); blocks leave in the order of their chunks, so rows keep their order
// and a run's result does not depend on the threads. A regular file is cut by the job's thread
// into ranges of bytes that the workers read themselves: a chunk holds the lines that start in
// its range, the last running on to its line feed. Any other stream is read by the job's
// thread, a chunk of whole lines at a time, whose bytes go back to it once parsed.

#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

#include "companions/ferrant/Parallel.h"
#include "companions/ferrant/Rows.h"
#include "datalib/core/DvError.h"
#include "datalib/io/DvTextInput.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

constexpr std::size_t kChunkBytes = 128 * 1024;
// What a chunk of a regular file reads past its range at first, for the end of its last line.
constexpr std::size_t kOverrun = 4 * 1024;

/// Bytes read from the file, the room for more left unfilled; and where their lines end.
struct Bytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0, capacity = 0;
  std::vector<std::uint32_t> feeds;
  void reserve(std::size_t n) {
    if (n <= capacity) return;
    auto more = std::make_unique_for_overwrite<char[]>(n);
    if (size > 0) std::memcpy(more.get(), data.get(), size);
    data = std::move(more);
    capacity = n;
  }
  [[nodiscard]] std::string_view view() const { return {data.get(), size}; }
};

/// The offsets of the line feeds in `bytes`, in order, into `feeds`: sixty-four bytes are looked
/// at together where the processor can, so that the loop over a mask's feeds, whose count
/// varies, ends once for every sixty-four bytes rather than every sixteen.
void findLineFeeds(std::string_view bytes, std::vector<std::uint32_t>& feeds) {
  feeds.clear();
  const char* p = bytes.data();
  std::size_t n = bytes.size(), i = 0;
#if defined(__SSE2__)
  auto add = [&](std::size_t at, std::uint64_t bits) {
    for (; bits != 0; bits &= bits - 1)
      feeds.push_back(
          static_cast<std::uint32_t>(at + static_cast<unsigned>(std::countr_zero(bits))));
  };
  const __m128i feed = _mm_set1_epi8('\n');
  auto feedsOf = [&](std::size_t at) -> std::uint64_t {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, feed)));
  };
  for (; i + 64 <= n; i += 64)
    add(i, feedsOf(i) | feedsOf(i + 16) << 16 | feedsOf(i + 32) << 32 | feedsOf(i + 48) << 48);
  for (; i + 16 <= n; i += 16) add(i, feedsOf(i));
#endif
  for (; i < n; ++i)
    if (p[i] == '\n') feeds.push_back(static_cast<std::uint32_t>(i));
}

/// The failure of a read of `file`.
base::Status readFailure(const std::string& file) {
  return base::fail(fmt::format("{}: {}", file, dvErrorString(DV_FILE_ERROR)));
}

/// What the chunks of one file share: the count of records and the spare buffers.
struct TextFile {
  const std::string& file;
  const RowSet& header;
  char separator;
  bool backslashes;
  std::uint32_t rows;         // that a block holds at most, which a piece cannot pass
  int descriptor;             // of a regular file that chunks read themselves, else -1
  std::uint64_t records = 0;  // counted in order as blocks go on
  std::mutex lock;            // guards `spare`, which chunks return their buffers to
  std::vector<Bytes> spare;

  Bytes take() {
    std::lock_guard held(lock);
    if (spare.empty()) return {};
    Bytes bytes = std::move(spare.back());
    spare.pop_back();
    return bytes;
  }
  void give(Bytes bytes) {
    bytes.size = 0;
    std::lock_guard held(lock);
    spare.push_back(std::move(bytes));
  }
};

/// Reads bytes [at, at + n) of a regular file to the end of `bytes`, fewer only at the file's
/// end; false when a read fails.
bool readAt(int descriptor, std::uint64_t at, std::size_t n, Bytes& bytes) {
  bytes.reserve(bytes.size + n);
  while (n > 0) {
    ssize_t got = ::pread(descriptor, bytes.data.get() + bytes.size, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    bytes.size += static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

/// The lines of a regular file that start in bytes [begin, end), read into `bytes`: from the
/// first line start in the range to the line feed that ends the line running past `end`, or to
/// the file's end. A line runs on no further than kDvMaxLine bytes past `end`, its end left
/// unread, which makes it too long to parse. Empty when no line starts in the range; nothing
/// on a failed read.
std::optional<std::string_view> linesStartingIn(int descriptor, std::uint64_t begin,
                                                std::uint64_t end, Bytes& bytes) {
  // The byte before the range tells whether the range starts a line.
  std::uint64_t from = begin > 0 ? begin - 1 : 0;
  auto last = static_cast<std::size_t>(end - 1 - from);  // the range's last byte
  if (!readAt(descriptor, from, last + 1 + kOverrun, bytes)) return std::nullopt;
  std::size_t start = 0;
  if (begin > 0) {
    const void* feed = std::memchr(bytes.data.get(), '\n', std::min(last, bytes.size));
    if (!feed) return std::string_view();
    start = static_cast<std::size_t>(static_cast<const char*>(feed) - bytes.data.get()) + 1;
  }
  // No line feed before `seen` ends the last line.
  std::size_t seen = last;
  bool atEnd = bytes.size < last + 1 + kOverrun;
  for (;;) {
    if (seen < bytes.size) {
      const void* feed = std::memchr(bytes.data.get() + seen, '\n', bytes.size - seen);
      if (feed) {
        auto stop = static_cast<std::size_t>(static_cast<const char*>(feed) - bytes.data.get());
        return std::string_view(bytes.data.get() + start, stop + 1 - start);
      }
      seen = bytes.size;
    }
    if (atEnd || seen - last > kDvMaxLine) break;
    std::size_t asked = std::max<std::size_t>(64 * 1024, seen - last);
    if (!readAt(descriptor, from + seen, asked, bytes)) return std::nullopt;
    atEnd = bytes.size < seen + asked;
  }
  return std::string_view(bytes.data.get() + start, bytes.size - start);
}

class Chunk : public BlockTask {
 public:
  /// Lines read ahead by the job's thread.
  Chunk(TextFile& text, Bytes bytes) : text_(text), bytes_(std::move(bytes)) {}
  /// The lines that start in bytes [begin, end) of the regular file, which make() reads.
  Chunk(TextFile& text, std::uint64_t begin, std::uint64_t end)
      : text_(text), begin_(begin), end_(end) {}
  ~Chunk() override {
    if (bytes_.data) text_.give(std::move(bytes_));
  }
  void make(RowSet& out, TextTypes& texts) override {
    error_ = {};
    if (bytes_.data) {
      parse(bytes_.view(), bytes_.feeds, out, texts);
      return;
    }
    Bytes bytes = text_.take();
    auto lines = linesStartingIn(text_.descriptor, begin_, end_, bytes);
    if (!lines) error_ = {DV_FILE_ERROR, -3, 0};
    parse(lines.value_or(std::string_view()), bytes.feeds, out, texts);
    text_.give(std::move(bytes));
  }
  /// Parses `bytes` (whole lines; only the file's last line may lack its line feed) into
  /// `out`, up to the first record that fails; `feeds` is room for the offsets of their ends.
  void parse(std::string_view bytes, std::vector<std::uint32_t>& feeds, RowSet& out,
             TextTypes& texts) {
    findLineFeeds(bytes, feeds);
    if (bytes.empty() || bytes.back() != '\n')
      feeds.push_back(static_cast<std::uint32_t>(bytes.size()));  // the last line's end
    // Room for the records that the bytes can hold, and one more for a record that fails: an
    // empty line is none, and a record of C columns holds C - 1 separators and a line feed
    // (the last may lack it), so blank or short lines make no room for rows of a wide table.
    std::size_t lines = 0;
    for (std::size_t i = 0, from = 0; i < feeds.size(); from = std::size_t{feeds[i]} + 1, ++i)
      lines += feeds[i] > from;
    const std::size_t perRecord = std::max<std::size_t>(text_.header.columns.size(), 2);
    const auto capacity = static_cast<std::uint32_t>(std::max<std::size_t>(
        1, std::min({lines, (bytes.size() + 1) / perRecord + 1, std::size_t{text_.rows}})));
    RowSet block = emptyBlock(text_.header, capacity, &texts);
    std::vector<DvDataType*> types;
    std::vector<char*> bases;
    std::vector<std::size_t> sizes;
    types.reserve(block.columns.size());
    bases.reserve(block.columns.size());
    sizes.reserve(block.columns.size());
    for (RowColumn& c : block.columns) {
      types.push_back(c.type.get());
      bases.push_back(static_cast<char*>(c.values->base()));
      sizes.push_back(c.type->size());
    }
    DvRecordParser parser(types, text_.separator, text_.backslashes);
    char* const* const base = bases.data();
    const std::size_t* const size = sizes.data();
    std::uint32_t row = 0;
    std::size_t start = 0;
    for (std::uint32_t stop : feeds) {
      std::string_view line(bytes.data() + start, stop - start);  // start <= stop <= size
      start = std::size_t{stop} + 1;
      // A line ended by CR LF; the CR before the line's end is as cheap to look at as any.
      if (!line.empty() && stop < bytes.size() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) continue;  // empty lines are neither records nor counted
      if (row == capacity) {       // only a record shorter than its separators would come here
        error_ = {DV_INSUFFICIENT_DATA, -1, 0};
        failed_.assign(line);
        break;
      }
      if (line.size() >= kDvMaxLine) {
        error_ = {DV_OUT_OF_MEMORY, -2, 0};
        break;
      }
      auto slot = [&](std::size_t i) { return base[i] + row * size[i]; };
      // A line is followed by its line feed, but for a last line without one.
      int status = stop < bytes.size() ? parser.parse<true>(line, slot, error_)
                                       : parser.parse(line, slot, error_);
      if (status != DV_OK) {
        failed_.assign(line);  // for the message, once the bytes have gone back
        break;
      }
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
    if (e.column == -3) return readFailure(text_.file);
    std::vector<std::string_view> names;
    for (const RowColumn& c : text_.header.columns) names.push_back(c.name.view());
    std::string where = e.column >= 0
                            ? fmt::format(" column {}", names[static_cast<std::size_t>(e.column)])
                            : std::string();
    // As the client's reader puts it: the line with a caret under the fault, and what to change
    // for the usual mistakes.
    const DvDataType* failedType =
        e.column >= 0 ? text_.header.columns[static_cast<std::size_t>(e.column)].type.get()
                      : nullptr;
    std::string hint = dvFailureHint(e, failed_, static_cast<long long>(text_.records + 1),
                                     text_.separator, names, failedType);
    return base::fail(fmt::format("{}: line {} around character {} {}{} (near ^)\n{}{}{}",
                                  text_.file, text_.records + 1, e.position + 1,
                                  dvErrorString(e.code), where, dvErrorExcerpt(failed_, e.position),
                                  hint.empty() ? "" : "\n", hint));
  }

 private:
  TextFile& text_;
  Bytes bytes_;  // the lines read ahead, if any
  std::uint64_t begin_ = 0, end_ = 0;
  std::uint32_t records_ = 0;  // the records parsed into the block
  DvFieldError error_;         // the fault of the record after them, if any
  std::string failed_;         // the line of that record
};

}  // namespace

base::Status streamTextRows(DvTextInput& input, const std::string& file, const RowSet& header,
                            char separator, bool backslashes, ParallelStages& out) {
  std::FILE* stream = input.stream();
  if (std::fseek(stream, 0, SEEK_SET) != 0) return readFailure(file);
  struct stat status {};
  bool regular = ::fstat(::fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
  // A record of C columns takes C bytes at least (C - 1 separators and a line feed), so no more
  // than R records start in a piece of R x C bytes: a piece is cut to that size where R, the
  // rows that a block holds within its bytes, is small (a table of wide fixed texts).
  const std::size_t perRecord = std::max<std::size_t>(header.columns.size(), 2);
  const std::uint32_t rows = blockRows(header, std::numeric_limits<std::uint32_t>::max());
  TextFile text{file, header, separator, backslashes, rows, regular ? ::fileno(stream) : -1,
                0,    {},     {}};
  // The chunks in flight refer to `text`: they are dropped before it goes.
  auto failed = [&](base::Status s) {
    out.abandon();
    return s;
  };
  // A regular file is handed out as ranges of bytes; any other stream is read here. A block
  // costs each of its columns some hundred bytes whatever its rows, so the pieces of a table of
  // very many columns are larger, at least 32 bytes of text a column.
  const std::size_t pieceBytes =
      std::min(std::max(kChunkBytes, header.columns.size() * 32), std::size_t{rows} * perRecord);
  auto size = static_cast<std::uint64_t>(regular ? status.st_size : 0);
  for (std::uint64_t at = 0; at < size;) {
    std::uint64_t end = std::min<std::uint64_t>(at + pieceBytes, size);
    if (auto s = out.submit(std::make_unique<Chunk>(text, at, end)); !s) return failed(s);
    at = end;
    // A file that grew while it was read is read to its new end, as a stream is; the lines
    // that start past the old end are the next pieces'.
    if (at == size && ::fstat(text.descriptor, &status) == 0)
      size = std::max(size, static_cast<std::uint64_t>(status.st_size));
  }
  std::string carry;  // the start of a line that the last read cut
  bool atEnd = regular;
  while (!atEnd || !carry.empty()) {
    Bytes bytes = text.take();
    bytes.reserve(carry.size() + pieceBytes);
    if (!carry.empty()) std::memcpy(bytes.data.get(), carry.data(), carry.size());
    bytes.size = carry.size();
    carry.clear();
    std::size_t lastLine = bytes.view().rfind('\n');
    const std::size_t ask = std::min(kChunkBytes, pieceBytes);
    while (!atEnd && (bytes.size < pieceBytes || lastLine == std::string::npos)) {
      bytes.reserve(bytes.size + ask);
      std::size_t got = std::fread(bytes.data.get() + bytes.size, 1, ask, stream);
      bytes.size += got;
      if (got == 0) atEnd = true;
      lastLine = bytes.view().rfind('\n');
      if (lastLine == std::string::npos && bytes.size > kDvMaxLine) {
        // The records before the long line are all counted once those in flight have gone on.
        if (auto s = out.drain(); !s) return failed(s);
        return failed(base::fail(dvLineTooLong(file, text.records + 1)));
      }
    }
    if (std::ferror(stream)) return failed(readFailure(file));
    // The piece ends with the line that runs past its size, as a range of a regular file does,
    // so that its records fit a block; else with its last whole line while more is to come.
    std::size_t cut = bytes.size;
    if (bytes.size > pieceBytes)
      if (std::size_t feed = bytes.view().find('\n', pieceBytes - 1); feed != std::string::npos)
        cut = feed + 1;
    if (cut == bytes.size && !atEnd && lastLine != std::string::npos) cut = lastLine + 1;
    carry.assign(bytes.view().substr(cut));
    bytes.size = cut;
    if (bytes.size == 0) continue;
    if (auto s = out.submit(std::make_unique<Chunk>(text, std::move(bytes))); !s) return failed(s);
  }
  if (auto s = out.drain(); !s) return failed(s);
  return out.finish();
}

}  // namespace ferrant
