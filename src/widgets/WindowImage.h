#pragma once
// Writing the picture of a window as an image file of the suite's own format ("ORV"). Kept
// apart from the X side: the image layer's names would clash with the macros of the X headers.

#include <cstdint>
#include <span>
#include <string>

#include "base/Result.h"

/// Writes `rgb` (width x height pixels of three bytes, rows from the top) to `file` as an ORV
/// RGB image, replacing the file only once the whole image is written.
[[nodiscard]] base::Result<void> writeRgbAsOrv(int width, int height,
                                               std::span<const std::uint8_t> rgb,
                                               const std::string& file);
