// NetConn file transfer: a local file out as a run of chunks, and a received run back into a
// file of the receipt directory.

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/BigEndian.h"
#include "base/Files.h"
#include "client/VdNetConn.h"

namespace client {

namespace {

/// Mode bits of a new file as the umask leaves them.
mode_t newFileMode() {
  static const mode_t mode = [] {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

/// Lays out the frame header and fixed part in front of a chunk's `body` bytes (its name area,
/// if any, and its file bytes), as frameHeader and encodeBody(makeMessage(kFileChunk, ...))
/// would.
void layChunkHead(std::uint8_t* at, std::int32_t dataOffset, FileTransmitType type,
                  std::int32_t position, std::size_t body) {
  constexpr std::size_t kFixed = kMessageHead + 12;
  layFrameHeader(std::span<std::uint8_t, kFrameHeaderSize>(at, kFrameHeaderSize), kFixed + body);
  std::uint8_t* fixed = at + kFrameHeaderSize;
  const std::uint32_t fields[] = {kFileChunk,
                                  kFixed,
                                  0,
                                  static_cast<std::uint32_t>(body),
                                  static_cast<std::uint32_t>(dataOffset),
                                  static_cast<std::uint32_t>(type),
                                  static_cast<std::uint32_t>(position)};
  for (std::uint32_t field : fields) {
    base::storeBig(fixed, field);
    fixed += 4;
  }
}

/// Reads up to `wanted` bytes, fewer only at the file's end; -1 with errno on failure.
ssize_t readBlock(int fd, std::uint8_t* to, std::size_t wanted) {
  std::size_t filled = 0;
  while (filled < wanted) {
    ssize_t n = ::read(fd, to + filled, wanted - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(filled);
}

/// The bytes of a regular file being sent, taken from its pages in place, so that they are
/// copied once, into the connection, and not read into a buffer first. The file is mapped a
/// window at a time, each window with the pages it holds looked up on a thread of its own while
/// the one before is sent. A file that shrinks while it is sent fails the sending (the copy into
/// the connection from a page past the file's end fails; nothing here touches the pages); one
/// that grows is sent as large as it was at first.
class MappedFile {
 public:
  /// Windows of `window` bytes, a multiple of the page size, which overlap by `span` bytes: any
  /// span of the file lies in one window.
  MappedFile(int fd, std::uint64_t size, std::size_t window, std::size_t span)
      : fd_(fd), size_(size), window_(window), span_(span) {}
  MappedFile(const MappedFile&) = delete;
  ~MappedFile() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(lock_);
        stopping_ = true;
      }
      changed_.notify_all();
      thread_.join();
    }
    current_.release();
    next_.release();
  }
  [[nodiscard]] std::uint64_t size() const { return size_; }
  /// The bytes from `at` on, a span of them or up to the file's end (`at` never lower than
  /// before); null, with errno set, when they cannot be mapped.
  const std::uint8_t* bytes(std::uint64_t at) {
    std::uint64_t k = at / window_;
    if (!current_.base || current_.index != k) take(k);
    if (!current_.base) {
      errno = current_.error;
      return nullptr;
    }
    return current_.base + (at - k * window_);
  }

 private:
  struct Window {
    std::uint64_t index = 0;
    std::uint8_t* base = nullptr;
    std::size_t length = 0;
    int error = 0;
    void map(const MappedFile& file, std::uint64_t k) {
      release();
      index = k;
      std::uint64_t start = k * file.window_;
      length = static_cast<std::size_t>(
          std::min<std::uint64_t>(file.window_ + file.span_, file.size_ - start));
      void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, file.fd_,
                       static_cast<off_t>(start));
      error = p == MAP_FAILED ? errno : 0;
      base = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
    }
    void release() {
      if (base) ::munmap(base, length);
      base = nullptr;
    }
  };

  /// Makes window `k` the current one: the one the thread mapped, or one mapped here when there
  /// is no such thread (the first window, or no thread could be had).
  void take(std::uint64_t k) {
    if (!started_) {
      started_ = true;
      current_.map(*this, k);
      if ((k + 1) * window_ < size_) {
        try {
          thread_ = std::thread([this, k] { mapping(k + 1); });
        } catch (const std::system_error&) {
        }
      }
      return;
    }
    if (thread_.joinable()) {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return ready_ || ended_; });
      if (ready_ && next_.index == k) {
        std::swap(current_, next_);
        next_.release();
        ready_ = false;
        lock.unlock();
        changed_.notify_all();
        return;
      }
    }
    current_.map(*this, k);
  }
  /// On the thread: maps windows `k`, `k` + 1, ... one at a time, each once the one before it
  /// was taken.
  void mapping(std::uint64_t k) {
    std::unique_lock lock(lock_);
    for (; k * window_ < size_; ++k) {
      lock.unlock();
      next_.map(*this, k);
      lock.lock();
      ready_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return stopping_ || !ready_; });
      if (stopping_) break;
    }
    ended_ = true;
    changed_.notify_all();
  }

  int fd_;
  std::uint64_t size_;
  std::size_t window_, span_;
  Window current_;  // the window being sent
  bool started_ = false;
  std::thread thread_;
  std::mutex lock_;  // guards what follows
  std::condition_variable changed_;
  Window next_;         // the thread's while ready_ is false, then the sender's
  bool ready_ = false;  // next_ is mapped
  bool ended_ = false;  // the thread maps no more windows
  bool stopping_ = false;
};

}  // namespace

