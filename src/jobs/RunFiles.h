#pragma once
// Small pieces that every run shares: the names it builds files from, the message about a file
// that cannot be opened, and the job file, which is opened before the job is written so that a
// directory that cannot take it fails the run first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Files.h"
#include "base/SignalCleanup.h"

namespace jobs {

/// The part of `path` after its last "/".
[[nodiscard]] std::string baseName(std::string_view path);

/// True for a name that runs may join to a directory; a name that holds "/" (so "../x" could
/// reach another directory) or is empty is reported, naming it as the run's `what` name.
[[nodiscard]] bool plainRunName(std::string_view name, std::string_view what);

/// "<situation>\nError opening output file \"<path>\"", then "\n     " and the system's text
/// for `error` when it is not 0.
[[nodiscard]] std::string openFailure(std::string_view situation, std::string_view path, int error);
/// The same with the system's error number of `reason`, or its text when it has none.
[[nodiscard]] std::string openFailure(std::string_view situation, std::string_view path,
                                      const base::Error& reason);

/// The result files of an earlier run under the same name, moved aside while a new run makes
/// its own, so that an old result never passes for a new one and a failed run loses nothing.
/// When the object goes without `keepNew()`, whatever the new run left at those names is removed
/// and the earlier files are put back; an interrupt does the same. `keepNew()`, called once the
/// run has succeeded, removes the earlier files instead.
class EarlierResults {
 public:
  EarlierResults() = default;
  EarlierResults(const EarlierResults&) = delete;
  EarlierResults& operator=(const EarlierResults&) = delete;
  ~EarlierResults();

  /// Takes `path` into the run: an existing file is renamed beside it under a hidden name.
  /// False, with errno set and nothing changed, when it cannot be or is a directory.
  [[nodiscard]] bool moveAside(const std::string& path);
  void keepNew();

 private:
  struct Entry {
    std::string path, aside;  // `aside` is empty when there was no earlier file
    base::SignalCleanup removeNew, putBack;
  };
  std::vector<Entry> entries_;
};

/// A job file being written. Opened (truncated) by `open`, which reports a failure with
/// `situation`; `finish` writes the whole text and closes it, reporting a failed write.
class JobFile {
 public:
  [[nodiscard]] static std::optional<JobFile> open(const std::string& path,
                                                   std::string_view situation);
  [[nodiscard]] bool finish(std::string_view text);
  [[nodiscard]] const std::string& path() const { return writer_.path(); }

 private:
  explicit JobFile(base::FileWriter writer) : writer_(std::move(writer)) {}
  base::FileWriter writer_;
};

}  // namespace jobs
