#include "mainwin/sources/Preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/Files.h"
#include "base/Messages.h"

namespace mainwin {

namespace {

constexpr std::string_view kVersionLine = "Veldrun 2.0";
// A line this long or longer ends the reading (the reader's line buffer holds 4096 bytes).
constexpr std::size_t kLongLine = 4095;

std::string errnoTail(int error) {
  return error != 0 ? "\n     " + base::errnoText(error) : std::string();
}

void setText(std::optional<std::string>& setting, std::string_view value) {
  if (value.empty())
    setting.reset();
  else
    setting = std::string(value);
}

}  // namespace

std::string preferencesPath() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return ".veldrun";
  return std::string(home) + "/.veldrun";
}

void applyPreferenceLine(std::string_view line, Preferences& prefs) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view key = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  std::size_t first = value.find_first_not_of(" \t\n\v\f\r");
  value = first == std::string_view::npos ? std::string_view() : value.substr(first);
  if (key == "restore_session_on_startup") {
    if (value == "true") prefs.restore_on_startup = true;
    if (value == "false") prefs.restore_on_startup = false;
  } else if (key == "default_server_name") {
    setText(prefs.default_server_name, value);
  } else if (key == "default_server_login") {
    setText(prefs.default_server_login, value);
  } else if (key == "default_server_password") {
    setText(prefs.default_server_password, value);
  }
}

void applyPreferencesText(std::string_view text, Preferences& prefs) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.size() >= kLongLine) return;
    applyPreferenceLine(line, prefs);
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::string preferencesText(const Preferences& prefs) {
  std::string out(kVersionLine);
  out += "\nrestore_session_on_startup:";
  out += prefs.restore_on_startup ? "true" : "false";
  out += "\ndefault_server_name:" + prefs.default_server_name.value_or("");
  out += "\ndefault_server_login:" + prefs.default_server_login.value_or("");
  out += "\ndefault_server_password:" + prefs.default_server_password.value_or("");
  out += "\n";
  return out;
}

bool savePreferences(const std::string& path, const Preferences& prefs) {
  auto failed = [&](int error) {
    reportError("While opening Switchyard options file for writing,\nError opening output file \"" +
                path + "\"" + errnoTail(error));
    return false;
  };
  base::Result<base::ReplacingFile> file = base::ReplacingFile::open(path);
  if (!file) return failed(errno);
  // Owner only, before the first byte of a password is written.
  if (::fchmod(file->out().fd(), S_IRUSR | S_IWUSR) != 0) return failed(errno);
  file->write(preferencesText(prefs));
  errno = 0;
  if (!file->commit()) return failed(errno);
  return true;
}

void loadPreferences(const std::string& path, Preferences& prefs) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) (void)savePreferences(path, prefs);
    return;
  }
  if (!S_ISREG(st.st_mode)) return;
  auto failed = [&](int error) {
    reportError("While reading Switchyard options file,\nError opening input file \"" + path +
                "\"" + errnoTail(error));
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  ::close(fd);
  base::Result<std::string> text = base::readFile(path);
  if (!text) return failed(errno);
  applyPreferencesText(*text, prefs);
}

}  // namespace mainwin