/// A file being received: written under a temporary name and renamed into place when whole.
/// Once more than a piece has come, the bytes are written on a thread of the file's own, so that
/// the next chunks are read from the connection while the last ones go to the disk; at most a
/// few pieces wait for it. The file's room on the disk is then reserved ahead of the writes in
/// large steps, which spares the file system most of its work per written block, and the file
/// is cut back to the bytes written when it is whole. Where the file system cannot reserve room,
/// the bytes are written without; a disk that is full fails the writes themselves.
struct NetConn::Reception {
  static constexpr std::size_t kPiece = 1 << 20;
  /// A piece's room: below kPiece filled, there is always room for a read buffer's worth.
  static constexpr std::size_t kPieceRoom = kPiece + kReadBuffer;
  static constexpr std::size_t kPiecesWaiting = 4;
  static constexpr off_t kFirstRoom = off_t{16} << 20;
  static constexpr off_t kLargestStep = off_t{64} << 20;

  std::string temporary;
  std::string target;
  std::string shownName;
  FileTransmitType type = FileTransmitType::job;
  base::FileWriter out;
  base::SignalCleanup cleanup;  // an interrupt removes the part received so far
  bool writeError = false;
  std::string why;  // the failed write or rename
  bool done = false;

  Reception() = default;
  Reception(Reception&&) = delete;
  ~Reception() {
    stopWriter();
    if (!done && !temporary.empty()) ::unlink(temporary.c_str());
  }
  void write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      std::span<std::uint8_t> to = room();
      std::size_t take = std::min(to.size(), bytes.size());
      std::memcpy(to.data(), bytes.data(), take);
      filled(take);
      bytes = bytes.subspan(take);
    }
  }
  /// Where the next bytes go, at least kReadBuffer of them; filled() takes them in.
  std::span<std::uint8_t> room() {
    if (!piece_.bytes) piece_.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kPieceRoom);
    return {piece_.bytes.get() + piece_.size, kPieceRoom - piece_.size};
  }
  void filled(std::size_t count) {
    piece_.size += count;
    if (piece_.size >= kPiece) handOver();
  }
  /// Puts the file in place when everything was written; removes it otherwise.
  void finish() {
    if (writer_.joinable()) {
      if (piece_.size > 0) handOver();
      stopWriter();
    } else {
      writeOut(piece_);  // a file of less than a piece is written here
    }
    if (base::Status s = out.flush(); !s) {
      writeError = true;
      why = s.message();
    } else if (grown_ && ::ftruncate(out.fd(), written_) != 0) {
      writeError = true;
      why = "cannot write \"" + target + "\": " + base::errnoText();
    }
    out = base::FileWriter();
    if (writeError) return;
    if (::rename(temporary.c_str(), target.c_str()) == 0) {
      done = true;
    } else {
      writeError = true;
      why = "cannot write \"" + target + "\": " + base::errnoText();
    }
  }

 private:
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;  // kPieceRoom of them, or none yet
    std::size_t size = 0;
  };
  void writeOut(const Piece& piece) {
    if (reserving_) reserveFor(static_cast<off_t>(piece.size));
    out.write({reinterpret_cast<const char*>(piece.bytes.get()), piece.size});
    written_ += static_cast<off_t>(piece.size);
  }
  /// Reserves room up to past the next `count` bytes, in steps that grow with the file. The
  /// room counts in the file's size (a refused step may have added part of itself) until
  /// finish() cuts the file back to the bytes written. It stops at the file size limit: room
  /// past it would be refused with SIGXFSZ, which ends the process, where the file itself may
  /// well stay under it.
  void reserveFor(off_t count) {
    while (written_ + count > reserved_) {
      // Read when a step is due, not for every piece.
      rlimit limit{};
      const off_t most = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? static_cast<off_t>(std::min<rlim_t>(
                                   limit.rlim_cur, std::numeric_limits<off_t>::max()))
                             : std::numeric_limits<off_t>::max();
      off_t step = std::min(std::clamp(reserved_, kFirstRoom, kLargestStep), most - reserved_);
      if (step <= 0) {
        reserving_ = false;  // the writes past the limit fail as they always did
        return;
      }
      grown_ = true;
      if (::fallocate(out.fd(), 0, reserved_, step) != 0) {
        reserving_ = false;  // not supported here, or no room for a whole step: written as is
        return;
      }
      reserved_ += step;
    }
  }
  void handOver() {
    if (!writer_.joinable() && !synchronous_) {
      reserving_ = true;  // the file is larger than a piece
      try {
        writer_ = std::thread([this] { writing(); });
      } catch (const std::system_error&) {
        synchronous_ = true;  // no thread to be had: the bytes are written here
      }
    }
    if (synchronous_) {
      writeOut(piece_);
      piece_.size = 0;
      return;
    }
    Piece next;
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return waiting_.size() < kPiecesWaiting; });
      waiting_.push_back(std::move(piece_));
      if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    changed_.notify_all();
    piece_ = std::move(next);
    piece_.size = 0;
  }
  void writing() {
    for (;;) {
      Piece bytes;
      {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        bytes = std::move(waiting_.front());
        waiting_.pop_front();
      }
      writeOut(bytes);
      {
        std::lock_guard lock(lock_);
        spare_.push_back(std::move(bytes));
      }
      changed_.notify_all();
    }
  }
  /// Waits until every piece handed over is written.
  void stopWriter() {
    if (!writer_.joinable()) return;
    {
      std::lock_guard lock(lock_);
      closing_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }

  Piece piece_;  // bytes not yet handed over
  // Of the thread that writes: the bytes handed to `out`, the room reserved and whether to
  // reserve more.
  off_t written_ = 0;
  off_t reserved_ = 0;
  bool reserving_ = false;
  bool grown_ = false;
  std::thread writer_;
  bool synchronous_ = false;
  std::mutex lock_;  // guards what follows
  std::condition_variable changed_;
  std::deque<Piece> waiting_;
  std::vector<Piece> spare_;
  bool closing_ = false;
};

