// Files: see Files.h.

#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

namespace base {

std::string errnoText() { return errnoText(errno); }
std::string errnoText(int error) { return std::strerror(error); }

Result<std::string> readFile(const std::string& path) {
  UniqueFd owned;
  int fd = STDIN_FILENO;
  if (path != "-") {
    owned.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!owned) return fail("cannot open \"", path, "\": ", errnoText());
    fd = owned.get();
  }
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot read \"", path, "\": ", errnoText());
    }
    data.append(chunk, static_cast<std::size_t>(n));
  }
  return data;
}

// ---- FileWriter

FileWriter::FileWriter(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {
  buffer_.reserve(kBufferSize);
}

FileWriter::~FileWriter() {
  if (fd_) flushBuffer();
}

void FileWriter::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) flushBuffer();
  if (bytes.size() >= kBufferSize) {
    buffer_.assign(bytes);
    flushBuffer();
  } else {
    buffer_.append(bytes);
  }
}

void FileWriter::flushBuffer() {
  if (!error_.empty() || !fd_) {
    buffer_.clear();
    return;
  }
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    ssize_t n = ::write(fd_.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = "cannot write \"" + path_ + "\": " + errnoText();
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

Status FileWriter::flush() {
  flushBuffer();
  if (!error_.empty()) return Error{error_};
  return {};
}

Status FileWriter::finish() {
  flushBuffer();
  if (error_.empty() && fd_) {
    // Pipes and terminals cannot be synced; only a regular file's failure counts.
    struct stat st {};
    if (::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd_.get()) != 0)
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
  for (char& c : out) c = kLetters[generator() % (sizeof kLetters - 1)];
  return out;
}

}  // namespace

ReplacingFile::ReplacingFile(FileWriter writer, std::string target)
    : writer_(std::move(writer)), target_(std::move(target)) {}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : writer_(std::move(other.writer_)),
      target_(std::move(other.target_)),
      done_(std::exchange(other.done_, true)) {}

Result<ReplacingFile> ReplacingFile::open(const std::string& target) {
  namespace fs = std::filesystem;
  fs::path t(target);
  fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
  mode_t mode = 0666;
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return fail("cannot write \"", target, "\": it is a directory");
    mode = st.st_mode & 07777;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp =
        (dir / ("." + t.filename().string() + "." + uniqueSuffix() + ".new")).string();
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) {
      if (errno == EEXIST) continue;
      return fail("cannot write \"", target, "\": ", errnoText());
    }
    if (exists) (void)::fchmod(fd.get(), mode);
    return ReplacingFile(FileWriter(std::move(fd), temp), target);
  }
  return fail("cannot write \"", target, "\": no free temporary name beside it");
}

ReplacingFile::~ReplacingFile() {
  if (!done_) {
    (void)writer_.finish();
    ::unlink(writer_.path().c_str());
  }
}

Status ReplacingFile::commit() {
  done_ = true;
  std::string temp = writer_.path();
  if (Status s = writer_.finish(); !s) {
    ::unlink(temp.c_str());
    return fail("cannot write \"", target_, "\": ", s.message());
  }
  if (::rename(temp.c_str(), target_.c_str()) != 0) {
    std::string why = errnoText();
    ::unlink(temp.c_str());
    return fail("cannot write \"", target_, "\": ", why);
  }
  return {};
}

Status replaceFile(const std::string& target, std::string_view contents) {
  auto file = ReplacingFile::open(target);
  if (!file) return file.error();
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
  int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a temporary file in \"", dir, "\": ", errnoText());
  return TempFile(UniqueFd(fd), std::move(pattern));
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})),
      keep_(std::exchange(other.keep_, false)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    removeFile();
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
    keep_ = std::exchange(other.keep_, false);
  }
  return *this;
}

TempFile::~TempFile() { removeFile(); }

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
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace base
