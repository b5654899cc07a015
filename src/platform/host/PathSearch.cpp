// PathSearch: see PathSearch.h.

#include "platform/host/PathSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace host {

namespace {

// File type letters are tested against stat, which follows symbolic links, while r, w and x are
// gathered for a single access call. Other letters are ignored, and an empty mode asks only that
// the path exists.
bool hasModes(const std::string& path, std::string_view mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  int access = 0;
  for (char m : mode) {
    switch (m) {
      case 'r':
        access |= R_OK;
        break;
      case 'w':
        access |= W_OK;
        break;
      case 'x':
        access |= X_OK;
        break;
      case 'f':
        if (!S_ISREG(st.st_mode)) return false;
        break;
      case 'd':
        if (!S_ISDIR(st.st_mode)) return false;
        break;
      default:
        break;
    }
  }
  return access == 0 || ::access(path.c_str(), access) == 0;
}

}  // namespace

std::optional<std::string> pathfind(std::string_view directories, std::string_view name,
                                    std::string_view mode) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    if (hasModes(path, mode)) return path;
    return std::nullopt;
  }
  for (std::size_t start = 0;;) {
    std::size_t colon = directories.find(':', start);
    // At the last entry colon is npos, and the oversized count makes substr take the rest.
    // "/bin::/opt" yields "/bin", an empty entry and "/opt".
    std::string_view dir = directories.substr(start, colon - start);
    std::string path = dir.empty() ? std::string(name) : std::string(dir) + "/" + std::string(name);
    // The "./" gives the result a slash, so it is not mistaken later for a bare name to search
    // for.
    if (hasModes(path, mode)) return dir.empty() ? "./" + path : path;
    if (colon == std::string_view::npos) return std::nullopt;
    start = colon + 1;
  }
}

std::optional<std::string> findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  // The default serves only an unset PATH; an empty one is a single empty entry, the current
  // directory.
  return pathfind(path ? path : "/usr/bin:/bin", name, "xf");
}

std::string programDirectory() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, findCompanion looks in the current directory first.
  return error ? std::string(".") : self.parent_path().string();
}

std::optional<std::string> findCompanion(std::string_view name) {
  if (auto beside = pathfind(programDirectory(), name, "xf")) return beside;
  return findOnPath(name);
}

}  // namespace host