std::int32_t NetConn::startReception(const Message& chunk, std::optional<Reception>& file) {
  std::int32_t offset = chunk.field(16);
  if (offset < 1 || static_cast<std::size_t>(offset) > chunk.data.size() ||
      std::memchr(chunk.data.data(), '\0', static_cast<std::size_t>(offset)) == nullptr)
    return kMsgCorruptHeader;
  std::string_view name(reinterpret_cast<const char*>(chunk.data.data()));
  // Only the last component counts: the file lands inside the receipt directory whatever
  // directories the sender named.
  std::size_t slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash);
  std::string_view bare = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (bare.empty() || bare == "." || bare == "..") return kMsgFileOpenError;
  std::string target = receiptDirectory_;
  if (target.empty() || target.back() != '/') target.push_back('/');
  target.append(last);
  if (target.size() >= PATH_MAX) return kMsgFileOpenError;
  std::string temporary = target.substr(0, target.size() - bare.size()) + ".";
  temporary.append(bare).append(".partXXXXXX");
  // Made and registered for removal as one step, so that no interrupt falls between.
  base::SignalsHeld held;
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    fileFailure_ = "cannot write \"" + target + "\": " + base::errnoText();
    return kMsgFileOpenError;
  }
  ::fchmod(fd, newFileMode());
  file.emplace();
  file->temporary = std::move(temporary);
  file->cleanup = base::SignalCleanup::removing(file->temporary);
  file->target = std::move(target);
  file->shownName = std::string(last);
  file->type = static_cast<FileTransmitType>(chunk.field(20));
  // Messages name the file the user asked for, not its hidden part.
  file->out = base::FileWriter(base::UniqueFd(fd), file->target);
  file->write(std::span(chunk.data).subspan(static_cast<std::size_t>(offset)));
  return kMsgOk;
}

