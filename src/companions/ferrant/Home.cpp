/*
 * Finds or makes the server's home directory, judges names by their text alone, lists files by
 * suffix, and makes, clears and sweeps scratch areas. The listing applies the same name rule as
 * clients get, so a name it returns also passes confinedName. Scratch areas rest on one lock:
 * makeScratchArea takes it and leaves the descriptor in the returned area, and
 * removeStaleScratchAreas tries for it and hands the directories where it succeeds to
 * removeFlatDirectory. The functions share no state but the file system.
 */
#include "companions/ferrant/Home.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ferrant {

namespace {

// Each prefix that ends before a slash, then the whole path, is made in turn: "/a/b" gives "/a"
// and "/a/b". Starting at 1 keeps the leading slash from yielding an empty prefix.
base::Status makeDirectories(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return base::fail("cannot make the directory \"" + prefix + "\": " + std::strerror(errno));
  }
  // EEXIST above is also the answer for a plain file, so only this check tells that the path is a
  // directory. An existing directory keeps its mode.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return base::fail("\"" + path + "\" is not a directory");
  return {};
}

}  // namespace

base::Result<std::string> serverHome() {
  std::string home;
  // A variable set to an empty text counts as unset. The two fallbacks must be absolute paths;
  // FERRANT_HOME is taken as it stands.
  if (const char* h = std::getenv("FERRANT_HOME"); h && *h) {
    home = h;
  } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
    home = std::string(x) + "/veldrun/server";
  } else if (const char* u = std::getenv("HOME"); u && *u == '/') {
    home = std::string(u) + "/.local/share/veldrun/server";
  } else {
    return base::fail("neither FERRANT_HOME nor HOME is set");
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (auto made = makeDirectories(home); !made) return base::fail(made.message());
  return home;
}

std::optional<std::string> confinedName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.size() > 255) return std::nullopt;
  // An embedded NUL would end the name early once it is passed on as a C string.
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return std::nullopt;
  return std::string(name);
}

std::optional<std::string> scratchName(std::string_view name) {
  if (name == "." || name == "..") return std::nullopt;
  // One dot at most is taken off: ".tempfile1" passes as "tempfile1", while "..x" leaves ".x" and
  // is refused.
  std::string_view rest = name.starts_with('.') ? name.substr(1) : name;
  if (!confinedName(rest)) return std::nullopt;
  return std::string(name);
}

std::vector<std::string> filesEndingIn(const std::string& directory, std::string_view suffix) {
  std::vector<std::string> out;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return out;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (!confinedName(name) || !name.ends_with(suffix) || name.size() == suffix.size()) continue;
    struct stat st {};
    std::string path = directory + "/" + std::string(name);
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

void removeFlatDirectory(const std::string& directory, std::vector<int>* held) {
  // A file may still appear while a run is being stopped; a few rounds catch it, and once the
  // directory is gone nothing more can be created in it.
  for (int round = 0; round < 5; ++round) {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
      std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      std::string path = directory + "/" + std::string(name);
      struct stat st {};
      // The lstat keeps links and small files from being opened. The descriptors pushed here are
      // the caller's to close.
      if (held && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_size >= kHeldBytes) {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) held->push_back(fd);
      }
      ::unlink(path.c_str());
    }
    ::closedir(dir);
    // A file that appeared after the listing makes rmdir fail, and the next round lists again. A
    // subdirectory, which unlink cannot remove, outlasts all five rounds.
    if (::rmdir(directory.c_str()) == 0 || errno == ENOENT) return;
  }
}

namespace {

constexpr std::string_view kScratchPrefix = ".scratch-";

base::UniqueFd openDirectory(const std::string& path) {
  return base::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

base::Result<ScratchArea> makeScratchArea(const std::string& home) {
  // This prefix differs from kScratchPrefix, so a sweep by another server passes over the
  // directory until it is locked.
  std::string starting = home + "/.starting-XXXXXX";
  if (::mkdtemp(starting.data()) == nullptr)
    return base::fail("cannot make a scratch area in \"" + home + "\": " + std::strerror(errno));
  ScratchArea area;
  area.path = home + "/" + std::string(kScratchPrefix) + starting.substr(starting.size() - 6);
  area.hold = openDirectory(starting);
  // The lock belongs to the open directory, not to its name, and so survives the rename.
  // RENAME_NOREPLACE matters because a plain rename would replace an empty directory of that name.
  if (!area.hold.valid() || ::flock(area.hold.get(), LOCK_EX | LOCK_NB) != 0 ||
      ::renameat2(AT_FDCWD, starting.c_str(), AT_FDCWD, area.path.c_str(), RENAME_NOREPLACE) != 0) {
    // Copied before rmdir can change errno.
    std::string why = std::strerror(errno);
    ::rmdir(starting.c_str());
    return base::fail("cannot hold a scratch area in \"" + home + "\": " + why);
  }
  return area;
}

void removeStaleScratchAreas(const std::string& home) {
  std::vector<std::string> stale;
  DIR* dir = ::opendir(home.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (!name.starts_with(kScratchPrefix)) continue;
    std::string path = home + "/" + std::string(name);
    base::UniqueFd probe = openDirectory(path);
    // Our own area and those of other live servers are locked, also against this probe.
    if (probe.valid() && ::flock(probe.get(), LOCK_EX | LOCK_NB) == 0) stale.push_back(path);
  }
  ::closedir(dir);
  // Removal waits until the listing is closed, so the home directory does not change under readdir
  // by this function's own doing.
  for (const std::string& path : stale) removeFlatDirectory(path);
}

}  // namespace ferrant
