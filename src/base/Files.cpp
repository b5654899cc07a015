// Files: see Files.h.

#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "base/ScopeGuard.h"

namespace base {

// Reads whole files under size limits, writes through a buffer, replaces files in one step and
// manages temporary files. `FileWriter` remembers its first error, so callers can write freely and
// look at the result once, at `flush` or `finish`. `ReplacingFile` puts such a writer on a hidden
// file beside the target: `commit` finishes the writer and renames the file into place, while
// destruction without `commit` deletes it. The remaining checks compare files by identity, so that
// an output does not overwrite an input or another output.
std::string errnoText() { return errnoText(errno); }
std::string errnoText(int error) { return std::strerror(error); }

namespace {

Error tooLarge(const std::string& path, std::size_t limit) {
  return fail("cannot read \"", path, "\": it holds more than ", std::to_string(limit), " bytes");
}

Error lineTooLong(const std::string& path, std::size_t line, std::size_t longest) {
  return fail("cannot read \"", path, "\": line ", std::to_string(line), " is longer than ",
              std::to_string(longest), " bytes");
}

/// Room for `more` bytes beyond what `data` holds, never more than `limit` in all. The string's
/// own growth doubles past the limit (2 GB held to read 1 GB), so the room is made here: doubled
/// while that stays within the limit, else the limit itself.
void makeRoom(std::string& data, std::size_t more, std::size_t limit) {
  if (data.capacity() - data.size() >= more) return;
  // Needs `data.size() + more <= limit`, which `readAll` checks first. With capacity 100, size 90,
  // `more` 20 and limit 150, doubling gives 200, which is cut to 150 and still holds the 110 bytes
  // needed.
  std::size_t want = std::min(std::max(data.capacity() * 2, data.size() + more), limit);
  std::string bigger;
  bigger.reserve(want);  // from empty, the string takes just what is asked
  bigger.append(data);
  data.swap(bigger);
}

// Reads to the end of `fd`, which may be a pipe. `limit` bounds the whole text; `longestLine`
// bounds each line without its newline, and 0 turns that check off.
Result<std::string> readAll(int fd, const std::string& path, std::size_t limit,
                            std::size_t longestLine) {
  std::string data;
  struct stat st {};
  // The size is only a hint that saves regrowth. Some files, such as those under /proc, report 0
  // and still have content, and a file can grow while it is read, so the loop checks the limit
  // again.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return tooLarge(path, limit);
    data.reserve(static_cast<std::size_t>(st.st_size));
  }
  char chunk[1 << 16];
  std::size_t line = 1, lineLength = 0;  // the line being read and what it holds so far
  for (;;) {
    // One byte past the limit is asked for, so that a file of just `limit` bytes still reads.
    std::size_t want = std::min(sizeof chunk - 1, limit - data.size()) + 1;
    ssize_t n = ::read(fd, chunk, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot read \"", path, "\": ", errnoText());
    }
    const std::string_view got(chunk, static_cast<std::size_t>(n));
    // With limit 10 and 8 bytes held, `want` was 3: receiving all 3 proves that the file is too
    // long, while 2 fill it exactly and the next read asks for 1 byte to see the end.
    if (got.size() > limit - data.size()) return tooLarge(path, limit);
    if (longestLine > 0) {
      for (std::size_t at = 0; at < got.size();) {
        std::size_t end = got.find('\n', at);
        std::size_t piece = (end == std::string_view::npos ? got.size() : end) - at;
        // Tested before the newline is known, so an endless line is stopped early. `lineLength`
        // carries over between chunks: with a longest line of 5, "abc" ending one chunk and "def"
        // starting the next make 6 and fail.
        if (lineLength + piece > longestLine) return lineTooLong(path, line, longestLine);
        if (end == std::string_view::npos) {
          lineLength += piece;
          break;
        }
        ++line;
        lineLength = 0;
        at = end + 1;
      }
    }
    makeRoom(data, got.size(), limit);
    data.append(got);
  }
  return data;
}

}  // namespace

// `O_NONBLOCK` keeps the open from waiting on a FIFO that has no writer. The type is checked on
// the open descriptor rather than on the path, so the file checked is the file read.
Result<UniqueFd> openRegularFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return failCode(errno, "cannot open \"", path, "\": ", errnoText());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    return failCode(errno, "cannot open \"", path, "\": ", errnoText());
  if (S_ISDIR(st.st_mode)) return failCode(EISDIR, "cannot open \"", path, "\": it is a directory");
  if (!S_ISREG(st.st_mode)) return fail("cannot open \"", path, "\": it is not a regular file");
  // Reads of a regular file never wait; the flag goes so that the descriptor reads as usual.
  (void)::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

