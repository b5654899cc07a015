#pragma once
// What the four association-rule programs share on the command line and at the descriptor
// level: option words compared without regard to case, numbers read from the leading part of an
// argument, the C library's error text for a file, and whole reads and writes that loop over
// short transfers, so that every program works through pipes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Files.h"
#include "base/Result.h"

namespace assoc {

/// True when `a` and `b` are the same word, ignoring the case of ASCII letters.
[[nodiscard]] bool sameWord(std::string_view a, std::string_view b);

/// The number at the start of `text` (blanks skipped); 0 when there is none. Out-of-range values
/// are clamped to the int range.
[[nodiscard]] int leadingInt(const char* text);
/// The decimal floating-point number at the start of `text`; 0 when there is none.
[[nodiscard]] double leadingDouble(const char* text);

/// Makes a write past the file-size limit (EFBIG) or into a pipe whose reader has gone (EPIPE)
/// fail instead of killing the process, so that it is reported like a full disk and the
/// half-written output files are removed. Called first in main.
void reportWriteSignalsAsErrors();

/// Writes `message` and a line end (unless it has one) to the error stream, flushes it, and
/// gives the exit status 1, for `return assoc::failWith(...)` in a main.
int failWith(std::string_view message);

/// "name: " and the system's text for the current errno, as `perror` prints it.
[[nodiscard]] std::string systemError(std::string_view name);

/// Opens an input file as base::openRegularFile does (never waiting, regular files only);
/// fails with "PATH: " and why, the system's text or "it is not a regular file".
[[nodiscard]] base::Result<base::UniqueFd> openInput(const std::string& path);
/// The longest line of a counts or rules file: no valid one comes near it, so an input without
/// line ends (a device of zeros on the standard input) is refused once this much has come.
inline constexpr std::size_t kLongestLine = std::size_t{1} << 20;

/// Reads a whole input as base::readFile does, an empty `path` being the standard input; fails
/// as openInput does, or with "PATH: it holds more than N bytes", or with "PATH: line N is
/// longer than M bytes" when `longestLine` is not 0.
[[nodiscard]] base::Result<std::string> readInput(const std::string& path,
                                                  std::size_t longestLine = 0);

/// Reads until `size` bytes have arrived or the input ends; `got` says how many came. A read
/// error is an error, never the end of the input.
[[nodiscard]] base::Status readFull(int fd, void* buffer, std::size_t size, std::size_t& got,
                                    std::string_view name);

/// An output file of a pipeline stage: the standard output when `path` is empty, a device or
/// pipe written in place, and a regular file written beside its target and renamed over it by
/// `commit()`, so a failed run leaves no half-written file.
class OutputFile {
 public:
  [[nodiscard]] static base::Result<OutputFile> open(const std::string& path);
  OutputFile(OutputFile&&) noexcept = default;
  OutputFile& operator=(OutputFile&&) noexcept = default;
  ~OutputFile() = default;

  base::FileWriter& out() { return replacing_ ? replacing_->out() : direct_; }
  void write(std::string_view bytes) { out().write(bytes); }
  [[nodiscard]] const std::string& name() const { return name_; }
  /// Writes everything out without putting the file in place yet (ReplacingFile::prepare).
  [[nodiscard]] base::Status prepare() { return out().finish(); }
  /// Writes everything out and puts the file in place; an error names the file.
  [[nodiscard]] base::Status commit();

 private:
  OutputFile() = default;
  std::unique_ptr<base::ReplacingFile> replacing_;
  base::FileWriter direct_;
  std::string name_;
};

}  // namespace assoc