void NetConn::drainFileTransfer() {
  for (;;) {
    Message m;
    std::int32_t result = readFrame(m);
    if (result != kMsgOk) {
      status_ = result;
      return;
    }
    std::int32_t position = m.field(24);
    if (m.tag != kFileChunk || position == kChunkLast || position == kChunkOnly) return;
  }
}

std::int32_t NetConn::takeChunkRun(Reception& file, bool& ended) {
  std::size_t left = 0;  // file bytes of the chunk being taken
  bool last = false;
  bool full = true;
  for (;;) {
    if (inPos_ == inEnd_ && full && (left > 0 || !last)) {
      if (std::int32_t result = readChunksDirect(file, left, last, full); result != kMsgOk)
        return result;
      if (inPos_ == inEnd_) continue;
    }
    if (left == 0) {
      if (last) {
        ended = true;
        return kMsgOk;
      }
      std::optional<ChunkHead> chunk = nextChunkHead();
      if (!chunk) return kMsgOk;
      left = chunk->size;
      last = chunk->position == kChunkLast;
      continue;
    }
    if (inPos_ == inEnd_ && !buffer(1)) return kMsgReadError;
    std::size_t take = std::min(left, inEnd_ - inPos_);
    file.write({in_.get() + inPos_, take});
    inPos_ += take;
    left -= take;
  }
}

std::int32_t NetConn::readChunksDirect(Reception& file, std::size_t& left, bool last, bool& full) {
  constexpr std::size_t kFull = kChunkHead + kChunkData;
  constexpr std::size_t kGuessed = kReadBuffer / kFull - 1;
  int fd = process_.dataFd();
  if (fd < 0) return kMsgReadError;
  // The rest of the chunk being taken, then the header and file bytes of each guessed chunk;
  // all of it fits the read buffer, and the file bytes fit the piece's room one after another.
  std::uint8_t heads[kGuessed][kChunkHead];
  iovec parts[2 * kGuessed + 1];
  std::uint8_t* to = file.room().data();
  std::size_t count = 0;
  if (left > 0) parts[count++] = {to, left};
  std::size_t guessed = last ? 0 : kGuessed;
  for (std::size_t i = 0; i < guessed; ++i) {
    parts[count++] = {heads[i], kChunkHead};
    parts[count++] = {to + left + i * kChunkData, kChunkData};
  }
  if (!awaitChannel(POLLIN)) return kMsgReadError;
  ssize_t n;
  do n = ::readv(fd, parts, static_cast<int>(count));
  while (n < 0 && errno == EINTR);
  if (n <= 0) return kMsgReadError;

  std::size_t got = static_cast<std::size_t>(n);
  std::size_t taken = std::min(got, left);
  got -= taken;
  left -= taken;
  std::size_t i = 0;
  for (; got > 0; ++i) {
    std::optional<ChunkHead> chunk;
    if (got < kChunkHead || !mayBeChunk(heads[i], kChunkHead, chunk) ||
        chunk->position != kChunkMiddle || chunk->size != kChunkData) {
      if (chunk && chunk->position == kChunkMiddle) full = false;
      break;
    }
    std::size_t bytes = std::min(got - kChunkHead, kChunkData);
    got -= kChunkHead + bytes;
    taken += bytes;
    left = kChunkData - bytes;
  }
  // The bytes from the first header that does not hold the guess on belong to the frames that
  // follow, which are read from the buffer as usual.
  if (!in_) in_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBuffer);
  inPos_ = inEnd_ = 0;
  for (std::size_t part = count - 2 * (guessed - i); got > 0; ++part) {
    std::size_t bytes = std::min(got, parts[part].iov_len);
    std::memcpy(in_.get() + inEnd_, parts[part].iov_base, bytes);
    inEnd_ += bytes;
    got -= bytes;
  }
  file.filled(taken);
  return kMsgOk;
}

