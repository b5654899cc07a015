#pragma once
// Between the in-memory layout of an Image (displayed, interleaved) and the stored layout of a
// file (its orientation and order), frame by frame. Samples stay in native byte order and keep
// their size; a bit sample is one byte on both sides.

#include <cstdint>
#include <vector>

#include "platform/pictora/Image.h"

namespace pictora {

/// True when the stored layout is the in-memory one (upper left, interleaved or one channel).
[[nodiscard]] bool storedAsDisplayed(const ImageInfo& info);

/// The samples of `image` in the stored layout that `image.info` names: for each frame, rows
/// of the stored orientation, channels placed as its order says.
[[nodiscard]] std::vector<std::uint8_t> toStored(const Image& image);
/// Fills `image` (already sized and typed) from samples in its stored layout.
void fromStored(Image& image, const std::uint8_t* stored);

/// Packs bit samples (one byte each, 0 or 1) eight to a byte, first sample in the high bit,
/// each run of `perRow` samples starting on a new byte.
[[nodiscard]] std::vector<std::uint8_t> packBits(const std::uint8_t* samples, std::size_t count,
                                                 std::size_t perRow);
void unpackBits(const std::uint8_t* packed, std::size_t count, std::size_t perRow,
                std::uint8_t* samples);
[[nodiscard]] inline std::size_t packedSize(std::size_t count, std::size_t perRow) {
  return perRow == 0 ? 0 : (count / perRow) * ((perRow + 7) / 8);
}

}  // namespace pictora
