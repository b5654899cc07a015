#pragma once
// The per-user preferences of veldrun and their file ".veldrun" in the home directory (the
// current directory when HOME is unset or empty).
//
// The file is lines of "key:value" after a version line. Reading takes any number of lines in
// any order: the key is the text before the first colon, the value the rest without its leading
// white space (trailing white space stays); unknown keys and lines without a colon are skipped;
// a later line wins; a line of 4095 characters or more ends the reading. Writing puts the
// version line and the four keys in a fixed order, values as they are, into a new file beside
// the old one, owner read and write only, and renames it into place: a failed write leaves the
// old file. A typed password is never put here; the default password is the one the user wrote
// into the file, written back as it was.

#include <optional>
#include <string>
#include <string_view>

namespace mainwin {

struct Preferences {
  bool restore_on_startup = true;
  std::optional<std::string> default_server_name;
  std::optional<std::string> default_server_login;
  std::optional<std::string> default_server_password;
  bool operator==(const Preferences&) const = default;
};

/// "$HOME/.veldrun", or ".veldrun" when HOME is unset or empty.
[[nodiscard]] std::string preferencesPath();

/// Applies one line (without its line feed) to `prefs`.
void applyPreferenceLine(std::string_view line, Preferences& prefs);
/// Applies every line of `text`, stopping at a line of 4095 characters or more.
void applyPreferencesText(std::string_view text, Preferences& prefs);
/// The file's text for `prefs`.
[[nodiscard]] std::string preferencesText(const Preferences& prefs);

/// Writes the file. Only a regular file (or none) is replaced: a FIFO, a device or a link to one
/// is never opened. On failure reports what failed through the message layer, leaves the file
/// as it was and returns false.
bool savePreferences(const std::string& path, const Preferences& prefs);

/// The start-up read: a missing file is created from `prefs`; a path that is not a regular
/// file is neither waited for nor read, and a warning says so; a file that cannot be opened is
/// reported. In both cases `prefs` stays.
void loadPreferences(const std::string& path, Preferences& prefs);

}  // namespace mainwin
