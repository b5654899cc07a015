#pragma once
// Path functions of the data-file browser: "~" expansion, a path's directory and last
// component, readability checks that hand back the system's message, and the wording of file
// errors. Directory paths that the browser keeps end with "/". Texts are strings of any length;
// only a user name after "~" is cut, to 99 characters.

#include <optional>
#include <string>
#include <string_view>

namespace mainwin {

/// The user name between "~" and the next "/" (or the end), at most 99 characters; empty for
/// "~" alone and for "~/...".
[[nodiscard]] std::string GetTildeName(std::string_view path);
/// The rest from the first "/" after the name (that "/" included), one trailing "/" removed;
/// empty when nothing follows the name.
[[nodiscard]] std::string GetPathAfterTilde(std::string_view path);
/// HOME as read at the first use and kept for the process, a trailing "/" removed when it is
/// longer than one character; empty when HOME is unset.
[[nodiscard]] std::string GetHomeDir();
/// The named user's home directory from the password database, treated as GetHomeDir treats
/// HOME; empty for an unknown user.
[[nodiscard]] std::string GetUserHomeDir(const std::string& user);
/// `path` (beginning with "~") expanded against `home` for a bare "~" and against the password
/// database for "~name"; unchanged when the home directory is empty or unknown. A trailing "/"
/// is kept.
[[nodiscard]] std::string expandTilde(std::string_view path, const std::string& home);
/// expandTilde with GetHomeDir.
[[nodiscard]] std::string GetTildeExpansion(std::string_view path);

/// True when the name ends with ".schema" (".schema" alone included).
[[nodiscard]] bool CheckValidFile(std::string_view name);
/// Opens the file for reading and closes it; on failure false with the system's message.
[[nodiscard]] bool isReadableFile(const std::string& path, std::string& error);
/// The directory (ending in "/") can be opened and its entry "." examined; on failure false
/// with the system's message.
[[nodiscard]] bool isReadableDirectory(const std::string& directory, std::string& error);
/// Reports `name`, ": " and `message` as one error.
void ReportFileError(std::string_view name, std::string_view message);

/// True when a "/" occurs after the first character.
[[nodiscard]] bool SlashAfterName(std::string_view path);
/// For a path beginning with "/": the path up to and including its last "/" at or after the
/// second character, or "/" when there is none. None for a path not beginning with "/".
[[nodiscard]] std::optional<std::string> GetDirFromPath(std::string_view path);
/// The text after the last "/" (all of it without a "/"; empty after a trailing "/").
[[nodiscard]] std::string GetFileName(std::string_view path);

}  // namespace mainwin
