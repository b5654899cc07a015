// Command-line and descriptor routines: see Cli.h.

#include "assoc/formats/Cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace assoc {

// Gives command-line programs their word and number parsing, their error texts, and their file
// input and output. Input goes through base's file functions, whose messages are reworded to start
// with the name the user knows. An output file chooses its way of writing when it is opened, and
// `commit` follows that choice. Word comparison folds only A to Z by hand, so the locale has no
// effect and other bytes must match exactly.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// strtoll itself stops at the long long limits, so even a 30-digit number ends up clamped:
// "99999999999" gives 2147483647 and "12abc" gives 12.
int leadingInt(const char* text) {
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double leadingDouble(const char* text) { return std::strtod(text, nullptr); }

void reportWriteSignalsAsErrors() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

int failWith(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  if (!message.empty() && message.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
  return 1;
}

std::string systemError(std::string_view name) {
  // The text is copied before the strings are joined, since an allocation could change errno. Call
  // this straight after the failing call for the same reason.
  std::string why = std::strerror(errno);
  return std::string(name) + ": " + why;
}

namespace {

/// base's "cannot open "PATH": REASON" as "NAME: REASON", the form of the pipeline's messages.
base::Error inputError(const std::string& path, std::string_view name, const base::Error& e) {
  const std::string quoted = "\"" + path + "\": ";
  std::size_t at = e.message.find(quoted);
  // The reason is what follows the quoted path; a message that does not quote the path is kept
  // whole.
  std::string why = at == std::string::npos ? e.message : e.message.substr(at + quoted.size());
  return base::failCode(e.code, std::string(name), ": ", why);
}

}  // namespace

base::Result<base::UniqueFd> openInput(const std::string& path) {
  auto fd = base::openRegularFile(path);
  if (!fd) return inputError(path, path, fd.error());
  return std::move(*fd);
}

base::Result<std::string> readInput(const std::string& path, std::size_t longestLine) {
  // base is given "-" for an empty path, and its messages quote that name, so `inputError` must
  // search for `named` while the user is told "standard input".
  const std::string named = path.empty() ? "-" : path;
  auto text = base::readFile(named, base::kTextLimit, longestLine);
  if (!text) return inputError(named, path.empty() ? "standard input" : path, text.error());
  return text;
}

base::Status readFull(int fd, void* buffer, std::size_t size, std::size_t& got,
                      std::string_view name) {
  auto* p = static_cast<char*>(buffer);
  got = 0;
  while (got < size) {
    // A pipe may deliver 8 bytes as 3 and then 5, so each read continues where the last one
    // stopped. Success with `got` below `size` means that the input ended.
    ssize_t n = ::read(fd, p + got, size - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail("Cannot read ", systemError(name));
    }
    got += static_cast<std::size_t>(n);
  }
  return {};
}

base::Result<OutputFile> OutputFile::open(const std::string& path) {
  OutputFile file;
  if (path.empty()) {
    file.name_ = "standard output";
    // The writer owns a duplicate, so closing it leaves the process's own standard output open.
    file.direct_ = base::FileWriter(base::UniqueFd(::dup(STDOUT_FILENO)), file.name_);
    return file;
  }
  file.name_ = path;
  struct stat st {};
  // A device or pipe must not be replaced by a renamed file, so it is opened in place. A directory
  // or a path that does not exist yet goes on to the replacing file.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd) return base::fail(systemError(path));
    file.direct_ = base::FileWriter(std::move(fd), path);
    return file;
  }
  auto replacing = base::ReplacingFile::open(path);
  if (!replacing) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : errno;
    return base::fail(replacing.message());
  }
  file.replacing_ = std::make_unique<base::ReplacingFile>(std::move(replacing.value()));
  return file;
}

base::Status OutputFile::commit() {
  if (replacing_) return replacing_->commit();
  return direct_.finish();
}

}  // namespace assoc
