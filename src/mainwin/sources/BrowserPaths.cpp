/*
 * Expands and splits path texts, and tests whether files and directories can really be opened.
 * expandTilde joins the pieces: GetTildeName and GetPathAfterTilde cut the text at its first "/",
 * a home directory replaces the part before it, and the rest is appended. The splitting functions
 * look at the text alone, while the readability checks and the password lookup ask the system. The
 * only state kept between calls is the home directory.
 */
#include "mainwin/sources/BrowserPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/Files.h"
#include "base/Messages.h"

namespace mainwin {

namespace {

constexpr std::size_t kUserNameLimit = 99;

std::string withoutTrailingSlash(std::string dir) {
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string GetTildeName(std::string_view path) {
  if (path.empty() || path[0] != '~') return {};
  std::string_view rest = path.substr(1);
  std::string_view name = rest.substr(0, rest.find('/'));
  return std::string(name.substr(0, kUserNameLimit));
}

std::string GetPathAfterTilde(std::string_view path) {
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {};
  std::string rest(path.substr(slash));
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  return rest;
}

std::string GetHomeDir() {
  static const std::string home = [] {
    const char* h = std::getenv("HOME");
    return withoutTrailingSlash(h ? h : "");
  }();
  return home;
}

std::string GetUserHomeDir(const std::string& user) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // The strings in `entry` point into this buffer, so the result is copied out before it goes. A
  // sysconf result of -1 (no fixed limit) starts it at 16384 bytes, and ERANGE doubles it.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (found == nullptr || found->pw_dir == nullptr) return {};
  return withoutTrailingSlash(found->pw_dir);
}

std::string expandTilde(std::string_view path, const std::string& home) {
  if (path.empty() || path[0] != '~') return std::string(path);
  const bool slashAtEnd = path.back() == '/';
  std::string name = GetTildeName(path);
  std::string rest = GetPathAfterTilde(path);
  std::string dir = name.empty() ? home : GetUserHomeDir(name);
  if (dir.empty()) return std::string(path);
  // A home of "/" would give "//data" for "~/data", so there the rest stands alone. With home
  // "/home/ann", "~/data/" becomes "/home/ann/data", and the next line puts back the "/" that
  // GetPathAfterTilde removed.
  std::string out = dir == "/" && !rest.empty() ? rest : dir + rest;
  if (slashAtEnd && out.back() != '/') out += '/';
  return out;
}

std::string GetTildeExpansion(std::string_view path) { return expandTilde(path, GetHomeDir()); }

bool CheckValidFile(std::string_view name) {
  constexpr std::string_view suffix = ".schema";
  // The size test comes first because the subtraction would wrap around for a name shorter than
  // the suffix.
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

bool isReadableFile(const std::string& path, std::string& error) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = base::errnoText();
    return false;
  }
  ::close(fd);
  error.clear();
  return true;
}

bool isReadableDirectory(const std::string& directory, std::string& error) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    error = base::errnoText();
    return false;
  }
  ::closedir(dir);
  struct stat st {};
  // opendir needs only read permission. Examining "." inside also needs search permission, without
  // which no entry could be examined later.
  if (::stat((directory + ".").c_str(), &st) != 0) {
    error = base::errnoText();
    return false;
  }
  error.clear();
  return true;
}

void ReportFileError(std::string_view name, std::string_view message) {
  std::string text(name);
  text += ": ";
  text += message;
  reportError(text);
}

bool SlashAfterName(std::string_view path) {
  return path.size() > 1 && path.find('/', 1) != std::string_view::npos;
}

std::optional<std::string> GetDirFromPath(std::string_view path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::size_t last = path.rfind('/');
  if (last == 0) return std::string("/");
  return std::string(path.substr(0, last + 1));
}

std::string GetFileName(std::string_view path) {
  std::size_t last = path.rfind('/');
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

}  // namespace mainwin
