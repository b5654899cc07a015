#pragma once
// Image files: the database of formats, detection by content, reading sub-images and writing
// them.
//
// Every format has a codec (one file each: OrvCodec.cpp, TiffCodec.cpp, ...). A file is read
// whole into memory and its sub-images described at open; pixels are decoded on `read`. Writing
// is in two steps, so that a caller can check what a format grants before any file is touched:
// `grant` says how an image would be stored, `encode` or `appendTo` produce the file's bytes,
// and the caller writes them with base::replaceFile, which leaves an existing file whole when
// anything fails. Data that ends early or does not decode is an error, never a partial image.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "platform/pictora/Image.h"

namespace pictora {

/// What a codec stores and how it decodes. Each codec lives in its own source.
struct Codec;

struct Format {
  std::string_view name;         // "ORV", "JFIF", "TIFF", ...
  std::string_view description;  // for menus
  std::string_view suffix;       // default suffix, with its dot
  int access;                    // 1 read only, 2 read and write
  const Codec* codec;
};

/// The formats in database order. `findNext` style walks index from 0 until null.
[[nodiscard]] const Format* formatAt(std::size_t index);
/// The format of that name, without regard to case; null when there is none.
[[nodiscard]] const Format* findByFormatName(std::string_view name);
/// The format whose default suffix ends `path`; null when none does.
[[nodiscard]] const Format* findBySuffix(std::string_view path);
/// The format whose signature starts `bytes`; null when none matches.
[[nodiscard]] const Format* detectFormat(std::string_view bytes);

/// What a caller asks of a new file; None and zero mean like the source, or the format's
/// default.
struct FileConfig {
  DataType type = DataType::None;
  Order order = Order::None;
  ColorModel model = ColorModel::None;
  Orientation orientation = Orientation::None;
  Compression compression = Compression::None;
  Dims page;  // all zero: the format's default
};

/// How `format` would store `source` under `request`. `modelRefused` is set when the request
/// names a colour model that the format cannot hold; every other setting it cannot hold is
/// replaced by one that it can.
[[nodiscard]] ImageInfo grant(const Format& format, const ImageInfo& source,
                              const FileConfig& request, bool& modelRefused);

/// Converts `image` to the type and colour model of `target` (dither mode 1 or 2 for a
/// palette) and gives it `target`'s storage settings and ranges.
[[nodiscard]] base::Result<Image> conform(Image image, const ImageInfo& target, int ditherMode);

/// The bytes of a file of `format` holding `images`, each already in the form that `grant`
/// gave. `current` is the sub-image that readers make current, where the format records it.
[[nodiscard]] base::Result<std::string> encode(const Format& format, std::span<const Image> images,
                                               int current = 0);
/// The bytes of `existing` (a file of `format`) with `image` added as its last sub-image.
[[nodiscard]] base::Result<std::string> appendTo(const Format& format, std::string_view existing,
                                                 const Image& image);
/// Whether `format` holds more than one sub-image in a file.
[[nodiscard]] bool holdsSeveral(const Format& format);

/// An image file read into memory.
class ImageFile {
 public:
  /// Reads `path` and describes its sub-images. The format is found from the content unless
  /// given. A path of the form NAME:N that names no file opens NAME with sub-image N current.
  [[nodiscard]] static base::Result<ImageFile> open(const std::string& path,
                                                    const Format* format = nullptr);
  /// The same over bytes in memory.
  [[nodiscard]] static base::Result<ImageFile> fromBytes(std::string bytes,
                                                         const Format* format = nullptr);

  [[nodiscard]] const Format& format() const { return *format_; }
  [[nodiscard]] int count() const { return int(infos_.size()); }
  [[nodiscard]] int current() const { return current_; }
  /// Makes sub-image `index` current; false when there is none such.
  bool setCurrent(int index);
  [[nodiscard]] const ImageInfo& info(int index) const { return infos_[std::size_t(index)]; }
  [[nodiscard]] const ImageInfo& info() const { return info(current_); }
  /// Decodes sub-image `index` (the current one when -1).
  [[nodiscard]] base::Result<Image> read(int index = -1) const;
  [[nodiscard]] const std::string& bytes() const { return bytes_; }

 private:
  const Format* format_ = nullptr;
  std::string bytes_;
  std::vector<ImageInfo> infos_;
  int current_ = 0;
};

/// What a codec provides; the layer's own formats fill one each.
struct Contents {
  std::vector<ImageInfo> infos;
  int current = 0;
};
struct Codec {
  base::Result<Contents> (*describe)(std::string_view bytes);
  base::Result<Image> (*decode)(std::string_view bytes, int index);
  /// Adjusts `info` (the wanted storage) to what the format holds.
  void (*fit)(ImageInfo& info, bool modelRequested, bool& modelRefused);
  base::Result<std::string> (*encode)(std::span<const Image> images, int current);
  /// Null for a format of one sub-image per file.
  base::Result<std::string> (*append)(std::string_view existing, const Image& image);
};

extern const Codec kOrvCodec, kTiffCodec, kPngCodec, kJpegCodec, kGifCodec, kPpmCodec;

}  // namespace pictora
