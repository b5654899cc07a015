#pragma once
// Small pieces that every run shares: the names it builds files from, the message about a file
// that cannot be opened, and the job file, which is opened before the job is written so that a
// directory that cannot take it fails the run first.

#include <optional>
#include <string>
#include <string_view>

#include "base/Files.h"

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
