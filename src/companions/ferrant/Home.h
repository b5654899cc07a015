#pragma once
// The server's private directory and the names allowed inside it.
//
// Every file the server reads or writes for a client lies directly in one directory per user:
// $FERRANT_HOME, else "veldrun/server" under the XDG data directory ($XDG_DATA_HOME, else
// ~/.local/share), made with mode 0700 on first use. Names that come from a client are taken
// only as plain names inside it: no directory part, no leading dot (the server's own files,
// such as the lock and the scratch areas, begin with one).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "base/UniqueFd.h"

namespace ferrant {

/// The server directory, made when missing; fails with a text when it cannot be made.
[[nodiscard]] base::Result<std::string> serverHome();

/// `name` when it is a plain name a client may use inside the server directory, else none.
[[nodiscard]] std::optional<std::string> confinedName(std::string_view name);

/// `name` when it is a plain name for a file of a connection's scratch area, else none. The
/// scratch area holds nothing of the server's own, so a leading dot is allowed there (the
/// client names the files of its helper runs ".tempfile..."); "." and ".." are not names.
[[nodiscard]] std::optional<std::string> scratchName(std::string_view name);

/// The plain names of regular files in `directory` that end in `suffix`, in byte order.
[[nodiscard]] std::vector<std::string> filesEndingIn(const std::string& directory,
                                                     std::string_view suffix);

/// Removes `directory` and the files directly inside it; gives up quietly on failure. With
/// `held`, each file of at least `kHeldBytes` is opened before its name goes and its descriptor
/// appended there: the system frees a removed file's pages only once its last descriptor is
/// closed, and for a large upload that takes tens of milliseconds.
void removeFlatDirectory(const std::string& directory, std::vector<int>* held = nullptr);
inline constexpr long long kHeldBytes = 16 << 20;

/// A connection's scratch area, ".scratch-XXXXXX" in the server directory, held by an exclusive
/// lock on the directory itself for as long as `hold` is open. The lock dies with the process
/// however it ends, so an area whose lock is free belongs to no live server.
struct ScratchArea {
  std::string path;
  base::UniqueFd hold;
};

/// Makes and holds a new scratch area in `home`. It is locked under another name before it is
/// renamed into place, so no other server ever finds it unlocked.
[[nodiscard]] base::Result<ScratchArea> makeScratchArea(const std::string& home);

/// Removes the scratch areas in `home` that no live server holds: those a killed server left,
/// with whatever part of a result they still contain.
void removeStaleScratchAreas(const std::string& home);

}  // namespace ferrant
