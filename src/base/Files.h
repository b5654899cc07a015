#pragma once
// Whole-file reads, buffered writes with sticky errors, safe replacement of a user's file, and
// temporary files that remove themselves.
//
// A user's file is never written in place: ReplacingFile writes a new file beside the target,
// and only `commit()` (flush, fsync, close, rename) puts it in the target's place. A writer that
// is dropped without a successful commit removes its file and leaves the target as it was.

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/Result.h"
#include "base/SignalCleanup.h"
#include "base/UniqueFd.h"

namespace base {

/// Opens `path` to read when it leads to a regular file, and only then. The open never waits (a
/// FIFO without a writer, a device) and the check is made on the open descriptor, so nothing
/// put in the name's place in between is read. Fails with "cannot open "PATH": REASON" and the
/// system's error number as the code (EISDIR for a directory), or with "cannot open "PATH": it
/// is not a regular file" and the code 0 for a FIFO, a device or a socket.
[[nodiscard]] Result<UniqueFd> openRegularFile(const std::string& path);
/// The most a text read by name (a schema, a job, an options file) may hold.
inline constexpr std::size_t kTextLimit = std::size_t{1} << 30;
/// Reads a whole regular file, opened as openRegularFile opens it. A file of more than `limit`
/// bytes fails with "cannot read "PATH": it holds more than N bytes": at once when its size
/// says so (a sparse file of gigabytes is never read), else once `limit` bytes have been read.
/// What is read is held in at most `limit` + 1 bytes. A text of lines passes `longestLine`: a
/// line of more bytes than that (its line feed left out) fails as soon as it has been read, with
/// "cannot read "PATH": line N is longer than M bytes"; 0 lets a line be as long as the text.
[[nodiscard]] Result<std::string> readRegularFile(const std::string& path,
                                                  std::size_t limit = kTextLimit,
                                                  std::size_t longestLine = 0);
/// Reads a whole input that a program names: `path` "-" is the standard input, whatever it is,
/// read up to `limit` bytes as above; any other name is read by readRegularFile.
[[nodiscard]] Result<std::string> readFile(const std::string& path, std::size_t limit = kTextLimit,
                                           std::size_t longestLine = 0);

/// A stdio stream to read, closed when the owner goes.
struct StreamCloser {
  void operator()(std::FILE* file) const;
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;
/// A regular file opened as openRegularFile opens it, as a stream to read; fails as it does.
[[nodiscard]] Result<Stream> openRegularStream(const std::string& path);

/// The text of the current `errno`, as strerror gives it.
[[nodiscard]] std::string errnoText();
[[nodiscard]] std::string errnoText(int error);

/// Whether a finished file is synced to disk: every file that is to outlive the program is; a
/// file that the program removes before it ends (a copy sent on and deleted) need not be.
enum class Sync { toDisk, none };

/// Buffered writing to a descriptor. The first failed write is kept and later writes do nothing,
/// so a writer writes everything and checks `finish()` once.
class FileWriter {
 public:
  FileWriter() = default;
  FileWriter(UniqueFd fd, std::string path);
  FileWriter(FileWriter&&) noexcept = default;
  FileWriter& operator=(FileWriter&&) noexcept = default;
  ~FileWriter();

  void write(std::string_view bytes);
  void put(char c) {
    if (buffer_.size() >= kBufferSize) flushBuffer();
    buffer_.push_back(c);
  }
  /// Writes the buffer out; the descriptor stays open.
  [[nodiscard]] Status flush();
  /// Flushes, syncs to disk (unless `sync` says not to) and closes.
  [[nodiscard]] Status finish(Sync sync = Sync::toDisk);
  /// Drops what is buffered and closes, for a file that is about to be removed.
  void abandon();

  [[nodiscard]] bool ok() const { return error_.empty(); }
  /// The name that messages give the file.
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] int fd() const { return fd_.get(); }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  void flushBuffer();
  void writeOut(std::string_view bytes);

  UniqueFd fd_;
  std::string path_;
  std::string buffer_;
  std::string error_;
};

/// What a ReplacingFile may write to.
enum class Replace {
  anyFile,      // a target that is not a regular file is written directly
  regularOnly,  // a target that is not a regular file is refused, never opened
};

/// Writes a new version of `target` beside it and renames it into place on `commit()`.
/// An existing target keeps its permission bits and, where allowed, its owner; a new one gets
/// 0666 less the umask. A symbolic link stays and the file it names is replaced. A target that
/// is not a regular file (a FIFO, a terminal, /dev/stdout) is written directly instead, or with
/// `Replace::regularOnly` refused with "cannot write "TARGET": it is not a regular file": a file
/// of the user's own that a FIFO or a link to a device has taken the place of is then never
/// opened, waited for or changed. The new file is registered with SignalCleanup, so an interrupt
/// removes it too.
class ReplacingFile {
 public:
  [[nodiscard]] static Result<ReplacingFile> open(const std::string& target,
                                                  Replace kind = Replace::anyFile,
                                                  Sync sync = Sync::toDisk);
  ReplacingFile(ReplacingFile&&) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ~ReplacingFile();

