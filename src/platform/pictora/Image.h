#pragma once
// An image in memory and the description of how it is, or is to be, stored.
//
// `ImageInfo` describes one sub-image of a file: its size as displayed (upper-left
// orientation), page size, storage codes, value and display ranges, description and colour map.
// `Image` owns the pixels of one sub-image: samples of `info.type` in native byte order, laid
// out as displayed and interleaved, frame by frame ([z][y][x][c]), whatever the file's order and
// orientation; a bit sample takes one byte (0 or 1). The readers and writers of each format turn
// that layout into the stored one, so the stored order and orientation never change how a
// picture looks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/pictora/Types.h"

namespace pictora {

/// Four extents or positions: width, height, frames, channels.
struct Dims {
  int x = 0, y = 0, z = 0, c = 0;
  bool operator==(const Dims&) const = default;
};

/// A colour map entry, each component 0 to 65535.
using MapEntry = std::array<std::uint16_t, 3>;

struct ImageInfo {
  Dims size;
  Dims page;
  DataType type = DataType::UChar;
  Order order = Order::Interleaved;
  ColorModel model = ColorModel::Luminance;
  Orientation orientation = Orientation::TopLeft;
  Compression compression = Compression::Uncompressed;
  double minValue = 0, maxValue = 255;
  double scaleMin = 0, scaleMax = 255;
  std::string description;
  std::vector<MapEntry> colorMap;
  int quality = 75;     // JPEG quality, 1 to 100
  int paletteSize = 0;  // colours to choose when converting to a palette; 0 for 256

  [[nodiscard]] std::size_t samples() const {
    return std::size_t(size.x) * std::size_t(size.y) * std::size_t(size.z) * std::size_t(size.c);
  }
};

/// The largest image that the layer allocates, in bytes of samples in memory.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t(1) << 32;

/// Checks that a size is positive and that its samples fit in kMaxImageBytes.
[[nodiscard]] base::Status checkSize(const Dims& size, DataType type);

class Image {
 public:
  Image() = default;
  /// An image of `info` with every sample 0. Fails on a size that checkSize refuses.
  [[nodiscard]] static base::Result<Image> create(const ImageInfo& info);

  ImageInfo info;

  [[nodiscard]] std::span<std::uint8_t> bytes() { return bytes_; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }
  [[nodiscard]] std::size_t offset(int x, int y, int z, int c) const {
    const Dims& s = info.size;
    return ((std::size_t(z) * s.y + y) * s.x + x) * s.c + c;
  }
  /// One sample as a double, and a store that clamps and rounds into the type.
  [[nodiscard]] double get(std::size_t index) const;
  void set(std::size_t index, double value);

 private:
  std::vector<std::uint8_t> bytes_;
};

/// Converts `count` samples from one type to another, keeping the values: rounded to the
/// nearest integer and clamped to the target type's range.
void convertSamples(DataType from, const std::uint8_t* in, DataType to, std::uint8_t* out,
                    std::size_t count);

/// The smallest and largest sample of each channel.
struct ChannelRange {
  double min, max;
};
[[nodiscard]] std::vector<ChannelRange> channelRanges(const Image& image);

/// The value and display ranges an image has when its file does not record them: the type's
/// range for integer types, the data's own for floating point.
void setNaturalRange(Image& image);

/// Copies the region (origin `at`, size `size`, channels from `at.c`) of `in` into a new image
/// of the same type; channels beyond the input read as 0.
[[nodiscard]] base::Result<Image> crop(const Image& in, const Dims& at, const Dims& size);

/// A new image of type `to` with the same values, clamped.
[[nodiscard]] Image convertType(const Image& in, DataType to);

/// A new image in colour model `to` that looks the same. `ditherMode` 2 diffuses the error
/// when a palette has to be chosen; 1 takes the nearest colour.
[[nodiscard]] base::Result<Image> convertModel(const Image& in, ColorModel to, int ditherMode);

/// Position of the stored sample (row `r`, column `col`) of an image whose displayed size is
/// `width` x `height`, in displayed coordinates.
struct Point {
  int x, y;
};
[[nodiscard]] Point storedToDisplay(Orientation o, int width, int height, int r, int col);
/// Stored width and height of an image whose displayed size is `width` x `height`.
[[nodiscard]] Point storedSize(Orientation o, int width, int height);

/// Maps a rectangle given in `from` coordinates of an image of displayed size `width` x
/// `height` into `to` coordinates; the result is the same area, origin at its smallest corner.
struct Rect {
  int x, y, w, h;
};
[[nodiscard]] Rect mapTile(Orientation from, Orientation to, int width, int height, Rect r);

}  // namespace pictora