std::int32_t NetConn::finishReception(Reception& file, std::optional<Message>& out) {
  file.finish();
  out = makeFileReceived(file.shownName, file.type);
  if (!file.writeError) return kMsgOk;
  fileFailure_ = file.why;
  return kMsgFileWriteError;
}

std::int32_t NetConn::receive_message_wait(std::optional<Message>& out) {
  std::int32_t status = unlessStopped(receiveWait(out));
  // A stopped reception leaves no message and no file: its part goes with the Reception.
  if (status == kMsgCancelled) out.reset();
  return status;
}

std::int32_t NetConn::send_file(const std::string& path, FileTransmitType type,
                                std::string_view remoteName) {
  return unlessStopped(sendFile(path, type, remoteName));
}

std::int32_t NetConn::receiveWait(std::optional<Message>& out) {
  out.reset();
  fileFailure_.clear();
  std::optional<Reception> file;
  for (;;) {
    if (status_ != kMsgOk) return status_;
    if (file) {
      // The run's plain chunks are taken here; anything else is left to the checks below.
      bool ended = false;
      status_ = takeChunkRun(*file, ended);
      if (status_ != kMsgOk) return status_;
      if (ended) return finishReception(*file, out);
    }
    Message m;
    status_ = readFrame(m);
    if (status_ != kMsgOk) return status_;
    if (m.tag != kFileChunk) {
      if (m.tag == kFileReceived)
        std::fprintf(stderr, "protocol error: a file came in the old, unsupported form\n");
      out = std::move(m);
      return kMsgOk;
    }
    std::int32_t position = m.field(24);
    if (m.fixedSize() < 28 || position < kChunkMiddle || position > kChunkOnly)
      return status_ = kMsgCorruptHeader;
    bool starts = position == kChunkFirst || position == kChunkOnly;
    if (starts == file.has_value()) {
      out = std::move(m);
      return kMsgReadError;
    }
    if (starts) {
      std::int32_t result = startReception(m, file);
      if (result == kMsgCorruptHeader) return status_ = result;
      if (result != kMsgOk) {
        if (position == kChunkFirst) drainFileTransfer();
        return result;
      }
    } else {
      file->write(m.data);
    }
    if (position == kChunkLast || position == kChunkOnly) return finishReception(*file, out);
  }
}