Result<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                    std::size_t longestLine) {
  Result<UniqueFd> fd = openRegularFile(path);
  if (!fd) return fd.error();
  return readAll(fd->get(), path, limit, longestLine);
}

// "-" stands for the standard input, which need not be a regular file. A file really called "-"
// can be reached as "./-".
Result<std::string> readFile(const std::string& path, std::size_t limit, std::size_t longestLine) {
  if (path == "-") return readAll(STDIN_FILENO, path, limit, longestLine);
  return readRegularFile(path, limit, longestLine);
}

void StreamCloser::operator()(std::FILE* file) const {
  if (file) std::fclose(file);
}

Result<Stream> openRegularStream(const std::string& path) {
  Result<UniqueFd> fd = openRegularFile(path);
  if (!fd) return fd.error();
  // `fd` is released only after `fdopen` has succeeded; until then a failure leaves the descriptor
  // with `fd`, which closes it.
  Stream stream(::fdopen(fd->get(), "r"));
  if (!stream) return failCode(errno, "cannot open \"", path, "\": ", errnoText());
  (void)fd->release();  // the stream owns it now
  return stream;
}

// ---- FileWriter

FileWriter::FileWriter(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {
  buffer_.reserve(kBufferSize);
}

// Writes out what is still buffered, but a failure here can no longer be reported; call `finish`
// to learn of it. After `finish` or `abandon` nothing is left to write.
FileWriter::~FileWriter() {
  if (fd_) flushBuffer();
}

void FileWriter::write(std::string_view bytes) {
  // Flushing first keeps the bytes in order, since a large piece bypasses the buffer. It also
  // means that an append never takes the buffer past the room reserved for it.
  if (buffer_.size() + bytes.size() > kBufferSize) flushBuffer();
  if (bytes.size() >= kBufferSize)
    writeOut(bytes);  // a large piece goes out as it stands, not through the buffer
  else
    buffer_.append(bytes);
}

void FileWriter::flushBuffer() {
  writeOut(buffer_);
  buffer_.clear();
}

// After the first error later bytes are dropped, so the message kept is that of the original
// failure.
void FileWriter::writeOut(std::string_view bytes) {
  if (!error_.empty() || !fd_) return;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // A write may accept fewer bytes than offered: if 4 of 10 are taken, `p` moves on by 4 and the
    // loop offers the other 6.
    ssize_t n = ::write(fd_.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = "cannot write \"" + path_ + "\": " + errnoText();
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

Status FileWriter::flush() {
  flushBuffer();
  if (!error_.empty()) return Error{error_};
  return {};
}

// Emptying the buffer and closing the descriptor leave the destructor nothing to write.
void FileWriter::abandon() {
  buffer_.clear();
  fd_.reset();
}

// Flushes, syncs if asked, and closes. The close is checked too, because some file systems report
// a failed write only then. A second call finds no descriptor and returns the same outcome.
Status FileWriter::finish(Sync sync) {
  flushBuffer();
  if (error_.empty() && fd_) {
    // Pipes and terminals cannot be synced; only a regular file's failure counts.
    struct stat st {};
    if (sync == Sync::toDisk && ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::fsync(fd_.get()) != 0)
      error_ = "cannot write \"" + path_ + "\": " + errnoText();
    if (::close(fd_.release()) != 0 && error_.empty())
      error_ = "cannot write \"" + path_ + "\": " + errnoText();
  }
  if (!error_.empty()) return Error{error_};
  return {};
}

// ---- ReplacingFile

namespace {

std::string uniqueSuffix() {
  static std::mt19937_64 generator{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out(6, 'x');
  // The `- 1` leaves out the string's ending zero, so the index runs from 0 to 61. Names may still
  // collide; the exclusive create in `ReplacingFile::open` detects that.
  for (char& c : out) c = kLetters[generator() % (sizeof kLetters - 1)];
  return out;
}

/// The file that `target` names once its symbolic links are followed; the target itself when
/// it is not a link.
std::filesystem::path followLinks(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  // Needed because a rename replaces the link itself, not the file it points to. The 40 hops end a
  // circle of links.
  fs::path p = target;
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(p, error); ++hops) {
    fs::path next = fs::read_symlink(p, error);
    if (error) break;
    // A relative link counts from the directory that holds it: `/a/link` pointing to `../b/f`
    // becomes `/a/../b/f`.
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p;
}

// A rename survives a crash only once its directory is on disk. This is a best effort: failures
// are not reported.
void syncDirectory(const std::filesystem::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

}  // namespace

ReplacingFile::ReplacingFile(FileWriter writer, std::string target, std::string temp)
    : writer_(std::move(writer)), target_(std::move(target)), temp_(std::move(temp)) {
  // An empty `temp_` means that the target is written in place, with nothing to rename or remove.
  if (!temp_.empty()) cleanup_ = SignalCleanup::removing(temp_);
}

// The source is marked done, so its destructor does not delete the temporary file that now belongs
// to the new object.
ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : writer_(std::move(other.writer_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      cleanup_(std::move(other.cleanup_)),
      sync_(other.sync_),
      done_(std::exchange(other.done_, true)) {}

Result<ReplacingFile> ReplacingFile::open(const std::string& target, Replace kind, Sync sync) {
  namespace fs = std::filesystem;
  fs::path real = followLinks(target);
  struct stat st {};
  bool exists = ::stat(real.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
    return failCode(EISDIR, "cannot write \"", target, "\": it is a directory");
  if (exists && !S_ISREG(st.st_mode) && kind == Replace::regularOnly)
    return fail("cannot write \"", target, "\": it is not a regular file");
  // A device or pipe is written in place. Renaming over `/dev/null`, for instance, would put a
  // plain file where the device was.
  if (exists && !S_ISREG(st.st_mode)) {
    UniqueFd fd(::open(real.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd) return failCode(errno, "cannot write \"", target, "\": ", errnoText());
    ReplacingFile file(FileWriter(std::move(fd), target), target, {});
    file.sync_ = sync;
    return file;
  }
  mode_t mode = exists ? (st.st_mode & 07777) : 0666;
  // The temporary file goes in the target's own directory because a rename cannot cross file
  // systems.
  fs::path dir = real.has_parent_path() ? real.parent_path() : fs::path(".");
  // Keep the hidden name short enough for any file name the system allows.
  std::string stem = real.filename().string().substr(0, 100);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = (dir / ("." + stem + "." + uniqueSuffix() + ".new")).string();
    // Made and registered for removal as one step, so that no interrupt falls between.
    SignalsHeld held;
    // `O_EXCL` makes the open fail if the name is taken, even by a link; `EEXIST` then leads to
    // another try with a new suffix.
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) {
      if (errno == EEXIST) continue;
      return failCode(errno, "cannot write \"", target, "\": ", errnoText());
    }
    // The umask trims the mode given to `open`: 0666 under umask 022 creates 0644. Setting it
    // again restores the old file's exact mode.
    if (exists) {
      (void)::fchmod(fd.get(), mode);
      (void)::fchown(fd.get(), st.st_uid, st.st_gid);  // allowed only to root; fine either way
    }
    ReplacingFile file(FileWriter(std::move(fd), target), real.string(), temp);
    file.sync_ = sync;
    return file;
  }
  return fail("cannot write \"", target, "\": no free temporary name beside it");
}

// Without a commit the old target stays as it was, unless it was being written in place. The
// writer is abandoned first so that its buffer is not flushed, and the signal registration goes
// last so that the file is covered until it is unlinked.
ReplacingFile::~ReplacingFile() {
  if (done_) return;
  writer_.abandon();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  cleanup_.release();
}

Status ReplacingFile::commit() {
  // From here on `commit` itself removes the temporary file on failure, so the destructor must
  // not.
  done_ = true;
  // The contents must be complete, and synced if asked, before the rename; otherwise a crash could
  // leave the target's name on a partial file.
  Status written = writer_.finish(sync_);
  if (temp_.empty()) return written;
  ScopeGuard released([this] { cleanup_.release(); });
  if (!written) {
    ::unlink(temp_.c_str());
    return written;
  }
  // The rename swaps the files in one step: another program opening the target finds the old file
  // or the new one, never a mixture. The error text is taken before `unlink` can change `errno`.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    std::string why = errnoText();
    ::unlink(temp_.c_str());
    return fail("cannot write \"", writer_.path(), "\": ", why);
  }
  if (sync_ == Sync::none) return {};
  std::filesystem::path dir = std::filesystem::path(target_).parent_path();
  syncDirectory(dir.empty() ? std::filesystem::path(".") : dir);
  return {};
}

BackgroundSync BackgroundSync::start(std::string path) {
  BackgroundSync sync;
  sync.failure_ = std::make_shared<std::string>();
  // The message is held through a shared pointer, so the thread does not depend on where the
  // `BackgroundSync` object lives or moves.
  auto work = [path = std::move(path), failure = sync.failure_] {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0) {
      *failure = "cannot write \"" + path + "\": " + errnoText();
      return;
    }
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    syncDirectory(dir.empty() ? std::filesystem::path(".") : dir);
  };
  try {
    // `work` is copied into the thread, so it is still whole for the fallback, which does the sync
    // in the caller when no thread can be started.
    sync.thread_ = std::thread(work);
  } catch (const std::system_error&) {
    work();
  }
  return sync;
}

BackgroundSync::~BackgroundSync() {
  // Destroying a `std::thread` that is still joinable would end the program.
  if (thread_.joinable()) thread_.join();
}

Status BackgroundSync::wait() {
  // The join comes before the message is read, since the thread may still be writing it. Calling
  // again is fine and gives the same answer.
  if (thread_.joinable()) thread_.join();
  if (failure_ && !failure_->empty()) return Error{*failure_};
  return {};
}

std::optional<std::string> whyNotARegularFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errnoText();
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  return std::nullopt;
}

// Device and inode numbers identify a file, so links and different spellings of a path match. An
// empty name or a file that cannot be examined matches nothing.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Status outputIsNotAnInput(const std::string& output, std::initializer_list<std::string> inputs) {
  for (const std::string& input : inputs)
    if (sameFile(output, input))
      return fail("output file '", output, "' is the input file '", input, "'");
  return {};
}

// Catches a shell redirection such as `< a.txt` combined with the output `a.txt`, where the input
// has no name to compare.
Status outputIsNotTheStandardInput(const std::string& output) {
  struct stat in {
  }, out{};
  if (!output.empty() && ::fstat(STDIN_FILENO, &in) == 0 && ::stat(output.c_str(), &out) == 0 &&
      in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    return fail("output file '", output, "' is the input file (the standard input)");
  return {};
}

Status outputsAreDistinct(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return {};
  // A name that does not exist yet is compared by where it would be: the existing part of its
  // path resolved, the rest as written.
  auto resolved = [](const std::string& name) -> std::optional<std::filesystem::path> {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(name, error);
    if (!error) path = std::filesystem::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return path;
  };
  const auto ra = resolved(a), rb = resolved(b);
  // Both tests are needed: hard links share an inode under different paths, while files not yet
  // created have no inode but can share a path, as `./x` and `x` do.
  if (sameFile(a, b) || (ra && rb && *ra == *rb))
    return fail("output files '", a, "' and '", b, "' are the same file");
  return {};
}

Status replaceFile(const std::string& target, std::string_view contents, Replace kind) {
  auto file = ReplacingFile::open(target, kind);
  if (!file) return file.error();
  // The write returns no status; any failure shows up in the result of `commit`.
  file->write(contents);
  return file->commit();
}

// ---- Temporary files

std::string temporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? std::string(dir) : std::string("/tmp");
}

Result<TempFile> TempFile::create(std::string_view prefix, std::string_view suffix,
                                  std::string dir) {
  if (dir.empty()) dir = temporaryDirectory();
  std::string pattern = dir + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
  // `mkostemps` replaces the six X's inside `pattern` itself, which then holds the real name. It
  // needs the suffix length to find them: for ".tmp" that is 4.
  int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a temporary file in \"", dir, "\": ", errnoText());
  return TempFile(UniqueFd(fd), std::move(pattern));
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})),
      keep_(std::exchange(other.keep_, false)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  // Without this test a self-assignment would delete the object's own file. Otherwise the file
  // held so far is removed before the new one is taken over.
  if (this != &other) {
    removeFile();
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
    keep_ = std::exchange(other.keep_, false);
  }
  return *this;
}

TempFile::~TempFile() { removeFile(); }

// Clearing the path makes a second call harmless, and `keep_` leaves the file on disk.
void TempFile::removeFile() {
  fd_.reset();
  if (!keep_ && !path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

Result<TempDir> TempDir::create(std::string_view prefix, std::string dir) {
  if (dir.empty()) dir = temporaryDirectory();
  std::string pattern = dir + "/" + std::string(prefix) + "XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return fail("cannot create a temporary directory in \"", dir, "\": ", errnoText());
  return TempDir(std::move(pattern));
}

TempDir::TempDir(TempDir&& other) noexcept
    : path_(std::exchange(other.path_, {})), keep_(std::exchange(other.keep_, false)) {}

TempDir::~TempDir() {
  if (!keep_ && !path_.empty()) {
    std::error_code ignored;
    // The overload with an error code reports failures without throwing a filesystem error out of
    // the destructor.
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace base
