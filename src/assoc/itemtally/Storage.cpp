// Temporary files, mapped memory and relation files: see Storage.h.

#include "assoc/itemtally/Storage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "assoc/formats/Cli.h"
#include "assoc/itemtally/MessageLog.h"

namespace itemtally {

namespace {
// Gives one fixed text with no errno detail, because writeAt reports each write it cannot complete
// this way.
base::Error diskFull() { return base::fail("Ran out of Disk Space, Exiting ..\n"); }
}  // namespace

// Append mode keeps what earlier runs left in the file; the path is stored because check() names
// it long after the opening.
base::Status MessageLog::open(const std::string& path) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) return base::fail(assoc::systemError(path), "\n");
  return {};
}

// The stream's error flag is sticky, so one call can catch a failure from any earlier print whose
// bytes have reached the stream's file. With no file open it succeeds.
base::Status MessageLog::check() const {
  if (file_ && std::ferror(file_)) return base::fail("Cannot write the message file ", path_, "\n");
  return {};
}

base::Result<base::UniqueFd> TempFiles::open() {
  // The limit keeps the counter at two digits, 00 to 99. No system call has failed at this point,
  // so errno is set by hand to give the message its reason.
  if (counter_ >= 100) {
    errno = EMFILE;
    return base::fail(assoc::systemError("Too many temporary files"), "\n");
  }
  std::string name = fmt::format("{}{:02d}_XXXXXX", prefix_, counter_++);
  // mkstemp replaces the six X's in place, so the string must be writable and afterwards holds the
  // real name, which unlink needs. The open descriptor keeps the unlinked file's data alive until
  // it is closed.
  base::UniqueFd fd(::mkstemp(name.data()));
  if (!fd) return base::fail(assoc::systemError(name), "\n");
  ::unlink(name.c_str());
  return fd;
}

base::Result<Mapped> Mapped::zeroed(std::size_t bytes) {
  Mapped m;
  // mmap rejects a length of 0, so an empty request succeeds with a null pointer and size 0.
  if (bytes == 0) return m;
  // Large tables are read at random: huge pages spare the address translations, and the pages
  // of small ones are made at once rather than fault by fault.
  const bool large = bytes >= (std::size_t{4} << 20);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | (large ? 0 : MAP_POPULATE), -1, 0);
  if (p == MAP_FAILED)
    return base::fail(assoc::systemError("open_mmap_RWS: Cannot mmap from file"), "\n");
  // Only a hint: where the kernel refuses it the mapping still works with ordinary pages, so the
  // result is dropped.
  if (large) (void)::madvise(p, bytes, MADV_HUGEPAGE);
  m.data_ = p;
  m.size_ = bytes;
  return m;
}

// Stores through the mapping reach the file itself. The file must already be `bytes` long, since
// touching a page wholly past its end raises SIGBUS.
base::Result<Mapped> Mapped::file(int fd, std::size_t bytes) {
  Mapped m;
  if (bytes == 0) return m;
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED)
    return base::fail(assoc::systemError("open_mmap_RWS: Cannot mmap from file"), "\n");
  m.data_ = p;
  m.size_ = bytes;
  return m;
}

void Mapped::release() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

