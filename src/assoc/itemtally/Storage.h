#pragma once
// Where `itemtally` keeps what does not stay in memory: temporary files that vanish with the
// process, zero-filled anonymous memory, and the two kinds of relation file.
//
// A variable-record relation (the transactions, the tuple records) is an entry file of 16- or
// 32-bit numbers in the machine's order, a length file in the length code (L as L/255 bytes of
// 255 and one byte L mod 255) and an in-memory block map; a block is read back exactly as it was
// written, so no record spans two blocks. The pattern file holds fixed (first, second) pairs.
// Every write that comes up short is the disk-space error.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "base/UniqueFd.h"

namespace itemtally {

class MessageLog;

/// Makes the run's temporary files: `prefix` (directory and name prefix), a two-digit counter
/// and six unique characters; each is unlinked at once, so none outlives the process. At most
/// 100 in one run.
class TempFiles {
 public:
  explicit TempFiles(std::string prefix) : prefix_(std::move(prefix)) {}
  [[nodiscard]] base::Result<base::UniqueFd> open();
  [[nodiscard]] int made() const { return counter_; }

 private:
  std::string prefix_;
  int counter_ = 0;
};

/// Zero-filled anonymous memory, or a shared mapping of a file; unmapped with the owner. A size
/// of 0 maps nothing.
class Mapped {
 public:
  Mapped() = default;
  [[nodiscard]] static base::Result<Mapped> zeroed(std::size_t bytes);
  [[nodiscard]] static base::Result<Mapped> file(int fd, std::size_t bytes);
  Mapped(Mapped&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  Mapped& operator=(Mapped&& o) noexcept {
    if (this != &o) {
      release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  ~Mapped() { release(); }
  template <class T>
  [[nodiscard]] T* as() const {
    return static_cast<T*>(data_);
  }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  void release();
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

/// Appends the length code of `n` to `out`.
inline void putLength(std::vector<std::uint8_t>& out, std::uint32_t n) {
  while (n >= 255) {
    out.push_back(255);
    n -= 255;
  }
  out.push_back(static_cast<std::uint8_t>(n));
}

/// A variable-record relation on disk.
struct Relation {
  base::UniqueFd entries;
  base::UniqueFd lengths;
  /// Per block: entries and length bytes.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
  int width = 4;              // bytes per stored entry: 2 or 4
  std::uint64_t records = 0;  // records written
  std::uint64_t entryCount = 0;
  std::uint32_t largestBlock = 0;
};

/// Collects records in memory and writes them to a new relation block by block.
class RelationWriter {
 public:
  /// Opens the two files; entries are stored in `width` bytes (values then must fit).
  [[nodiscard]] static base::Result<RelationWriter> open(TempFiles& temps, int width);
  void append(const std::uint32_t* entries, std::uint32_t n) {
    block_.insert(block_.end(), entries, entries + n);
    putLength(lengths_, n);
    ++relation_.records;
  }
  [[nodiscard]] std::size_t pending() const { return block_.size(); }
  /// Writes the collected records as one block.
  [[nodiscard]] base::Status writeBlock();
  /// Writes what is left, rewinds and hands over the relation; the log gets the block-map line
  /// with `label` ("Trans" or "Tuples").
  [[nodiscard]] base::Result<Relation> close(MessageLog& log, const char* label);

 private:
  RelationWriter() = default;
  Relation relation_;
  std::vector<std::uint32_t> block_;
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint8_t> lengths_;
  std::uint64_t entryAt_ = 0, lengthAt_ = 0;
};

/// Reads a relation block by block; within a block the caller walks the records itself.
class RelationReader {
 public:
  explicit RelationReader(const Relation& relation);
  /// The next block in `entries()` and `lengths()`; false after the last.
  [[nodiscard]] base::Result<bool> nextBlock();
  [[nodiscard]] const std::vector<std::uint32_t>& entries() const { return entries_; }
  [[nodiscard]] const std::vector<std::uint32_t>& lengths() const { return lengths_; }

 private:
  const Relation& relation_;
  std::size_t block_ = 0;
  std::uint64_t entryAt_ = 0, lengthAt_ = 0;
  std::vector<std::uint32_t> entries_;
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint32_t> lengths_;
};

/// A pattern (first, second) packed so that its numeric order is the order of the pair; 32 bits
/// when both components fit 16 bits, else 64.
struct PatternFile {
  base::UniqueFd fd;
  bool narrow = true;
  std::uint64_t count = 0;
};

/// The packed form of the pattern (first, second).
[[nodiscard]] inline std::uint64_t packPattern(std::uint32_t first, std::uint32_t second,
                                               bool narrow) {
  return narrow ? (std::uint64_t{first} << 16 | second) : (std::uint64_t{first} << 32 | second);
}

class PatternWriter {
 public:
  [[nodiscard]] static base::Result<PatternWriter> open(TempFiles& temps, bool narrow,
                                                        std::size_t capacity);
  void put(std::uint32_t first, std::uint32_t second) {
    buffer_.push_back(packPattern(first, second, narrow_));
  }
  [[nodiscard]] std::size_t pending() const { return buffer_.size(); }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  [[nodiscard]] base::Status writeBlock();
  [[nodiscard]] base::Result<PatternFile> close();

 private:
  PatternWriter() = default;
  PatternFile file_;
  bool narrow_ = true;
  std::size_t capacity_ = 0;
  std::vector<std::uint64_t> buffer_;
  std::vector<std::uint32_t> packed_;
};

/// Reads patterns from a given position on, in blocks.
class PatternReader {
 public:
  PatternReader(const PatternFile& file, std::size_t capacity);
  /// Reads from `index` on, up to `end` (or the end of the file).
  void seek(std::uint64_t index, std::uint64_t end = ~std::uint64_t{0}) {
    next_ = index;
    end_ = end;
  }
  /// The next block of pairs as packed values; empty at the end.
  [[nodiscard]] base::Result<std::span<const std::uint64_t>> nextBlock();
  [[nodiscard]] std::uint64_t position() const { return next_; }
  [[nodiscard]] bool narrow() const { return file_.narrow; }

 private:
  const PatternFile& file_;
  std::uint64_t next_ = 0;
  std::uint64_t end_ = ~std::uint64_t{0};
  std::vector<std::uint64_t> block_;
  std::vector<std::uint32_t> packed_;
};

[[nodiscard]] inline std::uint32_t patternFirst(std::uint64_t p, bool narrow) {
  return static_cast<std::uint32_t>(narrow ? p >> 16 : p >> 32);
}
[[nodiscard]] inline std::uint32_t patternSecond(std::uint64_t p, bool narrow) {
  return static_cast<std::uint32_t>(narrow ? p & 0xFFFF : p & 0xFFFFFFFFu);
}

/// Writes all of `bytes` at `offset`; a short write is the disk-space error.
[[nodiscard]] base::Status writeAt(int fd, const void* bytes, std::size_t size,
                                   std::uint64_t offset);
/// Reads exactly `size` bytes at `offset`.
[[nodiscard]] base::Status readAt(int fd, void* bytes, std::size_t size, std::uint64_t offset);

}  // namespace itemtally
