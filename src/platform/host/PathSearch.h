#pragma once
// Finding programs and files on a search path.

#include <optional>
#include <string>
#include <string_view>

namespace host {

/// Searches the colon-separated `directories` for `name` and returns the first path that has
/// every access in `mode`: 'r' readable, 'w' writable, 'x' executable, 'f' a regular file, 'd' a
/// directory. An empty entry stands for the current directory. A `name` with a '/' is checked
/// as it stands.
[[nodiscard]] std::optional<std::string> pathfind(std::string_view directories,
                                                  std::string_view name, std::string_view mode);

/// An executable regular file named `name` on $PATH.
[[nodiscard]] std::optional<std::string> findOnPath(std::string_view name);

/// The directory of the running program.
[[nodiscard]] std::string programDirectory();

/// A program of the suite: beside the running program, else on $PATH.
[[nodiscard]] std::optional<std::string> findCompanion(std::string_view name);

}  // namespace host
