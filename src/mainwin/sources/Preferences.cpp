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

namespace {

/// Applies the whole lines at the front of `pending` and removes them; at the end of the file
/// the last line, without its line feed, too. False once a long line has ended the reading.
bool applyLines(std::string& pending, Preferences& prefs, bool atEnd) {
  std::string_view rest(pending);
  bool going = true;
  for (;;) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos && !atEnd) {
      going = rest.size() < kLongLine;
      break;
    }
    std::string_view line = rest.substr(0, end);
    if (line.size() >= kLongLine) {
      going = false;
      break;
    }
    if (!line.empty() || end != std::string_view::npos) applyPreferenceLine(line, prefs);
    if (end == std::string_view::npos) {
      rest = {};
      break;
    }
    rest.remove_prefix(end + 1);
  }
  pending.erase(0, pending.size() - rest.size());
  return going;
}

}  // namespace

void applyPreferencesText(std::string_view text, Preferences& prefs) {
  std::string pending(text);
  (void)applyLines(pending, prefs, true);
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
  // Only a regular file is replaced: a FIFO would hold the write for good, and a link to a
  // device would have the device's permissions changed below.
  base::Result<base::ReplacingFile> file =
      base::ReplacingFile::open(path, base::Replace::regularOnly);
  if (!file) {
    // The system's text, or ours where the system gave none (the file is not a regular one).
    if (file.error().code != 0) return failed(file.error().code);
    reportError("While opening Switchyard options file for writing,\nError opening output file \"" +
                path + "\"\n     " + file.message());
    return false;
  }
  // Owner only, before the first byte of a password is written.
  if (::fchmod(file->out().fd(), S_IRUSR | S_IWUSR) != 0) return failed(errno);
  file->write(preferencesText(prefs));
  errno = 0;
  if (!file->commit()) return failed(errno);
  return true;
}

void loadPreferences(const std::string& path, Preferences& prefs) {
  // Opened once, without waiting, and read only when it is a regular file: a FIFO or a device
  // in its place neither holds the start nor is read.
  base::Result<base::UniqueFd> fd = base::openRegularFile(path);
  if (!fd) {
    const int error = fd.error().code;
    if (error == ENOENT) {
      (void)savePreferences(path, prefs);
    } else if (error == 0 || error == EISDIR) {
      reportWarning("The preferences file\n\n\"" + path +
                    "\"\n\nis not a regular file: it was not read, and the preferences will not\n"
                    "be saved there.");
    } else {
      reportError("While reading Switchyard options file,\nError opening input file \"" + path +
                  "\"" + errnoTail(error));
    }
    return;
  }
  // Line by line, so that a long line ends the reading before more of the file is taken in.
  std::string pending;
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd->get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(n));
    if (!applyLines(pending, prefs, false)) return;
  }
  (void)applyLines(pending, prefs, true);
}

}  // namespace mainwin
