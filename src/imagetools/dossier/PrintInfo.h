#pragma once
// The text that dossier prints for one image file.

#include <string>

#include "platform/pictora/Formats.h"

namespace dossier {

/// The short line, or with `longForm` the block of every sub-image (only the current one when
/// `onlyCurrent`). `file`'s current sub-image is left as it was.
[[nodiscard]] std::string printInfo(pictora::ImageFile& file, const std::string& name,
                                    bool onlyCurrent, bool longForm);

}  // namespace dossier