  FileWriter& out() { return writer_; }
  void write(std::string_view bytes) { writer_.write(bytes); }
  /// Writes out and syncs the new file without putting it in place: a program that replaces
  /// several files that belong together prepares each before it commits any, so that a failure
  /// leaves them all as they were. Nothing may be written after it.
  [[nodiscard]] Status prepare() { return writer_.finish(sync_); }
  /// Checks every write, syncs and renames over the target. After a failure the target is
  /// unchanged and the new file is gone.
  [[nodiscard]] Status commit();

 private:
  ReplacingFile(FileWriter writer, std::string target, std::string temp);
  FileWriter writer_;
  std::string target_;
  std::string temp_;  // empty when the target is written directly
  SignalCleanup cleanup_;
  Sync sync_ = Sync::toDisk;
  bool done_ = false;
};

/// The sync to disk of a file that is already in place, and then of its directory, made on a
/// thread of its own while the caller goes on (on the caller's thread when no thread can be
/// had). The file stays readable under its name meanwhile; it is durable once wait() succeeds.
/// Dropping it waits too.
class BackgroundSync {
 public:
  [[nodiscard]] static BackgroundSync start(std::string path);
  BackgroundSync(BackgroundSync&&) noexcept = default;
  BackgroundSync& operator=(BackgroundSync&&) = delete;
  ~BackgroundSync();
  /// Fails with "cannot write "PATH": " and the system's text.
  [[nodiscard]] Status wait();

 private:
  BackgroundSync() = default;
  std::thread thread_;
  std::shared_ptr<std::string> failure_;  // written by the thread, read once it has ended
};

/// Writes `contents` to `target` through a ReplacingFile.
[[nodiscard]] Status replaceFile(const std::string& target, std::string_view contents,
                                 Replace kind = Replace::anyFile);

/// Why `path` is not a regular file that can be read: the system's text when it cannot be
/// reached, "it is a directory" or "it is not a regular file"; none when it is one.
[[nodiscard]] std::optional<std::string> whyNotARegularFile(const std::string& path);

/// True when both names lead to one existing file (the same device and inode), whatever links,
/// hard links or "./" lie between.
[[nodiscard]] bool sameFile(const std::string& a, const std::string& b);

/// Fails with "output file 'OUTPUT' is the input file 'INPUT'" when `output` is one of `inputs`,
/// so that a program refuses before it replaces what it reads. Empty names are skipped.
[[nodiscard]] Status outputIsNotAnInput(const std::string& output,
                                        std::initializer_list<std::string> inputs);
/// Fails with "output file 'OUTPUT' is the input file (the standard input)" when the standard
/// input is `output`, read through a redirection. An empty name (the standard output) passes.
[[nodiscard]] Status outputIsNotTheStandardInput(const std::string& output);

/// Fails with "output files 'A' and 'B' are the same file" when two outputs of one run lead to
/// one file, existing or not yet, so that one would not silently replace the other. Empty names
/// (the standard output) pass.
[[nodiscard]] Status outputsAreDistinct(const std::string& a, const std::string& b);

/// The directory for temporary files: $TMPDIR when it is set and not empty, else /tmp.
[[nodiscard]] std::string temporaryDirectory();

/// A file made with a unique name, removed when the owner goes unless `keep()` was called.
class TempFile {
 public:
  /// Creates `dir`/`prefix`XXXXXX`suffix`, mode 0600. An empty `dir` means temporaryDirectory().
  [[nodiscard]] static Result<TempFile> create(std::string_view prefix,
                                               std::string_view suffix = {}, std::string dir = {});
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  ~TempFile();

  [[nodiscard]] const std::string& path() const { return path_; }
  /// The open descriptor, for writing; closed by `closeFd()` or with the object.
  [[nodiscard]] int fd() const { return fd_.get(); }
  void closeFd() { fd_.reset(); }
  /// The file stays when the object goes.
  void keep() { keep_ = true; }

 private:
  TempFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  void removeFile();
  UniqueFd fd_;
  std::string path_;
  bool keep_ = false;
};

/// A directory made with a unique name, removed with its contents when the owner goes.
class TempDir {
 public:
  [[nodiscard]] static Result<TempDir> create(std::string_view prefix, std::string dir = {});
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&&) = delete;
  ~TempDir();
  [[nodiscard]] const std::string& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  explicit TempDir(std::string path) : path_(std::move(path)) {}
  std::string path_;
  bool keep_ = false;
};

}  // namespace base