// pwrite may take only part of the data, so the loop goes on from where it stopped. The
// descriptor's own file position is neither used nor moved; callers keep their offsets themselves.
base::Status writeAt(int fd, const void* bytes, std::size_t size, std::uint64_t offset) {
  const auto* p = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop would repeat without progress.
    if (n <= 0) return diskFull();
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

base::Status readAt(int fd, void* bytes, std::size_t size, std::uint64_t offset) {
  auto* p = static_cast<char*>(bytes);
  while (size > 0) {
    ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero here means the file ended before `size` bytes were read, which is an error: callers ask
    // only for what was recorded as written.
    if (n <= 0) return base::fail(assoc::systemError("Cannot read a temporary file"), "\n");
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

// ---- Variable-record relations

base::Result<RelationWriter> RelationWriter::open(TempFiles& temps, int width) {
  RelationWriter w;
  auto e = temps.open();
  if (!e) return e.error();
  auto l = temps.open();
  if (!l) return l.error();
  w.relation_.entries = std::move(e.value());
  w.relation_.lengths = std::move(l.value());
  w.relation_.width = width;
  return w;
}

base::Status RelationWriter::writeBlock() {
  // Records of length 0 add a length byte but no entry, so both buffers must be empty before the
  // block can be skipped.
  if (block_.empty() && lengths_.empty()) return {};
  const int fd = relation_.entries.get();
  if (relation_.width == 2) {
    narrow_.resize(block_.size());
    // Keeps the low 16 bits only, so width 2 requires every entry to be at most 65535.
    std::transform(block_.begin(), block_.end(), narrow_.begin(),
                   [](std::uint32_t v) { return static_cast<std::uint16_t>(v); });
    if (auto s = writeAt(fd, narrow_.data(), narrow_.size() * 2, entryAt_); !s) return s;
    entryAt_ += narrow_.size() * 2;
  } else {
    if (auto s = writeAt(fd, block_.data(), block_.size() * 4, entryAt_); !s) return s;
    entryAt_ += block_.size() * 4;
  }
  if (auto s = writeAt(relation_.lengths.get(), lengths_.data(), lengths_.size(), lengthAt_); !s)
    return s;
  lengthAt_ += lengths_.size();
  // The files hold no block marks, so this map is the only way to find the boundaries. It counts
  // length bytes, not records: lengths 3 and 300 take three bytes (3, 255, 45).
  relation_.blocks.emplace_back(static_cast<std::uint32_t>(block_.size()),
                                static_cast<std::uint32_t>(lengths_.size()));
  relation_.entryCount += block_.size();
  relation_.largestBlock =
      std::max(relation_.largestBlock, static_cast<std::uint32_t>(block_.size()));
  block_.clear();
  lengths_.clear();
  return {};
}

base::Result<Relation> RelationWriter::close(MessageLog& log, const char* label) {
  if (auto s = writeBlock(); !s) return s.error();
  const std::size_t used = relation_.blocks.size() * 2;
  // Each block counts as two numbers, and the second figure is computed, not measured: 5 blocks
  // give 10 and 2048, 1024 blocks give 2048 and 4096.
  log.print("%s Block map: Actual size = %d, Allocated size = %d\n", label, static_cast<int>(used),
            static_cast<int>((used / 2048 + 1) * 2048));
  log.flush();
  return std::move(relation_);
}

RelationReader::RelationReader(const Relation& relation) : relation_(relation) {}

// Offsets are running sums of the sizes in the map, so blocks come strictly in order, and each
// call overwrites the vectors that entries() and lengths() expose.
base::Result<bool> RelationReader::nextBlock() {
  if (block_ >= relation_.blocks.size()) return false;
  const auto [n, bytes] = relation_.blocks[block_++];
  entries_.resize(n);
  if (relation_.width == 2) {
    narrow_.resize(n);
    if (auto s = readAt(relation_.entries.get(), narrow_.data(), n * 2ull, entryAt_); !s)
      return s.error();
    std::copy(narrow_.begin(), narrow_.end(), entries_.begin());
    entryAt_ += n * 2ull;
  } else {
    if (auto s = readAt(relation_.entries.get(), entries_.data(), n * 4ull, entryAt_); !s)
      return s.error();
    entryAt_ += n * 4ull;
  }
  bytes_.resize(bytes);
  if (auto s = readAt(relation_.lengths.get(), bytes_.data(), bytes, lengthAt_); !s)
    return s.error();
  lengthAt_ += bytes;
  lengths_.clear();
  std::uint32_t acc = 0;
  for (std::uint8_t b : bytes_) {
    acc += b;
    // A byte below 255 ends a length: 255, 45 gives 300, and a length of exactly 255 is stored as
    // 255, 0.
    if (b < 255) {
      lengths_.push_back(acc);
      acc = 0;
    }
  }
  return true;
}

// ---- Pattern files

base::Result<PatternWriter> PatternWriter::open(TempFiles& temps, bool narrow,
                                                std::size_t capacity) {
  PatternWriter w;
  auto fd = temps.open();
  if (!fd) return fd.error();
  w.file_.fd = std::move(fd.value());
  w.file_.narrow = narrow;
  w.narrow_ = narrow;
  w.capacity_ = capacity;
  w.buffer_.reserve(capacity);
  return w;
}

base::Status PatternWriter::writeBlock() {
  if (buffer_.empty()) return {};
  // The position follows from the patterns already written: after 1000 narrow ones the next block
  // starts at byte 4000. The count grows only once the write has succeeded.
  const std::uint64_t at = file_.count * (narrow_ ? 4 : 8);
  base::Status s;
  if (narrow_) {
    packed_.resize(buffer_.size());
    std::transform(buffer_.begin(), buffer_.end(), packed_.begin(),
                   [](std::uint64_t v) { return static_cast<std::uint32_t>(v); });
    s = writeAt(file_.fd.get(), packed_.data(), packed_.size() * 4, at);
  } else {
    s = writeAt(file_.fd.get(), buffer_.data(), buffer_.size() * 8, at);
  }
  if (!s) return s;
  file_.count += buffer_.size();
  buffer_.clear();
  return {};
}

base::Result<PatternFile> PatternWriter::close() {
  if (auto s = writeBlock(); !s) return s.error();
  return std::move(file_);
}

// Keeps a reference, so the file must outlive the reader. The capacity is in patterns and must be
// at least 1, because an empty block means the end.
PatternReader::PatternReader(const PatternFile& file, std::size_t capacity) : file_(file) {
  block_.resize(capacity);
  if (file.narrow) packed_.resize(capacity);
}

base::Result<std::span<const std::uint64_t>> PatternReader::nextBlock() {
  const std::uint64_t end = std::min(end_, file_.count);
  if (next_ >= end) return std::span<const std::uint64_t>();
  // With a capacity of 1024, 2500 patterns arrive as blocks of 1024, 1024 and 452.
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), end - next_));
  if (file_.narrow) {
    if (auto s = readAt(file_.fd.get(), packed_.data(), n * 4, next_ * 4); !s) return s.error();
    // Widening changes the storage only: the first component still sits above bit 16, so callers
    // must unpack with narrow().
    std::copy(packed_.begin(), packed_.begin() + static_cast<std::ptrdiff_t>(n), block_.begin());
  } else {
    if (auto s = readAt(file_.fd.get(), block_.data(), n * 8, next_ * 8); !s) return s.error();
  }
  next_ += n;
  // The span views the reader's own buffer and is valid until the next call.
  return std::span<const std::uint64_t>(block_.data(), n);
}

}  // namespace itemtally