std::int32_t NetConn::sendFile(const std::string& path, FileTransmitType type,
                               std::string_view remoteName) {
  fileFailure_.clear();
  // A file that cannot be read before anything of it went out leaves the connection as it was;
  // a transfer cut short leaves it broken.
  auto unreadable = [&](bool sentSome) {
    fileFailure_ = "cannot read \"" + path + "\": " + base::errnoText();
    if (sentSome) status_ = kMsgReadError;
    return kMsgReadError;
  };
  // A file cut short while its pages are sent: the copy from a page past the new end fails, and
  // the page that holds the new end gives zeros past it, which must not go out as the file's.
  auto cutShort = [&] {
    fileFailure_ = "cannot read \"" + path + "\": it was cut short while it was sent";
    status_ = kMsgReadError;
    return kMsgReadError;
  };
  base::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return unreadable(false);
  if (status_ != kMsgOk) return status_;
  std::string name(remoteName.empty() ? std::string_view(path) : remoteName);
  std::size_t area = nameAreaSize(name.size());
  if (area > kChunkData) return kMsgReadError;

  // Read in blocks of a write's worth of chunks and cut them into chunks, whose headers are laid
  // out beside the block and written with its bytes in one call. A chunk that holds less than it
  // could is the file's last.
  constexpr std::size_t kBlock = kChunkData * kChunksPerWrite;
  constexpr std::size_t kWindow = 2 << 20;
  constexpr std::size_t kHead = kFrameHeaderSize + kMessageHead + 12;
  auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kBlock);
  std::vector<std::uint8_t> heads(kHead * kChunksPerWrite);
  std::vector<std::uint8_t> nameArea(area, 0);
  std::memcpy(nameArea.data(), name.data(), name.size());
  std::vector<iovec> parts;
  parts.reserve(2 * kChunksPerWrite + 1);
  // A regular file of more than a block is sent from its pages in place; anything else is read
  // a block at a time, as its reads might never end.
  struct stat st {};
  bool regular = ::fstat(in.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                 static_cast<std::uint64_t>(st.st_size) > kBlock;
  MappedFile mapped(in.get(), regular ? static_cast<std::uint64_t>(st.st_size) : 0, kWindow,
                    kBlock);
  std::uint64_t sent = 0;  // the bytes that went out from the pages
  // 1 when the file now holds fewer bytes than went out, 0 when not, -1 when its size is unknown.
  auto shrank = [&] {
    struct stat now {};
    if (::fstat(in.get(), &now) != 0) return -1;
    return static_cast<std::uint64_t>(now.st_size) < sent ? 1 : 0;
  };
  bool first = true, last = false, sentSome = false;
  while (!last) {
    std::size_t wanted = first ? kBlock - area : kBlock;
    const std::uint8_t* data = nullptr;
    std::size_t filled = 0;
    // The last block of a regular file is read, with whatever the file gained while it was sent;
    // so is the rest of one whose pages cannot be had (a file system without them, no address
    // space to spare).
    if (regular && (mapped.size() - sent < wanted || !(data = mapped.bytes(sent)))) {
      // Every byte sent from the pages is the file's only when the file still holds them all.
      if (int s = shrank(); s != 0) return s > 0 ? cutShort() : unreadable(sentSome);
      if (::lseek(in.get(), static_cast<off_t>(sent), SEEK_SET) < 0) return unreadable(sentSome);
      regular = false;
    }
    if (regular) {
      filled = wanted;
      sent += filled;
    } else {
      data = block.get();
      ssize_t n = readBlock(in.get(), block.get(), wanted);
      if (n < 0) return unreadable(sentSome);
      filled = static_cast<std::size_t>(n);
    }
    parts.clear();
    std::size_t used = 0;
    for (std::size_t i = 0; i < kChunksPerWrite && !last; ++i) {
      bool opening = first && i == 0;
      std::size_t room = opening ? kChunkData - area : kChunkData;
      std::size_t take = std::min(filled - used, room);
      last = take < room;
      std::int32_t position =
          opening ? (last ? kChunkOnly : kChunkFirst) : (last ? kChunkLast : kChunkMiddle);
      std::size_t body = opening ? area + take : take;
      std::uint8_t* head = heads.data() + i * kHead;
      layChunkHead(head, opening ? static_cast<std::int32_t>(area) : 0, type, position, body);
      parts.push_back({head, kHead});
      if (opening) parts.push_back({nameArea.data(), area});
      parts.push_back({const_cast<std::uint8_t*>(data) + used, take});
      used += take;
    }
    first = false;
    if ((status_ = writeAll(parts)) != kMsgOk) {
      if (errno != EFAULT) return status_;
      // The copy could not take a page: one past a new end of the file, or one that could not
      // be read from the disk.
      if (shrank() > 0) return cutShort();
      errno = EIO;
      return unreadable(true);
    }
    sentSome = true;
  }
  return status_;
}

}  // namespace client
