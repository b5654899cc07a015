#pragma once
// The files of the statistics window, without widgets: reading a saved summary, saving the
// shown one, and writing the window's picture as an image or a page to print.
//
// No user's file is emptied or removed before its new contents are whole: a summary is copied
// beside its target and renamed into place, an image is written the same way (ORV here,
// another format by `recast`, which also writes beside its target), and a target that is the
// window's own summary file under any spelling is recognised by its identity. Temporary files
// are created exclusively, fresh for each use, and removed when done.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "datalib/tables/DvTable.h"

namespace destinations {

/// True when both paths name one existing file (the same device and inode).
[[nodiscard]] bool sameFile(const std::string& a, const std::string& b);

/// What a chosen target is before anything is written to it.
enum class TargetKind { absent, regular, directory, other };
[[nodiscard]] TargetKind targetKind(const std::string& path);

/// Reads the summary data file at `path` through a schema written for it into an exclusively
/// created temporary file of $TMPDIR, which is removed again. Null after a reported failure.
[[nodiscard]] DvPtr<DvTable> readSummaryFile(const std::string& path);

/// Copies the summary file `from` to `target`, replacing a target only once the copy is whole.
[[nodiscard]] base::Status copySummary(const std::string& from, const std::string& target);

/// An image format that a picture can be saved in.
struct ImageFormatRow {
  std::string name;  // "ORV", "TIFF", ...
  std::string description;
  std::string suffix;  // with its dot
  bool writable = false;
};
/// The image layer's formats, in its order.
[[nodiscard]] std::vector<ImageFormatRow> imageFormatRows();

/// A picture: rows from the top, three bytes per pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgb;
};

/// Saves `picture` to `target` in `format` (a name of imageFormatRows): ORV directly, any
/// other format through an ORV file of its own in $TMPDIR that `recast` converts, with its
/// messages kept for the error. `recast` is the converter's path.
[[nodiscard]] base::Status savePicture(const Picture& picture, const std::string& format,
                                       const std::string& target, const std::string& recast);

/// One page of PostScript that shows `picture` fitted into a letter page with margins.
[[nodiscard]] std::string picturePostScript(const Picture& picture);

}  // namespace destinations
